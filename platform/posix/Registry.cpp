// SPDX-License-Identifier: GPL-3.0-or-later
// The registry store over one text file per user, see RegistryFile.h; the
// Run key maps onto XDG autostart entries (Autostart.h).
#include "platform/Registry.h"

#include "platform/xdg/Autostart.h"
#include "platform/xdg/BaseFolders.h"
#include "platform/posix/RegistryFile.h"

#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <utility>

namespace platform {

namespace {

struct Reports {
    std::mutex mutex;
    QList<StoreProblem> problems;
    // The damaged file last kept and reported.
    QString keptTarget;
    QByteArray keptDigest;
};

Reports& reports()
{
    static Reports r;
    return r;
}

// The letter memory uses the store from drive workers as well.
void report(const StoreProblem& problem)
{
    std::lock_guard lock(reports().mutex);
    reports().problems << problem;
}

ERegistryException error(const char* format, const QString& name, std::optional<StoreProblem> why = std::nullopt)
{
    return ERegistryException(QString::fromLatin1(format).arg(name), std::move(why));
}

constexpr const char* kGetFailed = "Failed to get data for '%1'";
constexpr const char* kBadType = "Invalid data type for '%1'";
constexpr const char* kSetFailed = "Failed to set data for '%1'";

bool hasControl(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

struct Loaded {
    regfile::Document doc;
    int readError = 0;          // the file is there but could not be read: errno
};

// The whole file, or why not: missing (no store yet), not a regular file,
// or the system's error. Opened without waiting, so that a FIFO without a
// writer cannot hold the open.
enum class Read { Ok, Missing, NotAFile, Failed };
Read readStore(const QString& path, QByteArray& data, int& err)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return err == ENOENT || err == ENOTDIR ? Read::Missing : Read::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        return Read::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Read::NotAFile;
    }
    // One byte over the limit, so that the parser can refuse a larger file.
    const qsizetype cap = regfile::kMaxFileSize + 1;
    data.resize(qBound<qsizetype>(0, qsizetype(st.st_size), cap));
    qsizetype got = 0;
    for (;;) {
        if (got == data.size()) {
            if (data.size() >= cap)
                break;
            data.resize(qMin(cap, data.size() + 4096));
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            return Read::Failed;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    data.truncate(got);
    return Read::Ok;
}

// Reads the store afresh. A file whose content does not parse (a FIFO or a
// folder in its place included) is copied aside (KeepDamagedCopy) and
// reported, and the store starts empty. A file that could not be read is
// reported and left as it is: the result says so, and no save may replace
// it.
Loaded loadStore(bool reportUnreadable)
{
    Loaded out;
    const QString path = regfile::StorePath();
    QByteArray data;
    int err = 0;
    std::optional<regfile::ParseError> bad;
    switch (readStore(path, data, err)) {
    case Read::Missing:
        return out;
    case Read::Failed:
        out.readError = err;
        if (reportUnreadable)
            report({StoreProblem::Unreadable, path, 0, StoreProblem::BadLine, err, {}, {}});
        return out;
    case Read::NotAFile:
        bad = regfile::ParseError{0, QStringLiteral("not a regular file"), StoreProblem::NotAFile};
        break;
    case Read::Ok:
        bad = regfile::Parse(data, out.doc);
        break;
    }
    if (!bad)
        return out;

    out.doc = regfile::Document{};
    // The damaged file stays until a save replaces it: the same content
    // met again is kept and reported once.
    const QString target = regfile::ResolveLinks(path);
    const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    {
        std::lock_guard lock(reports().mutex);
        if (reports().keptTarget == target && reports().keptDigest == digest)
            return out;
    }
    const QString kept = regfile::KeepDamagedCopy(path);
    if (!kept.isEmpty() && QFileInfo(target).isFile()) {
        std::lock_guard lock(reports().mutex);
        reports().keptTarget = target;
        reports().keptDigest = digest;
    }
    report({StoreProblem::Damaged, path, bad->line, bad->syntax, 0, kept, {}});
    return out;
}

} // namespace

QList<StoreProblem> TakeStoreProblems()
{
    std::lock_guard lock(reports().mutex);
    return std::exchange(reports().problems, {});
}

struct TRegistry::Impl {
    struct Op {
        bool remove = false;
        regfile::Value value;
    };

    bool open = false;
    bool runKey = false;
    bool dirty = false;
    QString path;
    regfile::Key key;
    QList<Op> ops;
    QString lastWritten;

    void reset()
    {
        open = runKey = dirty = false;
        path.clear();
        key = regfile::Key{};
        ops.clear();
        lastWritten.clear();
    }

    void record(Op op)
    {
        if (op.remove)
            key.remove(op.value.name);
        else
            key.set(op.value);
        ops.append(std::move(op));
        dirty = true;
    }
};

TRegistry::TRegistry() : d(new Impl) {}

TRegistry::~TRegistry()
{
    try {
        CloseKey();
    } catch (const ERegistryException& e) {
        if (e.problem)
            report(*e.problem);
    }
    delete d;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    QString full = key;
    if (!key.startsWith(u'\\') && d->open)
        full = d->path + u'\\' + key;
    const QString path = regfile::NormalizeKeyPath(full);
    CloseKey();
    if (hasControl(path))
        return false;

    if (autostart::IsRunKey(path)) {
        d->open = d->runKey = true;
        d->path = path;
        return true;
    }

    // A file that cannot be read now is reported by a load; a save meets
    // it again at the close and fails there, leaving it as it stands.
    const Loaded loaded = loadStore(!canCreate);
    if (const regfile::Key* k = loaded.doc.find(path)) {
        d->key = *k;
    } else {
        if (!canCreate)
            return false;
        d->key = regfile::Key{path, {}};
        d->dirty = true;
    }
    d->open = true;
    d->path = d->key.path;
    return true;
}

bool TRegistry::ValueExists(const QString& name) const
{
    if (!d->open)
        return false;
    if (d->runKey)
        return autostart::Exists(name);
    return d->key.find(name) != nullptr;
}

qint32 TRegistry::ReadInteger(const QString& name)
{
    if (!d->open)
        throw error(kGetFailed, name);
    std::optional<QString> text;
    if (d->runKey) {
        text = autostart::Read(name);
        if (!text)
            throw error(kGetFailed, name);
    } else {
        const regfile::Value* v = d->key.find(name);
        if (!v)
            throw error(kGetFailed, name);
        if (v->type == regfile::Value::DWord)
            return qint32(v->dword);
        if (v->type == regfile::Value::Typed) {
            // Read into the four bytes of an integer: more fails the read
            // itself; any type but a dword is the wrong type.
            if (v->bytes.size() > 4)
                throw error(kGetFailed, name);
            if (v->regType != regfile::kRegDword)
                throw error(kBadType, name);
            quint32 n = 0;
            for (qsizetype i = 0; i < v->bytes.size(); ++i)
                n |= quint32(quint8(v->bytes[i])) << (8 * i);
            return qint32(n);
        }
        text = v->text;
    }
    // A string is read into the four bytes of an integer: one that does not
    // fit fails the read itself, one that fits has the wrong type.
    if (text->toUtf8().size() + 1 > 4)
        throw error(kGetFailed, name);
    throw error(kBadType, name);
}

bool TRegistry::ReadBool(const QString& name)
{
    return ReadInteger(name) != 0;
}

QString TRegistry::ReadString(const QString& name)
{
    if (!d->open)
        return {};
    if (d->runKey)
        return autostart::Read(name).value_or(QString());
    const regfile::Value* v = d->key.find(name);
    if (!v)
        return {};
    if (v->type != regfile::Value::String)
        throw error(kBadType, name);
    return v->text;
}

void TRegistry::WriteInteger(const QString& name, qint32 value)
{
    if (!d->open || d->runKey || name.contains(QChar(0)))
        throw error(kSetFailed, name);
    regfile::Value v;
    v.name = name;
    v.type = regfile::Value::DWord;
    v.dword = quint32(value);
    d->record({false, v});
    d->lastWritten = name;
}

void TRegistry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    if (!d->open || name.contains(QChar(0)) || value.contains(QChar(0)))
        throw error(kSetFailed, name);
    if (d->runKey) {
        if (!autostart::Write(name, value))
            throw error(kSetFailed, name);
        return;
    }
    regfile::Value v;
    v.name = name;
    v.type = regfile::Value::String;
    v.text = value;
    d->record({false, v});
    d->lastWritten = name;
}

bool TRegistry::DeleteValue(const QString& name)
{
    if (!d->open)
        return false;
    if (d->runKey)
        return autostart::Remove(name);
    if (!d->key.find(name))
        return false;
    regfile::Value v;
    v.name = name;
    d->record({true, v});
    return true;
}

void TRegistry::CloseKey()
{
    if (!d->open || d->runKey || !d->dirty) {
        d->reset();
        return;
    }
    // Re-read so that keys saved by others since our open are kept, then
    // replay this key's changes on top.
    Loaded loaded = loadStore(false);
    const QString last = d->lastWritten;
    if (loaded.readError) {
        // Whatever is there stays: writing this key alone would drop the rest.
        d->reset();
        throw error(kSetFailed, last, StoreProblem{StoreProblem::Unreadable, regfile::StorePath(), 0,
                                                   StoreProblem::BadLine, loaded.readError, {}, last});
    }
    regfile::Document& doc = loaded.doc;
    regfile::Key& k = doc.findOrAdd(d->path);
    for (const Impl::Op& op : d->ops) {
        if (op.remove)
            k.remove(op.value.name);
        else
            k.set(op.value);
    }
    d->reset();
    int err = 0;
    if (!regfile::AtomicWrite(regfile::StorePath(), regfile::Write(doc), nullptr, &err))
        throw error(kSetFailed, last, StoreProblem{StoreProblem::NotWritten, regfile::StorePath(), 0,
                                                   StoreProblem::BadLine, err, {}, last});
    std::lock_guard lock(reports().mutex);
    reports().keptTarget.clear();
}

namespace regfile {

QString ConfigFolder()
{
    return xdg::ConfigHome() + QLatin1String("/dorvane");
}

QString StorePath()
{
    return ConfigFolder() + QLatin1String("/registry.reg");
}

} // namespace regfile

} // namespace platform
