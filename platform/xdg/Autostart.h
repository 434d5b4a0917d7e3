// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-at-login entries: the values of the Run key are XDG autostart
// desktop entries, one file per value name.
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::autostart {

// The Run key path, as the store's callers write it.
inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool IsRunKey(const QString& normalizedKeyPath);

// ${XDG_CONFIG_HOME:-$HOME/.config}/autostart
QString Folder();
// Folder()/<lower-case base name without ".exe">.desktop; empty when the
// value name cannot name a file (path separators, leading dot, ...).
QString EntryPath(const QString& valueName);

// A string value of the file with its escapes (backslash, line breaks, tabs).
QString EscapeString(const QString& value);
// One Exec argument quoted by the Desktop Entry rules, then escaped as a
// string value of the file.
QString QuoteExecArgument(const QString& argument);
// The Exec value that starts program.
QString ExecValue(const QString& program);
// The program of an Exec value as it stands in the file.
QString ExecProgram(const QString& rawExecValue);

// What stands before a program path holding '%'.
inline constexpr const char* kEnvLauncher = "env";

QByteArray EntryText(const QString& valueName, const QString& program);

bool Write(const QString& valueName, const QString& program, QString* errorText = nullptr);
bool Remove(const QString& valueName);          // true when a file was removed
bool Exists(const QString& valueName);
std::optional<QString> Read(const QString& valueName);

} // namespace platform::autostart
