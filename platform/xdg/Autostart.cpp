// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg/Autostart.h"

#include "platform/Files.h"
#include "platform/posix/RegistryFile.h"
#include "platform/xdg/BaseFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace platform::autostart {

namespace {

QString baseName(const QString& valueName)
{
    QString base = valueName;
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return ok.match(base).hasMatch() ? base : QString();
}

// Undoes the string-value escapes of a desktop entry file.
QString unescapeString(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c != u'\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const QChar e = s[++i];
        switch (e.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default: out += u'\\'; out += e; break;
        }
    }
    return out;
}

} // namespace

bool IsRunKey(const QString& normalizedKeyPath)
{
    return normalizedKeyPath.compare(QLatin1String(kRunKey), Qt::CaseInsensitive) == 0;
}

QString Folder()
{
    return xdg::ConfigHome() + QLatin1String("/autostart");
}

QString EntryPath(const QString& valueName)
{
    const QString base = baseName(valueName);
    if (base.isEmpty())
        return {};
    return Folder() + u'/' + base.toLower() + QLatin1String(".desktop");
}

QString EscapeString(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString QuoteExecArgument(const QString& argument)
{
    // Quoting rule of Exec: inside double quotes, '"', '`', '$' and '\'
    // take a backslash; '%' is doubled so it is no field code.
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // Then the escapes of any string value, applied before the quoting
    // when the file is read.
    return EscapeString(quoted);
}

QString ExecValue(const QString& program)
{
    // GLib looks the first argument up as it stands, "%%" unexpanded, and
    // drops an entry whose program it cannot find; such a path goes behind
    // env, which is always found.
    const QString quoted = QuoteExecArgument(program);
    return program.contains(u'%') ? QLatin1String(kEnvLauncher) + u' ' + quoted : quoted;
}

QString ExecProgram(const QString& rawExecValue)
{
    const QString s = unescapeString(rawExecValue.trimmed());
    // One argument from position i on.
    auto argumentAt = [&](qsizetype& i) {
        QString arg;
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i < s.size() && s[i] == u'"') {
            for (++i; i < s.size() && s[i] != u'"'; ++i) {
                if (s[i] == u'\\' && i + 1 < s.size())
                    ++i;
                arg += s[i];
            }
            ++i;
        } else {
            for (; i < s.size() && !s[i].isSpace(); ++i)
                arg += s[i];
        }
        return arg;
    };
    qsizetype i = 0;
    QString arg = argumentAt(i);
    if (arg == QLatin1String(kEnvLauncher))
        arg = argumentAt(i);
    arg.replace(QLatin1String("%%"), QLatin1String("%"));
    return arg;
}

QByteArray EntryText(const QString& valueName, const QString& program)
{
    QString name = baseName(valueName);
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + name + u'\n';
    text += QLatin1String("Comment=Drive, memory and battery gauges\n");
    text += QLatin1String("Exec=") + ExecValue(program) + u'\n';
    // Desktops skip the entry once the program is gone (a purged package,
    // a deleted build folder) instead of failing at every login.
    text += QLatin1String("TryExec=") + EscapeString(program) + u'\n';
    text += QLatin1String("Terminal=false\n");
    text += QLatin1String("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool Write(const QString& valueName, const QString& program, QString* errorText)
{
    const QString path = EntryPath(valueName);
    if (path.isEmpty() || program.contains(QChar(0))) {
        if (errorText)
            *errorText = QStringLiteral("unusable entry name");
        return false;
    }
    return regfile::AtomicWrite(path, EntryText(valueName, program), errorText);
}

bool Remove(const QString& valueName)
{
    const QString path = EntryPath(valueName);
    return !path.isEmpty() && ::unlink(QFile::encodeName(path).constData()) == 0;
}

bool Exists(const QString& valueName)
{
    const QString path = EntryPath(valueName);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

std::optional<QString> Read(const QString& valueName)
{
    const QString path = EntryPath(valueName);
    if (path.isEmpty())
        return std::nullopt;
    // Never blocks on a FIFO or device put in the entry's place.
    const std::optional<QByteArray> read = ReadRegularFile(path, regfile::kMaxFileSize);
    if (!read)
        return std::nullopt;
    const QByteArray& data = *read;
    bool inEntry = false;
    for (const QByteArray& raw : data.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Exec"))
            return ExecProgram(line.mid(eq + 1));
    }
    return QString();
}

} // namespace platform::autostart
