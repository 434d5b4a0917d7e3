// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reader of the language file: an initialisation file read once, with the
// rules of the classic private-profile reader.
#include <QList>
#include <QString>

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    // The text of key in section, or def when the file, the section or the
    // key is missing. Names compare without regard to case.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;

    // Longest text returned (the classic reader's 2048-byte buffer).
    static constexpr qsizetype kMaxText = 2047;

    // Bytes to text: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
    static QString Decode(const QByteArray& bytes);

private:
    struct Entry {
        QString section;
        QString key;
        QString text;
    };
    QList<Entry> m_entries;
};

// The executable's full path with its extension replaced by ".INI"; a name
// without an extension gets ".INI" appended.
QString LanguageFileName(const QString& executablePath);
