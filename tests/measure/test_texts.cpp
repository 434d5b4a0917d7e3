// SPDX-License-Identifier: GPL-3.0-or-later
// Size and duration texts, and the bar colour bands.
#include "tests/support/TestWindow.h"
#include "measure/BarColors.h"
#include "measure/SizeTexts.h"

#include <QLocale>
#include <QtTest>
#include <limits>

// Checks the conversions from raw numbers to what the window shows: bytes to a size text, seconds
// to a duration text, and a gauge position to a bar colour. The first three data tables feed one
// comparison function each, and their rows sit mostly at the edges where a unit, a rounding or a
// band changes. Bands are checked twice, by calling BandColorIndex directly and by letting
// ChooseCoulBarre read the same thresholds from Settings. In barColourModes the order matters,
// since each step builds on the settings left by the one before.
class TestTexts : public QObject {
    Q_OBJECT

private slots:
    void sizeText_data();
    void sizeText();
    void sizeTextFollowsLocale();
    void durationText_data();
    void durationText();
    void bandIndex_data();
    void bandIndex();
    void barColourModes();
};

void TestTexts::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("french");

    const qint64 P40 = qint64(1) << 40, P50 = qint64(1) << 50, P60 = qint64(1) << 60;
    QTest::newRow("0") << qint64(0) << "0 o";
    QTest::newRow("1023") << qint64(1023) << "1023 o";
    QTest::newRow("1024") << qint64(1024) << "1 ko";
    QTest::newRow("1536") << qint64(1536) << "1,5 ko";
    // 1280 / 1024 is exactly 1.25. Rounding ties to even would give 1,2, so the tie has to be
    // rounded up explicitly.
    QTest::newRow("1280 tie rounds up") << qint64(1280) << "1,3 ko";
    // The unit is chosen before rounding: 1048575 is below 1024 * 1024 and stays in ko, then
    // 1023.999 rounds to 1024. The rows for 2^40-1, 2^50-1 and 2^60-1 repeat this for larger
    // units.
    QTest::newRow("1048575 reaches 1024 ko") << qint64(1048575) << "1024 ko";
    QTest::newRow("1048576") << qint64(1048576) << "1 Mo";
    QTest::newRow("700 MiB") << qint64(734003200) << "700 Mo";
    QTest::newRow("655 MiB") << qint64(686817280) << "655 Mo";
    QTest::newRow("900 MB") << qint64(900000000) << "858,3 Mo";
    QTest::newRow("2 GiB") << qint64(2147483648LL) << "2 Go";
    // 2.049 rounds to 2.0, and a zero decimal is dropped along with its separator.
    QTest::newRow("2.049 GiB rounds to 2") << qint64(2200000000LL) << "2 Go";
    QTest::newRow("2.1 GiB") << qint64(2254857831LL) << "2,1 Go";
    QTest::newRow("8 GiB") << qint64(8589934592LL) << "8 Go";
    QTest::newRow("25 GB") << qint64(25000000000LL) << "23,3 Go";
    QTest::newRow("100 GB") << qint64(100000000000LL) << "93,1 Go";
    QTest::newRow("2^40-1") << P40 - 1 << "1024 Go";
    QTest::newRow("2^40") << P40 << "1 To";
    QTest::newRow("2^50-1") << P50 - 1 << "1024 To";
    QTest::newRow("2^50") << P50 << "1 Po";
    QTest::newRow("2^60-1") << P60 - 1 << "1024 Po";
    QTest::newRow("2^60") << P60 << "1 Eo";
    QTest::newRow("2^63-1") << std::numeric_limits<qint64>::max() << "8 Eo";
    // Negative counts stay in plain bytes.
    QTest::newRow("-1") << qint64(-1) << "-1 o";
    QTest::newRow("-5") << qint64(-5) << "-5 o";
    // The smallest qint64 has no positive counterpart, so negating it to get a magnitude would
    // overflow.
    QTest::newRow("-2^63") << std::numeric_limits<qint64>::min() << "-9223372036854775808 o";
}

void TestTexts::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, french);
    QCOMPARE(ConvertTailleSep(bytes, QLatin1Char(',')), french);
    QString english = french;
    // The expected texts hold a comma only as decimal separator, so swapping it gives the second
    // expectation without another column.
    english.replace(QLatin1Char(','), QLatin1Char('.'));
    QCOMPARE(ConvertTailleSep(bytes, QLatin1Char('.')), english);
}

void TestTexts::sizeTextFollowsLocale()
{
    TPrinc p;
    // The default locale is process-wide. The window already exists when it changes, so the
    // separator has to be looked up at conversion time, not kept from construction.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(p.ConvertTaille(1536), QStringLiteral("1,5 ko"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(p.ConvertTaille(1536), QStringLiteral("1.5 ko"));
    // No thousands separator in any locale.
    QCOMPARE(p.ConvertTaille(1048575), QStringLiteral("1024 ko"));
    // Put back to the C locale, so that later tests do not run under the English one.
    QLocale::setDefault(QLocale::c());
}

void TestTexts::durationText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    // The text is an hours part, a space, a minutes part and a space. A part that is zero is left
    // empty, so 0 leaves just the two spaces.
    QTest::newRow("0") << qint64(0) << "  ";
    QTest::newRow("59") << qint64(59) << "  ";
    // Without hours the text still starts with the separating space. Minutes have two digits,
    // hours are not padded.
    QTest::newRow("60") << qint64(60) << " 01 min ";
    QTest::newRow("120") << qint64(120) << " 02 min ";
    QTest::newRow("360") << qint64(360) << " 06 min ";
    QTest::newRow("1800") << qint64(1800) << " 30 min ";
    QTest::newRow("3599") << qint64(3599) << " 59 min ";
    QTest::newRow("3660") << qint64(3660) << "1 h 01 min ";
    // 3725 s is 1 h with 125 s left, which makes 2 min; the remaining 5 s are dropped.
    QTest::newRow("3725") << qint64(3725) << "1 h 02 min ";
    QTest::newRow("5400") << qint64(5400) << "1 h 30 min ";
    QTest::newRow("7200") << qint64(7200) << "2 h  ";
    QTest::newRow("86399") << qint64(86399) << "23 h 59 min ";
    // Hours run on past 24 and are not turned into days.
    QTest::newRow("a day and an hour") << qint64(90000) << "25 h  ";
    QTest::newRow("2^32-1") << qint64(0xFFFFFFFFLL) << "1193046 h 28 min ";
    // The input exceeds 32 bits, so the seconds must stay 64-bit: 429496729500 / 3600 is 119304647
    // h with 300 s left, or 5 min.
    QTest::newRow("100 x (2^32-1)") << qint64(100) * 0xFFFFFFFFLL << "119304647 h 05 min ";
}

void TestTexts::durationText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    TPrinc p;
    QCOMPARE(p.ConvertHeure(seconds), text);
}

void TestTexts::bandIndex_data()
{
    QTest::addColumn<int>("t0");
    QTest::addColumn<int>("t1");
    QTest::addColumn<int>("t2");
    QTest::addColumn<int>("inUse");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("index");

    QTest::newRow("3: 0") << 20 << 50 << 80 << 3 << 0 << 0;
    QTest::newRow("3: 19") << 20 << 50 << 80 << 3 << 19 << 0;
    // A threshold belongs to the band above it: 19 is below 20 and gets index 0, while 20 gets 1.
    QTest::newRow("3: 20") << 20 << 50 << 80 << 3 << 20 << 1;
    QTest::newRow("3: 49") << 20 << 50 << 80 << 3 << 49 << 1;
    QTest::newRow("3: 50") << 20 << 50 << 80 << 3 << 50 << 2;
    QTest::newRow("3: 79") << 20 << 50 << 80 << 3 << 79 << 2;
    QTest::newRow("3: 80") << 20 << 50 << 80 << 3 << 80 << 3;
    QTest::newRow("3: 100") << 20 << 50 << 80 << 3 << 100 << 3;
    QTest::newRow("2: 19") << 20 << 50 << 0 << 2 << 19 << 0;
    QTest::newRow("2: 49") << 20 << 50 << 0 << 2 << 49 << 1;
    QTest::newRow("2: 50") << 20 << 50 << 0 << 2 << 50 << 2;
    // The 255 in third place would catch 100 if it were read. With two in use the search ends at
    // index 2 anyway, so the next row's neighbours with 0 there behave alike.
    QTest::newRow("2: 100, third unused") << 20 << 50 << 255 << 2 << 100 << 2;
    QTest::newRow("1: 19") << 20 << 0 << 0 << 1 << 19 << 0;
    QTest::newRow("1: 20") << 20 << 0 << 0 << 1 << 20 << 1;
    // Thresholds are tried in stored order and the first one above the position wins: 30 is below
    // 50, so index 0, although 20 follows. In the next row 60 passes 50 and 20 and stops at 80,
    // index 2.
    QTest::newRow("unsorted: 30") << 50 << 20 << 80 << 3 << 30 << 0;
    QTest::newRow("unsorted: 60") << 50 << 20 << 80 << 3 << 60 << 2;
    // No position from 0 up is below 0, so all three are passed and the index equals the number in
    // use. The row for -1 shows the one way a 0 can match.
    QTest::newRow("threshold 0 never matches") << 0 << 0 << 0 << 3 << 0 << 3;
    QTest::newRow("threshold above 100 always matches") << 200 << 50 << 80 << 3 << 100 << 0;
    QTest::newRow("negative position") << 0 << 50 << 80 << 3 << -1 << 0;
    QTest::newRow("none in use") << 20 << 50 << 80 << 0 << 5 << 0;
}

void TestTexts::bandIndex()
{
    QFETCH(int, t0);
    QFETCH(int, t1);
    QFETCH(int, t2);
    QFETCH(int, inUse);
    QFETCH(int, position);
    QFETCH(int, index);
    const int thresholds[3] = {t0, t1, t2};
    QCOMPARE(BandColorIndex(position, inUse, thresholds), index);

    // The gauge rule picks the same band from the settings.
    TPrinc p;
    SetDefaults(p);
    // Five different values, so the colour read back tells which index was picked.
    const TColor colours[5] = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005};
    std::copy(std::begin(colours), std::end(colours), p.Settings.Colors);
    p.Settings.Thresholds[0] = quint8(t0);
    p.Settings.Thresholds[1] = quint8(t1);
    p.Settings.Thresholds[2] = quint8(t2);
    // The setting counts the thresholds not in use: 0 means all three apply, 3 means none.
    p.Settings.ThresholdCount = quint8(3 - inUse);
    TDefautJaugeRix g(&p);
    g.SetMax(100);
    g.SetPosition(position);
    if (g.Position() == position) {   // the gauge clamps above Max
        p.ChooseCoulBarre(&g);
        QCOMPARE(g.CoulBarre(), colours[index]);
    }
}

void TestTexts::barColourModes()
{
    TPrinc p;
    SetDefaults(p);
    TDefautJaugeRix g(&p);
    g.SetMax(100);

    // Memory load: little in use takes the lowest band.
    g.SetPosition(10);
    p.ChooseCoulBarre(&g);
    QCOMPARE(g.CoulBarre(), clRed);
    g.SetPosition(90);
    p.ChooseCoulBarre(&g);
    QCOMPARE(g.CoulBarre(), clBlue);

    // A hand-written ThresholdCount of 3 or more: the first colour always.
    for (quint8 count : {quint8(3), quint8(200)}) {
        p.Settings.ThresholdCount = count;
        // At 90 the full set of thresholds gave blue just above, so red shows that none was
        // applied. A count of 200 makes 3 - 200 negative, which must act like none in use.
        g.SetPosition(90);
        p.ChooseCoulBarre(&g);
        QCOMPARE(g.CoulBarre(), clRed);
    }
    p.Settings.ThresholdCount = 0;

    // Uniform colour.
    p.Settings.OneColorOnly = true;
    // The uniform colour is the fifth entry; bands use indexes 0 to 3. At position 5 the band rule
    // would give red, so purple can come only from here.
    p.Settings.Colors[4] = clPurple;
    g.SetPosition(5);
    p.ChooseCoulBarre(&g);
    QCOMPARE(g.CoulBarre(), clPurple);

    // Texture wins over the uniform colour and leaves the colour alone.
    p.Settings.ShadingEnabled = true;
    // Teal is neither the uniform purple nor the red of the lowest band, so any assignment by the
    // rule would show.
    g.SetCoulBarre(clTeal);
    p.ChooseCoulBarre(&g);
    QCOMPARE(g.CoulBarre(), clTeal);
    p.Settings.OneColorOnly = false;
    // With the uniform colour off, position 5 would fall in the red band; the texture setting
    // alone must keep the colour untouched.
    p.ChooseCoulBarre(&g);
    QCOMPARE(g.CoulBarre(), clTeal);
}

QTEST_MAIN(TestTexts)
#include "test_texts.moc"
