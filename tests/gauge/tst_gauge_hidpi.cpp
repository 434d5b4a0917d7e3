// SPDX-License-Identifier: GPL-3.0-or-later
// The gauge on a scaled screen. CTest runs this binary once with
// QT_SCALE_FACTOR=2 and once with QT_SCREEN_SCALE_FACTORS=2: the layout stays
// in logical pixels, and what is drawn has one pixel per device pixel.
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include "gauge/DefautJaugeRix.h"
#include "measure/ImageList.h"

namespace {

const QColor kBackground(200, 180, 160);

struct Fixture {
    QWidget parent;
    TDefautJaugeRix* gauge;

    Fixture()
    {
        QPalette pal;
        pal.setColor(QPalette::Window, kBackground);
        pal.setColor(QPalette::Button, kBackground);
        pal.setColor(QPalette::Dark, QColor(40, 40, 40));
        pal.setColor(QPalette::Light, QColor(250, 250, 250));
        parent.setPalette(pal);
        parent.setAutoFillBackground(true);
        parent.resize(110, 40);
        gauge = new TDefautJaugeRix(&parent);
    }

    QImage image() { return parent.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Device pixels that differ between two images of the same size.
QRegion changedPixels(const QImage& a, const QImage& b)
{
    QRegion r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r += QRect(x, y, 1, 1);
    return r;
}

} // namespace

class TestGaugeHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void percentageAtDeviceResolution_data();
    void percentageAtDeviceResolution();
    void percentageOnRealBackingStore();
    void iconAndTextureKeepTheirDevicePixels();
    void designedImagesAtTheRatio_data();
    void designedImagesAtTheRatio();
};

void TestGaugeHiDpi::initTestCase()
{
    if (QGuiApplication::primaryScreen()->devicePixelRatio() != 2)
        QFAIL("run with QT_SCALE_FACTOR=2 or QT_SCREEN_SCALE_FACTORS=2");
    Fixture f;
    QCOMPARE(f.image().size(), QSize(220, 80));
    QCOMPARE(f.gauge->size(), QSize(110, 40)); // layout stays logical
}

void TestGaugeHiDpi::percentageAtDeviceResolution_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("textured");
    // 50: the strip straddles the bar's end, half on the bar, half beside it.
    QTest::newRow("solid 50") << 50 << false;
    QTest::newRow("solid 45") << 45 << false;
    QTest::newRow("textured 50") << 50 << true;
    QTest::newRow("full") << 100 << false;
}

void TestGaugeHiDpi::percentageAtDeviceResolution()
{
    QFETCH(int, position);
    QFETCH(bool, textured);
    Fixture plain, withText;
    for (Fixture* f : {&plain, &withText}) {
        if (textured) {
            f->gauge->SetBitmap(ShadingTexture(2, 2));
            f->gauge->SetTexture(true);
        }
        f->gauge->SetPosition(position);
    }
    withText.gauge->SetPourcent(true);
    const QImage a = plain.image(), b = withText.image();
    const QRegion ink = changedPixels(a, b);
    QVERIFY(!ink.isEmpty());

    // The XOR rule in device pixels: every changed pixel is the exact inverse
    // of what lay beneath (an enlarged strip blends grey at the bar's edge).
    for (const QRect& r : ink)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if ((b.pixel(x, y) & 0xFFFFFF) != (~a.pixel(x, y) & 0xFFFFFF))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3 over %4, not its inverse")
                                         .arg(x).arg(y).arg(QColor(b.pixel(x, y)).name(),
                                                            QColor(a.pixel(x, y)).name())));

    // Crisp: the letters are not 2 x 2 blocks of an enlarged 1x strip.
    bool mixedCell = false;
    const QRect box = ink.boundingRect();
    for (int y = box.top() & ~1; y <= box.bottom() && !mixedCell; y += 2)
        for (int x = box.left() & ~1; x <= box.right() && !mixedCell; x += 2) {
            int n = 0;
            for (QPoint p : {QPoint(x, y), QPoint(x + 1, y), QPoint(x, y + 1), QPoint(x + 1, y + 1)})
                n += ink.contains(p);
            mixedCell = n > 0 && n < 4;
        }
    QVERIFY2(mixedCell, "the percentage is drawn at 1x and enlarged");

    // Placed as at 1x, in logical pixels: inside the well, over the bar rows.
    QFont strip(withText.gauge->font());
    strip.setStyleStrategy(QFont::NoAntialias);
    const int bw = QFontMetrics(strip).horizontalAdvance(QString::number(position) + QLatin1Char('%'));
    const int bh = QFontMetrics(withText.gauge->font()).height();
    const QRect logical((100 - bw) / 2 + 5, (40 - 32 - bh) / 2 + 26, bw, bh);
    const QRect device(logical.topLeft() * 2, logical.size() * 2);
    QVERIFY2(device.contains(box), qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside the strip")
                                                  .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    QVERIFY(box.left() < 110 && box.right() > 110); // centred on the well
}

void TestGaugeHiDpi::percentageOnRealBackingStore()
{
    // The window's own backing store, as the screen gets it, holds the same
    // pixels as a grab.
    Fixture f;
    f.gauge->SetPosition(50);
    f.gauge->SetPourcent(true);
    f.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    f.gauge->repaint();
    const QImage shot = f.parent.screen()->grabWindow(f.parent.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || shot.size() != QSize(220, 80))
        QSKIP("this platform cannot grab a window");
    const QImage rendered = f.image();
    for (int y = 48; y < 72; ++y)
        for (int x = 10; x < 210; ++x)
            if (shot.pixel(x, y) != rendered.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("backing store differs at (%1, %2)").arg(x).arg(y)));
}

void TestGaugeHiDpi::iconAndTextureKeepTheirDevicePixels()
{
    // A 32 x 32 icon at ratio 2 fills the logical 16 x 16 at (3, 3) pixel for
    // pixel; a 200 x 6 texture at ratio 2 gives each bar column its own
    // texture column.
    QImage icon(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            icon.setPixelColor(x, y, (x + y) % 2 ? QColor(255, 0, 255) : QColor(0, 128, 0));
    icon.setDevicePixelRatio(2);
    QImage texture(200, 6, QImage::Format_RGB32);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 6; ++y)
            texture.setPixelColor(x, y, QColor(x, 255 - x, 128));
    texture.setDevicePixelRatio(2);

    Fixture f;
    f.gauge->SetIcone(QPixmap::fromImage(icon));
    f.gauge->SetBitmap(QPixmap::fromImage(texture));
    f.gauge->SetTexture(true);
    f.gauge->SetPosition(100);
    const QImage img = f.image();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (img.pixel(6 + x, 6 + y) != icon.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("icon pixel (%1, %2) differs").arg(x).arg(y)));
    QCOMPARE(img.pixelColor(38, 38), kBackground);
    // 99 logical columns of texture (198 device) over the 99-pixel bar.
    for (int x = 0; x < 198; ++x)
        for (int y = 48; y < 72; ++y)
            if (img.pixelColor(10 + x, y) != QColor(x, 255 - x, 128))
                QFAIL(qPrintable(QStringLiteral("bar pixel (%1, %2) is %3")
                                     .arg(10 + x).arg(y).arg(img.pixelColor(10 + x, y).name())));
}

void TestGaugeHiDpi::designedImagesAtTheRatio_data()
{
    QTest::addColumn<QPixmap>("image");
    QTest::addColumn<QSize>("logical");
    QTest::newRow("battery") << BatteryIcon(2) << QSize(16, 16);
    QTest::newRow("drive") << FallbackDriveIcon(2, 2) << QSize(16, 16);
    QTest::newRow("disc") << FallbackDriveIcon(4, 2) << QSize(16, 16);
    QTest::newRow("texture") << ShadingTexture(0, 2) << QSize(100, 3);
}

void TestGaugeHiDpi::designedImagesAtTheRatio()
{
    QFETCH(QPixmap, image);
    QFETCH(QSize, logical);
    QCOMPARE(image.devicePixelRatio(), 2.0);
    QCOMPARE(image.deviceIndependentSize().toSize(), logical);
    QCOMPARE(image.size(), logical * 2);
}

QTEST_MAIN(TestGaugeHiDpi)
#include "tst_gauge_hidpi.moc"
