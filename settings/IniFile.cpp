// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniFile.h"

#include "platform/Files.h"

#include <QStringDecoder>

namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A language file is a few kilobytes; this bounds a wrong file.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// Takes off one matching pair only: a text in doubled quotes keeps the inner pair, and a lone
// quote character is left because it would be both front and back.
QString stripQuotes(const QString& s)
{
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front())
        return s.mid(1, s.size() - 2);
    return s;
}

QString cut(QString s)
{
    if (s.size() > TIniFile::kMaxText) {
        s.truncate(TIniFile::kMaxText);
        // A cut between the two halves of a surrogate pair would leave half a character, so the
        // result may be 2046 units long.
        if (s.back().isHighSurrogate())
            s.chop(1);
    }
    return s;
}

} // namespace

QString TIniFile::Decode(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error, so such bytes go to the
    // fallback too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (char ch : bytes) {
        // Plain char may be signed, and a negative value would miss the table: 0x80 must give
        // entry 0, the euro sign.
        const auto b = static_cast<unsigned char>(ch);
        text += QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

TIniFile::TIniFile(const QString& fileName)
{
    // Anything but a readable regular file yields every default.
    const std::optional<QByteArray> data = platform::ReadRegularFile(fileName, kMaxFileSize);
    if (!data)
        return;
    QString text = Decode(*data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QString section;
    bool inSection = false;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // A bracket that never closes leaves the section as it was, so the entries below it
            // still join the previous one.
            const qsizetype close = line.indexOf(u']');
            if (close > 0) {
                section = line.mid(1, close - 1).trimmed().toString();
                inSection = true;
            }
            continue;
        }
        // The first equals sign splits the line, so later ones stay in the text.
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0)
            continue;
        m_entries.append({section, line.first(eq).trimmed().toString(),
                          line.mid(eq + 1).trimmed().toString()});
    }
}

// Searches in file order, so the first of duplicate keys wins. An entry with an empty text counts
// as found; def comes back as given, without quote stripping or cutting.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const QString wanted = key.trimmed();
    // Case folding keeps the length: a length that differs cannot match,
    // and most keys are told apart by it at once.
    for (const Entry& e : m_entries)
        if (e.key.size() == wanted.size() && e.section.size() == section.size()
            && e.section.compare(section, Qt::CaseInsensitive) == 0
            && e.key.compare(wanted, Qt::CaseInsensitive) == 0)
            return cut(stripQuotes(e.text));
    return def;
}

QString LanguageFileName(const QString& executablePath)
{
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    qsizetype sep = -1;
    for (QChar c : {u'/', u'\\', u':'})
        sep = qMax(sep, executablePath.lastIndexOf(c));
    // A dot before the last separator belongs to a folder: /opt/app.d/tool becomes
    // /opt/app.d/tool.INI.
    if (dot > sep)
        return executablePath.left(dot) + QLatin1String(".INI");
    return executablePath + QLatin1String(".INI");
}
