// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DataPathsLinux.h"

#include <QCoreApplication>
#include <QFile>

namespace platform {

// Asks Qt for the program's path once an application object exists, as applicationFilePath needs
// one, and reads the /proc link before that.
QString LinuxDataPaths::ExecutablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace platform
