// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-user settings file: registry editor text format (REGEDIT4),
// parsed into a plain structure and written back, plus the atomic save.
#include "platform/Registry.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>
#include <functional>
#include <optional>

namespace platform::regfile {

struct Value {
    // Typed: a value of any other registry type (hex:, hex(2):, hex(7):
    // ...), kept as it stood. Comment: a ';' line of the user's, kept in
    // its place; it has no name and is never found by name.
    enum Type { DWord, String, Typed, Comment };
    QString name;
    Type type = DWord;
    quint32 dword = 0;
    QString text;               // String: the text; Typed: the data as written; Comment: the line
    int regType = 0;            // Typed: the registry type number (3 for hex:)
    QByteArray bytes;           // Typed: the data
};

// Registry type numbers that the readers care about.
inline constexpr int kRegDword = 4;

struct Key {
    QString path;               // without root and outer backslashes: "Software\Velmora_Danet\Kiblor"
    QList<Value> values;

    Value* find(const QString& name);
    const Value* find(const QString& name) const;
    // Sets or adds; an existing value keeps the spelling of its name.
    void set(const Value& v);
    bool remove(const QString& name);
};

struct Document {
    QStringList comments;       // ';' lines before the first key
    QList<Key> keys;

    Key* find(const QString& path);
    const Key* find(const QString& path) const;
    Key& findOrAdd(const QString& path);
};

struct ParseError {
    int line = 0;               // 1-based; 0 when the file as a whole is refused
    QString message;            // for the developer; the user's text comes from syntax
    StoreProblem::Syntax syntax = StoreProblem::BadLine;
};

// The root every key of the file lives under.
inline constexpr const char* kRootName = "HKEY_CURRENT_USER";

// Largest file the parser accepts; a settings file is a few kilobytes.
inline constexpr qsizetype kMaxFileSize = 4 * 1024 * 1024;

// Canonical key path: backslashes collapsed, none at either end.
QString NormalizeKeyPath(const QString& path);

std::optional<ParseError> Parse(const QByteArray& text, Document& out);
QByteArray Write(const Document& doc);

// ${XDG_CONFIG_HOME:-$HOME/.config}/dorvane
QString ConfigFolder();
QString StorePath();            // ConfigFolder()/registry.reg

// Creates the folder and missing parents with mode 0700.
bool MakeFolder(const QString& path);

// The file a chain of symbolic links ends at (path itself when it is no
// link); the end need not exist.
QString ResolveLinks(const QString& path);

// Marker in the name of every temporary the saves make:
// ".<file name>.dorvane-tmp-" and six letters or digits.
inline constexpr const char* kTempMarker = ".dorvane-tmp-";
QString TemporaryPrefix(const QString& path);

// Replaces path atomically with data: temporary file in the same folder,
// fsync, rename over, fsync of the folder. A symbolic link stays: its
// target is replaced, in the target's folder; so does the file's mode. On
// failure the old file stays, the temporary is removed, and error receives
// the system's error number (errorText a description for the developer).
bool AtomicWrite(const QString& path, const QByteArray& data, QString* errorText = nullptr, int* error = nullptr);

// Removes temporaries of earlier saves that were killed before their
// rename; touches no other name.
void RemoveStaleTemporaries(const QString& path);

// Keeps a damaged file aside as <path>.bad-<UTC time stamp>[-<n>] plus
// kDamagedMark, never over an earlier copy, and keeps only the newest
// kKeptDamagedCopies of the copies so marked; a name without the mark is
// the user's and is never deleted. A regular file, behind symbolic links
// or not, stays where it is, for the next save to replace it through them:
// its content is copied. A FIFO or a folder in the
// file's place is moved aside; one behind a link is left to the save.
// Returns the copy's name, empty when none was made.
inline constexpr int kKeptDamagedCopies = 5;
inline constexpr const char* kDamagedMark = ".dorvane-kept";
QString KeepDamagedCopy(const QString& path);

// Test hook: called with the temporary's path just before the rename;
// returning false makes the save fail there.
void SetBeforeRenameHookForTest(std::function<bool(const QString& tempPath)> hook);

} // namespace platform::regfile
