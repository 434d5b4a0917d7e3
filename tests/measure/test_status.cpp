// SPDX-License-Identifier: GPL-3.0-or-later
// Volume rows and the once-a-second status pass.
#include "tests/support/TestWindow.h"
#include "measure/CpuSource.h"
#include "measure/CpuUsage.h"

#include <QSignalSpy>
#include <QtTest>
#include <vector>

namespace {

// Checks how volume bars, wave output and status panels act on one another in a TPrinc window,
// with fakes standing in for the wave device and the CPU source. A bar's valueChanged runs
// FormOnChange, which can write a level and put a text in panel 0. VolumeRefresh goes the other
// way, from device level to bars, and must cause neither. Timer1s covers the bars, the CPU average
// in panel 1 and the low-gauge warnings in panel 0. The fakes are members shared by the tests, so
// init renews them before each run.
TTrackBar* AddBar(TPrinc& p, int tag)
{
    auto* bar = new TTrackBar(&p);
    // Set before the connection, so setup cannot reach FormOnChange. The slider stays at its
    // initial 0, which makes a first setValue above 0 a real change that emits valueChanged.
    bar->setRange(0, 100);
    bar->Tag = tag;
    p.VolumeList.append(bar);
    // As the set builder connects it.
    QObject::connect(bar, &QSlider::valueChanged, &p, [&p, bar] { p.FormOnChange(bar); });
    return bar;
}

// Panel 0 takes the volume texts and the warnings, panel 1 the CPU text. Kept apart from window
// setup because some tests leave the status bar out on purpose.
void AddStatusBar(TPrinc& p)
{
    p.StatusBar = new TStatusBar(&p);
    p.StatusBar->AddPanel();
    p.StatusBar->AddPanel();
    p.StatusBar->SetPanelWidth(0, 75);
}

} // namespace

class TestStatus : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refreshFollowsLevel_data();
    void refreshFollowsLevel();
    void refreshWithoutDevice();
    void userMoves();
    void moveRestartsTimerWithoutStatusBar();

    void cpuAverage_data();
    void cpuAverage();
    void cpuFailureKeepsText();
    void warnings_data();
    void warnings();
    void passWithoutStatusBar();

private:
    FakeWaveOut m_wave;
    FakeCpu m_cpu;
};

// Qt Test runs this before each test function and each data row, on the same object. Assigning
// fresh fakes drops earlier levels, writes and collect counts; the members keep their addresses,
// so the registered pointers stay valid.
void TestStatus::init()
{
    m_wave = FakeWaveOut();
    m_cpu = FakeCpu();
    platform::setWaveOut(&m_wave);
    setCpuSource(&m_cpu);
}

void TestStatus::cleanup()
{
    platform::setWaveOut(nullptr);
    setCpuSource(nullptr);
}

void TestStatus::refreshFollowsLevel_data()
{
    QTest::addColumn<quint32>("level");
    QTest::addColumn<int>("position");
    // The louder channel decides: 0x8000 is 32768, and 32768 / 655 gives 50 in whole numbers. The
    // 0x4000 half alone would give 25.
    QTest::newRow("louder right") << 0x8000'4000u << 50;
    // Here the low word is the louder one: 0xFFDC is 65500, exactly 100 steps of 655.
    QTest::newRow("louder left") << 0x1000'FFDCu << 100;
    QTest::newRow("full") << 0xFFFF'FFFFu << 100;
    QTest::newRow("silence") << 0u << 0;
    // One short of 655, so the division rounds down to 0.
    QTest::newRow("just under a step") << 654u << 0;
}

void TestStatus::refreshFollowsLevel()
{
    QFETCH(quint32, level);
    TPrinc p;
    SetDefaults(p);
    AddStatusBar(p);
    p.StatusBar->SetPanelText(0, QStringLiteral("avant"));
    QList<TTrackBar*> bars;
    for (int tag = 1; tag <= 6; ++tag)
        bars.append(AddBar(p, tag));
    m_wave.level = level;

    // The bars are connected, so a refresh that let valueChanged through would write a level from
    // the bar with tag 2 and replace the text in panel 0.
    p.VolumeRefresh();
    for (TTrackBar* bar : bars)
        QTEST(bar->value(), "position");
    // A display update: nothing written, no text.
    QVERIFY(m_wave.writes.isEmpty());
    QCOMPARE(p.StatusBar->PanelText(0), QStringLiteral("avant"));
}

void TestStatus::refreshWithoutDevice()
{
    TPrinc p;
    SetDefaults(p);
    TTrackBar* wav = AddBar(p, 2);
    TTrackBar* midi = AddBar(p, 3);
    {
        // Without the blockers, moving the tag 2 bar would write a level and the check for no
        // writes would fail. Two different values also show up a refresh that gives both bars the
        // same position.
        const QSignalBlocker b1(wav), b2(midi);
        wav->setValue(33);
        midi->setValue(44);
    }
    m_wave.present = false;
    p.VolumeRefresh();
    QCOMPARE(wav->value(), 33);
    QCOMPARE(midi->value(), 44);
    QVERIFY(m_wave.writes.isEmpty());
}

void TestStatus::userMoves()
{
    TPrinc p;
    SetDefaults(p);
    AddStatusBar(p);
    TTrackBar* wav = AddBar(p, 2);
    TTrackBar* midi = AddBar(p, 3);
    // Both channels at 4096; 4096 / 655 gives 6.
    m_wave.level = 0x1000'1000u;
    p.VolumeRefresh();
    QCOMPARE(wav->value(), 6);

    // The wave bar sets both channels and shows its level.
    wav->setValue(100);
    QCOMPARE(m_wave.writes, QList<quint32>{0xFFDC'FFDCu});
    QCOMPARE(p.StatusBar->PanelText(0), QStringLiteral("Volume WAV :  100 %"));
    p.VolumeRefresh();
    QCOMPARE(wav->value(), 100);

    wav->setValue(75);
    // Multiplying by 65537 (0x10001) copies a 16-bit level into both halves: 75 * 655 is 49125, or
    // 0xBFE5, so 0xBFE5BFE5 is written.
    QCOMPARE(m_wave.writes.last(), 75u * 655u * 65537u);
    QCOMPARE(p.StatusBar->PanelText(0), QStringLiteral("Volume WAV :  75 %"));
    wav->setValue(0);
    QCOMPARE(m_wave.writes.last(), 0u);

    // Other bars only show; the next refresh brings them back to the level.
    m_wave.writes.clear();
    // One channel at 32768 puts the level at 50, away from the 30 set next, so the refresh has
    // something to correct.
    m_wave.level = 0x0000'8000u;
    midi->setValue(30);
    QVERIFY(m_wave.writes.isEmpty());
    QCOMPARE(p.StatusBar->PanelText(0), QStringLiteral("Volume MIDI : 30 %"));
    p.VolumeRefresh();
    QCOMPARE(midi->value(), 50);

    // Each tag has its own text; an unknown tag writes none.
    const struct { int tag; const char* text; } rows[] = {
        {1, "Vol. général : 12 %"}, {4, "Volume CD : 12 %"}, {5, "Volume aux. : 12 %"}, {6, "Volume mic. : 12 %"},
    };
    // Each new bar starts at 0, so moving it to 12 emits the signal. Tags 2 and 3 were covered
    // above.
    for (const auto& row : rows) {
        TTrackBar* bar = AddBar(p, row.tag);
        bar->setValue(12);
        QCOMPARE(p.StatusBar->PanelText(0), QString::fromUtf8(row.text));
    }
    TTrackBar* stray = AddBar(p, 9);
    stray->setValue(20);
    // The text of the last row, tag 6, must still stand.
    QCOMPARE(p.StatusBar->PanelText(0), QStringLiteral("Volume mic. : 12 %"));
    QVERIFY(m_wave.writes.isEmpty());
}

void TestStatus::moveRestartsTimerWithoutStatusBar()
{
    TPrinc p;
    SetDefaults(p);
    TTrackBar* wav = AddBar(p, 2);
    // Switched off first, so that the checks below depend on the move turning it on again.
    p.StatusBarTimer->SetEnabled(false);
    wav->setValue(40);
    QVERIFY(p.StatusBarTimer->Enabled());
    QVERIFY(p.StatusBarTimer->Running());
    QCOMPARE(m_wave.writes, QList<quint32>{40u * 655u * 65537u});

    // With no device the move writes nothing and raises nothing.
    m_wave.present = false;
    m_wave.writes.clear();
    // A new value is needed: setting 40 again would emit nothing and the check would prove
    // nothing.
    wav->setValue(41);
    QVERIFY(m_wave.writes.isEmpty());
}

void TestStatus::cpuAverage_data()
{
    QTest::addColumn<std::vector<double>>("loads");
    QTest::addColumn<QString>("text");
    // The last load is left out of the average: (30 + 50) / 2 is 40. The next row shows it more
    // plainly, since 99 has no effect on 37.
    QTest::newRow("two processors") << std::vector<double>{0.30, 0.50, 0.40} << "CPU 40%";
    QTest::newRow("one processor") << std::vector<double>{0.37, 0.99} << "CPU 37%";
    // 99.9 is cut to 99, then 99 + 100.4 to 199, and 199 / 2 gives 99. Cutting just once at the
    // end would give 100.
    QTest::newRow("truncated after each addition") << std::vector<double>{0.999, 1.004, 0.0} << "CPU 99%";
    // (120 + 150) / 2 is 135, brought down to 100.
    QTest::newRow("capped at 100") << std::vector<double>{1.2, 1.5, 1.0} << "CPU 100%";
    QTest::newRow("no lower bound") << std::vector<double>{-0.05, 0.0} << "CPU -5%";
    // With the last load left out nothing remains to average, so the panel keeps its text.
    QTest::newRow("single instance") << std::vector<double>{0.5} << "avant";
    QTest::newRow("no instance") << std::vector<double>{} << "avant";
}

void TestStatus::cpuAverage()
{
    QFETCH(std::vector<double>, loads);
    TPrinc p;
    SetDefaults(p);
    AddStatusBar(p);
    p.StatusBar->SetPanelText(1, QStringLiteral("avant"));
    m_cpu.loads = loads;
    p.Timer1s();
    QCOMPARE(m_cpu.collects, 1);
    QTEST(p.StatusBar->PanelText(1), "text");
}

void TestStatus::cpuFailureKeepsText()
{
    TPrinc p;
    SetDefaults(p);
    AddStatusBar(p);
    TJaugeRix* c = AddTestGauge(p, 'C', 2);
    c->SetPosition(1);
    c->SetCapa(QStringLiteral("93,1 Go"));
    m_cpu.loads = {0.25, 0.25};
    p.Timer1s();
    QCOMPARE(p.StatusBar->PanelText(1), QStringLiteral("CPU 25%"));

    // The step ends; panel 1 keeps its text and the warnings still run.
    m_cpu.failCollect = true;
    p.Timer1s();
    QCOMPARE(p.StatusBar->PanelText(1), QStringLiteral("CPU 25%"));
    QCOMPARE(p.StatusBar->PanelText(0), QStringLiteral(" C:  < 10%"));

    // A load with no integer form ends the step the same way.
    m_cpu.failCollect = false;
    // The NaN comes first because the last load is not counted. Converting NaN to an integer is
    // undefined in C++, so it has to be caught before the conversion.
    m_cpu.loads = {std::numeric_limits<double>::quiet_NaN(), 0.1};
    p.Timer1s();
    QCOMPARE(p.StatusBar->PanelText(1), QStringLiteral("CPU 25%"));
}

// Gauges as "kind tag position capacite" entries, the expected panel 0.
using GaugeSpec = QList<QStringList>;

void TestStatus::warnings_data()
{
    QTest::addColumn<GaugeSpec>("gauges");
    QTest::addColumn<QString>("text");

    // '@' is the memory gauge and '#' the battery; letters are drives. Memory is listed at 10 but
    // not at 57.
    const QStringList memOk{"@", "5", "57", "2 Go"}, memLow{"@", "5", "10", "2 Go"};
    const QStringList battLow{"#", "0", "8", "3 h  "}, batt5{"#", "0", "5", "3 h  "};
    const QStringList battNever{"#", "0", "0", ""};
    // A drive adds its letter with a space on each side, and the ending starts with a space too.
    // That gives the two spaces before "<", and the leading space when a drive comes first.
    QTest::newRow("battery and C") << GaugeSpec{battLow, {"C", "2", "1", "93,1 Go"}} << "BATT. C:  < 10%";
    // Drives are listed at 2 but no longer at 3, although the text says 10%.
    QTest::newRow("C at 2, D at 3") << GaugeSpec{{"C", "2", "2", "1 Go"}, {"D", "2", "3", "1 Go"}} << " C:  < 10%";
    QTest::newRow("drive at 5 not, battery at 5 is")
        << GaugeSpec{batt5, {"E", "1", "5", "1 Go"}} << "BATT. < 10%";
    QTest::newRow("memory, in list order") << GaugeSpec{memLow, battLow, {"G", "3", "0", "1 Go"}}
                                           << "Mem. BATT. G:  < 10%";
    QTest::newRow("memory at 57 not listed") << GaugeSpec{memOk} << "";
    QTest::newRow("CD/DVD never listed") << GaugeSpec{{"E", "4", "0", "700 Mo"}} << "";
    // Battery and D are both at 0, low enough to be listed, but an empty capacity text keeps them
    // out. F at 1 has one and appears.
    QTest::newRow("empty Capacite not listed")
        << GaugeSpec{battNever, {"D", "2", "0", ""}, {"F", "5", "1", "64 Mo"}} << " F:  < 10%";
    QTest::newRow("nothing qualifies") << GaugeSpec{} << "";
}

void TestStatus::warnings()
{
    QFETCH(GaugeSpec, gauges);
    TPrinc p;
    SetDefaults(p);
    AddStatusBar(p);
    for (const QStringList& spec : gauges) {
        TJaugeRix* g = AddTestGauge(p, spec[0].at(0).toLatin1(), spec[1].toInt());
        // The maximum goes in before the position, because the gauge clamps positions above it.
        g->SetMax(100);
        g->SetPosition(spec[2].toInt());
        g->SetCapa(spec[3]);
    }
    // Whatever was there before, a volume text for instance, is replaced.
    p.StatusBar->SetPanelText(0, QStringLiteral("Volume WAV :  75 %"));
    p.Timer1s();
    QTEST(p.StatusBar->PanelText(0), "text");
    // A second pass with nothing changed shows the same.
    p.Timer1s();
    QTEST(p.StatusBar->PanelText(0), "text");
}

void TestStatus::passWithoutStatusBar()
{
    TPrinc p;
    SetDefaults(p);
    // This drive would be listed and the loads below would average 50, so both status texts would
    // have content if there were a panel to take it.
    TJaugeRix* c = AddTestGauge(p, 'C', 2);
    c->SetPosition(0);
    c->SetCapa(QStringLiteral("1 Go"));
    TTrackBar* wav = AddBar(p, 2);
    m_wave.level = 0x8000'4000u;
    m_cpu.loads = {0.5, 0.5};

    p.Timer1s();
    QCOMPARE(wav->value(), 50);
    // With no status bar the CPU source is not even asked, while the bars are still refreshed.
    QCOMPARE(m_cpu.collects, 0);
    QVERIFY(m_wave.writes.isEmpty());
    QVERIFY(p.findChildren<TStatusBar*>().isEmpty());
}

QTEST_MAIN(TestStatus)
#include "test_status.moc"
