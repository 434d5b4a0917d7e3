// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DesktopLinux.h"

#include "platform/xdg/DesktopX11.h"

#include <QGuiApplication>

namespace platform {

LinuxDesktop::LinuxDesktop(DataPaths& paths) : locks_(paths) {}

void LinuxDesktop::PrepareGuiPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // Qt's Wayland backend cannot place or hint a tool window the way the
    // window needs; XWayland can. Without XWayland, Wayland itself.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland" : "xcb");
}

bool LinuxDesktop::DrawsOwnCaption()
{
    // Qt's Wayland decorations always bring minimise, maximise and resizing.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool LinuxDesktop::CanPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool LinuxDesktop::AcquireSingleInstance(const QString& name) { return locks_.Acquire(name); }
void LinuxDesktop::ReleaseSingleInstances() { locks_.ReleaseAll(); }

void LinuxDesktop::SetNoTaskbarEntry(QWidget* window) { x11::SetNoTaskbarEntry(window); }
void LinuxDesktop::SetFixedOnEveryDesktop(QWidget* window) { x11::SetFixedOnEveryDesktop(window); }
QMargins LinuxDesktop::WindowFrame(const QWidget* window) { return x11::WindowFrame(window); }
QEvent::Type LinuxDesktop::WindowFrameChangeEvent() { return x11::WindowFrameChangeEvent(); }
bool LinuxDesktop::PointerButtonDown() { return x11::PointerButtonDown(); }

std::unique_ptr<IconThemeCheck> LinuxDesktop::NewIconThemeCheck()
{
    return std::make_unique<XdgIconThemeCheck>();
}

} // namespace platform
