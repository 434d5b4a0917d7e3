// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input from files and drops: each gives the documented default or a
// usable result, and nothing good next to it is lost.
//
// Covered elsewhere, not repeated here:
//  - a store value of the wrong type: tests/store (wrongTypeMessages) and
//    tests/main (test_settings, the "short string" rows);
//  - a store file cut in half or holding binary garbage, kept byte for byte
//    as registry.reg.bad: tests/store (unparsableFileKeptAsBad);
//  - a Latin-1 (Windows-1252) language file and duplicate keys: tests/ini
//    (readingRules);
//  - a dropped folder that reaches itself through a symbolic link, and a disk
//    that fills during a copy (injected ENOSPC and a real full tmpfs):
//    tests/linux/shell (copiesTreeWithLinksAndLoops, folderIntoItselfRefused,
//    writeFailureKeepsOldFile, realDiskFullOrReadOnly).
#include "main/DropList.h"
#include "platform/linux/DrivesLinux.h"
#include "settings/IniFile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

namespace {

QByteArray utf16(const QString& s, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

} // namespace

class InputsTest : public QObject {
    Q_OBJECT

private slots:
    void languageFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString lang = QStringLiteral("[Language]\n\"Memory\"=Mémoire\n\"Battery\"=Batterie\n");
        // A UTF-16 file is not read as the classic reader's eight-bit text:
        // no garbage, every text falls back to its default.
        QTest::newRow("UTF-16 LE with BOM") << utf16(lang, false) << "\"Memory\"" << "DEFAULT";
        QTest::newRow("UTF-16 BE with BOM") << utf16(lang, true) << "\"Battery\"" << "DEFAULT";
        const QByteArray huge(1 << 20, 'x');
        QTest::newRow("1 MB line before the section")
            << huge + "\n" + lang.toUtf8() << "\"Battery\"" << "Batterie";
        QTest::newRow("1 MB comment line inside the section")
            << "[Language]\n;" + huge + "\n\"Memory\"=RAM\n" << "\"Memory\"" << "RAM";
        QTest::newRow("1 MB key is no key of ours")
            << "[Language]\n\"" + huge + "\"=a\n\"Memory\"=RAM\n" << "\"Memory\"" << "RAM";
        QTest::newRow("1 MB value is cut") << "[Language]\n\"Memory\"=" + huge + "\n" << "\"Memory\""
                                           << QString(TIniFile::kMaxText, u'x');
        QTest::newRow("NUL bytes in another line")
            << QByteArray("[Language]\n\"Battery\"=a\0b\n\"Memory\"=RAM\n", 37) << "\"Memory\"" << "RAM";
        QTest::newRow("no line end at all") << QByteArray("[Language]\r\"Memory\"=RAM") << "\"Memory\"" << "DEFAULT";
    }

    void languageFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("dorvane.INI");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(file), file.size());
        f.close();
        const TIniFile ini(path);
        QCOMPARE(ini.ReadString("Language", key, "DEFAULT"), expected);
        // Nothing decoded from the wrong encoding passes for a text.
        if (file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF"))
            QCOMPARE(ini.ReadString("Language", "\"Battery\"", "DEFAULT"), QStringLiteral("DEFAULT"));
    }

    void mountPointWithEveryEscape()
    {
        // The kernel escapes blank, tab, newline and backslash in mountinfo;
        // the other rows of tests/linux/drives cover them one by one.
        const QByteArray table = "20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                 "21 20 8:17 / /media/a\\040b\\011c\\012d\\134e\\043f rw - vfat /dev/sdb1 rw\n";
        const QList<ClassifiedDrive> got = classifyMountInfo(table);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[1].mountPoint, QStringLiteral("/media/a b\tc\nd\\e#f"));
        QCOMPARE(got[1].type, unsigned(DRIVE_FIXED));
    }

    void droppedUriLists_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("plain and encoded") << QByteArray("file:///tmp/a%20b\r\nfile:///%C3%A9t%C3%A9\n")
                                           << QStringList{"/tmp/a b", QString::fromUtf8("/été")};
        // "file:name" has no absolute path: taken as is it would name a file
        // of the program's own working folder.
        QTest::newRow("relative path") << QByteArray("file:etc/passwd\nfile:le:///x\n") << QStringList{};
        // Qt gives "//localhost/x" for these, which names /localhost/x here.
        QTest::newRow("localhost") << QByteArray("file://localhost/tmp/x\nfile://LocalHost/tmp/y\n")
                                   << QStringList{"/tmp/x", "/tmp/y"};
        QTest::newRow("other host") << QByteArray("file://server/share/x\n") << QStringList{};
        QTest::newRow("NUL, comment, other scheme")
            << QByteArray("file:///a%00b\n# file:///c\nhttps://host/d\nfile:///e\n") << QStringList{"/e"};
    }

    void droppedUriLists()
    {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, files);
        QCOMPARE(LocalFilesFromUriList(list), files);
    }
};

QTEST_MAIN(InputsTest)
#include "test_inputs.moc"
