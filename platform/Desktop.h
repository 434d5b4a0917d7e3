// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Desktop services: single instance, screen metrics, tool-window hints,
// the standard error box, termination signals.
#include <QEvent>
#include <QMargins>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace platform {

// The window system's services, one implementation per port; tests put a
// fake behind desktop() with setDesktop().

// Whether the icon theme (or what it inherits) may hold an icon of that
// name, asked before QIcon::fromTheme: false only when the themes' own
// caches show that no icon, themed or loose, answers to it, so that the
// icon loader need not be started for it. A snapshot of the caches.
class IconThemeCheck {
public:
    virtual ~IconThemeCheck() = default;
    virtual bool MayHave(const QString& name) const = 0;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // Call before QApplication exists: on a Wayland session picks the X11
    // platform (XWayland) unless the user set QT_QPA_PLATFORM.
    virtual void PrepareGuiPlatform() = 0;
    // True where the system's own decorations cannot give a tool window with
    // a close box only (natively on Wayland): the window then draws its
    // caption.
    virtual bool DrawsOwnCaption() = 0;

    // Named per-user lock, held for the life of the process. False when
    // another process holds it.
    virtual bool AcquireSingleInstance(const QString& name) = 0;
    // Gives up every lock taken above, once the program is done with its files.
    virtual void ReleaseSingleInstances() = 0;

    // Marks a top-level window so that it shows no taskbar or pager entry.
    // Safe to call before the window is shown (creates the native window).
    virtual void SetNoTaskbarEntry(QWidget* window) = 0;
    // Tells the window manager that a top-level window keeps the size it is
    // given (no resize, minimise or maximise; a close box only) and stands on
    // every workspace. Its size hints come from the widget's fixed size.
    virtual void SetFixedOnEveryDesktop(QWidget* window) = 0;

    // The frame the window manager draws around a top-level window (caption
    // included): left, top, right, bottom. Before the window is mapped, the
    // manager's estimate where it gives one. None without a window manager,
    // and none where what the manager reports cannot be a frame.
    virtual QMargins WindowFrame(const QWidget* window) = 0;
    // Sent to a top-level window whose frame the manager changed, which it
    // may do well after the window was mapped, without moving the window.
    virtual QEvent::Type WindowFrameChangeEvent() = 0;

    // Whether a pointer button is held anywhere on the screen, as while the
    // user drags a window by its frame (which the program's windows never see).
    virtual bool PointerButtonDown() = 0;
    // Whether the window system lets a program place its windows and tells
    // it where they stand (not so natively on Wayland).
    virtual bool CanPlaceWindows() = 0;

    // The icon theme's caches as they stand now.
    virtual std::unique_ptr<IconThemeCheck> NewIconThemeCheck() = 0;
};

Desktop& desktop();
void setDesktop(Desktop* fake);     // nullptr restores the system's

// The rest needs only Qt and POSIX and is the same on every port.

QSize PrimaryScreenSize();      // size of the primary monitor
QSize VirtualDesktopSize();     // size of the virtual screen over all monitors

// The application's standard error box (modal message with the text).
void ShowErrorBox(const QString& text);

// Where ShowErrorBox puts its text: the standard box, or a test's fake that
// captures the text instead of blocking.
class ErrorBox {
public:
    virtual ~ErrorBox() = default;
    virtual void Show(const QString& text) = 0;
};
void setErrorBox(ErrorBox* fake);   // nullptr restores the standard box

// From now on SIGTERM, SIGINT and SIGHUP are caught and wait for the
// handler below; callable before the application object exists, so that
// the program takes them before it reads any file of the user's.
void CatchTerminationSignals();
// SIGTERM, SIGINT and SIGHUP run onSignal on the GUI thread (one caught
// earlier runs it at the first event loop). With deadlineMs, the process
// ends deadlineMs after the first such signal if it has not ended by then:
// status 0 when NoteExitSave(true) came, else 1 with the text below on
// stderr. A save begun (NoteExitSaveBegun) and not yet noted holds that end
// for up to saveGraceMs more.
void InstallTerminationHandler(std::function<void()> onSignal, int deadlineMs = 0, int saveGraceMs = 0);
void SetTerminationDeadlineText(const QString& text);
// Whether such a signal has come: no one is there to answer a box then.
bool TerminationRequested();
// The save at exit has begun, and whether it worked, for the deadline above.
void NoteExitSaveBegun();
void NoteExitSave(bool saved);
// No one answers a box any more (a termination came): the boxes and dialogs
// that are up are closed, the error box's text going to stderr, and
// ShowErrorBox writes to stderr from now on.
void EndErrorBoxes();

} // namespace platform
