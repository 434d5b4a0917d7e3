// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <QDateTime>
#include "platform/posix/RegistryFile.h"
#include "platform/SystemCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <climits>
#include <cstdio>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::regfile {

namespace {

// Empty until SetBeforeRenameHookForTest fills it; AtomicWrite tests for that before calling it.
// The static is built on first use, so no start-up order matters.
std::function<bool(const QString&)>& beforeRenameHook()
{
    static std::function<bool(const QString&)> hook;
    return hook;
}

// The one comparison for both key paths and value names: "Volume" and "volume" are the same entry
// throughout a Document.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Works on raw bytes, before a line is decoded; LineReader::skipBlanks does the same on the
// decoded text.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Cursor over one line of already validated UTF-8 text.
struct LineReader {
    // Only a reference: the line has to outlive the reader and stay unchanged. Parse therefore
    // reads continuation lines into a string of their own.
    const QString& s;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    void skipBlanks()
    {
        while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t'))
            ++pos;
    }
    // Reads a double-quoted string starting at the opening quote.
    bool quoted(QString& out, QString& err)
    {
        // On success pos stands just past the closing quote, so the caller can go on with what
        // follows. On failure err holds the text for the ParseError and out may hold part of the
        // string.
        if (atEnd() || s[pos] != u'"') {
            err = QStringLiteral("expected '\"'");
            return false;
        }
        ++pos;
        out.clear();
        while (pos < s.size()) {
            const QChar c = s[pos++];
            if (c == u'"')
                return true;
            if (c != u'\\') {
                out += c;
                continue;
            }
            // A backslash as the last character has nothing to escape and counts as an
            // unterminated string.
            if (pos >= s.size())
                break;
            const QChar e = s[pos++];
            if (e == u'\\' || e == u'"')
                out += e;
            else if (e == u'n')
                out += u'\n';
            else if (e == u'r')
                out += u'\r';
            else {
                err = QStringLiteral("unknown escape '\\%1'").arg(e);
                return false;
            }
        }
        err = QStringLiteral("unterminated string");
        return false;
    }
};

void appendQuoted(QByteArray& out, const QString& s)
{
    out += '"';
    QString esc;
    esc.reserve(s.size() + 8);
    for (QChar c : s) {
        if (c == u'\\' || c == u'"') {
            esc += u'\\';
            esc += c;
        } else if (c == u'\n') {
            esc += QLatin1String("\\n");
        } else if (c == u'\r') {
            esc += QLatin1String("\\r");
        } else {
            esc += c;
        }
    }
    out += esc.toUtf8();
    out += '"';
}

} // namespace

// Comments sit in the same list with an empty name, which is also the name of the default value.
// Without the type test, a lookup of the default value could return a comment. The pointer holds
// only until the list changes.
Value* Key::find(const QString& name)
{
    for (Value& v : values)
        if (v.type != Value::Comment && sameName(v.name, name))
            return &v;
    return nullptr;
}

const Value* Key::find(const QString& name) const
{
    return const_cast<Key*>(this)->find(name);
}

void Key::set(const Value& v)
{
    // An existing value keeps its place and the spelling of its first name: setting "size" over
    // "Size" changes the data and still saves as "Size". The name is copied out first because the
    // assignment overwrites it.
    if (Value* old = find(v.name)) {
        const QString keepName = old->name;
        *old = v;
        old->name = keepName;
    } else {
        values.append(v);
    }
}

// One removal is enough, since set never adds a second value under the same name. Returns false
// when there was nothing to remove.
bool Key::remove(const QString& name)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        if (values[i].type != Value::Comment && sameName(values[i].name, name)) {
            values.removeAt(i);
            return true;
        }
    return false;
}

Key* Document::find(const QString& path)
{
    // Stored paths were normalized by findOrAdd, so the one asked for must be too: "\A\\B" finds
    // the key "A\B".
    const QString p = NormalizeKeyPath(path);
    for (Key& k : keys)
        if (sameName(k.path, p))
            return &k;
    return nullptr;
}

const Key* Document::find(const QString& path) const
{
    return const_cast<Document*>(this)->find(path);
}

// The reference points into the key list and may dangle once another key is added. Callers finish
// with one key before they ask for the next.
Key& Document::findOrAdd(const QString& path)
{
    if (Key* k = find(path))
        return *k;
    keys.append(Key{NormalizeKeyPath(path), {}});
    return keys.last();
}

// Drops leading, trailing and doubled backslashes: "\A\\B\" becomes "A\B", and a lone "\" becomes
// the empty path of the root key. Letter case is kept, as sameName ignores it.
QString NormalizeKeyPath(const QString& path)
{
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

// Returns nothing on success. After an error, out may hold the keys read up to that point, so the
// caller has to discard it, as loadStore does. A value given twice keeps its first place and
// spelling with the last data.
std::optional<ParseError> Parse(const QByteArray& text, Document& out)
{
    out = Document{};
    if (text.size() > kMaxFileSize)
        return ParseError{0, QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileSize), StoreProblem::TooLarge};

    // The editor's newer exports are UTF-16 with a byte order mark; the
    // value syntax is the same, so they are read as UTF-8 text.
    QByteArray wide;
    // A view, not a copy: it looks into text, or into wide after a conversion. That is why wide is
    // declared outside the branch that fills it.
    QByteArrayView rest(text);
    if (rest.startsWith("\xFF\xFE")) {
        // Stateless makes a character cut off at the end an error instead of something to be
        // completed by a later call. Write always produces UTF-8, so such a store changes its
        // encoding with the next save.
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        const QString decoded = utf16.decode(rest.sliced(2));
        if (utf16.hasError())
            return ParseError{0, QStringLiteral("text that is not UTF-16"), StoreProblem::NotText};
        wide = decoded.toUtf8();
        rest = QByteArrayView(wide);
    } else if (rest.startsWith("\xEF\xBB\xBF")) {
        rest = rest.sliced(3);
    }

    bool sawHeader = false;
    // Null until the first key header: comments up to there belong to the document, and values are
    // refused.
    Key* current = nullptr;
    // Counts physical lines from 1, continuation lines included. Errors about the file as a whole
    // carry 0.
    int lineNo = 0;
    // The next physical line, blanks trimmed; false at the end of the text.
    std::optional<ParseError> lineError;
    // False means either the end of the text or a line that cannot be decoded, and only lineError
    // tells which. Each caller has to look at it after a false.
    auto nextLine = [&](QString& line) {
        if (rest.isEmpty() && lineNo > 0)
            return false;
        ++lineNo;
        // LF, CR LF and a lone CR all end a line.
        qsizetype nl = 0;
        while (nl < rest.size() && rest[nl] != '\n' && rest[nl] != '\r')
            ++nl;
        QByteArrayView raw = rest.first(nl);
        // CR LF is taken as one ending, or the line count would run ahead: in "a\r\nb" nl is 1 and
        // next becomes 3.
        qsizetype next = nl;
        if (next < rest.size())
            next += rest[next] == '\r' && next + 1 < rest.size() && rest[next + 1] == '\n' ? 2 : 1;
        rest = rest.sliced(next);
        while (!raw.isEmpty() && isBlank(raw.front()))
            raw = raw.sliced(1);
        // Stray carriage returns go with the blanks: a kept comment must read
        // back the same after a save.
        while (!raw.isEmpty() && (isBlank(raw.back()) || raw.back() == '\r'))
            raw.chop(1);
        // Needs its own test, because a zero byte is valid UTF-8 and the decoder below would let
        // it pass.
        if (raw.contains('\0')) {
            lineError = ParseError{lineNo, QStringLiteral("binary data"), StoreProblem::NotText};
            return false;
        }
        // Decoding line by line gives the error its line number.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        line = utf8.decode(raw);
        if (utf8.hasError()) {
            lineError = ParseError{lineNo, QStringLiteral("text that is not UTF-8"), StoreProblem::NotText};
            return false;
        }
        return true;
    };
    QString line;
    while (nextLine(line)) {
        if (line.isEmpty())
            continue;
        // A note counts only from the start of a line; behind a value it fails as text after the
        // value. Inside a key it becomes an entry of the value list, which keeps it between the
        // same neighbours on a save.
        if (line.startsWith(u';')) {
            // The user's notes stay where they stand.
            if (current)
                current->values.append(Value{QString(), Value::Comment, 0, line, 0, {}});
            else
                out.comments.append(line);
            continue;
        }
        if (!sawHeader) {
            // Blank lines and comments may stand above the header, as both are handled before this
            // test.
            if (line != QLatin1String("REGEDIT4") && line != QLatin1String("Windows Registry Editor Version 5.00"))
                return ParseError{lineNo, QStringLiteral("the first line is not REGEDIT4"), StoreProblem::NotAStore};
            sawHeader = true;
            continue;
        }

        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 2)
                return ParseError{lineNo, QStringLiteral("key header without ']'")};
            // The root name must be followed by a backslash or by nothing; a longer name that
            // merely begins with it is another root. With a root R, "R\A" leaves "\A", which
            // findOrAdd turns into "A", and "R" alone is the root key.
            const QString inner = line.mid(1, line.size() - 2);
            const QString root = QLatin1String(kRootName);
            if (!inner.startsWith(root, Qt::CaseInsensitive)
                || (inner.size() > root.size() && inner[root.size()] != u'\\'))
                return ParseError{lineNo, QStringLiteral("key outside %1").arg(root)};
            // A key that appears twice is merged into its first section. The pointer is set anew
            // at each header, the only place here where the key list can grow and move.
            current = &out.findOrAdd(inner.mid(root.size()));
            continue;
        }

        if (!current)
            return ParseError{lineNo, QStringLiteral("value before the first key")};

        LineReader r{line};
        QString err;
        Value v;
        if (line.startsWith(u'@')) {
            // The name stays empty, which stands for the default value. A quoted empty name means
            // the same and is saved as '@'.
            r.pos = 1;
        } else if (!r.quoted(v.name, err)) {
            return ParseError{lineNo, err};
        }
        r.skipBlanks();
        if (r.atEnd() || line[r.pos] != u'=')
            return ParseError{lineNo, QStringLiteral("expected '='")};
        ++r.pos;
        r.skipBlanks();
        // Starts at the first character of the data and has no blanks at the end, since nextLine
        // trimmed the line. The comparison with a lone '-' further down relies on that.
        const QStringView data = QStringView(line).mid(r.pos);
        if (data.startsWith(u'"')) {
            v.type = Value::String;
            if (!r.quoted(v.text, err))
                return ParseError{lineNo, err};
            r.skipBlanks();
            if (!r.atEnd())
                return ParseError{lineNo, QStringLiteral("text after the value")};
            current->set(v);
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            // At most eight digits, so the number fits 32 bits. Each is checked here because
            // toUInt would also take a sign. "dword:0000001f" gives 31.
            const QStringView hex = data.mid(6).trimmed();
            bool ok = hex.size() >= 1 && hex.size() <= 8;
            for (QChar c : hex)
                ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
            if (!ok)
                return ParseError{lineNo, QStringLiteral("bad dword value")};
            v.type = Value::DWord;
            v.dword = hex.toUInt(nullptr, 16);
            current->set(v);
        } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            // Any other type: "hex:" (binary) or "hex(<type>):", a list of
            // bytes that may go on over lines ending in '\'.
            const int startLine = lineNo;
            // Kept in two forms: text is the spelling as read, which Write puts out again, while
            // regType and bytes are what ReadInteger looks at.
            v.type = Value::Typed;
            v.text = data.toString();
            QStringView spec = data.mid(3);
            bool ok = true;
            if (spec.startsWith(u':')) {
                v.regType = 3;
                spec = spec.mid(1);
            } else if (spec.startsWith(u'(')) {
                // In "(4):01,02,00,00" close is 2, num is "4" and the list begins behind the
                // colon. An empty type has close at 1 and a missing "):" has -1; both leave num
                // empty, so the conversion fails.
                const qsizetype close = spec.indexOf(QLatin1String("):"));
                const QStringView num = close > 1 ? spec.mid(1, close - 1) : QStringView();
                v.regType = int(num.toUInt(&ok, 16));
                // Eight hexadecimal digits are the most that fit 32 bits, and toUInt alone would
                // accept a sign.
                ok = ok && num.size() <= 8 && !num.startsWith(u'+') && !num.startsWith(u'-');
                spec = close > 1 ? spec.mid(close + 2) : QStringView();
            } else {
                ok = false;
            }
            if (!ok)
                return ParseError{startLine, QStringLiteral("unsupported value type")};
            QString list = spec.toString();
            // The lines are joined without their backslashes for reading the bytes: "01,\" and
            // "02" become "01,02". Blanks behind the backslash do no harm, as nextLine has trimmed
            // them.
            while (list.endsWith(u'\\')) {
                list.chop(1);
                QString more;
                if (!nextLine(more))
                    return lineError ? *lineError : ParseError{lineNo, QStringLiteral("value cut at the end")};
                // The text keeps each backslash and line break, so a save gives back the same
                // layout. The two blanks are trimmed again at the next load.
                v.text += QLatin1String("\n  ") + more;
                list += more;
            }
            // No bytes at all is a valid value, which ReadInteger turns into 0 for a dword type.
            // An empty item between commas, as in "01,,02", is an error.
            if (!list.trimmed().isEmpty()) {
                for (QStringView b : QStringView(list).split(u',')) {
                    b = b.trimmed();
                    bool byteOk = b.size() >= 1 && b.size() <= 2;
                    for (QChar c : b)
                        byteOk = byteOk && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
                    if (!byteOk)
                        return ParseError{lineNo, QStringLiteral("bad hex value")};
                    // The order of the file is kept. ReadInteger takes the lowest byte first, so
                    // 01,02,00,00 of a dword type is 1 + 2 * 256 = 513.
                    v.bytes.append(char(b.toUInt(nullptr, 16)));
                }
            }
            current->set(v);
        } else if (data == u"-") {
            // A lone '-' deletes what an earlier line has set; with nothing to delete it has no
            // effect. The line itself is not stored, so a save does not repeat it.
            current->remove(v.name);
        } else {
            return ParseError{lineNo, QStringLiteral("unsupported value type")};
        }
    }
    // Must come before the header test: undecodable bytes in the first line also leave sawHeader
    // false, and would be reported as a wrong header.
    if (lineError)
        return lineError;
    if (!sawHeader)
        return ParseError{lineNo, QStringLiteral("the first line is not REGEDIT4"), StoreProblem::NotAStore};
    return std::nullopt;
}

// The output has to be readable by Parse. A key without values still gets its header, so a key
// that was only created survives the save.
QByteArray Write(const Document& doc)
{
    QByteArray out = "REGEDIT4\n";
    // Everything noted before the first key goes below the header line, even if it stood above it
    // in the file.
    for (const QString& c : doc.comments)
        out += c.toUtf8() + '\n';
    for (const Key& k : doc.keys) {
        out += "\n[";
        out += kRootName;
        if (!k.path.isEmpty()) {
            out += '\\';
            out += k.path.toUtf8();
        }
        out += "]\n";
        for (const Value& v : k.values) {
            if (v.type == Value::Comment) {
                out += v.text.toUtf8() + '\n';
                continue;
            }
            if (v.name.isEmpty())
                out += '@';
            else
                appendQuoted(out, v.name);
            out += '=';
            // Padded to eight digits: 255 becomes 000000ff. A negative integer is stored as its
            // 32-bit pattern, so -1 is ffffffff and ReadInteger turns it back into -1.
            if (v.type == Value::DWord)
                out += "dword:" + QByteArray::number(v.dword, 16).rightJustified(8, '0');
            else if (v.type == Value::Typed)
                out += v.text.toUtf8();
            else
                appendQuoted(out, v.text);
            out += '\n';
        }
    }
    return out;
}

// Creates missing parents first: for /a/b/c with only /a there, the inner call makes /a/b and this
// one adds c. On failure errno holds the reason, which AtomicWrite puts into its message.
bool MakeFolder(const QString& path)
{
    const QByteArray p = QFile::encodeName(QDir::cleanPath(path));
    struct stat st;
    if (::stat(p.constData(), &st) == 0) {
        // The stat succeeded and left no error, so the reason is set by hand.
        if (!S_ISDIR(st.st_mode))
            errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    const qsizetype slash = p.lastIndexOf('/');
    if (slash > 0 && !MakeFolder(QFile::decodeName(p.left(slash))))
        return false;
    // EEXIST counts as success, since another process may have made the folder after the stat
    // above. New folders are open to the user alone.
    return ::mkdir(p.constData(), 0700) == 0 || errno == EEXIST;
}

void SetBeforeRenameHookForTest(std::function<bool(const QString&)> hook)
{
    beforeRenameHook() = std::move(hook);
}

QString ResolveLinks(const QString& path)
{
    // Follows only links in the last part of the path, one per turn; linked folders on the way are
    // left to the system. A link whose target is missing resolves to the missing name, which a
    // save then creates.
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray p = QFile::encodeName(current);
        struct stat st;
        if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.constData(), target.data(), size_t(target.size()));
        // readlink adds no terminator and cuts silently, so a result that fills the buffer may be
        // incomplete and is not followed.
        if (n <= 0 || n >= target.size())
            return current;
        target.truncate(n);
        const QString t = QFile::decodeName(target);
        // A relative target counts from the folder of the link, not from the working directory:
        // /h/c/r pointing to ../d/r gives /h/d/r.
        current = QDir::cleanPath(QDir::isAbsolutePath(t) ? t : QFileInfo(current).absolutePath() + u'/' + t);
    }
    return current;   // a loop: the rename then replaces the last link
}

// Shared by AtomicWrite, which creates these names, and RemoveStaleTemporaries, which finds them
// again. The leading dot hides them in listings.
QString TemporaryPrefix(const QString& path)
{
    return QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1String(kTempMarker);
}

// Fills a temporary file beside the target, flushes it and renames it over the target, so a reader
// meets the old content or the whole new one. Both result pointers may be null, and neither is
// touched on success.
bool AtomicWrite(const QString& path, const QByteArray& data, QString* errorText, int* error)
{
    int failedWith = 0;
    auto fail = [&](const QString& what) {
        if (errorText)
            *errorText = what;
        if (error)
            *error = failedWith;
        return false;
    };
    // Has to run right after the failed call: a close or unlink in between could overwrite errno.
    auto why = [&] {
        failedWith = errno;
        return QString::fromLocal8Bit(strerror(failedWith));
    };
    // Dotfile managers keep the file as a link: the link stays, its target
    // is what gets replaced, and the rename has to stay in that folder.
    const QString target = ResolveLinks(path);
    const QString folder = QFileInfo(target).absolutePath();
    if (!MakeFolder(folder))
        return fail(QStringLiteral("cannot create %1: %2").arg(folder, why()));

    // The user's choice of mode stays (a file made read-only, or shared
    // with the group); a new file is the user's alone.
    mode_t mode = 0600;
    struct stat old;
    if (::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;

    // mkostemp replaces the six X in place, so tmpl is the real name from then on. Being in the
    // target's folder keeps the rename within one filesystem.
    QByteArray tmpl = QFile::encodeName(folder + u'/' + TemporaryPrefix(target)) + "XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("cannot create a file in %1: %2").arg(folder, why()));
    const QString tempPath = QFile::decodeName(tmpl);
    // For failures once the temporary exists: removes it and then reports. The descriptor must be
    // closed by then.
    auto abandon = [&](const QString& what) {
        const int saved = failedWith;
        ::unlink(tmpl.constData());
        failedWith = saved;
        return fail(what);
    };

    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // A write may take fewer bytes than offered, so the loop goes on with the rest.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const QString reason = why();
            ::close(fd);
            return abandon(QStringLiteral("cannot write %1: %2").arg(tempPath, reason));
        }
        p += n;
        left -= n;
    }
    // mkostemp creates the file with 0600. The mode is changed before the rename, so the target
    // does not appear with the wrong one.
    if (mode != 0600)
        ::fchmod(fd, mode);
    // The data must reach the disk before the rename, or a crash could leave the new name on a
    // file without its content.
    if (::fsync(fd) != 0) {
        const QString reason = why();
        ::close(fd);
        return abandon(QStringLiteral("cannot flush %1: %2").arg(tempPath, reason));
    }
    // Some filesystems report a failed write only here. The descriptor is not closed a second
    // time.
    if (::close(fd) != 0) {
        const QString reason = why();
        return abandon(QStringLiteral("cannot close %1: %2").arg(tempPath, reason));
    }

    // A hook that returns false makes the save fail at its last moment, with the target still
    // untouched.
    if (beforeRenameHook() && !beforeRenameHook()(tempPath)) {
        failedWith = EINTR;
        return abandon(QStringLiteral("save interrupted before the rename"));
    }
    if (::rename(tmpl.constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = why();
        return abandon(QStringLiteral("cannot replace %1: %2").arg(target, reason));
    }

    // The rename is durable only once the folder entry is on disk.
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures here are ignored: the new content is already in place under its name.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    RemoveStaleTemporaries(target);
    return true;
}

namespace {

// Matches what mkostemp puts in for the six X. The limit of 128 keeps out letters of other
// scripts, which isLetterOrNumber accepts.
bool isTempSuffix(QStringView suffix)
{
    return suffix.size() == 6
        && std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
}

} // namespace

void RemoveStaleTemporaries(const QString& path)
{
    // A save killed before its rename leaves its temporary behind. Only
    // names of our own making are touched, and only once they are not
    // fresh (a save of another instance may be writing one).
    const QFileInfo target(path);
    // The path has to be the resolved target, as AtomicWrite passes it, because the temporaries
    // lie beside that and not beside a link.
    const QString prefix = TemporaryPrefix(path);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-10);
    const QFileInfoList entries = QDir(target.absolutePath()).entryInfoList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        // The listing treats the name as a wildcard pattern, so the exact prefix is tested again.
        if (!e.fileName().startsWith(prefix) || !isTempSuffix(QStringView(e.fileName()).mid(prefix.size())))
            continue;
        struct stat st;
        const QByteArray p = QFile::encodeName(e.filePath());
        if (::lstat(p.constData(), &st) == 0 && S_ISREG(st.st_mode) && e.lastModified().toUTC() < before)
            ::unlink(p.constData());
    }
}

namespace {

struct DamagedCopy {
    // Year to second with fixed widths, so comparing the text compares the time.
    QString stamp;
    // Tells copies of the same second apart; the first has no number in its name and counts as 1.
    int n;
    QString path;
};

// The copies KeepDamagedCopy made of path, newest first: the names sort by
// time, then by number.
std::vector<DamagedCopy> damagedCopies(const QFileInfo& file)
{
    // The number has at most four digits, matching the limit of 10000 in KeepDamagedCopy.
    static const QRegularExpression ours(QStringLiteral("^\\.bad-(\\d{8}-\\d{6})(?:-(\\d{1,4}))?")
                                         + QRegularExpression::escape(QLatin1String(kDamagedMark)) + u'$');
    std::vector<DamagedCopy> copies;
    const QString prefix = file.fileName();
    const QFileInfoList entries = QDir(file.absolutePath()).entryInfoList(
        {prefix + QStringLiteral(".bad-*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        const QString suffix = e.fileName().mid(prefix.size());   // the match refers to it
        const QRegularExpressionMatch m = ours.match(suffix);
        if (m.hasMatch())
            copies.push_back({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), e.filePath()});
    }
    // The number is compared as a number, so copy 10 is newer than copy 9; as text it would sort
    // before it.
    std::sort(copies.begin(), copies.end(), [](const DamagedCopy& a, const DamagedCopy& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.n > b.n;
    });
    return copies;
}

} // namespace

// Copies a regular file, but moves anything else out of the way. Returns the new path, or an empty
// string when nothing was kept; loadStore then reports the damage without a copy.
QString KeepDamagedCopy(const QString& path)
{
    const QFileInfo file(path);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = file.absoluteFilePath() + QLatin1String(".bad-") + stamp;
    const QByteArray from = QFile::encodeName(file.absoluteFilePath());
    // A file (behind links or not) stays where it is, for the save to
    // replace it through them; a FIFO or a folder in its place has to go.
    struct stat self;
    // stat looks through links and lstat below does not; together they tell a link to a regular
    // file from a link to something else.
    const bool copy = ::stat(from.constData(), &self) == 0 && S_ISREG(self.st_mode);
    struct stat own;
    if (!copy && ::lstat(from.constData(), &own) == 0 && S_ISLNK(own.st_mode))
        return {};   // a link to something else: the link is the user's, nothing is worth a copy
    // After the newest of this second, so that the order stays that of time.
    int n = 1;
    // With copies 1 and 3 of this second, the new one becomes 4. Filling the gap at 2 would make
    // it sort as older than 3.
    for (const DamagedCopy& c : damagedCopies(file))
        if (c.stamp == stamp)
            n = qMax(n, c.n + 1);
    QString kept;
    for (; n < 10000 && kept.isEmpty(); ++n) {
        const QString name = (n == 1 ? base : base + QStringLiteral("-%1").arg(n)) + QLatin1String(kDamagedMark);
        const QByteArray to = QFile::encodeName(name);
        if (copy) {
            // Never over an earlier copy: the copy refuses a name in use.
            if (::lstat(to.constData(), &own) == 0)
                continue;
            if (QFile::copy(file.absoluteFilePath(), name))
                kept = name;
            // A failed copy ends the search, since only a name in use is a reason to try the next
            // number.
            break;
        }
        // Never over an earlier copy.
        const int rc = port::RenameNoReplace(from.constData(), to.constData());
        if (rc == 0) {
            kept = name;
        } else if (errno == EEXIST) {
            // The name was taken, perhaps since the listing above, so the next number is tried.
            continue;
        } else if (errno == EINVAL || errno == ENOSYS) {
            // A filesystem without the flag: look first, then move.
            struct stat st;
            if (::lstat(to.constData(), &st) == 0)
                continue;
            if (::rename(from.constData(), to.constData()) == 0)
                kept = name;
            break;
        } else {
            break;
        }
    }
    if (kept.isEmpty())
        return {};

    // Listed again so that the new copy counts towards the limit. The newest come first, so those
    // from kKeptDamagedCopies on are the oldest.
    const std::vector<DamagedCopy> copies = damagedCopies(file);
    for (size_t i = kKeptDamagedCopies; i < copies.size(); ++i) {
        const QByteArray p = QFile::encodeName(copies[i].path);
        // unlink fails on a folder that was moved aside. rmdir then removes it only if it is
        // empty, so a folder with content stays.
        if (::unlink(p.constData()) != 0)
            ::rmdir(p.constData());
    }
    return kept;
}

} // namespace platform::regfile
