// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/Principal.h"
#include "main/Caption.h"
#include "main/DropList.h"
#include "main/DriveIcons.h"
#include "main/KeyboardRoad.h"
#include "main/Look.h"

#include "platform/Desktop.h"
#include "platform/DeviceMonitor.h"
#include "platform/Drives.h"
#include "platform/Audio.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "measure/GaugeKinds.h"
#include "measure/SizeTexts.h"
#include "measure/SliderAccessible.h"
#include "measure/StatusPass.h"
#include "measure/Volume.h"
#include "settings/Config.h"
#include "settings/DialogRules.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

TPrinc* Princ = nullptr;

namespace {

QFont SmallFont()
{
    QFont f(QStringLiteral("Small Fonts"));
    f.setPixelSize(8);
    return f;
}

} // namespace

TPrinc::TPrinc(QWidget* owner)
    // A close box asked for would bring Qt's decorations back.
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint
                         | (platform::desktop().DrawsOwnCaption() ? Qt::FramelessWindowHint
                                         : Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint))
{
    setObjectName(QStringLiteral("Princ"));
    // As designed; LoadSettings and the layout replace position and size.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    if (platform::desktop().DrawsOwnCaption())
        m_caption = new TCaption(this);
    placeAt(QPoint(894, 748));
    SetClientWidth(104);
    SetClientHeight(96);
    setMouseTracking(true);
    InstallKeyboardRoad(this);
    KeepTextsActive(this);

    Timer1 = new TTimer(this, 5000, true);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer2 = new TTimer(this, 5000, false);
    Timer2->OnTimer = [this] { Timer2Timer(); };
    StatusBarTimer = new TTimer(this, 1000, true);
    StatusBarTimer->OnTimer = [this] { Timer1s(); };
}

TPrinc::~TPrinc()
{
    if (!m_destroyed)
        FormDestroy();
}

// ---------------------------------------------------------------- window life

void TPrinc::FormCreate()
{
    setWindowTitle(QString::fromLatin1(ProductCaption));
    platform::desktop().SetNoTaskbarEntry(this);
    platform::desktop().SetFixedOnEveryDesktop(this);
    GaugeList.clear();
    VolumeList.clear();
    VolumeRows.clear();
    try {
        LoadSettings();
        LoadDriveIcons();
        BuildGaugeSet();
    } catch (const std::exception& e) {
        // As around any event handler: the box, and the rest is skipped.
        platform::ShowErrorBox(QString::fromUtf8(e.what()));
    }
    setAcceptDrops(true);
    if (!m_deviceMonitor) {
        m_deviceMonitor = platform::deviceMonitors().Create(this);
        if (m_deviceMonitor)
            connect(m_deviceMonitor, &platform::DeviceMonitor::deviceChanged, this, [this] { HandleDeviceChange(); });
    }
}

void TPrinc::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    StatusBarTimer->SetEnabled(false);
    try {
        if (SaveAtDestroy) {
            platform::NoteExitSaveBegun();
            SaveSettings();
        }
    } catch (const std::exception& e) {
        ExitSaveFailed = true;
        // After a termination signal the box's text goes to stderr (see main).
        platform::ShowErrorBox(QString::fromUtf8(e.what()));
    }
    platform::NoteExitSave(SaveAtDestroy && !ExitSaveFailed);
    // Saved: a new start may go ahead, even if freeing the gauges waits on
    // a share that stopped answering.
    if (this == Princ)
        platform::desktop().ReleaseSingleInstances();
    ClearGaugeSet();
}

void TPrinc::LoadDriveIcons()
{
    // Index 0 is the designed battery icon; 1..5 come from the icon theme.
    // All are made at the screen's pixel ratio and keep a logical 16 x 16.
    const qreal ratio = devicePixelRatio();
    ImageList1.Clear();
    ImageList1.Add(BatteryIcon(ratio));
    // The theme's where it reads on the window's background, else ours.
    const QColor background = palette().color(backgroundRole());
    const std::unique_ptr<platform::IconThemeCheck> theme = platform::desktop().NewIconThemeCheck();
    for (int i = 1; i <= 5; ++i)
        ImageList1.Add(DriveIcon(i, ratio, background, *theme).Pixmap);
    ImageList2.Clear();
    for (int i = 0; i < ShadingTextureCount; ++i)
        ImageList2.Add(ShadingTexture(i, ratio));
}

void TPrinc::HandleDeviceChange()
{
    DeviceChangePending = true;
}

void TPrinc::closeEvent(QCloseEvent* e)
{
    // A second close while the error box of the first is up would quit
    // under it, and the user would never see it.
    if (m_closing) {
        e->ignore();
        return;
    }
    m_closing = true;
    FormDestroy();
    e->accept();
    if (this == Princ) {
        hide();
        QCoreApplication::quit();
    }
}

// ----------------------------------------------------------- style, geometry

bool TPrinc::FormStyleOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TPrinc::SetFormStyleOnTop(bool onTop)
{
    if (onTop == FormStyleOnTop())
        return;
    const bool wasVisible = isVisible();
    const QPoint where(Left(), Top());
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);   // recreates the native window
    placeAt(where);
    platform::desktop().SetNoTaskbarEntry(this);
    if (wasVisible)
        show();
}

QMargins TPrinc::platformFrame() const
{
    return platform::desktop().WindowFrame(this);
}

int TPrinc::clientTop() const
{
    return m_caption ? TCaption::Height : 0;
}

QMargins TPrinc::windowFrame() const
{
    return platformFrame() + QMargins(0, clientTop(), 0, 0);
}

// Left, Top, the sizes, the placement and auto-hide: main/Placement.cpp.

void TPrinc::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    placementShown();
}

bool TPrinc::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    placementEvent(e);
    // Some managers maximise whatever the size hints say: the size is the
    // layout's, so the state is handed back at once.
    if (e->type() == QEvent::WindowStateChange && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        });
    return r;
}

// ------------------------------------------------------------------ gauge set

void TPrinc::BuildGaugeSet()
{
    LayoutHeight = 27;
    SetClientWidth(125 - DesignedFrameWidth);
    const quint32 mask = Settings.DisplayMask;
    // The kinds that are no drive come first, in the table's order.
    for (const measure::GaugeKind& k : measure::GaugeKinds())
        if (!k.IsDrive && (mask & k.ShowBit))
            AddGauge(k.Code, k.IconIndex);

    platform::Drives& drv = platform::drives();
    quint32 drives = m_drivesRead ? *std::exchange(m_drivesRead, std::nullopt) : drv.GetLogicalDrives();
    m_builtDrives = ShownDrives(drv, drives, mask);
    for (int n = 0; drives != 0 && n < 26; ++n, drives >>= 1) {
        if (!(drives & 1))
            continue;
        const char letter = char('A' + n);
        const QString root = QString(QChar::fromLatin1(letter)) + QStringLiteral(":\\");
        const auto type = drv.GetDriveType(root);
        if (type == platform::DRIVE_UNKNOWN) {
            QMessageBox box(QMessageBox::NoIcon, MainTexts.UnknownDriveTypeText, root, QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
            continue;
        }
        const measure::GaugeKind* k = measure::KindOfDriveType(int(type));
        if (k && (mask & k->ShowBit))
            AddGauge(letter, k->IconIndex);
    }

    static const struct { quint32 bit; const char* name; int code; } rows[] = {
        {ShowMainVolume, "Vol.", 1}, {ShowWavVolume, "Wav", 2}, {ShowMidiVolume, "MIDI", 3},
        {ShowCdVolume, "CD", 4},     {ShowAuxVolume, "Aux.", 5}, {ShowMicVolume, "Mic.", 6},
    };
    for (const auto& r : rows)
        if (mask & r.bit)
            AddVolumeRow(QString::fromLatin1(r.name), r.code);

    if (mask & ShowStatusBar) {
        StatusBar = new TStatusBar(this);
        StatusBar->setFont(SmallFont());
        StatusBar->AddPanel();
        StatusBar->AddPanel();
        StatusBar->SetPanelWidth(0, 75);
        takeOwnMoves(StatusBar);
        for (int i = 0; i < StatusBar->PanelCount(); ++i)
            takeOwnMoves(StatusBar->Panel(i));
        LayoutHeight += 15;
    }

    LayoutHeight -= 4;
    SetClientHeight(LayoutHeight - DesignedFrameHeight);
    if (StatusBar) {
        dockStatusBar();   // the size may not have changed: no resize event then
        StatusBar->show();
    }
    Timer1Timer();
}

void TPrinc::dockStatusBar()
{
    // At the bottom, over the full width.
    if (StatusBar)
        StatusBar->setGeometry(0, height() - 15, width(), 15);
}

void TPrinc::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_caption)
        m_caption->setGeometry(0, 0, width(), TCaption::Height);
    dockStatusBar();
}

void TPrinc::AddGauge(char kind, int iconIndex)
{
    auto* g = new TJaugeRix(this);
    CurrentGauge = g;
    GaugeList.append(g);
    g->setFont(SmallFont());
    g->SetFollowPalette(true);   // black texts, or the theme's on a dark one
    g->setGeometry(0, clientTop() + 32 * (int(GaugeList.size()) - 1), 120, 32);
    LayoutHeight += 32;
    const measure::GaugeKind& k = measure::KindOf(kind, iconIndex);
    g->Tag = iconIndex;
    if (k.IsDrive) {
        g->RootPath[0] = QChar::fromLatin1(kind);
        g->OnDblClick() = [this](TDefautJaugeRix* s) { FormDblClick(s); };
    } else if (k.CreationText) {
        g->SetLabel(MainTexts.*k.CreationText);
    }
    g->Lettre = kind;
    g->SetPourcent(true);
    g->OnMouseDown() = [this](TDefautJaugeRix* s, Qt::MouseButton b, Qt::MouseButtons sh, int x, int y) {
        OnMouseDown(s, b, sh, x, y);
    };
    if (k.IsDrive) {
        g->SetPourcent(false);
        g->SetLabel(QStringLiteral("( ") + QChar::fromLatin1(kind) + QStringLiteral(" ) ") + MainTexts.*k.CreationText);
    }
    if (Settings.ShadingEnabled) {
        const QPixmap texture = ImageList2.Get(Settings.ShadingType);
        g->SetBitmap(texture);
    }
    g->SetTexture(Settings.ShadingEnabled);
    g->SetIcone(ImageList1.Get(iconIndex));
    g->show();
}

void TPrinc::AddVolumeRow(const QString& shortName, int volumeCode)
{
    const int G = int(GaugeList.size());
    const int top = clientTop();
    auto* bar = new TTrackBar(this);
    VolumeList.append(bar);
    const int k = int(VolumeList.size());
    bar->setGeometry(20, top + 32 * G + 17 * k - 15, 95, 15);
    bar->Tag = volumeCode;
    bar->setRange(0, 100);
    bar->setTickInterval(10);
    bar->setSingleStep(5);
    bar->setPageStep(8);
    bar->setTickPosition(QSlider::NoTicks);
    FitSliderHandle(bar);
    measure::TellValueInUnits(bar, 1);   // before anything asks for its interface
    bar->setAccessibleName(shortName);
    connect(bar, &QSlider::valueChanged, this, [this, bar] { FormOnChange(bar); });

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(0, top + 32 * G + 17 * k - 17, 120, 19);

    auto* label = new QLabel(shortName, this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SmallFont());
    label->move(3, top + 32 * G + 17 * k - 12);
    label->adjustSize();
    // The whole band is the row's: frame, label and track bar keep their
    // mouse moves from the window below.
    takeOwnMoves(frame);
    takeOwnMoves(label);
    takeOwnMoves(bar);

    frame->lower();
    frame->show();
    bar->show();
    label->show();
    VolumeRows.append({bar, label, frame});
    LayoutHeight += 19 - 2;
}

void TPrinc::ClearGaugeSet()
{
    while (!GaugeList.isEmpty()) {
        CurrentGauge = GaugeList.first();
        delete CurrentGauge;
        GaugeList.removeFirst();
    }
    CurrentGauge = nullptr;
    while (!VolumeRows.isEmpty()) {
        const TVolumeRow row = VolumeRows.takeFirst();
        delete row.TrackBar;
        delete row.Label;
        delete row.Frame;
    }
    VolumeList.clear();
    delete StatusBar;
    StatusBar = nullptr;
}

void TPrinc::Timer1Timer()
{
    if (StatusBar) {
        // Cheap when nothing changed: this runs at every refresh.
        const QColor text = ColorToQColor(clBtnText, palette());
        if (StatusBar->palette().color(QPalette::WindowText) != text) {
            QPalette pal = StatusBar->palette();
            pal.setColor(QPalette::WindowText, text);
            StatusBar->setPalette(pal);
        }
        const QFont& f = StatusBar->font();
        if (f.pixelSize() != 8 || f.family() != QLatin1String("Small Fonts"))
            StatusBar->setFont(SmallFont());
    }
    measure::PrepareDriveQueries(GaugeList, platform::drives());
    // Index-based: an updater may run a nested loop, never edits the list.
    for (int i = 0; i < GaugeList.size(); ++i) {
        TJaugeRix* g = GaugeList.at(i);
        CurrentGauge = g;
        if (measure::RefreshedByPass(g))
            measure::KindOf(g).Update(g, {platform::drives(), platform::systemInfo()}, gaugeUpdate());
    }
}

void TPrinc::takeOwnMoves(QWidget* w)
{
    w->setMouseTracking(true);
    w->setAttribute(Qt::WA_NoMousePropagation);
    w->installEventFilter(this);
}

bool TPrinc::eventFilter(QObject* watched, QEvent* e)
{
    // Volume rows and the status bar: their moves never reach the window.
    // While hidden they still bring it back: at the top edge the strip left
    // on screen may be nothing but these rows.
    if (e->type() == QEvent::MouseMove && Hidden)
        FormMouseMove();
    return QWidget::eventFilter(watched, e);
}

void TPrinc::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    if (FormMouseMoveBound)
        FormMouseMove();
}

// -------------------------------------------------------------- mouse actions

void TPrinc::OnMouseDown(TDefautJaugeRix*, Qt::MouseButton, Qt::MouseButtons shift, int, int)
{
    if (shift & Qt::RightButton) {
        // Run the dialog once the press is handled: the rebuild frees the
        // gauge that was pressed.
        QMetaObject::invokeMethod(this, [this] {
            if (!EnsureConfiguration() || Configuration->isVisible())
                return;
            const int result = Configuration->ShowModal();
            // Back to this window, for the keys too: some managers give the
            // focus to none once the dialog has gone.
            activateWindow();
            if (result == mrOk) {
                SettingsKnown = true;
                SaveSettings();
                ClearGaugeSet();
                Settings.DisplayMask = Configuration->ChosenDisplayMask;
                BuildGaugeSet();
                Timer2->SetEnabled(Settings.AutoHide);
            }
        }, Qt::QueuedConnection);
        return;
    }
    Timer1Timer();
}

void TPrinc::FormDblClick(QObject* sender)
{
    auto* g = dynamic_cast<TJaugeRix*>(sender);
    if (!g || !GaugeList.contains(g) || !measure::KindOf(g).IsDrive)
        return;
    if (!measure::RefreshedByPass(g))    // floppies are read on a double click only
        UpdateLecteur(g);
    const QString verb = Settings.UseExplorer ? QStringLiteral("explore") : QStringLiteral("open");
    platform::shell().ShellExecute(this, verb, QString(QChar::fromLatin1(g->Lettre)) + QLatin1Char(':'));
}

void TPrinc::mouseDoubleClickEvent(QMouseEvent* e)
{
    QWidget::mouseDoubleClickEvent(e);
    FormDblClick(this);
}

// --------------------------------------------------------------- dropped files

void TPrinc::HandleDrop(const QStringList& localFiles, int y)
{
    for (const QString& file : localFiles) {
        for (TJaugeRix* g : GaugeList) {
            if (!measure::KindOf(g).IsDrive)
                continue;
            const int top = g->y() - clientTop();
            if (top <= y && y < top + g->height()) {
                platform::shell().CopyFiles(this, QStringList{file},
                                            QString(QChar::fromLatin1(g->Lettre)) + QStringLiteral(":\\"));
                break;
            }
        }
    }
}


void TPrinc::dragEnterEvent(QDragEnterEvent* e)
{
    if (!LocalFilesOfDrop(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void TPrinc::dragMoveEvent(QDragMoveEvent* e)
{
    if (!LocalFilesOfDrop(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void TPrinc::dropEvent(QDropEvent* e)
{
    const QStringList files = LocalFilesOfDrop(e->mimeData());
    if (files.isEmpty())
        return;
    e->acceptProposedAction();
    HandleDrop(files, e->position().toPoint().y() - clientTop());
}

// ---------------------------------------------------------- device changes

void TPrinc::RebuildAfterDeviceChange()
{
    // Further changes are told one by one again; the read below covers
    // those that came while they were held.
    if (m_deviceMonitor)
        m_deviceMonitor->Resume();
    if (!DeviceChangePending)
        return;
    // An open settings dialog holds the settings being edited: wait until
    // it has closed, the flag stays set until then.
    if (Configuration && Configuration->isVisible())
        return;
    DeviceChangePending = false;
    // Events of other namespaces, of mounts not shown, of devices with no
    // filesystem change nothing the window shows: no rebuild for them.
    platform::Drives& drv = platform::drives();
    const quint32 drives = drv.GetLogicalDrives();
    const quint32 chosen = settings::ChosenDisplayMaskOf(Settings.DisplayMask);
    if (chosen == Settings.DisplayMask && ShownDrives(drv, drives, chosen) == m_builtDrives) {
        // The countdown a cancelled dialog left stopped runs again, as
        // after a rebuild.
        Timer2->SetEnabled(Settings.AutoHide);
        return;
    }
    Timer2->SetEnabled(false);
    Timer1->SetEnabled(false);
    // The dialog's copy-in and OK, without the dialog.
    const quint32 mask = settings::DialogRoundTrip(*this);
    // The new set is painted once, when it stands: each of its setters
    // would paint its gauge again.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    ClearGaugeSet();
    Settings.DisplayMask = mask;
    m_drivesRead = drives;
    ++m_rebuilds;
    BuildGaugeSet();
    setUpdatesEnabled(updates);
    Timer2->SetEnabled(Settings.AutoHide);
    Timer1->SetEnabled(true);
}

// ------------------------------------------------------- settings and texts

void TPrinc::LoadSettings()
{
    const bool read = settings::LoadSettings(*this);
    Timer2->SetEnabled(Settings.AutoHide);
    SettingsKnown = read;       // defaults for a file that could not be read: never saved over it
    LoadMainTexts();
}

void TPrinc::SaveSettings()
{
    settings::SaveSettings(*this, SettingsKnown);
}

void TPrinc::LoadMainTexts()
{
    MainTexts = settings::LoadMainTexts();
}

// ------------------------------------------------------------- measurements

measure::GaugeUpdate TPrinc::gaugeUpdate() const
{
    measure::BarColorRule colors;
    colors.ShadingEnabled = Settings.ShadingEnabled;
    colors.OneColorOnly = Settings.OneColorOnly;
    colors.ThresholdCount = Settings.ThresholdCount;
    std::copy(std::begin(Settings.Thresholds), std::end(Settings.Thresholds), colors.Thresholds);
    std::copy(std::begin(Settings.Colors), std::end(Settings.Colors), colors.Colors);
    return measure::GaugeUpdate{MainTexts, colors, GaugeReverse, font()};
}

QString TPrinc::ConvertTaille(qint64 bytes) const
{
    return ConvertTailleLocal(bytes);
}

QString TPrinc::ConvertHeure(qint64 seconds) const
{
    return ConvertHeureText(seconds);
}

void TPrinc::ChooseCoulBarre(TDefautJaugeRix* gauge) const
{
    measure::ChooseCoulBarre(gauge, gaugeUpdate().Colors);
}

void TPrinc::UpdateLecteur(TJaugeRix* gauge)
{
    measure::UpdateLecteur(gauge, platform::drives(), gaugeUpdate());
}

void TPrinc::UpdateMemoire(TJaugeRix* gauge)
{
    measure::UpdateMemoire(gauge, platform::systemInfo(), gaugeUpdate());
}

void TPrinc::UpdateBatterie(TJaugeRix* gauge)
{
    measure::UpdateBatterie(gauge, platform::systemInfo(), gaugeUpdate());
}

void TPrinc::VolumeRefresh()
{
    measure::VolumeRefresh(VolumeList, platform::waveOut());
}

void TPrinc::FormOnChange(TTrackBar* bar)
{
    const QString text = measure::VolumeChange(bar, platform::waveOut(), MainTexts);
    if (!text.isEmpty() && StatusBar)
        StatusBar->SetPanelText(0, text);
    // The text stays until a full interval has passed.
    if (StatusBarTimer) {
        StatusBarTimer->SetEnabled(false);
        StatusBarTimer->SetEnabled(true);
    }
}

void TPrinc::Timer1s()
{
    // Each step catches its own errors; the later steps run as usual.
    try {
        VolumeRefresh();
    } catch (...) {
    }

    if (StatusBar) {
        try {
            if (const auto text = measure::CpuLoadText(cpuSource(), StatusBar->PanelText(1)))
                StatusBar->SetPanelText(1, *text);
        } catch (...) {
        }
        try {
            if (const auto text = measure::WarningText(GaugeList, MainTexts, StatusBar->PanelText(0)))
                StatusBar->SetPanelText(0, *text);
        } catch (...) {
        }
    }

    const unsigned rebuilds = m_rebuilds;
    RebuildAfterDeviceChange();
    // Start-up and a rebuild leave freed temporaries behind: their pages go
    // back once, not at every pass.
    if (!m_heapReleased || m_rebuilds != rebuilds) {
        m_heapReleased = true;
        platform::systemInfo().ReleaseFreeHeap();
    }
}
