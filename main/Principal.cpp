// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/Principal.h"
#include "main/Caption.h"
#include "main/DropList.h"

#include "platform/Desktop.h"
#include "platform/DeviceMonitor.h"
#include "platform/Drives.h"
#include "platform/Audio.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "measure/GaugeKinds.h"
#include "measure/SizeTexts.h"
#include "measure/StatusPass.h"
#include "measure/Volume.h"
#include "settings/Config.h"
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
                         | (platform::DrawsOwnCaption() ? Qt::FramelessWindowHint
                                         : Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint))
{
    setObjectName(QStringLiteral("Princ"));
    // As designed; LoadSettings and the layout replace position and size.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    if (platform::DrawsOwnCaption())
        m_caption = new TCaption(this);
    placeAt(QPoint(894, 748));
    resize(104, 96 + clientTop());
    setMouseTracking(true);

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
    platform::SetNoTaskbarEntry(this);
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
        m_deviceMonitor = platform::CreateDeviceMonitor(this);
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
        SaveSettings();
    } catch (const std::exception& e) {
        ExitSaveFailed = true;
        const QString text = QString::fromUtf8(e.what());
        // After a termination signal no one is there to answer a box; a
        // signal that comes while the box is up ends it (see main).
        if (!platform::TerminationRequested())
            platform::ShowErrorBox(text);
        if (platform::TerminationRequested())
            std::fprintf(stderr, "dorvane: %s\n", text.toLocal8Bit().constData());
    }
    // Saved: a new start may go ahead, even if freeing the gauges waits on
    // a share that stopped answering.
    if (this == Princ)
        platform::ReleaseSingleInstances();
    ClearGaugeSet();
}

void TPrinc::LoadDriveIcons()
{
    // Index 0 is the designed battery icon; 1..5 come from the icon theme.
    // All are made at the screen's pixel ratio and keep a logical 16 x 16.
    const qreal ratio = devicePixelRatio();
    const QSize device = (QSizeF(16, 16) * ratio).toSize();
    ImageList1.Clear();
    ImageList1.Add(BatteryIcon(ratio));
    static const char* const names[5][3] = {
        {"media-floppy", nullptr, nullptr},
        {"drive-harddisk", nullptr, nullptr},
        {"folder-remote", "network-server", "network-workgroup"},
        {"drive-optical", "media-optical", nullptr},
        {"media-flash", "drive-removable-media", nullptr},
    };
    // Asking the theme for a name it lacks costs the parse of its index.
    const platform::IconThemeCheck theme;
    for (int i = 0; i < 5; ++i) {
        QPixmap pm;
        for (const char* name : names[i]) {
            if (!name)
                break;
            if (!theme.MayHave(QString::fromLatin1(name)))
                continue;
            const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
            if (!icon.isNull()) {
                pm = icon.pixmap(QSize(16, 16), ratio);
                if (!pm.isNull())
                    break;
            }
        }
        if (pm.isNull()) {
            pm = FallbackDriveIcon(i + 1, ratio);
        } else {
            if (pm.size() != device)
                pm = pm.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            pm.setDevicePixelRatio(ratio);
        }
        ImageList1.Add(pm);
    }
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
    platform::SetNoTaskbarEntry(this);
    if (wasVisible)
        show();
}

QMargins TPrinc::platformFrame() const
{
    return platform::WindowFrame(this);
}

int TPrinc::clientTop() const
{
    return m_caption ? TCaption::Height : 0;
}

QMargins TPrinc::windowFrame() const
{
    return platformFrame() + QMargins(0, clientTop(), 0, 0);
}

namespace {

// Window systems hold far smaller coordinates than a stored 32-bit
// position, and Qt's rectangles overflow near the 32-bit ends: the native
// window goes to the nearest place it can hold.
constexpr int kPlaceLimit = 1 << 24;

QPoint NativePlace(QPoint p)
{
    return {qBound(-kPlaceLimit, p.x(), kPlaceLimit), qBound(-kPlaceLimit, p.y(), kPlaceLimit)};
}

} // namespace

// Where the window was last put, as asked, while it still stands there.
int TPrinc::Left() const
{
    const int x = geometry().x() - platformFrame().left();
    return x == m_nativePos.x() ? m_wantPos.x() : x;
}

int TPrinc::Top() const
{
    const int y = geometry().y() - platformFrame().top();
    return y == m_nativePos.y() ? m_wantPos.y() : y;
}
void TPrinc::SetLeft(int left) { placeAt(QPoint(left, Top())); }
void TPrinc::SetTop(int top) { placeAt(QPoint(Left(), top)); }

int TPrinc::Width() const
{
    const QMargins m = windowFrame();
    return ClientWidth() + m.left() + m.right();
}

int TPrinc::Height() const
{
    const QMargins m = windowFrame();
    return ClientHeight() + m.top() + m.bottom();
}

int TPrinc::ClientWidth() const { return width(); }
int TPrinc::ClientHeight() const { return height() - clientTop(); }

void TPrinc::SetClientWidth(int w)
{
    resize(qMax(0, w), height());
}

void TPrinc::SetClientHeight(int h)
{
    resize(width(), qMax(0, h) + clientTop());
}

void TPrinc::placeAt(QPoint where)
{
    m_wantPos = where;
    m_nativePos = NativePlace(where);
    const QMargins m = platformFrame();
    setGeometry(QRect(m_nativePos + QPoint(m.left(), m.top()), size()));
}

void TPrinc::keepFramePlace()
{
    // A manager that gave no estimate of its frame framed the window around
    // a client placed where the frame should be; once the frame is known,
    // put the frame there, so that the position saved at exit is the one
    // asked for.
    if (m_framePlaced || !isVisible())
        return;
    if (windowFrame().isNull())
        return;
    m_framePlaced = true;
    if (QPoint(Left(), Top()) != m_wantPos)
        placeAt(m_wantPos);
}

void TPrinc::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    m_framePlaced = false;
    keepFramePlace();
    // Window managers report the frame a little after the window is mapped,
    // not always with a move or resize of our own.
    for (int ms : {50, 250, 1000})
        QTimer::singleShot(ms, this, [this] { keepFramePlace(); });
}

bool TPrinc::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::WindowActivate) {
        if (m_framePlaced && e->type() == QEvent::Move)
            m_wantPos = QPoint(Left(), Top());   // moved by the user or the manager
        keepFramePlace();
    }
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
    quint32 drives = drv.GetLogicalDrives();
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
        g->OnDblClick = [this](TDefautJaugeRix* s) { FormDblClick(s); };
    } else if (k.CreationText) {
        g->SetLabel(MainTexts.*k.CreationText);
    }
    g->Lettre = kind;
    g->SetPourcent(true);
    g->OnMouseDown = [this](TDefautJaugeRix* s, Qt::MouseButton b, Qt::MouseButtons sh, int x, int y) {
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
    // Index-based: an updater may run a nested loop, never edits the list.
    for (int i = 0; i < GaugeList.size(); ++i) {
        TJaugeRix* g = GaugeList.at(i);
        CurrentGauge = g;
        if (measure::RefreshedByPass(g))
            measure::KindOf(g).Update(g, {platform::drives(), platform::systemInfo()}, gaugeUpdate());
    }
}

// ------------------------------------------------------------------ auto-hide

QPoint HiddenPosition(int zone, QSize screen, QPoint pos, QSize outer, QSize client, QMargins frame)
{
    // The strip left on screen is the frame less one pixel; with a thin
    // frame (or none) that would leave no client pixel for the mouse to
    // bring the window back, so at least MinClientStrip of them stay.
    switch (zone) {
    case 0:
        return {qMin(screen.width() + client.width() - outer.width() + 1, screen.width() - MinClientStrip - frame.left()),
                pos.y()};
    case 1: return {qMax(-client.width() - 1, MinClientStrip - frame.left() - client.width()), pos.y()};
    case 2: return {pos.x(), qMax(-client.height() - 1, MinClientStrip - frame.top() - client.height())};
    case 3:
        return {pos.x(), qMin(screen.height() + client.height() - outer.height() + 1,
                              screen.height() - MinClientStrip - frame.top())};
    default: return pos;
    }
}

QPoint ShownPosition(int zone, QSize screen, QPoint pos, QSize outer)
{
    switch (zone) {
    case 0: return {screen.width() - outer.width(), pos.y()};
    case 1: return {0, pos.y()};
    case 2: return {pos.x(), 0};
    case 3: return {pos.x(), screen.height() - outer.height()};
    default: return pos;
    }
}

void TPrinc::Timer2Timer()
{
    placeAt(HiddenPosition(Settings.HidingZone, platform::PrimaryScreenSize(), QPoint(Left(), Top()),
                           QSize(Width(), Height()), QSize(ClientWidth(), ClientHeight()), windowFrame()));
    Timer2->SetEnabled(false);
    Hidden = true;
    FormMouseMoveBound = true;
    for (TJaugeRix* g : GaugeList)
        g->OnMouseMove = [this](TDefautJaugeRix*, Qt::MouseButtons, int, int) { FormMouseMove(); };
}

void TPrinc::ShowAtEdge(bool arm)
{
    placeAt(ShownPosition(Settings.HidingZone, platform::PrimaryScreenSize(), QPoint(Left(), Top()),
                          QSize(Width(), Height())));
    Timer2->SetEnabled(arm);
    Hidden = false;
    FormMouseMoveBound = false;
    for (TJaugeRix* g : GaugeList)
        g->OnMouseMove = nullptr;
}

void TPrinc::FormMouseMove()
{
    ShowAtEdge(Settings.AutoHide);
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
            if (Configuration->ShowModal() == mrOk) {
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
    if (!DeviceChangePending)
        return;
    // A dialog made only for this pass goes again afterwards: until the
    // user opens it, it would only hold memory.
    const bool madeHere = !Configuration;
    if (!EnsureConfiguration())
        return;
    // An open settings dialog holds the settings being edited: wait until
    // it has closed, the flag stays set until then.
    if (Configuration->isVisible())
        return;
    DeviceChangePending = false;
    Configuration->FillFromSettings();
    Timer2->SetEnabled(false);
    Timer1->SetEnabled(false);
    Configuration->Validation();
    ClearGaugeSet();
    Settings.DisplayMask = Configuration->ChosenDisplayMask;
    if (madeHere) {
        delete Configuration;
        Configuration = nullptr;
    }
    BuildGaugeSet();
    Timer2->SetEnabled(Settings.AutoHide);
    Timer1->SetEnabled(true);
}

// ------------------------------------------------------- settings and texts

void TPrinc::LoadSettings()
{
    settings::LoadSettings(*this);
    Timer2->SetEnabled(Settings.AutoHide);
    SettingsKnown = true;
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

    const bool rebuilding = DeviceChangePending;
    RebuildAfterDeviceChange();
    // Start-up and a rebuild leave freed temporaries behind: their pages go
    // back once, not at every pass.
    if (!m_heapReleased || (rebuilding && !DeviceChangePending)) {
        m_heapReleased = true;
        platform::ReleaseFreeHeap();
    }
}
