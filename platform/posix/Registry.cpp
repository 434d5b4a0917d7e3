// SPDX-License-Identifier: GPL-3.0-or-later
// The registry store over one text file per user, see RegistryFile.h; the
// Run key maps onto XDG autostart entries (Autostart.h).
#include "platform/Registry.h"

#include "platform/DataPaths.h"
#include "platform/Files.h"
#include "platform/UserTexts.h"
#include "platform/posix/Autostart.h"
#include "platform/posix/RegistryFile.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <utility>

namespace platform {

namespace {

struct Reports {
    std::mutex mutex;
    QStringList texts;
};

Reports& reports()
{
    static Reports r;
    return r;
}

// The letter memory uses the store from drive workers as well.
void report(const QString& text)
{
    std::lock_guard lock(reports().mutex);
    reports().texts << text;
}

ERegistryException error(const char* format, const QString& name)
{
    return ERegistryException(QString::fromLatin1(format).arg(name));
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

// Reads the store afresh. A file that cannot be read or parsed (a FIFO or
// a folder in its place included) is moved aside as registry.reg.bad-<time>,
// reported (TakeStoreReports), and the store starts empty.
regfile::Document loadStore()
{
    regfile::Document doc;
    const QString path = regfile::StorePath();
    // One byte over the limit, so that the parser can refuse a larger file.
    const std::optional<QByteArray> data = ReadRegularFile(path, regfile::kMaxFileSize + 1);
    std::optional<regfile::ParseError> err;
    if (!data) {
        const QFileInfo info(path);     // follows links: one to nothing is no store yet
        if (!info.exists())
            return doc;
        err = regfile::ParseError{0, info.isFile() ? QStringLiteral("it cannot be read")
                                                   : QStringLiteral("not a regular file")};
    } else {
        err = regfile::Parse(*data, doc);
    }
    if (!err)
        return doc;

    doc = regfile::Document{};
    const QString kept = regfile::KeepDamagedCopy(path);
    const StoreTexts t = storeTexts();
    const QString where = err->line > 0 ? t.atLine.arg(path, QString::number(err->line)) : path;
    QString text = t.unreadable.arg(where, err->message);
    text += u' ' + (!kept.isEmpty() ? t.keptAs.arg(kept) : t.defaultsUsed);
    report(text);
    return doc;
}

} // namespace

QStringList TakeStoreReports()
{
    std::lock_guard lock(reports().mutex);
    return std::exchange(reports().texts, {});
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
        report(e.message());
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

    const regfile::Document doc = loadStore();
    if (const regfile::Key* k = doc.find(path)) {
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
    regfile::Document doc = loadStore();
    regfile::Key& k = doc.findOrAdd(d->path);
    for (const Impl::Op& op : d->ops) {
        if (op.remove)
            k.remove(op.value.name);
        else
            k.set(op.value);
    }
    const QString last = d->lastWritten;
    d->reset();
    if (!regfile::AtomicWrite(regfile::StorePath(), regfile::Write(doc)))
        throw error(kSetFailed, last);
}

namespace regfile {

QString ConfigFolder()
{
    return UserConfigBase() + QLatin1String("/dorvane");
}

QString StorePath()
{
    return ConfigFolder() + QLatin1String("/registry.reg");
}

} // namespace regfile

} // namespace platform
