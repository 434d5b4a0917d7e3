// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

namespace platform {

void PrepareGuiPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // Qt's Wayland backend cannot place or hint a tool window the way the
    // window needs; XWayland can. Without XWayland, Wayland itself.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland" : "xcb");
}

bool DrawsOwnCaption()
{
    // Qt's Wayland decorations always bring minimise, maximise and resizing.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool CanPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString ExecutablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace platform
