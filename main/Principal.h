// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: a narrow tool window stacking one gauge per resource,
// the volume rows and the status bar.
#include "gauge/ColorNames.h"
#include "gauge/DefautJaugeRix.h"
#include "measure/ImageList.h"
#include "main/DriveSet.h"
#include "main/StatusBar.h"
#include "main/Timer.h"
#include "measure/JaugeRix.h"
#include "measure/MainTexts.h"
#include "measure/Updaters.h"
#include "settings/Product.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include <QDeadlineTimer>
#include <QList>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QTimer;
class TCaption;
namespace platform { class DeviceMonitor; }

// A volume row: its track bar with the label and frame freed along with it.
struct TVolumeRow {
    TTrackBar* TrackBar = nullptr;
    QLabel* Label = nullptr;
    QFrame* Frame = nullptr;
};

class TPrinc : public QWidget, public TStoredWindow {
public:
    explicit TPrinc(QWidget* owner = nullptr);
    ~TPrinc() override;

    // Window life
    void FormCreate();
    void FormDestroy();
    void LoadDriveIcons();
    void HandleDeviceChange();                // WM_DEVICECHANGE
    void HandleDrop(const QStringList& localFiles, int y);   // WM_DROPFILES

    // Style and geometry as the rest of the program sees them:
    // outer (frame) size and position, client size.
    bool FormStyleOnTop() const override;
    void SetFormStyleOnTop(bool onTop) override;
    int Left() const override;
    int Top() const override;
    void SetLeft(int left) override;
    void SetTop(int top) override;
    int Width() const override;                        // outer width: client and real frame
    int Height() const override;                       // outer height
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    // The settings as the dialog and the store reach them
    TSettings& SettingsRecord() override { return Settings; }
    bool GaugeReversed() const override { return GaugeReverse; }
    void SetGaugeReversed(bool reverse) override { GaugeReverse = reverse; }
    unsigned RefreshInterval() const override { return Timer1->Interval(); }
    void SetRefreshInterval(unsigned ms) override { Timer1->SetInterval(ms); }
    unsigned VisibilityTime() const override { return Timer2->Interval(); }
    void SetVisibilityTime(unsigned ms) override { Timer2->SetInterval(ms); }
    void StopAutoHide() override { Timer2->SetEnabled(false); }
    const TImageList& Textures() const override { return ImageList2; }
    QPixmap GaugeIcon(int iconIndex) const override { return ImageList1.Get(iconIndex); }

    // Settings and texts
    void LoadSettings();
    void SaveSettings();
    void LoadMainTexts();

    // Gauge set
    void BuildGaugeSet();
    void ClearGaugeSet();
    void AddGauge(char kind, int iconIndex);
    void AddVolumeRow(const QString& shortName, int volumeCode);
    void Timer1Timer();                       // refresh pass

    // Measurements
    QString ConvertTaille(qint64 bytes) const override;
    QString ConvertHeure(qint64 seconds) const;
    void ChooseCoulBarre(TDefautJaugeRix* gauge) const override;
    void UpdateLecteur(TJaugeRix* gauge);
    void UpdateMemoire(TJaugeRix* gauge);
    void UpdateBatterie(TJaugeRix* gauge);
    void VolumeRefresh();                     // first step of the status pass
    void FormOnChange(TTrackBar* bar);        // a volume row moved by the user
    void Timer1s();                           // status pass

    // Auto-hide
    void Timer2Timer();
    void FormMouseMove();
    void ShowAtEdge(bool arm);

    // Mouse actions
    void OnMouseDown(TDefautJaugeRix* sender, Qt::MouseButton button, Qt::MouseButtons shift, int x, int y);
    void FormDblClick(QObject* sender);

    // Device-change rebuild
    void RebuildAfterDeviceChange();

    // Components
    TTimer* Timer1 = nullptr;                 // refresh, RefreshInterval
    TTimer* Timer2 = nullptr;                 // auto-hide countdown, VisibilityTime
    TTimer* StatusBarTimer = nullptr;         // status pass, 1000 ms
    TImageList ImageList1{16, 16};            // gauge icons
    TImageList ImageList2{100, 3};            // bar textures

    // Gauge set
    QList<TJaugeRix*> GaugeList;
    QList<TTrackBar*> VolumeList;
    QList<TVolumeRow> VolumeRows;             // parallel to VolumeList
    TJaugeRix* CurrentGauge = nullptr;
    TStatusBar* StatusBar = nullptr;
    int LayoutHeight = 0;

    TSettings Settings;
    bool SettingsKnown = false;               // loaded, or chosen in the dialog
    bool GaugeReverse = false;
    bool DeviceChangePending = false;
    TMainTexts MainTexts;
    bool FormMouseMoveBound = true;           // the window's own OnMouseMove binding
    bool Hidden = false;                      // off the edge, between Timer2Timer and ShowAtEdge
    bool ExitSaveFailed = false;              // the save of FormDestroy raised an error
    bool SaveAtDestroy = true;                // false: FormDestroy leaves the store as it stands
    bool Closing() const { return m_closing; }

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    measure::GaugeUpdate gaugeUpdate() const;
    void keepFramePlace();
    void placementShown();
    void placementEvent(QEvent* e);
    void applySize();
    void placeStrip();
    void putWindow(QPoint framePos, QSize size);
    void watchStrip();
    QPoint flushPlace(QPoint pos, QSize outer) const;
    void dockStatusBar();
    void takeOwnMoves(QWidget* w);
    void placeAt(QPoint where);
    QMargins platformFrame() const;           // what the window system draws
    QMargins windowFrame() const;             // all around the client, our caption included
    int clientTop() const;
    TCaption* m_caption = nullptr;            // only where the platform's own will not do
    QPoint m_wantPos;                         // where the frame stands: placed by us or moved by the user
    QPoint m_clientAsked;                     // where the client was last put, in the window system's range
    QPoint m_frameAsked;                      // the frame's top-left thickness at that time
    QSize m_client{104, 96};                  // the layout's client size, whatever the window shows
    QSize m_sizeAsked;                        // the widget's size as last set
    bool m_shrunk = false;                    // hidden as a strip at the edge
    QTimer* m_stripWatch = nullptr;           // the pointer over the strip, frame included
    QDeadlineTimer m_settle;                  // until then a move is the manager's answer to ours
    bool m_destroyed = false;
    bool m_heapReleased = false;           // freed start-up pages given back
    bool m_closing = false;                   // in closeEvent, its error box may be up
    platform::DeviceMonitor* m_deviceMonitor = nullptr;
    TShownDrives m_builtDrives;               // what the gauge set was built for
    std::optional<quint32> m_drivesRead;      // the table this pass read, for the build
    unsigned m_rebuilds = 0;                  // gauge sets rebuilt after device changes
};

extern TPrinc* Princ;

// The layout's outer figures are those of the tool window it was drawn
// for: 6 pixels of frame across, 23 of caption and frame down. Its client,
// 119 x (32 per gauge + 17 per volume row + 15 for the status bar), is what
// every window manager gets; the outer size is that client plus the frame
// the manager really draws.
inline constexpr int DesignedFrameWidth = 6;
inline constexpr int DesignedFrameHeight = 23;

// Client pixels that stay on screen while the window hides at an edge.
inline constexpr int MinClientStrip = 2;

// Where the window goes when it hides at an edge (0 right, 1 left, 2 top,
// 3 bottom, other: stays) and where it comes back; positions and sizes
// are the window's outer ones, client the inside.
QPoint HiddenPosition(int zone, QSize screen, QPoint pos, QSize outer, QSize client, QMargins frame);
QPoint ShownPosition(int zone, QSize screen, QPoint pos, QSize outer);

