// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Per-user settings store with the operations of a registry key:
// open/create a key, test, read and write 32-bit integers, booleans and
// strings, delete a value, close. Keys are absolute paths such as
// "\Software\Velmora_Danet\Kiblor" under the current user's root.
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace platform {

class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString& msg) : std::runtime_error(msg.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// What the store met but could not answer itself, as texts for the user: a
// settings file it could not read (moved aside, defaults used), a write that
// failed while a key closed on its own. The store shows nothing; whoever
// works with it shows these (the settings' load and save, and the standard
// error box before its own text). Taking them empties the list.
QStringList TakeStoreReports();

class TRegistry {
public:
    TRegistry();
    ~TRegistry();                       // closes the key (writes it if changed; a failure is reported)
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    bool OpenKey(const QString& key, bool canCreate);
    bool ValueExists(const QString& name) const;
    qint32 ReadInteger(const QString& name);   // "Invalid data type for '%s'" / "Failed to get data for '%s'"
    bool ReadBool(const QString& name);        // integer != 0
    QString ReadString(const QString& name);
    void WriteInteger(const QString& name, qint32 value);   // "Failed to set data for '%s'"
    void WriteBool(const QString& name, bool value);
    void WriteString(const QString& name, const QString& value);
    bool DeleteValue(const QString& name);     // false when absent, never throws for that
    void CloseKey();

private:
    struct Impl;
    Impl* d;
};

} // namespace platform
