#pragma once
// The per-user settings file: registry editor text format (REGEDIT4),
// parsed into a plain structure and written back, plus the atomic save.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace platform::regfile {

struct Value {
    enum Type { DWord, String };
    QString name;
    Type type = DWord;
    quint32 dword = 0;
    QString text;
};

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
    QList<Key> keys;

    Key* find(const QString& path);
    const Key* find(const QString& path) const;
    Key& findOrAdd(const QString& path);
};

struct ParseError {
    int line = 0;               // 1-based; 0 when the file as a whole is refused
    QString message;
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

// Replaces path atomically with data: temporary file in the same folder,
// fsync, rename over, fsync of the folder. On failure the old file stays
// and the temporary is removed. errorText receives the reason.
bool AtomicWrite(const QString& path, const QByteArray& data, QString* errorText = nullptr);

// Removes temporaries of earlier saves that were killed before their rename.
void RemoveStaleTemporaries(const QString& path);

// Test hook: called with the temporary's path just before the rename;
// returning false makes the save fail there.
void SetBeforeRenameHookForTest(std::function<bool(const QString& tempPath)> hook);

} // namespace platform::regfile
