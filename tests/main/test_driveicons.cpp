// SPDX-License-Identifier: GPL-3.0-or-later
// The gauges take the icon theme's drive icon only where it reads at 16
// pixels on the window's background; memory keeps the bundled module.
#include "main/DriveIcons.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QColor kLight(0xef, 0xef, 0xef), kDark(0x31, 0x36, 0x3b);

// Draws one icon on a transparent 16 by 16 canvas and saves it where index.theme points. The
// devices directory must already exist, since saving an image creates no folders. A failed QVERIFY
// here returns from this helper only, so initTestCase still runs on, though the test is marked
// failed.
void writeIcon(const QString& dir, const char* name, const std::function<void(QPainter&)>& draw)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved, so all drawing is finished
        // by then.
        QPainter p(&img);
        draw(p);
    }
    QVERIFY(img.save(dir + "/16x16/devices/" + name + ".png", "PNG"));
}

} // namespace

// The theme directory belongs to the test object, so the files stay on disk for every row and are
// removed with it.
class TestDriveIcons : public QObject {
    Q_OBJECT
    QTemporaryDir themes;

private slots:
    void initTestCase()
    {
        const QString dir = themes.path() + "/Fake";
        QDir().mkpath(dir + "/16x16/devices");
        QFile index(dir + "/index.theme");
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The Directories entry must match the path writeIcon saves to, or the theme lookup would
        // not find the icons.
        index.write("[Icon Theme]\nName=Fake\nDirectories=16x16/devices\n\n[16x16/devices]\nSize=16\nType=Fixed\n");
        index.close();
        // A light blob with no features left at this size.
        writeIcon(dir, "drive-harddisk", [](QPainter& p) { p.fillRect(1, 1, 14, 14, QColor(0xf8, 0xf8, 0xf8)); });
        // Coloured, with dark and light parts.
        writeIcon(dir, "media-floppy", [](QPainter& p) {
            p.fillRect(1, 1, 14, 14, QColor(0xf0, 0x90, 0x20));
            p.fillRect(4, 1, 8, 5, Qt::black);
            p.fillRect(3, 9, 10, 6, Qt::white);
        });
        // Thin dark line art, as monochrome themes draw.
        writeIcon(dir, "drive-optical", [](QPainter& p) {
            p.setPen(QPen(QColor(0x23, 0x26, 0x29), 2));
            p.drawEllipse(2, 2, 12, 12);
            p.drawEllipse(6, 6, 4, 4);
        });
        // A flash card: no memory module.
        writeIcon(dir, "media-flash", [](QPainter& p) { p.fillRect(3, 1, 10, 14, QColor(0x20, 0x60, 0xc0)); });
        // Selected last, when the index and all icons are already on disk.
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName("Fake");
    }

    void chosen_data()
    {
        QTest::addColumn<int>("iconIndex");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QString>("themeName");   // empty: the bundled one
        QTest::newRow("coloured floppy, light") << 1 << kLight << "media-floppy";
        QTest::newRow("coloured floppy, dark") << 1 << kDark << "media-floppy";
        QTest::newRow("light blob, light") << 2 << kLight << "";
        // Strong contrast with the background is not enough: a blob without features is refused
        // here too.
        QTest::newRow("light blob, dark") << 2 << kDark << "";
        QTest::newRow("none in the theme") << 3 << kLight << "";
        QTest::newRow("dark lines, light") << 4 << kLight << "drive-optical";
        QTest::newRow("dark lines, dark") << 4 << kDark << "";
        // The theme does hold media-flash, so this row fails if memory ever falls back to it.
        QTest::newRow("memory") << 5 << kLight << "";
    }

    void chosen()
    {
        QFETCH(int, iconIndex);
        QFETCH(QColor, background);
        QFETCH(QString, themeName);
        const auto check = platform::desktop().NewIconThemeCheck();
        // At ratio 2.0 the pixmap must be 32 by 32 device pixels, still 16 logical ones, and the
        // choice of icon must stay the same.
        for (qreal ratio : {1.0, 2.0}) {
            const TDriveIcon icon = DriveIcon(iconIndex, ratio, background, *check);
            QCOMPARE(icon.ThemeName, themeName);
            QCOMPARE(icon.Pixmap.size(), QSize(16, 16) * ratio);
            QCOMPARE(icon.Pixmap.devicePixelRatio(), ratio);
        }
    }
};

QTEST_MAIN(TestDriveIcons)
#include "test_driveicons.moc"
