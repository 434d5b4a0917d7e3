// SPDX-License-Identifier: GPL-3.0-or-later
// Drive, memory and battery gauge updates on a fake platform.
#include "tests/support/TestWindow.h"

#include <QFontMetrics>
#include <QLocale>
#include <QtTest>

// Each test sets the figures the fake platform reports, calls one update method of the window on a
// single gauge and checks what the gauge then shows. No timer or event loop is involved.
class TestGauges : public QObject {
    Q_OBJECT

private slots:
    // Expected sizes such as "23,3 Go" need the decimal comma of the French locale, so it is set
    // once before the first test.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    void init();
    void cleanup();

    void driveShare_data();
    void driveShare();
    void discSizes_data();
    void discSizes();
    void emptyDrive();
    void captionFitting();
    void volumeNameFailure();
    void zeroTotalKeepsFigures();

    void memory();
    void battery_data();
    void battery();
    void unknownChargeKeepsTimes();

private:
    // Valid once init() has given anyLetter a value; it must not be used on a freshly reset
    // FakeDrives.
    FakeDrive& drive() { return *m_drives.anyLetter; }
    FakeDrives m_drives;
    FakeSystem m_system;
};

void TestGauges::init()
{
    // Fresh fakes for every test and row, so a flag switched off in one does not reach the next.
    // The reset comes first because it would undo the lines that follow.
    m_drives = FakeDrives();
    m_drives.anyLetter = FakeDrive();
    drive().label = QStringLiteral("Data");
    // Makes the free space of the user differ from that of the whole volume, so that a gauge using
    // the wrong one is noticed.
    m_drives.callerFreeDiffers = true;
    m_system = FakeSystem();
    // The platform layer is handed the addresses of members of this object, which is why cleanup()
    // takes them back.
    platform::setDrives(&m_drives);
    platform::setSystemInfo(&m_system);
}

void TestGauges::cleanup()
{
    platform::setDrives(nullptr);
    platform::setSystemInfo(nullptr);
}

void TestGauges::driveShare_data()
{
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("free");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("libre");
    QTest::addColumn<QString>("capacite");
    QTest::addColumn<TColor>("colour");

    // 25 billion bytes are 23.28 GiB and 100 billion are 93.13 GiB, each shown with one decimal.
    // 25 lies between the thresholds 20 and 50, hence yellow.
    QTest::newRow("100 GB, 25 free") << 100'000'000'000ULL << 25'000'000'000ULL << false << 25 << "23,3 Go"
                                     << "93,1 Go" << clYellow;
    // Reversing shows the used share, 75, and the colour follows the number shown; the size texts
    // stay the same.
    QTest::newRow("100 GB, 25 free, reversed") << 100'000'000'000ULL << 25'000'000'000ULL << true << 75
                                               << "23,3 Go" << "93,1 Go" << clLime;
    QTest::newRow("99.9 % never rounds up") << 1000ULL << 999ULL << false << 99 << "999 o" << "1000 o" << clBlue;
    // The used share is 0.1 %, cut down to 0. Subtracting the already rounded 99 from 100 would
    // give 1, so the rounding has to come after the reversal.
    QTest::newRow("99.9 % reversed") << 1000ULL << 999ULL << true << 0 << "999 o" << "1000 o" << clRed;
    // 4096 / 1024 = 4, shown without a decimal. Sizes below 1024, such as the 1000 of other rows,
    // stay in bytes.
    QTest::newRow("full") << 4096ULL << 0ULL << false << 0 << "0 o" << "4 ko" << clRed;
    // The reserve doubles the free space here: 3 % free in all, 1 % for the user.
    QTest::newRow("nearly full for the user") << 1000ULL << 15ULL << false << 1 << "15 o" << "1000 o" << clRed;
}

void TestGauges::driveShare()
{
    QFETCH(quint64, total);
    QFETCH(quint64, free);
    QFETCH(bool, reverse);
    TPrinc p;
    SetDefaults(p);
    // SetDefaults leaves this flag alone, so the order of the two lines does not matter.
    p.GaugeReverse = reverse;
    drive().total = total;
    drive().free = free;
    TJaugeRix* g = AddTestGauge(p, 'C', 2);

    p.UpdateLecteur(g);
    QCOMPARE(m_drives.lastRoot, QStringLiteral("C:\\"));
    QCOMPARE(g->Label(), QStringLiteral("( C ) Data"));
    QCOMPARE(g->Max(), 100);
    QTEST(g->Position(), "position");
    QTEST(g->Libre(), "libre");
    QTEST(g->Capacite(), "capacite");
    QTEST(g->CoulBarre(), "colour");
    QVERIFY(g->Pourcentage());
}

// For a disc the capacity is not the reported total but the smallest of 655 MiB, 700 MiB and 8 GiB
// that holds what is written, and the free space is the difference.
void TestGauges::discSizes_data()
{
    QTest::addColumn<quint64>("written");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("libre");
    QTest::addColumn<QString>("capacite");

    QTest::newRow("blank") << 0ULL << 100 << "655 Mo" << "655 Mo";
    // 655 - 600 leaves 55 MiB, and 55 / 655 is 8.4 %, cut down to 8.
    QTest::newRow("600 MiB CD") << 629'145'600ULL << 8 << "55 Mo" << "655 Mo";
    // Exactly 655 * 1048576 bytes: the limit still belongs to the smaller size. One byte more, in
    // the next row, moves to 700 MiB with 45 MiB free, or 6 %.
    QTest::newRow("full 655 MiB CD") << 686'817'280ULL << 0 << "0 o" << "655 Mo";
    QTest::newRow("just over 655 MiB") << 686'817'281ULL << 6 << "45 Mo" << "700 Mo";
    QTest::newRow("full 700 MiB CD") << 734'003'200ULL << 0 << "0 o" << "700 Mo";
    QTest::newRow("4 GiB DVD") << 4'294'967'296ULL << 50 << "4 Go" << "8 Go";
    QTest::newRow("full 8 GiB DVD") << 8'589'934'592ULL << 0 << "0 o" << "8 Go";
    // Beyond the largest size the written amount serves as the capacity. The free text is then a
    // bare "0", without the unit of the full discs above.
    QTest::newRow("larger than 8 GiB") << 10'737'418'240ULL << 0 << "0" << "10 Go";
}

void TestGauges::discSizes()
{
    QFETCH(quint64, written);
    TPrinc p;
    SetDefaults(p);
    p.GaugeReverse = true;   // plays no part for discs
    // Total and written size are the same and nothing is free. Tag 4 below brings in the disc
    // rules; with tag 2, as in driveShare, such figures would show a full drive of that size.
    drive().total = written;
    drive().free = 0;
    TJaugeRix* g = AddTestGauge(p, 'E', 4);

    p.UpdateLecteur(g);
    QTEST(g->Position(), "position");
    QTEST(g->Libre(), "libre");
    QTEST(g->Capacite(), "capacite");
    QVERIFY(g->Pourcentage());
}

void TestGauges::emptyDrive()
{
    TPrinc p;
    SetDefaults(p);
    TJaugeRix* g = AddTestGauge(p, 'D', 4);
    // The gauge starts with figures in place, so the test can tell what is cleared from what is
    // left alone. Purple is none of the four band colours, so a repaint would show.
    g->SetPosition(60);
    g->SetLibre(QStringLiteral("1 Go"));
    g->SetCapa(QStringLiteral("2 Go"));
    g->SetPourcent(true);
    g->SetCoulBarre(clPurple);
    // Both requests fail, which is what gives the empty-drive text; volumeNameFailure has the name
    // alone failing.
    m_drives.labelsReadable = false;
    m_drives.spaceReadable = false;

    p.UpdateLecteur(g);
    QCOMPARE(g->Label(), QStringLiteral("( D ) - Lecteur vide -"));
    QCOMPARE(g->Position(), 0);
    QCOMPARE(g->Max(), 100);
    QCOMPARE(g->Libre(), QString());
    QCOMPARE(g->Capacite(), QString());
    QVERIFY(!g->Pourcentage());
    // The figures are cleared, but the bar keeps its colour.
    QCOMPARE(g->CoulBarre(), clPurple);
}

void TestGauges::captionFitting()
{
    TPrinc p;
    SetDefaults(p);
    TJaugeRix* g = AddTestGauge(p, 'C', 2);
    const QFontMetrics fm(p.font());

    drive().label = QStringLiteral("Sys");
    p.UpdateLecteur(g);
    QCOMPARE(g->Label(), QStringLiteral("( C ) Sys"));

    drive().label = QStringLiteral("Archives photographiques de famille");
    const QString whole = QStringLiteral("( C ) ") + drive().label;
    // Makes sure the caption is too wide in the font in use; if it fitted, the checks below would
    // prove nothing.
    QVERIFY(fm.horizontalAdvance(whole) > g->width());
    p.UpdateLecteur(g);
    const QString shown = g->Label();
    const qsizetype kept = shown.size();
    // The first six characters are "( C ) ", so at least one more must remain, and the caption
    // must really have been cut.
    QVERIFY(kept > 6 && kept < whole.size());
    // The longest head that fits, its last character replaced.
    QVERIFY(fm.horizontalAdvance(whole.left(kept)) <= g->width());
    // One more character would no longer fit, so the cut is the longest possible. The width is
    // judged on the plain text, before its last character becomes the ellipsis: if 12 characters
    // fit, 11 of them and the ellipsis are shown.
    QVERIFY(fm.horizontalAdvance(whole.left(kept + 1)) > g->width());
    QCOMPARE(shown, whole.left(kept - 1) + QChar(u'\u2026'));

    // Measured in the window's font, not the gauge's.
    QFont big = p.font();
    // Relies on the window's font having its size in pixels; QFont reports -1 for one set in
    // points.
    big.setPixelSize(big.pixelSize() * 2);
    p.setFont(big);
    g->setFont(QFont());
    p.UpdateLecteur(g);
    const qsizetype keptBig = g->Label().size();
    QVERIFY(keptBig < kept);

    // The fit is kept between refreshes, and made again when the width or
    // the caption changes.
    const int narrow = g->width();
    // Wide enough for the whole caption in the larger font, with a pixel to spare, so the full
    // text has to come back.
    g->setFixedWidth(QFontMetrics(big).horizontalAdvance(whole) + 1);
    p.UpdateLecteur(g);
    QCOMPARE(g->Label(), whole);
    g->setFixedWidth(narrow);
    p.UpdateLecteur(g);
    // The same width as before gives the same cut, which shows that the fit for the wide gauge was
    // not kept.
    QCOMPARE(g->Label().size(), keptBig);
    // Now the width stays and the caption changes, the other reason for a new fit.
    drive().label = QStringLiteral("Sys");
    p.UpdateLecteur(g);
    QCOMPARE(g->Label(), QStringLiteral("( C ) Sys"));
}

void TestGauges::volumeNameFailure()
{
    TPrinc p;
    SetDefaults(p);
    TJaugeRix* g = AddTestGauge(p, 'X', 3);
    m_drives.labelsReadable = false;
    p.UpdateLecteur(g);
    // The name part is simply left out, its separating space kept. The sizes could still be read,
    // so share and capacity are shown as usual.
    QCOMPARE(g->Label(), QStringLiteral("( X ) "));
    QCOMPARE(g->Position(), 25);
    QCOMPARE(g->Capacite(), QStringLiteral("93,1 Go"));
    QVERIFY(g->Pourcentage());
}

void TestGauges::zeroTotalKeepsFigures()
{
    TPrinc p;
    SetDefaults(p);
    TJaugeRix* g = AddTestGauge(p, 'F', 1);
    // Every property gets a value the update would not choose for a readable drive, so the checks
    // separate what is rewritten from what is kept.
    g->SetLabel(QStringLiteral("( F ) Attente"));
    g->SetMax(50);
    g->SetPosition(40);
    g->SetLibre(QStringLiteral("1 Go"));
    g->SetCapa(QStringLiteral("2 Go"));
    g->SetPourcent(false);
    g->SetCoulBarre(clPurple);
    // No share can be computed from a total of 0. The caption and the maximum are still refreshed,
    // while position, sizes, percent flag and colour stay as they were.
    drive().total = 0;
    drive().free = 0;

    p.UpdateLecteur(g);
    QCOMPARE(g->Label(), QStringLiteral("( F ) Data"));
    QCOMPARE(g->Max(), 100);
    QCOMPARE(g->Position(), 40);
    QCOMPARE(g->Libre(), QStringLiteral("1 Go"));
    QCOMPARE(g->Capacite(), QStringLiteral("2 Go"));
    QVERIFY(!g->Pourcentage());
    QCOMPARE(g->CoulBarre(), clPurple);
}

void TestGauges::memory()
{
    TPrinc p;
    SetDefaults(p);
    TJaugeRix* g = AddTestGauge(p, '@', 5);
    // The position is the load reported by the system, not one worked out from the sizes below,
    // which would give 58 % used.
    m_system.mem.dwMemoryLoad = 57;
    m_system.mem.ullTotalPhys = 2ULL << 30;
    // 900,000,000 / 1048576 = 858.3.
    m_system.mem.ullAvailPhys = 900'000'000ULL;
    p.UpdateMemoire(g);
    QCOMPARE(g->Position(), 57);
    QCOMPARE(g->Max(), 100);
    QCOMPARE(g->Capacite(), QStringLiteral("2 Go"));
    QCOMPARE(g->Libre(), QStringLiteral("858,3 Mo"));
    QCOMPARE(g->CoulBarre(), clLime);

    // 10 is below the first threshold of 20, so the colour is chosen again at each update.
    m_system.mem.dwMemoryLoad = 10;
    p.UpdateMemoire(g);
    QCOMPARE(g->CoulBarre(), clRed);
}

void TestGauges::battery_data()
{
    QTest::addColumn<int>("ac");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("percent");
    QTest::addColumn<quint32>("lifeTime");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("pourcentage");
    QTest::addColumn<QString>("libre");
    QTest::addColumn<QString>("capacite");

    const QString none = QStringLiteral("-- h -- min.");
    // The value by which a remaining time is reported as unknown.
    const quint32 unknown = 0xFFFFFFFFu;
    QTest::newRow("no battery") << 1 << 128 << 255 << unknown << "- Pas de batterie -" << 0 << false << ""
                                << "";
    QTest::newRow("on mains") << 1 << 1 << 100 << unknown << "Battrie" << 100 << true << none << none;
    QTest::newRow("charging 40") << 1 << 8 << 40 << unknown << "Battrie en charge" << 40 << true << none << none;
    // 5400 s are 1 h 30, and a full charge is estimated at 5400 * 100 / 50 = 10800 s, or 3 h. Zero
    // minutes are left out of the text, but its spaces stay.
    QTest::newRow("on battery 50") << 0 << 1 << 50 << 5400u << "Sur Battrie..." << 50 << true << "1 h 30 min "
                                   << "3 h  ";
    // 360 s are 6 minutes, shown with two digits and no hours. For a full charge 360 * 100 / 3 =
    // 12000 s, or 3 h 20.
    QTest::newRow("critical 3") << 0 << 4 << 3 << 360u << "Battrie critique !" << 3 << true << " 06 min "
                                << "3 h 20 min ";
    QTest::newRow("no battery wins over critical") << 0 << (128 | 4) << 255 << unknown << "- Pas de batterie -"
                                                   << 0 << false << "" << "";
    // 255 has the bits for no battery and for critical set as well, so it has to be tested before
    // them. Charge and times are still shown when they are known.
    QTest::newRow("status error wins") << 0 << 255 << 50 << 5400u << "- Err. status batt ! -" << 50 << true
                                       << "1 h 30 min " << "3 h  ";
    QTest::newRow("status error, unknown charge") << 1 << 255 << 255 << unknown << "- Err. status batt ! -" << 0
                                                  << false << "" << "";
    // A line status of 255 gets the on-battery label, yet the times need a status of 0: the known
    // 1000 s are not shown.
    QTest::newRow("mains unknown") << 255 << 2 << 70 << 1000u << "Sur Battrie..." << 70 << true << none << none;
    // The time left can be shown, but the full-charge estimate would divide by 0, so it is dashed.
    QTest::newRow("0 % on battery") << 0 << 4 << 0 << 600u << "Battrie critique !" << 0 << true << " 10 min "
                                    << none;
    QTest::newRow("time unknown on battery") << 0 << 2 << 20 << unknown << "Sur Battrie..." << 20 << true << none
                                             << none;
    // The largest time that is not the unknown value. 4294967294 s are 1193046 h 28, and at 1 %
    // the full estimate is a hundred times that, which no longer fits in 32 bits.
    QTest::newRow("longest estimate") << 0 << 2 << 1 << 0xFFFFFFFEu << "Sur Battrie..." << 1 << true
                                      << "1193046 h 28 min " << "119304647 h 03 min ";
}

void TestGauges::battery()
{
    QFETCH(int, ac);
    QFETCH(int, flag);
    QFETCH(int, percent);
    QFETCH(quint32, lifeTime);
    QFETCH(int, position);
    TPrinc p;
    SetDefaults(p);
    TJaugeRix* g = AddTestGauge(p, '#', 0);
    // Switched on beforehand, so the rows that expect false show that the update turns it off.
    g->SetPourcent(true);
    m_system.power.ACLineStatus = quint8(ac);
    m_system.power.BatteryFlag = quint8(flag);
    m_system.power.BatteryLifePercent = quint8(percent);
    m_system.power.BatteryLifeTime = lifeTime;

    p.UpdateBatterie(g);
    QTEST(g->Label(), "label");
    QCOMPARE(g->Position(), position);
    QTEST(g->Pourcentage(), "pourcentage");
    QTEST(g->Libre(), "libre");
    QTEST(g->Capacite(), "capacite");
    // The colour follows the charge, 0 when unknown.
    const int thresholds[3] = {20, 50, 80};
    const TColor colours[4] = {clRed, clYellow, clLime, clBlue};
    int band = 3;
    for (int i = 0; i < 3; ++i)
        if (position < thresholds[i]) {
            band = i;
            break;
        }
    QCOMPARE(g->CoulBarre(), colours[band]);
}

void TestGauges::unknownChargeKeepsTimes()
{
    TPrinc p;
    SetDefaults(p);
    TJaugeRix* g = AddTestGauge(p, '#', 0);
    m_system.power.ACLineStatus = 0;
    m_system.power.BatteryFlag = 1;
    m_system.power.BatteryLifePercent = 50;
    m_system.power.BatteryLifeTime = 5400;
    // A first update with a known charge fills in the times that the second one has to leave
    // alone.
    p.UpdateBatterie(g);

    m_system.power.BatteryLifePercent = 255;
    p.UpdateBatterie(g);
    QCOMPARE(g->Position(), 0);
    QVERIFY(!g->Pourcentage());
    QCOMPARE(g->Max(), 100);
    // Both times are those of the first update. In battery() the same state shows empty texts
    // because the gauge there was new.
    QCOMPARE(g->Libre(), QStringLiteral("1 h 30 min "));
    QCOMPARE(g->Capacite(), QStringLiteral("3 h  "));
    // An unknown charge counts as 0 for the colour too, although the times still describe the
    // earlier 50 %.
    QCOMPARE(g->CoulBarre(), clRed);
}

QTEST_MAIN(TestGauges)
#include "test_gauges.moc"
