// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg/BaseFolders.h"

#include <QDir>

namespace platform::xdg {

namespace {

// An unset, empty or relative variable does not count.
QString absoluteVariable(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    // A relative path would change meaning with the working directory; it comes back empty, as an
    // unset variable does, and callers test for that.
    return !v.isEmpty() && QDir::isAbsolutePath(v) ? v : QString();
}

} // namespace

QString ConfigHome()
{
    const QString v = absoluteVariable("XDG_CONFIG_HOME");
    // The variable's trailing slash stays: "/c/" makes the autostart folder "/c//autostart".
    return !v.isEmpty() ? v : QDir::homePath() + QLatin1String("/.config");
}

QString RuntimeDir()
{
    return absoluteVariable("XDG_RUNTIME_DIR");
}

QString CacheHome()
{
    const QString v = absoluteVariable("XDG_CACHE_HOME");
    return !v.isEmpty() ? v : QDir::homePath() + QLatin1String("/.cache");
}

} // namespace platform::xdg
