// SPDX-License-Identifier: GPL-3.0-or-later
// Reading rules of the language file.
#include "settings/IniFile.h"

#include <QFile>
#include <QTest>

namespace {

// An empty name gives the fixtures folder itself, which the "folder, not a file" row relies on.
// With DORVANE_SOURCE_DIR unset the path would start at /tests, and the rows that expect a text
// would not find their file.
QString fixture(const char* name)
{
    return qEnvironmentVariable("DORVANE_SOURCE_DIR") + "/tests/ini/fixtures/" + QLatin1String(name);
}

// Every call writes the same path, so a new call replaces what an earlier one left; a test that
// needs two files at once cannot use it.
QString tempFile(const QByteArray& data)
{
    const QString path = qEnvironmentVariable("DORVANE_TEST_TMP") + "/generated.INI";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(data);
    return path;
}

} // namespace

class TestIni : public QObject {
    Q_OBJECT

private slots:
    void readingRules_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString lang = fixture("lang.ini");
        const QString L = "Language";
        // Keys are passed with their double quotes, as they stand in the file. This row expects an
        // empty text and not DEFAULT: a key that is present counts even when nothing follows its
        // equals sign.
        QTest::newRow("present and empty") << lang << L << "\"Battery\"" << "";
        QTest::newRow("blanks around key and text") << lang << L << "\"Memory\"" << "RAM";
        QTest::newRow("key case") << lang << L << "\"MEMORY\"" << "RAM";
        QTest::newRow("section case") << lang << "LANGUAGE" << "\"memory\"" << "RAM";
        QTest::newRow("key case in file") << lang << L << "\"MIC. volume\"" << "Micro";
        QTest::newRow("double quotes keep blanks") << lang << L << "\"MAIN volume\"" << "  padded  ";
        QTest::newRow("single quotes") << lang << L << "\"MIDI volume\"" << "single quoted";
        QTest::newRow("unbalanced quote stays") << lang << L << "\"WAV volume\"" << "\"unbalanced";
        QTest::newRow("only the outer pair") << lang << L << "\"AUX. volume\"" << "  inner \"quotes\"  ";
        QTest::newRow("unquoted phrase does not match") << lang << L << "\"Using battery...\"" << "DEFAULT";
        QTest::newRow("blank inside quotes counts") << lang << L << "\"CD volume \"" << "DEFAULT";
        QTest::newRow("without the blank") << lang << L << "\"CD volume\"" << "only the dialog's";
        QTest::newRow("first duplicate wins") << lang << L << "\"Mem.\"" << "first";
        QTest::newRow("equals sign in text") << lang << L << "\"< 2 %\"" << "a=b";
        QTest::newRow("tabs are blanks") << lang << L << "\"Battery charging...\"" << "tab text";
        QTest::newRow("key of another section") << lang << L << "\"No disc in drive\"" << "DEFAULT";
        QTest::newRow("other section") << lang << "Other" << "\"No disc in drive\"" << "other section";
        QTest::newRow("section with blanks, repeated") << lang << L << "\"Db. click to refresh...\"" << "Double clic";
        QTest::newRow("missing key") << lang << L << "\"No battery set\"" << "DEFAULT";
        QTest::newRow("missing section") << lang << "Nope" << "\"Memory\"" << "DEFAULT";
        QTest::newRow("missing file") << fixture("absent.ini") << L << "\"Memory\"" << "DEFAULT";
        QTest::newRow("folder, not a file") << fixture("") << L << "\"Memory\"" << "DEFAULT";
        QTest::newRow("UTF-8 with BOM") << fixture("utf8.ini") << L << "\"Memory\"" << QString::fromUtf8("Mémoire vive €");
        // The expected text ends in U+009D: byte 0x9D has no character in Windows-1252 and comes
        // through as the code point of the same number.
        QTest::newRow("Windows-1252") << fixture("cp1252.ini") << L << "\"Memory\""
                                      << QString::fromUtf8("Mémoire € ’") + QChar(0x9D);
    }

    void readingRules()
    {
        QFETCH(QString, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const TIniFile ini(file);
        QCOMPARE(ini.ReadString(section, key, "DEFAULT"), expected);
    }

    void longTextIsCut_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("length");
        QTest::newRow("2047 kept") << "\"Battery\"=" + QByteArray(2047, 'a') << 2047;
        QTest::newRow("2048 cut") << "\"Battery\"=" + QByteArray(2048, 'a') << 2047;
        QTest::newRow("huge cut") << "\"Battery\"=" + QByteArray(100000, 'a') << 2047;
        // The limit counts the text without its quotes: 2049 characters follow the equals sign,
        // and all 2047 inside the pair are kept.
        QTest::newRow("quoted 2047 kept") << "\"Battery\"=\"" + QByteArray(2047, 'a') + "\"" << 2047;
        // 3000 characters of two bytes each make 6000 bytes: the cut falls after 2047 characters,
        // not after 2047 bytes, which would leave 1023 and a half.
        QTest::newRow("multi-byte characters") << "\"Battery\"=" + QByteArray(3000, 'x').replace("x", "\xC3\xA9") << 2047;
    }

    void longTextIsCut()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, length);
        const TIniFile ini(tempFile("[Language]\n" + line + "\n"));
        QCOMPARE(ini.ReadString("Language", "\"Battery\"", "DEFAULT").size(), length);
    }

    void fileIsReadOnce()
    {
        const QString path = tempFile("[Language]\n\"Memory\"=before\n");
        const TIniFile ini(path);
        // Overwrites the file ini was built from. The old text must still come back, so the
        // reading is done in the constructor and not at each ReadString.
        tempFile("[Language]\n\"Memory\"=after\n");
        QCOMPARE(ini.ReadString("Language", "\"Memory\"", "DEFAULT"), QStringLiteral("before"));
    }

    void decodeFallsBackToWindows1252()
    {
        // 0x80 cannot start a UTF-8 character, so the bytes are taken one by one: 0x80 is €, 0x8A
        // Š, 0x9F Ÿ, while 0xA0 and 0xFF keep their number.
        QCOMPARE(TIniFile::Decode("\x80\x8A\x9F\xA0\xFF"), QString::fromUtf8("€ŠŸ\u00A0ÿ"));
        // Valid UTF-8 takes precedence: read as Windows-1252, the same two bytes would be Ã©.
        QCOMPARE(TIniFile::Decode("\xC3\xA9"), QString::fromUtf8("é"));
        QCOMPARE(TIniFile::Decode("\xC3"), QString::fromUtf8("Ã"));   // cut sequence: not UTF-8
    }

    void languageFileName_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("ini");
        QTest::newRow("no extension") << "build/bin/dorvane" << "build/bin/dorvane.INI";
        QTest::newRow("extension") << "/opt/x/Dorvane.exe" << "/opt/x/Dorvane.INI";
        QTest::newRow("last dot only") << "/x/a.tar.gz" << "/x/a.tar.INI";
        // Only a dot after the last separator starts an extension. The dot in a.b comes before the
        // slash, so .INI is appended and nothing is cut.
        QTest::newRow("dot in folder") << "/opt/a.b/dorvane" << "/opt/a.b/dorvane.INI";
        // The backslash ends a folder name just as a slash does; were it plain text, the result
        // would be C:\a.INI.
        QTest::newRow("backslash separator") << "C:\\a.b\\Dorvane" << "C:\\a.b\\Dorvane.INI";
        QTest::newRow("drive colon") << "D:Dorvane.exe" << "D:Dorvane.INI";
        QTest::newRow("colon after dot") << "/x.y:dorvane" << "/x.y:dorvane.INI";
    }

    void languageFileName()
    {
        QFETCH(QString, exe);
        QFETCH(QString, ini);
        QCOMPARE(LanguageFileName(exe), ini);
    }
};

QTEST_GUILESS_MAIN(TestIni)
#include "test_ini.moc"
