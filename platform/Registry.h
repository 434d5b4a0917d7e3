#pragma once
// Per-user settings store with the operations of a registry key:
// open/create a key, test, read and write 32-bit integers, booleans and
// strings, delete a value, close. Keys are absolute paths such as
// "\Software\Velmora_Danet\Kiblor" under the current user's root.
#include <QString>
#include <stdexcept>

namespace platform {

class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString& msg) : std::runtime_error(msg.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

class TRegistry {
public:
    TRegistry();
    ~TRegistry();                       // closes the key (writes it if changed)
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
