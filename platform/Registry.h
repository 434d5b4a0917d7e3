// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Per-user settings store with the operations of a registry key:
// open/create a key, test, read and write 32-bit integers, booleans and
// strings, delete a value, close. Keys are absolute paths such as
// "\Software\Velmora_Danet\Kiblor" under the current user's root.
#include <QString>
#include <QList>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace platform {

// What the store met with the settings file, as facts for the program to
// put into words: the store itself shows nothing and words nothing.
struct StoreProblem {
    enum What {
        Damaged,        // its content does not parse: kept aside, the store goes on empty
        Unreadable,     // it could not be read (error): left as it stood
        NotWritten,     // a save could not replace it (error): left as it stood
    };
    // Why a damaged file does not parse.
    enum Syntax { NotAStore, NotText, TooLarge, BadLine, NotAFile };
    What what = Damaged;
    QString file;               // the settings file
    int line = 0;               // Damaged: 1-based line, 0 for the file as a whole
    Syntax syntax = BadLine;    // Damaged
    int error = 0;              // Unreadable, NotWritten: the system's error number
    QString keptAs;             // Damaged: the copy of its content; empty when none could be made
    QString value;              // NotWritten, Unreadable at a save: the last value written
};

class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString& msg, std::optional<StoreProblem> why = std::nullopt)
        : std::runtime_error(msg.toStdString()), problem(std::move(why)) {}
    QString message() const { return QString::fromStdString(what()); }
    // A failed save: which file and the system's reason.
    std::optional<StoreProblem> problem;
};

// What the store met but could not answer itself: a settings file it could
// not read or parse, a write that failed while a key closed on its own.
// Whoever works with the store shows these. Taking them empties the list.
QList<StoreProblem> TakeStoreProblems();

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
