// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include "gauge/ColorNames.h"
#include "gauge/DefautJaugeRix.h"

namespace {

// Checks the gauge widget from outside: what it paints, when it repaints, which handlers and
// signals it fires, and what it tells assistive software. The painting tests put a gauge in a
// Fixture, change it through its setters, grab the parent into an image and compare pixels with
// known palette colours. The repaint and mouse tests show a real window first, then count paint
// events or compare a log of calls. A slot ending in _data fills the rows for the test of the same
// name. The accessibility tests at the end share one list of recorded events, which the test that
// fills it must also empty.
const QColor kBackground(200, 180, 160);
const QColor kShadow(40, 40, 40);
const QColor kHighlight(250, 250, 250);

// The three colours differ clearly, so one pixel tells which palette role painted it. Window and
// Button get the same colour on purpose of the checks: the parent's fill and a button face both
// read as kBackground.
QPalette testPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Window, kBackground);
    pal.setColor(QPalette::Button, kBackground);
    pal.setColor(QPalette::Dark, kShadow);
    pal.setColor(QPalette::Light, kHighlight);
    return pal;
}

// A parent with a known, filled background and one gauge at (0, 0).
struct Fixture {
    // Held by value, so it goes out of scope with the fixture and, as the Qt parent, deletes the
    // gauge with it. Tests must not delete the gauge themselves.
    QWidget parent;
    TDefautJaugeRix* gauge;
    int paints = 0;

    // The gauge gets no palette of its own and inherits the parent's. It is placed by hand, not by
    // a layout, and covers the whole parent, so gauge coordinates and image coordinates are the
    // same in the tests.
    explicit Fixture(QSize size = QSize(110, 40))
    {
        parent.setPalette(testPalette());
        parent.setAutoFillBackground(true);
        parent.resize(size);
        gauge = new TDefautJaugeRix(&parent);
        gauge->resize(size);
    }

    // Grabs the parent and not the gauge, so that any pixel the gauge leaves alone shows the
    // parent's fill. The window need not be shown for this. RGB32 carries no transparency, which
    // lets whole pixels be compared directly.
    QImage image()
    {
        return parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Installed on the gauge alone, so paints of the parent are not counted. It counts delivered paint
// events, not requests: several update() calls merged by Qt into one event count once.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on; with true the gauge would never get to paint.
        return false;
    }
};

QColor px(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y);
}

// Texture whose column i is colour (i, 255 - i, 128) and whose last row is red.
QPixmap columnTexture(int w, int h)
{
    // Keep w at 256 or less, as 255 - x leaves the colour range after that. Since each column has
    // its own colour, a shifted or wrongly scaled slice shows at once, and the red last row shows
    // up if it is ever drawn.
    QImage img(w, h, QImage::Format_RGB32);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            img.setPixelColor(x, y, y == h - 1 ? QColor(255, 0, 0) : QColor(x, 255 - x, 128));
    return QPixmap::fromImage(img);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. The object also serves as the
// context of the signal connections made in the mouse tests.
class TestGauge : public QObject
{
    Q_OBJECT

private slots:
    void constructorDefaults();
    void frameAndWell_data();
    void frameAndWell();
    void barLength_data();
    void barLength();
    void degenerateValuesPaintSafely();
    void texturedBarUsesProportionalSlice_data();
    void texturedBarUsesProportionalSlice();
    void percentageInvertsWhatIsBeneath();
    void percentageOnRealBackingStore();
    void capaciteEndsFourPixelsFromRightEdge();
    void iconAndTexts();
    void setterTable();
    void hintsFollowTheFont();
    void changesRepaint_data();
    void changesRepaint();
    void systemColours();
    void mouseHandlers();
    void signalsFollowTheHandlers();
    void handlerMayFreeTheGauge();
    void textsOnThePalette_data();
    void textsOnThePalette();
    void accessibility();
    void valueChangesOfTheFocusedGaugeOnly();
};

// The gauge has no parent here, so nothing is inherited and the values read are those the
// constructor itself leaves behind.
void TestGauge::constructorDefaults()
{
    TDefautJaugeRix g;
    QCOMPARE(g.size(), QSize(110, 40));
    QCOMPARE(g.CoulBarre(), clBlue);
    QCOMPARE(g.Position(), 0);
    QCOMPARE(g.Max(), 100);
    QVERIFY(!g.Texture());
    QVERIFY(!g.Pourcentage());
    QVERIFY(g.Label().isEmpty() && g.Libre().isEmpty() && g.Capacite().isEmpty());
    QVERIFY(g.Icone().isNull() && g.Bitmap().isNull());
    QCOMPARE(g.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(g.font().pointSize(), 7);
    QCOMPARE(g.FontColor(), clBlack);
    QVERIFY(!g.FollowPalette());
    // The attributes matter for painting: a widget that is neither opaque nor self-filling lets
    // the parent's background through, which the background checks of frameAndWell rely on.
    QVERIFY(!g.testAttribute(Qt::WA_NativeWindow));
    QVERIFY(!g.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(!g.autoFillBackground());
    // Mouse tracking delivers moves without a pressed button; mouseHandlers depends on that when
    // it moves the pointer.
    QVERIFY(g.hasMouseTracking());

    // Published order of the gauge's own properties.
    const QMetaObject* mo = g.metaObject();
    QStringList names;
    // propertyOffset() is the index of the first property declared by the class itself, so
    // inherited ones are left out.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        names << QString::fromLatin1(mo->property(i).name());
    // Only the first ten names and their order are fixed; properties may be added after them
    // without breaking this check.
    QCOMPARE(names.mid(0, 10), (QStringList{"Icone", "CoulBarre", "Bitmap", "Position", "Max", "Texture",
                                            "Pourcentage", "Label", "Capacite", "Libre"}));
}

// The second size shows which lines move with the control. At 108x33 the well's right line is at x
// = 103 and its bottom at y = 29, but its top stays at y = 23, which leaves five inner rows, 24 to
// 28.
void TestGauge::frameAndWell_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("110x40") << QSize(110, 40);
    QTest::newRow("108x33") << QSize(108, 33);
}

// Compares the frame pixel by pixel. The loop limits also fix who owns each corner, so a change in
// the order in which lines are drawn fails here even if all lines are in place.
void TestGauge::frameAndWell()
{
    QFETCH(QSize, size);
    Fixture f(size);
    const QImage img = f.image();
    const int W = size.width(), H = size.height();
    // A failed check returns from the lambda only, so the loops carry on after it, and the message
    // names the pixel and both colours.
    auto expect = [&](int x, int y, const QColor& c) {
        QVERIFY2(px(img, x, y) == c, qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                                    .arg(x).arg(y).arg(px(img, x, y).name(), c.name())));
    };
    // Outer ring: shadow top and left, highlight right and bottom.
    for (int x = 0; x < W - 1; ++x) expect(x, 0, kShadow);
    // Runs down to H - 1, so the bottom left corner is shadow, while the bottom line starts at x =
    // 1. The top right corner belongs to the highlight, as the top line stops at W - 2.
    for (int y = 0; y < H; ++y) expect(0, y, kShadow);
    for (int y = 0; y < H - 1; ++y) expect(W - 1, y, kHighlight);
    for (int x = 1; x < W; ++x) expect(x, H - 1, kHighlight);
    // Inner ring: the other way round.
    for (int x = 1; x < W - 2; ++x) expect(x, 1, kHighlight);
    for (int y = 1; y < H - 1; ++y) expect(1, y, kHighlight);
    // Starts at y = 1, which makes the corner (W - 2, 1) shadow; the highlight above ended at W -
    // 3. The opposite corner (1, H - 2) stays highlight in the same way.
    for (int y = 1; y < H - 2; ++y) expect(W - 2, y, kShadow);
    for (int x = 2; x < W - 1; ++x) expect(x, H - 2, kShadow);
    // Well: shadow left (x = 4) and top (y = 23), highlight right (x = W-5) and bottom (y = H-4).
    for (int y = 24; y <= H - 4; ++y) expect(4, y, kShadow);
    // Stops at W - 6, because the corner (W - 5, 23) belongs to the highlight on the right. The
    // well's bottom left corner (4, H - 4) is shadow, so the bottom line starts at x = 5.
    for (int x = 4; x < W - 5; ++x) expect(x, 23, kShadow);
    for (int y = 23; y < H - 4; ++y) expect(W - 5, y, kHighlight);
    for (int x = 5; x <= W - 5; ++x) expect(x, H - 4, kHighlight);
    // Nothing else is painted: background around and inside the well.
    expect(2, 2, kBackground);
    expect(W - 3, H - 3, kBackground);
    // Column 3 lies between the inner ring and the well. The row is scaled to the height: 30 for H
    // = 40, and 24 for H = 33 after integer division, so it stays beside the well in both sizes.
    expect(3, 30 * H / 40, kBackground);
    expect(W - 4, 25, kBackground);
    // A new gauge has position 0 and no percentage, so the inside of the well must be pure
    // background.
    for (int x = 5; x < W - 5; ++x)
        for (int y = 24; y < H - 4; ++y)
            if (px(img, x, y) != kBackground)
                QFAIL(qPrintable(QStringLiteral("empty well painted at (%1, %2)").arg(x).arg(y)));
}

// The expected lengths are 99 * position / 100 cut down to a whole number: 45 gives 44.55 and so
// 44, 1 gives 0.99 and so no bar at all. Rounding to nearest would fail these rows.
void TestGauge::barLength_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("length");
    QTest::newRow("1 -> 0") << 1 << 0;
    QTest::newRow("45 -> 44") << 45 << 44;
    QTest::newRow("50 -> 49") << 50 << 49;
    QTest::newRow("100 -> 99") << 100 << 99;
    QTest::newRow("150 clamps to 99") << 150 << 99;
    QTest::newRow("negative draws no bar") << -5 << 0;
}

void TestGauge::barLength()
{
    QFETCH(int, position);
    QFETCH(int, length);
    Fixture f;
    f.gauge->SetCoulBarre(clLime);
    f.gauge->SetPosition(position);
    const QImage img = f.image();
    const QColor lime(0, 255, 0);
    // In a gauge 40 pixels high the well's lines are at rows 23 and 36, so the bar fills rows 24
    // to 35 completely.
    for (int y = 24; y <= 35; ++y) {
        for (int x = 5; x < 105; ++x) {
            // The inside of the well is 100 columns wide, 5 to 104, but the longest bar is 99.
            // Column 104 therefore stays background even at full position.
            const QColor want = x < 5 + length ? lime : kBackground;
            if (px(img, x, y) != want)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(px(img, x, y).name())));
        }
    }
    QCOMPARE(px(img, 10, 36), kHighlight); // bottom of the well untouched
}

void TestGauge::degenerateValuesPaintSafely()
{
    // Values at the limits of int and maxima that are zero or negative: a maximum of 0 would be a
    // division by zero if it were used as the divisor.
    struct Case { int max; int position; };
    // The lowest int is written as a difference because 2147483648 does not fit an int as a
    // literal.
    for (const Case c : {Case{0, 0}, Case{0, -3}, Case{-10, -20}, Case{100, -2147483647 - 1},
                         Case{2147483647, 2147483647}}) {
        Fixture f;
        f.gauge->SetPourcent(true);
        // The position goes in while the maximum is still the default 100. A position of
        // 2147483647 is thus cut to 100 and stays there when the maximum is raised afterwards; the
        // gauge after this loop uses the other order to get both values large.
        f.gauge->SetPosition(c.position);
        f.gauge->SetMax(c.max);
        const QImage img = f.image();
        if (c.max <= 0) {
            // No bar and no percentage: the well stays empty.
            for (int x = 5; x < 105; ++x)
                for (int y = 24; y <= 35; ++y)
                    QCOMPARE(px(img, x, y), kBackground);
        }
    }
    Fixture big;
    big.gauge->SetMax(2147483647);
    big.gauge->SetPosition(2147483647);
    // Column 103 is the last one of a 99 pixel bar starting at 5. The product 99 * 2147483647
    // needs more than 32 bits, so the length has to be worked out in a wider type. The colour is
    // the default blue.
    QCOMPARE(px(big.image(), 103, 30), QColor(0, 0, 255)); // full bar, no overflow
}

void TestGauge::texturedBarUsesProportionalSlice_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("length");
    QTest::newRow("50") << 50 << 49;
    QTest::newRow("100") << 100 << 99;
}

// Expects the bar to take its pixels from the left end of the texture, with a slice that grows
// with the position, not the whole texture squeezed into the bar.
void TestGauge::texturedBarUsesProportionalSlice()
{
    QFETCH(int, position);
    QFETCH(int, length);
    Fixture f;
    // The bitmap must be set before the texture is switched on: without a bitmap SetTexture(true)
    // leaves the flag off, as a row of setterTable shows. The 10 texture rows are stretched over
    // 12 bar rows, and no red may appear, so the last source row is not part of the slice.
    f.gauge->SetBitmap(columnTexture(100, 10));
    f.gauge->SetTexture(true);
    f.gauge->SetPosition(position);
    QVERIFY(f.gauge->Texture());
    const QImage img = f.image();
    // (99 * position / 100) source columns over 'length' pixels: 1:1 here.
    for (int x = 0; x < length; ++x)
        for (int y = 24; y <= 35; ++y)
            if (px(img, 5 + x, y) != QColor(x, 255 - x, 128))
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3").arg(5 + x).arg(y).arg(px(img, 5 + x, y).name())));
    if (length < 99)
        QCOMPARE(px(img, 5 + length, 30), kBackground);
}

// Paints two gauges that differ only in the percentage and studies the pixels that differ. Each of
// these must be the exact bitwise inverse of what lies beneath, which leaves no room for blended
// edges.
void TestGauge::percentageInvertsWhatIsBeneath()
{
    Fixture plain, withText;
    for (Fixture* f : {&plain, &withText}) {
        f->gauge->SetPosition(50);
        f->gauge->SetCoulBarre(clBlue);
    }
    withText.gauge->SetPourcent(true);
    const QImage a = plain.image();
    const QImage b = withText.image();

    // Without antialiasing a pixel is either inverted or untouched. The width is measured with
    // this variant of the font, as the two variants may have different advances.
    QFont strip(withText.gauge->font());
    strip.setStyleStrategy(QFont::NoAntialias);
    const int bw = QFontMetrics(strip).horizontalAdvance(QStringLiteral("50%"));
    const int bh = QFontMetrics(withText.gauge->font()).height();
    // Centres the text in the 100 columns that start at x = 5: a width of 20 gives x = 45. For the
    // row, a height of 12 gives (8 - 12) / 2 + 26 = 24. C++ rounds towards zero, so a height of 11
    // gives -3 / 2 = -1 and row 25.
    const QRect expected((100 - bw) / 2 + 5, (40 - 32 - bh) / 2 + 26, bw, bh);

    // At position 50 the bar is 49 pixels long and ends at column 53, so a centred text has
    // letters on the bar and letters on the background. Both counters must end above zero.
    int yellow = 0, invertedBackground = 0;
    QRect changed;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 110; ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            if (pa == pb)
                continue;
            // Uniting with a null rectangle gives the other one, so the first differing pixel
            // starts the box.
            changed |= QRect(x, y, 1, 1);
            // The mask drops the alpha byte, which ~ would flip too. Blue (0, 0, 255) becomes
            // yellow (255, 255, 0), and the background (200, 180, 160) becomes (55, 75, 95).
            QCOMPARE(pb & 0xFFFFFF, ~pa & 0xFFFFFF);
            if (QColor(pb) == QColor(255, 255, 0))
                ++yellow;
            if (QColor(pa) == kBackground)
                ++invertedBackground;
        }
    }
    QVERIFY(yellow > 0);             // letters over the blue bar
    QVERIFY(invertedBackground > 0); // letters right of the bar's end
    QVERIFY2(expected.contains(changed), qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside strip")
                                                        .arg(changed.x()).arg(changed.y())
                                                        .arg(changed.width()).arg(changed.height())));
    // The strip is centred on the well: its ink straddles the middle column.
    QVERIFY(changed.left() < 55 && changed.right() > 55);
}

void TestGauge::percentageOnRealBackingStore()
{
    // The widget's own backing store (not a render into a pixmap) must honour
    // the XOR: compare a screen grab of a shown window with render().
    Fixture f;
    f.gauge->SetPosition(50);
    f.gauge->SetPourcent(true);
    f.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    // repaint() paints at once instead of waiting for the event loop, so the window's content is
    // up to date before the screen is read.
    f.gauge->repaint();
    QScreen* screen = f.parent.screen();
    const QImage shot = screen->grabWindow(f.parent.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // Some platforms return nothing or something of another size. The shot is in device pixels,
    // hence the factor. Such a result says nothing about the gauge, so the test is skipped, not
    // failed.
    if (shot.isNull() || shot.size() != f.parent.size() * shot.devicePixelRatio())
        QSKIP("this platform cannot grab a window");
    const QImage rendered = f.image();
    // Compares only the inside of the well, where the bar and the inverted text lie.
    for (int y = 24; y <= 35; ++y)
        for (int x = 5; x < 105; ++x)
            if (shot.pixel(x, y) != rendered.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("backing store differs at (%1, %2)").arg(x).arg(y)));
}

void TestGauge::capaciteEndsFourPixelsFromRightEdge()
{
    // Finds where a text puts its ink by comparing a gauge that has it with an empty one; the
    // frame is the same in both and cancels out. If nothing was drawn the box stays empty, which
    // the caller has to check.
    auto inkBox = [](const QString& text, const QString& label = {}) {
        Fixture empty, f;
        f.gauge->SetCapa(text);
        f.gauge->SetLabel(label);
        const QImage a = empty.image(), b = f.image();
        QRect box;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 110; ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // The font of a default gauge, to measure the text with the metrics it is drawn with.
    const QFontMetrics fm(TDefautJaugeRix().font());
    const QString shortText = QStringLiteral("8 Go");
    const QString longText = QStringLiteral("1234,56 Go");
    const QRect s = inkBox(shortText);
    const QRect l = inkBox(longText);
    QVERIFY(!s.isEmpty() && !l.isEmpty());
    // Right-aligned: the ink ends in the same place whatever the width (glyphs
    // sit at fractional positions: one pixel of play), at most on the fifth
    // column from the right.
    QVERIFY(qAbs(s.right() - l.right()) <= 1);
    // QRect::right() is the last column inside the box, so the ink may reach column 105 at most.
    // The next check allows three columns less, for the blank space a glyph can have on its right.
    QVERIFY(s.right() <= 110 - 5 && l.right() <= 110 - 5);
    QVERIFY(s.right() >= 110 - 5 - 3);
    QVERIFY(l.left() < s.left());
    // The capacity belongs to the second text line, which starts at row 12; ink above it would run
    // into the caption.
    QVERIFY(s.top() >= 12);
    // Starts at W - 4 - width: its first ink is no further left than that.
    QVERIFY(l.left() >= 110 - 4 - fm.horizontalAdvance(longText));

    // Wider than the control: starts left of 0 and is clipped.
    const QRect wide = inkBox(QStringLiteral("0123456789 0123456789 0123456789"));
    // The right end is fixed even if the text is too wide: the start, 106 minus the width, becomes
    // negative. Ink in column 0 or 1 shows that the text is cut off by the edge of the control and
    // not shifted or shortened.
    QVERIFY(qAbs(wide.right() - s.right()) <= 1);
    QVERIFY(wide.left() <= 1);
}

void TestGauge::iconAndTexts()
{
    Fixture empty, f;
    QPixmap icon(16, 16);
    icon.fill(QColor(255, 0, 255));
    f.gauge->SetIcone(icon);
    f.gauge->SetLabel(QStringLiteral("( C ) Système"));
    f.gauge->SetLibre(QStringLiteral("12,5 Go"));
    const QImage img = f.image();
    // A 16 pixel icon drawn at (3, 3) covers 3 to 18 in both directions. The checks take the first
    // and last pixel inside and the nearest diagonal neighbours outside.
    QCOMPARE(px(img, 3, 3), QColor(255, 0, 255));
    QCOMPARE(px(img, 18, 18), QColor(255, 0, 255));
    QCOMPARE(px(img, 19, 19), kBackground);
    QCOMPARE(px(img, 2, 2), kBackground);
    const QImage base = empty.image();
    QRect ink;
    // Starts at column 19 to leave out the icon, and stops above the well's top line at row 23, so
    // only the ink of caption and free amount is collected.
    for (int y = 0; y < 23; ++y)
        for (int x = 19; x < 110; ++x)
            if (img.pixel(x, y) != base.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    QVERIFY(ink.left() >= 22);
    QVERIFY(ink.top() >= 3);
    QVERIFY(ink.bottom() < 23);

    // Filling the owned icon in place does not repaint, but shows next time.
    Fixture g;
    PaintCounter counter;
    g.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.parent));
    g.gauge->installEventFilter(&counter);
    // Icone() gives a reference to the pixmap the gauge owns. Writing through it bypasses
    // SetIcone, and with it the repaint which that setter makes even for an unchanged icon.
    g.gauge->Icone() = icon;
    QCOMPARE(counter.count, 0);
    QCOMPARE(px(g.image(), 3, 3), QColor(255, 0, 255));
}

// Fixes for each setter what is stored and how many paints it causes. Position, maximum, colour,
// percentage and texts skip the repaint when the value is unchanged, while icon, bitmap and
// texture flag repaint on every call.
void TestGauge::setterTable()
{
    // Column 3 of this texture is (3, 252, 128) in its upper rows. The row about copying reads
    // that pixel after the caller's own pixmap was filled with black.
    const QPixmap texture = columnTexture(20, 4);
    // setup brings the gauge into the starting state uncounted, action is the part whose paints
    // are counted, and check looks at the state left behind.
    struct Case {
        const char* name;
        std::function<void(TDefautJaugeRix&)> setup;
        std::function<void(TDefautJaugeRix&)> action;
        int paints;
        std::function<bool(const TDefautJaugeRix&)> check;
    };
    auto none = [](TDefautJaugeRix&) {};
    // The position rows expect the requested value to be compared with the stored one before it is
    // limited: 150 is stored as 100, so another 150 counts as a change and paints again. Lowering
    // the maximum to 40 also pulls a position of 60 down to 40, with one paint for both, and
    // raising it later does not bring the 60 back. That is why position 150 followed by maximum
    // 200 ends at 100.
    const std::vector<Case> cases = {
        {"position above max stores max", none, [](auto& g) { g.SetPosition(150); }, 1,
         [](auto& g) { return g.Position() == 100; }},
        {"position equal to max", none, [](auto& g) { g.SetPosition(100); }, 1,
         [](auto& g) { return g.Position() == 100; }},
        {"negative position kept", none, [](auto& g) { g.SetPosition(-5); }, 1,
         [](auto& g) { return g.Position() == -5; }},
        {"same position: no repaint", [](auto& g) { g.SetPosition(30); }, [](auto& g) { g.SetPosition(30); }, 0,
         [](auto& g) { return g.Position() == 30; }},
        {"150 again after clamp repaints", [](auto& g) { g.SetPosition(150); }, [](auto& g) { g.SetPosition(150); },
         1, [](auto& g) { return g.Position() == 100; }},
        {"lower max clamps position", [](auto& g) { g.SetPosition(60); }, [](auto& g) { g.SetMax(40); }, 1,
         [](auto& g) { return g.Max() == 40 && g.Position() == 40; }},
        {"raising max keeps position", [](auto& g) { g.SetPosition(60); g.SetMax(40); },
         [](auto& g) { g.SetMax(200); }, 1, [](auto& g) { return g.Max() == 200 && g.Position() == 40; }},
        {"form order: position 150 then max 200", none, [](auto& g) { g.SetPosition(150); g.SetMax(200); }, 2,
         [](auto& g) { return g.Position() == 100 && g.Max() == 200; }},
        {"same max: no repaint", none, [](auto& g) { g.SetMax(100); }, 0, [](auto& g) { return g.Max() == 100; }},
        {"new colour", none, [](auto& g) { g.SetCoulBarre(clRed); }, 1,
         [](auto& g) { return g.CoulBarre() == clRed; }},
        {"same colour: no repaint", none, [](auto& g) { g.SetCoulBarre(clBlue); }, 0,
         [](auto&) { return true; }},
        {"percent on", none, [](auto& g) { g.SetPourcent(true); }, 1, [](auto& g) { return g.Pourcentage(); }},
        {"percent unchanged", none, [](auto& g) { g.SetPourcent(false); }, 0,
         [](auto& g) { return !g.Pourcentage(); }},
        {"texts change", none,
         [](auto& g) { g.SetLabel("a"); g.SetCapa("b"); g.SetLibre("c"); }, 3,
         [](auto& g) { return g.Label() == "a" && g.Capacite() == "b" && g.Libre() == "c"; }},
        {"same texts: no repaint", [](auto& g) { g.SetLabel("a"); g.SetCapa("b"); g.SetLibre("c"); },
         [](auto& g) { g.SetLabel("a"); g.SetCapa("b"); g.SetLibre("c"); }, 0, [](auto&) { return true; }},
        {"same icon repaints", [](auto& g) { g.SetIcone(QPixmap()); }, [](auto& g) { g.SetIcone(QPixmap()); }, 1,
         [](auto& g) { return g.Icone().isNull(); }},
        {"same bitmap repaints", [&](auto& g) { g.SetBitmap(texture); }, [&](auto& g) { g.SetBitmap(texture); }, 1,
         [](auto& g) { return !g.Bitmap().isNull() && !g.Texture(); }},
        {"same texture flag repaints", none, [](auto& g) { g.SetTexture(false); }, 1,
         [](auto& g) { return !g.Texture(); }},
        {"texture without bitmap stays off", none, [](auto& g) { g.SetTexture(true); }, 1,
         [](auto& g) { return !g.Texture(); }},
        {"texture with bitmap", [&](auto& g) { g.SetBitmap(texture); }, [](auto& g) { g.SetTexture(true); }, 1,
         [](auto& g) { return g.Texture(); }},
        {"empty bitmap turns texture off", [&](auto& g) { g.SetBitmap(texture); g.SetTexture(true); },
         [](auto& g) { g.SetBitmap(QPixmap()); }, 1, [](auto& g) { return !g.Texture(); }},
        {"bitmap never turns texture on", none, [&](auto& g) { g.SetBitmap(texture); }, 1,
         [](auto& g) { return !g.Texture(); }},
        {"bitmap is copied", none,
         [&](auto& g) { QPixmap p = texture; g.SetBitmap(p); p.fill(Qt::black); }, 1,
         [](auto& g) { return g.Bitmap().toImage().pixelColor(3, 0) == QColor(3, 252, 128); }},
    };
    for (const Case& c : cases) {
        // A new window and gauge for each case, so that no state passes from one row to the next.
        QWidget parent;
        parent.resize(200, 100);
        auto* g = new TDefautJaugeRix(&parent);
        parent.show();
        // A hidden widget gets no paint events, so the window must be on screen before counting
        // starts.
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        c.setup(*g);
        PaintCounter counter;
        // Installed after setup, so that the paints of the starting state are left out of the
        // count.
        g->installEventFilter(&counter);
        // No events are processed between this call and the count. Only paints delivered during
        // the setter itself are seen, so a setter that merely scheduled an update would count as
        // 0.
        c.action(*g);
        g->removeEventFilter(&counter);
        QVERIFY2(counter.count == c.paints,
                 qPrintable(QStringLiteral("%1: %2 paints, expected %3").arg(c.name).arg(counter.count).arg(c.paints)));
        QVERIFY2(c.check(*g), c.name);
    }
}

void TestGauge::hintsFollowTheFont()
{
    // At its minimum size hint a full bar with its percentage leaves the well
    // whole: the text fits between the well's lines. Both hints grow with the
    // font, a layout follows a font change, and the gauge's own size stays.
    QSize lastMin, lastHint;
    // Both sizes start as QSize(), which is -1 by -1, so the first font size passes the growth
    // checks. From then on each row must be strictly larger than the one before.
    for (int points : {7, 14, 28}) {
        const QByteArray row = QByteArray::number(points) + " pt";
        TDefautJaugeRix probe;
        QFont font = probe.font();
        font.setPointSize(points);
        probe.setFont(font);
        // A larger font changes the hints only; resizing is left to a layout or the caller.
        QCOMPARE(probe.size(), QSize(110, 40));
        const QSize min = probe.minimumSizeHint(), hint = probe.sizeHint();
        // The bar (rows 24 to H-5) is at least one line of the font high.
        QVERIFY2(min.height() - 28 >= QFontMetrics(font, &probe).height(), row);
        // The preferred width may equal the minimum, but the preferred height must be greater.
        QVERIFY2(hint.width() >= min.width() && hint.height() > min.height(), row);
        QVERIFY2(min.width() > lastMin.width() && min.height() > lastMin.height(), row);
        QVERIFY2(hint.width() > lastHint.width() && hint.height() > lastHint.height(), row);
        lastMin = min;
        lastHint = hint;

        // Renders at exactly the minimum size with a full bar, the tightest case for the
        // percentage.
        Fixture f(min);
        f.gauge->setFont(font);
        f.gauge->SetPosition(100);
        f.gauge->SetCoulBarre(clBlue);
        f.gauge->SetPourcent(true);
        const QImage img = f.image();
        const int W = min.width(), H = min.height();
        // Walks along the top and bottom lines together. The bottom line is shifted by one column,
        // since it runs from 5 to W - 5 and the top from 4 to W - 6.
        for (int x = 4; x < W - 5; ++x)
            QVERIFY2(px(img, x, 23) == kShadow && px(img, x + 1, H - 4) == kHighlight, row);
        for (int y = 24; y < H - 4; ++y)
            QVERIFY2(px(img, 4, y) == kShadow && px(img, W - 5, y) == kHighlight, row);
    }

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Created without a parent; adding it to the layout hands it to the window, which then deletes
    // it.
    auto* g = new TDefautJaugeRix;
    layout->addWidget(g);
    // The stretch takes up the spare height of the window, so the gauge is left at its preferred
    // height and the comparisons below can be exact.
    layout->addStretch();
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(g->height(), g->sizeHint().height());
    const int before = g->height();
    QFont big = g->font();
    big.setPointSize(20);
    g->setFont(big);
    // The layout learns of the new font through posted events, so the check has to be retried
    // while the event loop runs.
    QTRY_VERIFY(g->height() > before);
    QCOMPARE(g->height(), g->sizeHint().height());
}

void TestGauge::changesRepaint_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("palette") << 0;
    QTest::newRow("style") << 1;
    QTest::newRow("font") << 2;
}

void TestGauge::changesRepaint()
{
    QFETCH(int, change);
    std::unique_ptr<QStyle> style; // outlives the gauge that uses it
    Fixture f;
    f.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    PaintCounter counter;
    f.gauge->installEventFilter(&counter);
    // Lets paints left over from showing the window arrive before the starting count is taken;
    // otherwise one of them could be mistaken for the repaint under test.
    QApplication::processEvents();
    const int before = counter.count;
    switch (change) {
    case 0: {
        QPalette pal = testPalette();
        // Changes a single role from the inherited palette, one that the gauge uses for its shadow
        // lines.
        pal.setColor(QPalette::Dark, QColor(1, 2, 3));
        f.gauge->setPalette(pal);
        break;
    }
    case 1:
        style.reset(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(style);
        f.gauge->setStyle(style.get());
        break;
    default: {
        QFont font = f.gauge->font();
        font.setPointSize(11);
        f.gauge->setFont(font);
        break;
    }
    }
    // Unlike the setters, these changes may repaint later from the event loop, and more than once,
    // so any increase within the timeout is enough.
    QTRY_VERIFY(counter.count > before);
}

// Every palette role read here has its own colour, so a system colour that is mapped to the wrong
// role gives a wrong result instead of a lucky match.
void TestGauge::systemColours()
{
    QPalette pal = testPalette();
    pal.setColor(QPalette::ButtonText, QColor(1, 2, 3));
    pal.setColor(QPalette::Base, QColor(4, 5, 6));
    pal.setColor(QPalette::WindowText, QColor(7, 8, 9));
    QCOMPARE(ColorToQColor(clBtnFace, pal), kBackground);
    QCOMPARE(ColorToQColor(clBtnShadow, pal), kShadow);
    QCOMPARE(ColorToQColor(clBtnHighlight, pal), kHighlight);
    QCOMPARE(ColorToQColor(clBtnText, pal), QColor(1, 2, 3));
    QCOMPARE(ColorToQColor(clWindow, pal), QColor(4, 5, 6));
    QCOMPARE(ColorToQColor(clWindowText, pal), QColor(7, 8, 9));
    // The lowest byte is red: 0x00332211 means red 0x11, green 0x22 and blue 0x33, the reverse of
    // the order QColor takes its arguments in. QColorToColor must give the same number back.
    QCOMPARE(ColorToQColor(0x00332211, pal), QColor(0x11, 0x22, 0x33));
    QCOMPARE(ColorToQColor(clBlue, pal), QColor(0, 0, 255));
    QCOMPARE(QColorToColor(QColor(0x11, 0x22, 0x33)), TColor(0x00332211));
    QCOMPARE(QColorToColor(QColor(Qt::yellow)), clYellow);

    // A system colour as bar colour follows the widget's palette.
    Fixture f;
    // The bar keeps the symbolic colour and resolves it against its palette when painting, here to
    // the Dark role.
    f.gauge->SetCoulBarre(clBtnShadow);
    f.gauge->SetPosition(100);
    QCOMPARE(px(f.image(), 50, 30), kShadow);
}

// Handlers are bound by assigning to the reference that each accessor returns. They append to a
// log, which fixes both the arguments and the order of the calls.
void TestGauge::mouseHandlers()
{
    QWidget parent;
    parent.resize(200, 100);
    auto* g = new TDefautJaugeRix(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QStringList log;
    QTest::mouseMove(g, QPoint(10, 10)); // unbound handlers are fine
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(10, 10));
    g->OnMouseDown() = [&](TDefautJaugeRix* s, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
        QCOMPARE(s, g);
        log << QStringLiteral("down %1 %2,%3").arg(int(b)).arg(x).arg(y);
    };
    g->OnMouseUp() = [&](TDefautJaugeRix*, Qt::MouseButton b, Qt::MouseButtons, int, int) {
        log << QStringLiteral("up %1").arg(int(b));
    };
    g->OnClick() = [&](TDefautJaugeRix*) { log << "click"; };
    g->OnDblClick() = [&](TDefautJaugeRix*) { log << "dblclick"; };
    g->OnMouseMove() = [&](TDefautJaugeRix*, Qt::MouseButtons, int x, int y) {
        log << QStringLiteral("move %1,%2").arg(x).arg(y);
    };
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(10, 12));
    // A click comes before the up of the same release. The 1 is the numeric value of
    // Qt::LeftButton.
    QCOMPARE(log, (QStringList{"down 1 10,12", "click", "up 1"}));
    log.clear();
    QTest::mouseClick(g, Qt::RightButton, {}, QPoint(5, 6));
    // The right button, value 2, gives down and up but no click.
    QCOMPARE(log, (QStringList{"down 2 5,6", "up 2"}));
    log.clear();
    QTest::mouseDClick(g, Qt::LeftButton, {}, QPoint(7, 8));
    // The simulated double click also sends ordinary presses and releases, so the log holds more
    // than this entry and only its presence is checked.
    QVERIFY(log.contains("dblclick"));
    log.clear();
    QTest::mouseMove(g, QPoint(30, 20));
    QVERIFY(log.contains("move 30,20"));
    // Assigning nullptr unbinds the handler. The next move goes to a new point, so that it is a
    // real move and the empty log means something.
    g->OnMouseMove() = nullptr;
    log.clear();
    QTest::mouseMove(g, QPoint(31, 21));
    QVERIFY(log.isEmpty());
}

// Binds all handlers and signals to one log, so that their relative order can be read from it:
// each handler runs first and its matching signal follows directly.
void TestGauge::signalsFollowTheHandlers()
{
    QWidget parent;
    parent.resize(200, 100);
    auto* g = new TDefautJaugeRix(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QStringList log;
    g->OnMouseDown() = [&](TDefautJaugeRix*, Qt::MouseButton, Qt::MouseButtons, int, int) { log << "OnMouseDown"; };
    g->OnClick() = [&](TDefautJaugeRix*) { log << "OnClick"; };
    g->OnDblClick() = [&](TDefautJaugeRix*) { log << "OnDblClick"; };
    g->OnMouseUp() = [&](TDefautJaugeRix*, Qt::MouseButton, Qt::MouseButtons, int, int) { log << "OnMouseUp"; };
    g->OnMouseMove() = [&](TDefautJaugeRix*, Qt::MouseButtons, int, int) { log << "OnMouseMove"; };
    connect(g, &TDefautJaugeRix::mousePressed, this, [&](Qt::MouseButton b, Qt::MouseButtons, const QPoint& pos) {
        log << QStringLiteral("mousePressed %1 %2,%3").arg(int(b)).arg(pos.x()).arg(pos.y());
    });
    connect(g, &TDefautJaugeRix::clicked, this, [&] { log << "clicked"; });
    connect(g, &TDefautJaugeRix::doubleClicked, this, [&] { log << "doubleClicked"; });
    connect(g, &TDefautJaugeRix::mouseReleased, this, [&](Qt::MouseButton b, Qt::MouseButtons, const QPoint&) {
        log << QStringLiteral("mouseReleased %1").arg(int(b));
    });
    connect(g, &TDefautJaugeRix::mouseMoved, this, [&](Qt::MouseButtons, const QPoint& pos) {
        log << QStringLiteral("mouseMoved %1,%2").arg(pos.x()).arg(pos.y());
    });

    struct Case {
        const char* name;
        std::function<void()> act;
        QStringList expected;
    };
    // The release of a left click gives the click pair before the release pair. The double click
    // row sends the double click event alone, with no press or release around it, and expects it
    // to count as a press too, after its own pair.
    const std::vector<Case> cases = {
        {"left click", [&] { QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(10, 12)); },
         {"OnMouseDown", "mousePressed 1 10,12", "OnClick", "clicked", "OnMouseUp", "mouseReleased 1"}},
        {"right click is no click", [&] { QTest::mouseClick(g, Qt::RightButton, {}, QPoint(5, 6)); },
         {"OnMouseDown", "mousePressed 2 5,6", "OnMouseUp", "mouseReleased 2"}},
        {"second press of a double click",
         [&] { QTest::mouseEvent(QTest::MouseDClick, g, Qt::LeftButton, {}, QPoint(7, 8)); },
         {"OnDblClick", "doubleClicked", "OnMouseDown", "mousePressed 1 7,8"}},
        {"move", [&] { QTest::mouseMove(g, QPoint(30, 20)); }, {"OnMouseMove", "mouseMoved 30,20"}},
    };
    for (const Case& c : cases) {
        log.clear();
        c.act();
        QVERIFY2(log == c.expected, qPrintable(QStringLiteral("%1: %2").arg(c.name, log.join(", "))));
    }

    // The signals come without any handler bound too.
    g->OnClick() = nullptr;
    g->OnMouseDown() = nullptr;
    g->OnMouseUp() = nullptr;
    log.clear();
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(10, 12));
    // The same order as in the first case, but only the signals remain, which shows that they do
    // not depend on a bound handler.
    QCOMPARE(log, (QStringList{"mousePressed 1 10,12", "clicked", "mouseReleased 1"}));
}

void TestGauge::handlerMayFreeTheGauge()
{
    // A handler that rebuilds its window frees the gauge it was called from:
    // nothing may touch the gauge after that, and the handler itself still
    // runs (its second call reads its own capture after the gauge is gone).
    QWidget parent;
    parent.resize(200, 100);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    using Bind = std::function<void(TDefautJaugeRix*, std::function<void()>)>;
    // Each entry binds one handler that frees the gauge in the middle of event handling. The
    // function that frees is captured by value, so it lives inside the handler: the gauge must
    // keep the running handler alive even after its own members are destroyed.
    const std::vector<std::pair<const char*, Bind>> handlers = {
        {"OnMouseDown", [](TDefautJaugeRix* g, std::function<void()> free) {
             g->OnMouseDown() = [free](TDefautJaugeRix*, Qt::MouseButton, Qt::MouseButtons, int, int) { free(); free(); };
         }},
        {"OnClick", [](TDefautJaugeRix* g, std::function<void()> free) {
             g->OnClick() = [free](TDefautJaugeRix*) { free(); free(); };
         }},
        {"OnMouseUp", [](TDefautJaugeRix* g, std::function<void()> free) {
             g->OnMouseUp() = [free](TDefautJaugeRix*, Qt::MouseButton, Qt::MouseButtons, int, int) { free(); free(); };
         }},
    };
    for (const auto& [name, bind] : handlers) {
        // QPointer turns null when the gauge is destroyed. The handler can therefore delete
        // through it twice, the second time having no effect, and the test can see whether the
        // gauge is gone.
        QPointer<TDefautJaugeRix> g = new TDefautJaugeRix(&parent);
        g->show();
        int signalsAfter = 0;
        connect(g, &TDefautJaugeRix::mouseReleased, this, [&] { ++signalsAfter; });
        bind(g, [&] { delete g.data(); });
        // Sent straight to the widget: the press and the release of a click.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, {}, {});
        QApplication::sendEvent(g, &press);
        // The OnMouseDown case has freed the gauge during the press already, so there is nothing
        // left to send the release to. The other two cases free it during the release.
        if (g)
            QApplication::sendEvent(g, &release);
        QVERIFY2(!g, name);
        // mouseReleased would normally follow the release handler. Once the gauge is freed it must
        // not be emitted any more.
        QVERIFY2(signalsAfter == 0, name);
    }
}

// A dark theme the way a platform theme gives it: dark window, light text.
QPalette darkPalette()
{
    // Window and Button are the same again, so a text has the same ground whichever of the two is
    // beneath it.
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    pal.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    pal.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEC));
    pal.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    pal.setColor(QPalette::Light, QColor(0x60, 0x60, 0x60));
    return pal;
}

void TestGauge::textsOnThePalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QColor>("textColour");
    QTest::addColumn<bool>("readable");
    QPalette lightWithGreyText = testPalette();
    // A dark grey close to black: following the palette must not replace black with it on a light
    // window.
    lightWithGreyText.setColor(QPalette::WindowText, QColor(0x2E, 0x34, 0x36));
    // The library's default: black, whatever the palette.
    QTest::newRow("light") << testPalette() << false << QColor(Qt::black) << true;
    QTest::newRow("dark, default") << darkPalette() << false << QColor(Qt::black) << false;
    // Following the palette: black stays wherever it reads best.
    QTest::newRow("light, following") << testPalette() << true << QColor(Qt::black) << true;
    QTest::newRow("light grey text, following") << lightWithGreyText << true << QColor(Qt::black) << true;
    QTest::newRow("dark, following") << darkPalette() << true << QColor(0xEE, 0xEE, 0xEC) << true;
}

void TestGauge::textsOnThePalette()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, follow);
    QFETCH(QColor, textColour);
    QFETCH(bool, readable);
    QColor drawnIn;
    // Renders one gauge with all its texts and, as a side effect, leaves the text colour it used
    // in drawnIn. The gauge inherits the new palette from the parent, replacing the one the
    // fixture set.
    auto render = [&](bool followPalette) {
        Fixture f;
        f.parent.setPalette(palette);
        f.gauge->SetFollowPalette(followPalette);
        f.gauge->SetLabel(QStringLiteral("( C ) Système"));
        f.gauge->SetLibre(QStringLiteral("12,5 Go"));
        f.gauge->SetCapa(QStringLiteral("40 Go"));
        f.gauge->SetPosition(50);
        f.gauge->SetPourcent(true);
        drawnIn = f.gauge->TextColor();
        return f.image();
    };
    const QImage img = render(follow);
    // Must come before the next check, which may call render() again and overwrite drawnIn.
    QCOMPARE(drawnIn, textColour);
    if (follow && textColour == QColor(Qt::black))
        QCOMPARE(img, render(false)); // the light look is pixel-identical

    // Contrast of the text lines (rows 3 to 22, right of the icon): the grey
    // range of the strip, 0 to 1, as measured on a screenshot.
    int lo = 255, hi = 0;
    for (int y = 3; y < 23; ++y)
        for (int x = 22; x < 106; ++x) {
            const int grey = qGray(img.pixel(x, y));
            lo = qMin(lo, grey);
            hi = qMax(hi, grey);
        }
    // With solid strokes, black on the light window gives about 183 / 255 = 0.72. Black on the
    // dark window gives only 53 / 255 = 0.21, and the light text there (237 - 53) / 255 = 0.72, so
    // a limit of 0.5 separates the cases clearly.
    const double range = (hi - lo) / 255.0;
    QVERIFY2((range > 0.5) == readable, qPrintable(QStringLiteral("grey range %1").arg(range)));
}

namespace {

// At namespace scope because the update handler is a plain function and cannot capture anything.
// The list owns its events.
QList<QAccessibleEvent*> accessibleEvents;

// The sender's event need not outlive this call, so object and value are copied into a new event.
// The cast is valid only because the type was tested first.
void keepEvent(QAccessibleEvent* e)
{
    if (e->type() == QAccessible::ValueChanged)
        accessibleEvents << new QAccessibleValueChangeEvent(e->object(), static_cast<QAccessibleValueChangeEvent*>(e)->value());
}

} // namespace

// A screen reader reads a gauge as it looks: caption, free amount and
// capacity in its name, the position as its value, and a text child where
// each text is drawn, for a review of the window line by line.
void TestGauge::accessibility()
{
    DefautJaugeRix_Initialize();
    DefautJaugeRix_Initialize(); // idempotent
    QWidget parent;
    auto* g = new TDefautJaugeRix(&parent);
    // Another size than the default, so positions counted from the right edge cannot pass by using
    // fixed numbers.
    g->resize(120, 32);
    g->SetLabel(QStringLiteral("( C ) Disque"));
    g->SetLibre(QStringLiteral("3 Go"));
    g->SetCapa(QStringLiteral("10 Go"));
    g->SetPosition(30);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(g);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::ProgressBar);
    // The name joins caption, free amount and capacity with commas, in that order, whatever the
    // order of the setters.
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("( C ) Disque, 3 Go, 10 Go"));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("30%"));
    QAccessibleValueInterface* value = iface->valueInterface();
    QVERIFY(value);
    // Doubles all: the bus carries doubles, an integer arrives as garbage.
    for (const QVariant& v : {value->currentValue(), value->minimumValue(), value->maximumValue(), value->minimumStepSize()})
        QCOMPARE(v.typeId(), QMetaType::Double);
    QCOMPARE(value->currentValue().toDouble(), 30.0);
    QCOMPARE(value->maximumValue().toDouble(), 100.0);
    QCOMPARE(value->minimumStepSize().toDouble(), 1.0);

    // There are four children even while the percentage is off; its child then has an empty text
    // and is marked invisible. The order is caption, free amount, capacity, percentage.
    QCOMPARE(iface->childCount(), 4);
    const struct { const char* text; QPoint at; } parts[] = {
        {"( C ) Disque", {22, 3}}, {"3 Go", {22, 12}}, {"10 Go", {0, 12}}, {"", {}}};
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* c = iface->child(i);
        QVERIFY(c);
        QCOMPARE(c->role(), QAccessible::StaticText);
        QCOMPARE(c->parent(), iface);
        QCOMPARE(iface->indexOfChild(c), i);
        QCOMPARE(c->text(QAccessible::Name), QString::fromUtf8(parts[i].text));
        // A child is expected to be invisible if its window is not shown or its text is empty. The
        // window is not shown in this test, so the first condition applies to each child.
        QCOMPARE(c->state().invisible, !parent.isVisible() || !*parts[i].text);
        if (i < 2)
            QCOMPARE(c->rect().topLeft(), g->mapToGlobal(parts[i].at));
    }
    // The capacity ends 4 pixels from the right edge, as drawn.
    QCOMPARE(iface->child(2)->rect().right(), g->mapToGlobal(QPoint(g->width() - 5, 0)).x());
    // The percentage child exists while the percentage is drawn.
    g->SetPourcent(true);
    QCOMPARE(iface->child(3)->text(QAccessible::Name), QStringLiteral("30%"));
    // Child rectangles are in screen coordinates, hence the mapping. The percentage only has to
    // overlap the upper rows of the well, as its exact place depends on the font.
    QVERIFY(iface->child(3)->rect().intersects(QRect(g->mapToGlobal(QPoint(5, 24)), QSize(g->width() - 10, 5))));

    // A gauge freed takes its children along.
    const QAccessible::Id child = QAccessible::uniqueId(iface->child(0));
    // The id was taken before this line because the interface pointers must not be used once the
    // gauge is gone. Looking it up afterwards has to find nothing.
    delete g;
    QVERIFY(!QAccessible::accessibleInterface(child));
}

// Only the focused gauge tells a screen reader that its value changed: a
// refresh of the others must not make it speak.
void TestGauge::valueChangesOfTheFocusedGaugeOnly()
{
    // Events flow only while a screen reader's bus is there (tst_gauge_atspi).
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000))
        QSKIP("no accessibility bus");
    QWidget window;
    auto* a = new TDefautJaugeRix(&window);
    auto* b = new TDefautJaugeRix(&window);
    // Puts the second gauge below the first, which is 40 pixels high by default.
    b->move(0, 40);
    // Both gauges can take the focus, so the difference in the result comes from which one has it
    // and not from the policy.
    a->setFocusPolicy(Qt::StrongFocus);
    b->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    // hasFocus() is true only in the active window, so activation must be complete before the
    // focus is set.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    a->setFocus();
    QTRY_VERIFY(a->hasFocus());

    // Installed once the focus has settled, so only the three calls below can add to the list.
    QAccessible::installUpdateHandler(keepEvent);
    a->SetPosition(10);
    b->SetPosition(20);
    // Cuts the second gauge from 20 to 15, a change of value by way of the maximum, which must
    // stay silent as well.
    b->SetMax(15);
    // Taken out before the checks, so that a check that returns early does not leave the handler
    // installed.
    QAccessible::installUpdateHandler(nullptr);

    QCOMPARE(accessibleEvents.size(), 1);
    QCOMPARE(accessibleEvents[0]->object(), a);
    QCOMPARE(static_cast<QAccessibleValueChangeEvent*>(accessibleEvents[0])->value().toInt(), 10);
    // The recorded copies belong to this test; clearing the list alone would only drop the
    // pointers.
    qDeleteAll(accessibleEvents);
    accessibleEvents.clear();
}

// Creates the application object that widgets need and runs the slots of TestGauge. The class is
// declared in a source file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestGauge)
#include "tst_gauge.moc"
