// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Desktop services: single instance, screen metrics, tool-window hints,
// the standard error box, termination signals, paths.
#include <QMargins>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace platform {

// Call before QApplication exists: on a Wayland session picks the X11
// platform (XWayland) unless the user set QT_QPA_PLATFORM.
void PrepareGuiPlatform();
// True where the system's own decorations cannot give a tool window with a
// close box only (natively on Wayland): the window then draws its caption.
bool DrawsOwnCaption();

// Named per-user lock, held for the life of the process. False when
// another process holds it.
bool AcquireSingleInstance(const QString& name);
// Gives up every lock taken above, once the program is done with its files.
void ReleaseSingleInstances();

QSize PrimaryScreenSize();      // size of the primary monitor
QSize VirtualDesktopSize();     // size of the virtual screen over all monitors

// Marks a top-level window so that it shows no taskbar or pager entry.
// Safe to call before the window is shown (creates the native window).
void SetNoTaskbarEntry(QWidget* window);

// The frame the window manager draws around a top-level window (caption
// included): left, top, right, bottom. Before the window is mapped, the
// manager's estimate where it gives one. None without a window manager.
QMargins WindowFrame(const QWidget* window);

// Whether the icon theme (or what it inherits) may hold an icon of that
// name, asked before QIcon::fromTheme: false only when the themes' own
// caches show that no icon, themed or loose, answers to it, so that the
// icon loader need not be started for it.
class IconThemeCheck {
public:
    IconThemeCheck();
    ~IconThemeCheck();
    IconThemeCheck(const IconThemeCheck&) = delete;
    IconThemeCheck& operator=(const IconThemeCheck&) = delete;
    bool MayHave(const QString& name) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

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

// SIGTERM, SIGINT and SIGHUP run onSignal on the GUI thread.
void InstallTerminationHandler(std::function<void()> onSignal);
// Whether such a signal has come: no one is there to answer a box then.
bool TerminationRequested();

QString ExecutablePath();       // absolute path of the running executable

} // namespace platform
