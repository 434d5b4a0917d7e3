// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's passes: the status pass (Timer1s) on the real volume and
// processor load, the refresh pass (Timer1Timer) over fake and real drives,
// and the two measurement helpers each pass leans on, ConvertTaille and
// ChooseCoulBarre. Each reports time and heap allocations per call.
#include "AllocCount.h"
#include "BenchFakes.h"
#include "main/Principal.h"
#include "measure/CpuSource.h"
#include "platform/Drives.h"
#include "platform/System.h"

#include <QApplication>
#include <memory>
#include <vector>

namespace {

// The settings a first start gives, with the display mask given.
void ApplyDefaults(TPrinc& p, quint32 mask)
{
    p.Settings = DefaultSettings();
    p.Settings.DisplayMask = mask;
}

std::unique_ptr<TPrinc> MakeWindow(quint32 mask)
{
    auto p = std::make_unique<TPrinc>();
    p->LoadMainTexts();
    p->LoadDriveIcons();
    ApplyDefaults(*p, mask);
    p->Timer1->SetEnabled(false);          // the benchmark drives the passes
    p->StatusBarTimer->SetEnabled(false);
    return p;
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Ten gauges (memory and nine drives, three of them nearly full) warn in the
// status bar; the drives come from a fake layer at build time only, since
// the status pass reads no drive.
void StatusPass(benchmark::State& state, quint32 extraRows)
{
    FakeDrives fake;
    FillTenDrives(fake);
    fake.drives.remove(QChar(u'L'));
    platform::setDrives(&fake);
    auto p = MakeWindow(ShowMemory | ShowHardDisk | ShowStatusBar | extraRows);
    p->BuildGaugeSet();
    platform::setDrives(nullptr);
    p->show();
    Settle();
    for (int i = 0; i < 3; ++i)
        p->Timer1s();
    Settle();
    long long changes = 0;
    {
        alloccount::Scope allocs(state);
        for (auto _ : state) {
            const QString before = p->StatusBar->PanelText(1);   // shared, not copied
            p->Timer1s();
            changes += p->StatusBar->PanelText(1).constData() != before.constData();
        }
    }
    state.counters["text changes/op"] = double(changes) / double(state.iterations());
    state.counters["gauges"] = double(p->GaugeList.size());
    state.counters["volume rows"] = double(p->VolumeList.size());
    state.SetLabel(p->StatusBar->PanelText(0).toStdString() + " | " + p->StatusBar->PanelText(1).toStdString());
}

void BM_StatusPass(benchmark::State& state)
{
    StatusPass(state, 0);
}
BENCHMARK(BM_StatusPass);

// Sixteen processor instances at a quarter load each.
FakeCpu& SteadyCpu()
{
    static FakeCpu cpu = [] {
        FakeCpu c;
        c.loads.assign(16, 0.25);
        return c;
    }();
    return cpu;
}

// Passes back to back read the load over a few microseconds, so its text
// flickers and each change builds a new text. With a load that holds still,
// as over most seconds, the pass must not allocate at all.
void BM_StatusPass_SteadyLoad(benchmark::State& state)
{
    setCpuSource(&SteadyCpu());
    StatusPass(state, 0);
    setCpuSource(nullptr);
}
BENCHMARK(BM_StatusPass_SteadyLoad);

// With two volume rows the pass also asks the sound layer, which fails
// quietly when the machine has no sound device.
void BM_StatusPass_VolumeRows(benchmark::State& state)
{
    StatusPass(state, ShowMainVolume | ShowWavVolume);
}
BENCHMARK(BM_StatusPass_VolumeRows);

// The same with a steady load: no text changes, so what is left is the
// sound layer's cost for a missing device, which must allocate nothing.
void BM_StatusPass_VolumeRows_SteadyLoad(benchmark::State& state)
{
    setCpuSource(&SteadyCpu());
    StatusPass(state, ShowMainVolume | ShowWavVolume);
    setCpuSource(nullptr);
}
BENCHMARK(BM_StatusPass_VolumeRows_SteadyLoad);

// Ten fixed drives on the fake layer, values unchanged between passes (the
// usual case); with events, the repaints and layout requests the pass
// posts are handled too, as the event loop would after each pass.
void RefreshFake(benchmark::State& state, bool withEvents)
{
    FakeDrives fake;
    FakeSystem system;
    FillTenDrives(fake);
    platform::setDrives(&fake);
    platform::setSystemInfo(&system);
    {
        auto p = MakeWindow(ShowHardDisk | ShowStatusBar);
        p->BuildGaugeSet();
        p->show();
        Settle();
        p->Timer1Timer();
        Settle();
        {
            alloccount::Scope allocs(state);
            for (auto _ : state) {
                p->Timer1Timer();
                if (withEvents)
                    QCoreApplication::processEvents();
            }
        }
        state.counters["gauges"] = double(p->GaugeList.size());
    }
    platform::setDrives(nullptr);
    platform::setSystemInfo(nullptr);
}

void BM_RefreshPass_TenFakeDrives(benchmark::State& state)
{
    RefreshFake(state, false);
}
BENCHMARK(BM_RefreshPass_TenFakeDrives);

void BM_RefreshPass_TenFakeDrives_WithEvents(benchmark::State& state)
{
    RefreshFake(state, true);
}
BENCHMARK(BM_RefreshPass_TenFakeDrives_WithEvents);

// This machine's drives, memory and battery, with the default display mask
// and the status bar.
void BM_RefreshPass_RealDrives(benchmark::State& state)
{
    platform::Drives& drv = platform::drives();
    const quint32 letters = drv.GetLogicalDrives();
    for (int n = 0; n < 26; ++n)
        if ((letters >> n & 1) && drv.GetDriveType(QString(QChar(u'A' + n)) + QStringLiteral(":\\")) == platform::DRIVE_UNKNOWN) {
            // The build would stop on a message box.
            state.SkipWithError("a drive of unknown type");
            return;
        }
    auto p = MakeWindow(0x203d);
    p->BuildGaugeSet();
    p->show();
    Settle();
    p->Timer1Timer();
    Settle();
    {
        alloccount::Scope allocs(state);
        for (auto _ : state)
            p->Timer1Timer();
    }
    state.counters["gauges"] = double(p->GaugeList.size());
    QString kinds;
    for (const TJaugeRix* g : p->GaugeList)
        kinds += QChar::fromLatin1(g->Lettre);
    state.SetLabel(kinds.toStdString());
}
BENCHMARK(BM_RefreshPass_RealDrives);

void BM_ConvertTaille(benchmark::State& state)
{
    auto p = MakeWindow(0);
    static const qint64 sizes[] = {512, 1'500'000, 734'003'200, 250'000'000'000LL, 3'000'000'000'000LL,
                                   7'000'000'000LL, 12'345, 99'999'999'999'999LL};
    constexpr int count = int(sizeof sizes / sizeof sizes[0]);
    int i = 0;
    alloccount::Scope allocs(state);
    for (auto _ : state) {
        QString s = p->ConvertTaille(sizes[i]);
        benchmark::DoNotOptimize(s);
        i = i + 1 == count ? 0 : i + 1;
    }
}
BENCHMARK(BM_ConvertTaille);

// Eight gauges whose positions walk through the four bands, taken in turn,
// so the colour changes on most calls (hidden gauges: the change itself
// paints nothing). The positions are set beforehand: setting one notifies
// the accessibility layer, which is not the choice's cost.
void ChooseColour(benchmark::State& state, bool shading)
{
    auto p = MakeWindow(0);
    p->Settings.ShadingEnabled = shading;
    static const int positions[] = {5, 35, 65, 95, 19, 20, 50, 80};
    std::vector<std::unique_ptr<TJaugeRix>> gauges;
    for (int position : positions) {
        gauges.push_back(std::make_unique<TJaugeRix>(nullptr));
        gauges.back()->SetPosition(position);
        p->ChooseCoulBarre(gauges.back().get());
    }
    const int count = int(gauges.size());
    int i = 0;
    alloccount::Scope allocs(state);
    for (auto _ : state) {
        p->ChooseCoulBarre(gauges[size_t(i)].get());
        i = i + 1 == count ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(gauges[0]->CoulBarre());
}

void BM_ChooseCoulBarre_Bands(benchmark::State& state)
{
    ChooseColour(state, false);
}
BENCHMARK(BM_ChooseCoulBarre_Bands);

void BM_ChooseCoulBarre_Textured(benchmark::State& state)
{
    ChooseColour(state, true);
}
BENCHMARK(BM_ChooseCoulBarre_Textured);

} // namespace
