// SPDX-License-Identifier: GPL-3.0-or-later
// The language file reader on arbitrary bytes: decoding, sections, keys,
// quotes and the length cut.
#include "settings/IniFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The reader takes a file name; one in-memory file is rewritten per input.
int memoryFile()
{
    static const int fd = [] {
        const int f = ::memfd_create("fuzz-ini", MFD_CLOEXEC);
        if (f < 0)
            std::abort();
        return f;
    }();
    return fd;
}

void check(const QString& text)
{
    if (text.size() > TIniFile::kMaxText)
        std::abort();
    if (!text.isEmpty() && text.back().isHighSurrogate())
        std::abort();   // cut in the middle of a character
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = TIniFile::Decode(bytes);

    const int fd = memoryFile();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();
    const TIniFile ini(QStringLiteral("/proc/self/fd/%1").arg(fd));

    const QString def = QStringLiteral("(default)");
    for (const char* key : {"\"Memory\"", "\"Battery\"", "\"No disc in drive\"", "a", ""})
        check(ini.ReadString(QStringLiteral("Language"), QString::fromLatin1(key), def));

    // Keys named by the input itself: every "name=" of its lines.
    const QStringList lines = decoded.split(u'\n');
    QString section;
    int asked = 0;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.indexOf(u']') > 0) {
            section = t.mid(1, t.indexOf(u']') - 1).trimmed();
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (eq < 0 || ++asked > 64)
            continue;
        const QString got = ini.ReadString(section, t.left(eq), def);
        check(got);
    }
    return 0;
}
