// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Language files a test writes and the ones the build ships: a scratch
// folder, the file beside the test's own binary (read first), both removed
// after each test function.
#include "platform/Desktop.h"
#include "settings/LanguageLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testlang {

inline void touch(const QString& path, const QByteArray& body = "[Language]\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(body);
}

inline QString shipped(const char* name)
{
    return qEnvironmentVariable("DORVANE_BINARY_DIR") + "/share/dorvane/" + QLatin1String(name);
}

struct Folders {
    QString tmp;
    QString beside;

    // False when the build's shipped files are missing.
    bool init()
    {
        tmp = qEnvironmentVariable("DORVANE_TEST_TMP") + "/lookup";
        beside = LanguageFileName(platform::ExecutablePath());
        return QFile::exists(shipped("dorvane.INI")) && QFile::exists(shipped("dorvane.en.INI"));
    }

    void clean() const
    {
        QDir(tmp).removeRecursively();
        QFile::remove(beside);
    }
};

} // namespace testlang
