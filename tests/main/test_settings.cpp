// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving the main window's settings through the real store file.
#include "tests/support/FakeErrorBox.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/NoFreeDescriptors.h"
#include "main/Principal.h"
#include "platform/DataPaths.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"
#include "platform/UserTexts.h"
#include "settings/IniFile.h"
#include "settings/StoreMessages.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

namespace {

QString ConfigDir()
{
    // Read again at each call rather than cached. An unset variable gives an empty string, and the
    // paths built on it would then start at the root directory.
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

QString StoreFile()
{
    return ConfigDir() + QStringLiteral("/dorvane/registry.reg");
}

QString AutostartFile()
{
    return ConfigDir() + QStringLiteral("/autostart/dorvane.desktop");
}

// Writes the store with the Kiblor key holding the given value lines, or
// no key at all for a null body.
void WriteStore(const QString& body)
{
    // QFile does not create missing directories, so the folder has to exist before the open below.
    QDir().mkpath(ConfigDir() + QStringLiteral("/dorvane"));
    QFile f(StoreFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString text = QStringLiteral("REGEDIT4\n\n");
    // Null and empty differ here: a null body leaves a store with no key at all, while an empty
    // one still writes the key's header with no values under it.
    if (!body.isNull())
        text += QStringLiteral("[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n") + body + QLatin1Char('\n');
    f.write(text.toUtf8());
}

QString Dword(const char* name, qint64 v)
{
    // The cast to quint32 turns a negative number into its two's complement, and the field is
    // padded to eight hex digits: -10 gives fffffff6, 8 gives 00000008.
    return QStringLiteral("\"%1\"=dword:%2\n").arg(QString::fromLatin1(name)).arg(quint32(v), 8, 16, QLatin1Char('0'));
}

} // namespace

// Each test runs a real TPrinc against files under the configuration directory and compares what
// is in memory, on disk and in the error box. The box's messages are gathered in errors, so a test
// can check both that a problem was told and that nothing else was.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before every test and every data row, so none of them starts from a store or
        // autostart entry left by the one before. Removing a file that is absent just returns
        // false.
        QFile::remove(StoreFile());
        QFile::remove(AutostartFile());
        m_box.onShow = [this](const QString& t) { errors.append(t); };
        errors.clear();
    }

    void firstStartDefaults()
    {
        // Declared before the window so that it is destroyed after it; the other tests keep the
        // same order.
        FakePlatform fakes;
        TPrinc p;
        p.LoadSettings();
        const QSize screen = platform::PrimaryScreenSize();
        // With no store the window is centred: on a screen 800 wide, a window 104 wide gets (800 -
        // 104) / 2 = 348.
        QCOMPARE(p.Left(), (screen.width() - p.Width()) / 2);
        QCOMPARE(p.Top(), (screen.height() - p.Height()) / 2);
        QVERIFY(!p.FormStyleOnTop());
        QCOMPARE(p.Settings.DisplayMask, 61u);
        QVERIFY(p.Settings.ShadingEnabled);
        QCOMPARE(p.Timer1->Interval(), 15000u);
        QCOMPARE(p.Timer2->Interval(), 5000u);
        // The interval is set although the timer stays off; the stored auto-hide value is what
        // starts it, as the last row of loadRules_data shows.
        QVERIFY(!p.Timer2->Enabled());
        QVERIFY(p.Settings.AutoLaunch);
        // Red sits in the low byte of a TColor, so 0x0000FF is red and 0xFF0000 is blue.
        QCOMPARE(p.Settings.Colors[0], TColor(0x0000FF));
        QCOMPARE(p.Settings.Thresholds[2], quint8(80));
        // The main window's texts come with the load, French by default.
        QCOMPARE(p.MainTexts.MemoryText, QStringLiteral("Mémoire vive"));
        QCOMPARE(p.MainTexts.WavVolumeText, QStringLiteral("Volume WAV : "));
    }

    void damagedStoreIsShownByLoadAndSave()
    {
        // The store only reports the file it moved aside; the load shows it
        // at once, and the save that follows finds the store sound again.
        QDir().mkpath(ConfigDir() + QStringLiteral("/dorvane"));
        QFile f(StoreFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a store\n");
        // Closing flushes the text to disk before the load reads it, and lets the same QFile be
        // opened again further down.
        f.close();
        FakePlatform fakes;
        TPrinc p;
        p.LoadSettings();
        QCOMPARE(errors.size(), 1);
        // Compares just the first ten characters with the expected text, whose second argument is
        // left empty here.
        QVERIFY2(errors[0].startsWith(settings::storeTexts().unreadable.arg(StoreFile(), QString()).left(10)),
                 qPrintable(errors[0]));
        // The load has already taken the report, so nothing is left pending that the save could
        // show a second time.
        QVERIFY(platform::TakeStoreProblems().isEmpty());
        p.SaveSettings();
        QCOMPARE(errors.size(), 1);

        // Damaged again behind the program's back: the save shows it.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("damaged again\n");
        f.close();
        // No load comes between the damage and this save, so the second message can come from the
        // save alone.
        p.SaveSettings();
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[1].contains(StoreFile()), qPrintable(errors[1]));
        // What replaces it is the settings in memory, not the defaults.
        const QString saved = settings::storeTexts().keptAsSaved;
        // Looks for the tail of the text, from its semicolon on. Together with the next check it
        // tells the wording for kept settings from the one for defaults.
        QVERIFY2(errors[1].contains(saved.mid(saved.indexOf(u';'))), qPrintable(errors[1]));
        QVERIFY2(!errors[1].contains(QStringLiteral("par d\u00e9faut")), qPrintable(errors[1]));
    }

    void unreadableStoreIsNeverSavedOver()
    {
        // A store that cannot be read gives the defaults for this run, says
        // so, and no save of them replaces it; one the user then chooses in
        // the dialog does.
        const QByteArray stored = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                                  "\"Display drives\"=dword:00000008\n";
        // The stored mask is 8 and the default is 61, so the two can be told apart both in memory
        // and in the file.
        QDir().mkpath(ConfigDir() + QStringLiteral("/dorvane"));
        QFile f(StoreFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(stored);
        f.close();
        FakePlatform fakes;
        TPrinc p;
        {
            // The block limits the shortage to the load. The descriptors have to be free again
            // before the save and before this test opens the file itself, or the later checks
            // would fail for the wrong reason.
            NoFreeDescriptors exhausted;
            p.LoadSettings();
        }
        // The default, not the 8 held in the file that could not be opened.
        QCOMPARE(p.Settings.DisplayMask, 61u);
        QCOMPARE(errors.size(), 1);
        const settings::StoreTexts& t = settings::storeTexts();
        // The whole message is compared: the file and the reason, one space, then the sentence
        // saying the file is left as it is.
        QCOMPARE(errors[0], t.cannotRead.arg(StoreFile(), t.tooManyFiles) + u' ' + t.leftAsIs);
        // The file can be opened again by now, so what holds this save back is the failed load and
        // not the shortage.
        p.SaveSettings();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), stored);
        f.close();
        // The skipped save adds no message of its own.
        QCOMPARE(errors.size(), 1);

        p.SettingsKnown = true;                 // the dialog's OK
        p.SaveSettings();
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The default mask 61 is 3d in hex; it has now replaced the stored 8.
        QVERIFY(f.readAll().contains("\"Display drives\"=dword:0000003d\n"));
    }

    // Each row gives the value lines of the key, the name under which loadRules looks up the
    // result, and the expected number. qint64 serves for them all, since it holds negative
    // positions, flags and unsigned 32-bit values alike.
    void loadRules_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint64>("expected");
        // The limits are computed from the desktop's size, so the rows do not depend on one screen
        // resolution.
        const QSize desk = platform::VirtualDesktopSize();
        // The designed outer size before the layout: no window manager here.
        const int w = 104, h = 96;
        // A key without a position puts the window in the bottom right corner, unlike the centring
        // of a first start with no key. On an 800 by 600 desktop that is left 696 and top 504.
        QTest::newRow("empty key: left") << QString("") << "left" << qint64(desk.width() - w);
        QTest::newRow("empty key: top") << QString("") << "top" << qint64(desk.height() - h);
        QTest::newRow("empty key: not on top") << QString("") << "ontop" << qint64(0);
        // The limit is the desktop width itself: a left equal to it is brought back, one pixel
        // less is kept, even though a single column of the window then shows.
        QTest::newRow("left = desktop width") << Dword("Left", desk.width()) << "left" << qint64(desk.width() - w);
        QTest::newRow("left = desktop width - 1") << Dword("Left", desk.width() - 1) << "left" << qint64(desk.width() - 1);
        // Stored as ffffff88 and read back as signed. It is kept although a window 104 wide is
        // then wholly past the left edge.
        QTest::newRow("negative left stays") << Dword("Left", -120) << "left" << qint64(-120);
        QTest::newRow("top -10 stays") << Dword("Top", -10) << "top" << qint64(-10);
        // The top has a lower limit where the left has none: -10 is the last value kept, and -11
        // gives 0 rather than -10.
        QTest::newRow("top -11 becomes 0") << Dword("Top", -11) << "top" << qint64(0);
        // Below the desktop comes back as the left does; just above its
        // bottom (hidden at the bottom edge) stays.
        QTest::newRow("top = desktop height") << Dword("Top", desk.height()) << "top" << qint64(desk.height() - h);
        // The largest positive signed 32-bit value; adding the window's height to it would
        // overflow an int.
        QTest::newRow("top far below") << Dword("Top", 0x7fffffff) << "top" << qint64(desk.height() - h);
        QTest::newRow("top hidden at the bottom stays") << Dword("Top", desk.height() - 1) << "top" << qint64(desk.height() - 1);
        QTest::newRow("on top 2 counts as true") << Dword("Allways visible", 2) << "ontop" << qint64(1);
        // The field is one byte wide, so only the low eight bits survive: 257 - 256 = 1. The
        // threshold in the next row follows the same rule, 300 - 256 = 44.
        QTest::newRow("hiding zone 257 reads 1") << Dword("Hidding zone", 257) << "zone" << qint64(1);
        QTest::newRow("threshold 300 reads 44") << Dword("Threshold 0", 300) << "threshold0" << qint64(44);
        QTest::newRow("nb of thresholds 1") << Dword("Nb of thresholds", 1) << "count" << qint64(1);
        // A stored zero is a value like the others and must not be taken for a missing one, which
        // would give 61 here and 15000 for the refresh below.
        QTest::newRow("mask 0 applied as stored") << Dword("Display drives", 0) << "mask" << qint64(0);
        QTest::newRow("refresh 0 applied") << Dword("Normal refresh", 0) << "refresh" << qint64(0);
        // A missing colour keeps its own default, blue, and does not stop the reading of the next
        // one.
        QTest::newRow("color 3 missing, color 4 present: color 3")
            << Dword("Color 4", 0x123456) << "color3" << qint64(0xFF0000);
        QTest::newRow("color 3 missing, color 4 present: color 4")
            << Dword("Color 4", 0x123456) << "color4" << qint64(0x123456);
        // The body holds two other values and no shading value, so shading stays on as by default.
        QTest::newRow("missing values in the middle keep defaults")
            << Dword("Left", 10) + Dword("Auto launch", 0) << "shading" << qint64(1);
        QTest::newRow("autohide arms timer2") << Dword("AutoHide main window feature enabled", 1) << "timer2" << qint64(1);
    }

    void loadRules()
    {
        QFETCH(QString, body);
        QFETCH(QString, field);
        QFETCH(qint64, expected);
        WriteStore(body);
        FakePlatform fakes;
        TPrinc p;
        p.LoadSettings();
        QVERIFY(errors.isEmpty());
        // Every result is collected under the name used in the field column, so one function
        // serves all rows. A new field needs an entry here.
        const QMap<QString, qint64> got = {
            {"left", p.Left()},
            {"top", p.Top()},
            {"ontop", p.FormStyleOnTop()},
            {"zone", p.Settings.HidingZone},
            {"threshold0", p.Settings.Thresholds[0]},
            {"count", p.Settings.ThresholdCount},
            {"mask", p.Settings.DisplayMask},
            {"refresh", p.Timer1->Interval()},
            {"color3", p.Settings.Colors[3]},
            {"color4", p.Settings.Colors[4]},
            {"shading", p.Settings.ShadingEnabled},
            {"timer2", p.Timer2->Enabled()},
        };
        // QMap::value gives 0 for an unknown key, so a misspelt field would pass unnoticed in rows
        // that expect 0.
        QVERIFY2(got.contains(field), qPrintable(field));
        QCOMPARE(got.value(field), expected);
    }

    // The message depends on the length of the string found where a number is expected: two
    // characters give the first text, eleven the second.
    void wrongTypeStopsTheLoad_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("short string") << "\"ab\"" << "Invalid data type for 'Left'";
        QTest::newRow("long string") << "\"a long text\"" << "Failed to get data for 'Left'";
    }

    void wrongTypeStopsTheLoad()
    {
        QFETCH(QString, value);
        QFETCH(QString, message);
        // The bad value comes with two valid ones that the load would otherwise apply: a mask of 8
        // and an auto-hide that starts Timer2. Both remaining unapplied is what proves the stop.
        WriteStore(QStringLiteral("\"Left\"=") + value + QLatin1Char('\n') + Dword("Display drives", 8)
                   + Dword("AutoHide main window feature enabled", 1));
        FakePlatform fakes;
        TPrinc p;
        try {
            p.LoadSettings();
            // Reached just when LoadSettings returns normally; without it a load that swallowed
            // the error would pass this part.
            QFAIL("the load should stop at the bad value");
        } catch (const platform::ERegistryException& e) {
            QCOMPARE(e.message(), message);
        }
        // Later values keep their prior state, and the texts are not loaded.
        QCOMPARE(p.Settings.DisplayMask, 0u);
        QVERIFY(!p.Timer2->Enabled());
        QVERIFY(p.MainTexts.MemoryText.isEmpty());

        // Closing must not wipe the stored values this run never read.
        p.SaveSettings();
        // Reads the store through the registry layer rather than the window, so the check does not
        // go through the load that failed.
        platform::TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Velmora_Danet\\Kiblor"), false));
        // The window holds 0 for the mask, so an 8 here shows that the save did not write it.
        QCOMPARE(reg.ReadInteger(QStringLiteral("Display drives")), 8);
        QVERIFY(reg.ReadBool(QStringLiteral("AutoHide main window feature enabled")));
    }

    // Changes the settings in one window, saves, and reads them in a second one, so the values can
    // only have travelled through the store.
    void saveLoadRoundTrip()
    {
        FakePlatform fakes;
        {
            TPrinc p;
            p.LoadSettings();
            p.SetFormStyleOnTop(true);
            p.SetLeft(33);
            // Above the -10 limit of the load, so it comes back unchanged; a value such as -20
            // would return as 0.
            p.SetTop(-7);
            // Three separate bits, 8 + 8192 + 256 = 8456, which needs more than one byte of the
            // stored value.
            p.Settings.DisplayMask = 8 | 8192 | 256;
            p.Settings.ShadingEnabled = false;
            p.Settings.OneColorOnly = true;
            p.Settings.ThresholdCount = 2;
            p.Settings.Thresholds[0] = 5;
            p.Settings.Colors[2] = 0x00ABCDEF;
            p.Settings.ShadingType = 6;
            p.Settings.AutoHide = true;
            p.Settings.HidingZone = 3;
            p.Settings.UseExplorer = true;
            // A large interval that needs 28 bits, next to a zero one below, which must come back
            // as 0 and not as the default 5000.
            p.Timer1->SetInterval(212400000);
            p.Timer2->SetInterval(0);
            p.SaveSettings();
        }
        // Auto launch is on by default and was not changed above, so the save also wrote the
        // autostart entry.
        QVERIFY(QFile::exists(AutostartFile()));
        TPrinc q;
        q.LoadSettings();
        QVERIFY(q.FormStyleOnTop());
        QCOMPARE(q.Left(), 33);
        QCOMPARE(q.Top(), -7);
        QCOMPARE(q.Settings.DisplayMask, quint32(8 | 8192 | 256));
        QVERIFY(!q.Settings.ShadingEnabled);
        QVERIFY(q.Settings.OneColorOnly);
        QCOMPARE(q.Settings.ThresholdCount, quint8(2));
        QCOMPARE(q.Settings.Thresholds[0], quint8(5));
        QCOMPARE(q.Settings.Colors[2], TColor(0x00ABCDEF));
        QCOMPARE(q.Settings.ShadingType, 6);
        QVERIFY(q.Settings.AutoHide);
        QCOMPARE(q.Settings.HidingZone, quint8(3));
        QVERIFY(q.Settings.UseExplorer);
        QCOMPARE(q.Timer1->Interval(), 212400000u);
        QCOMPARE(q.Timer2->Interval(), 0u);

        // The file holds exactly the 22 values of the settings key.
        QFile f(StoreFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        const int at = text.indexOf(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]"));
        QVERIFY(at >= 0);
        // The search starts past the key's own bracket and stops at the next header at the start
        // of a line, so values of other keys are not counted. With no further header the section
        // runs to the end of the file.
        int end = text.indexOf(QStringLiteral("\n["), at + 1);
        if (end < 0)
            end = int(text.size());
        QCOMPARE(text.mid(at, end - at).count(QStringLiteral("=dword:")), 22);
    }

    void autostartEntryFollowsAutoLaunch()
    {
        FakePlatform fakes;
        TPrinc p;
        p.LoadSettings();
        // Set explicitly, so the test does not hang on the default.
        p.Settings.AutoLaunch = true;
        p.SaveSettings();
        QFile f(AutostartFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Runs this very executable, wherever the program was started from.
        QVERIFY(QString::fromUtf8(f.readAll()).contains(platform::dataPaths().ExecutablePath()));
        f.close();
        p.Settings.AutoLaunch = false;
        p.SaveSettings();
        QVERIFY(!QFile::exists(AutostartFile()));
        p.SaveSettings();   // nothing to delete: no error
        // Covers the three saves together, the last of which had no entry to remove.
        QVERIFY(errors.isEmpty());
    }

    void languageFileTexts()
    {
        // The language file's path is derived from that of the running executable, so this test
        // writes outside the configuration directory and init() does not clear it away.
        const QString ini = LanguageFileName(platform::dataPaths().ExecutablePath());
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Four cases in one file: an empty value, a quoted name in another case with spaces
            // around its value, a second unquoted line for the same name, and a name close to that
            // of a main text.
            f.write("[Language]\n\"Battery\"=\n\"MEMORY\"=  RAM  \nMemory=ignored\n\"CD volume\"=not the main one\n");
        }
        FakePlatform fakes;
        TPrinc p;
        p.LoadSettings();
        // Removed before the checks, because a failing QCOMPARE leaves the function at once and
        // the file would then change the texts seen by later tests.
        QFile::remove(ini);
        // An empty value in the file replaces the built-in text instead of falling back to it.
        QCOMPARE(p.MainTexts.BatteryText, QString());
        // The name matches whatever its case and the value is trimmed; the unquoted line after it
        // changes nothing.
        QCOMPARE(p.MainTexts.MemoryText, QStringLiteral("RAM"));
        // The "CD volume" entry does not reach this text, which keeps its default, as does the one
        // below that the file does not mention.
        QCOMPARE(p.MainTexts.CdVolumeText, QStringLiteral("Volume CD :"));
        QCOMPARE(p.MainTexts.MemWarningText, QStringLiteral("Mem. "));
    }

private:
    // Declared before the box, so it is destroyed after it: the box holds a function that appends
    // to this list.
    QStringList errors;
    FakeErrorBox m_box;
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
