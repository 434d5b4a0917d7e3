// The language file reader on arbitrary bytes: decoding, sections, keys,
// quotes and the length cut.
#include "settings/IniFile.h"

#include <QByteArray>
#include <QIODevice>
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

// The reader asks for up to 16 MB at once, and Qt sets up a buffer of that
// size before reading: under the sanitizer that is milliseconds per input,
// which would bound the run, not test the reader. This harness-only
// replacement (calls from this executable bind to it) reads the same bytes
// in steps.
QByteArray QIODevice::read(qint64 maxSize)
{
    QByteArray out;
    char buf[65536];
    while (out.size() < maxSize) {
        const qint64 n = read(buf, qMin<qint64>(qint64(sizeof buf), maxSize - out.size()));
        if (n <= 0)
            break;
        out.append(buf, qsizetype(n));
    }
    return out;
}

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
