// SPDX-License-Identifier: GPL-3.0-or-later
// The gauge set: order, geometry, window size, the refresh pass, auto-hide,
// mouse actions and dropped files, on a fake platform.
#include "tests/support/FakePlatform.h"
#include "main/Principal.h"
#include "main/DropList.h"
#include "platform/Desktop.h"

#include <QMimeData>

#include <QLabel>
#include <QtTest>

namespace {

// Runs the gauge window class against a fake platform and checks what it builds, how it moves and
// what it asks the shell to do. Most tests follow one path: put drives into the fake, choose a
// display mask, call BuildGaugeSet, then read the gauge and volume lists or call a gauge's own
// handler. The results come back either from the controls or from the fake's records of space
// queries, executed files and copies. The mask and the drives must be set before the build. The
// edge positions and the URI list parser are also tested as plain functions.
QString Creation(char letter)
{
    return QStringLiteral("( ") + QChar::fromLatin1(letter) + QStringLiteral(" ) Db click > maj");
}

} // namespace

// QtTest finds the private slots through the meta-object and runs them in the order they are
// declared. A slot whose name ends in _data is no test itself: it fills the table for the slot of
// the same name, which then runs once per row. init and cleanup surround each of those runs, so no
// row sees the drives, settings or counters of the row before.
class TestGauges : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The fake comes before the window and is deleted after it, so the window has a platform
        // behind it from its constructor to its destructor.
        fakes = new FakePlatform;
        p = new TPrinc;
        p->LoadMainTexts();
        p->LoadDriveIcons();
        p->Settings.Thresholds[0] = 20;
        p->Settings.Thresholds[1] = 50;
        p->Settings.Thresholds[2] = 80;
    }
    void cleanup()
    {
        delete p;
        delete fakes;
    }

    void imageLists()
    {
        QCOMPARE(p->ImageList1.Count(), 6);
        QCOMPARE(p->ImageList2.Count(), 8);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(p->ImageList1.Get(i).size(), QSize(16, 16));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(p->ImageList2.Get(i).size(), QSize(100, 3));
    }

    // Dorvane's gauge texts stay black on the light look and take the
    // theme's text colour on a dark one.
    void gaugeTextsReadableOnThePalette_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("windowText");
        QTest::addColumn<QColor>("drawnIn");
        QTest::newRow("light") << QColor(0xEF, 0xEF, 0xEF) << QColor(Qt::black) << QColor(Qt::black);
        // The theme's dark grey is not taken over here: on a light window the expected colour is
        // pure black, whatever the theme's own text colour.
        QTest::newRow("light, grey theme text") << QColor(0xF6, 0xF5, 0xF4) << QColor(0x2E, 0x34, 0x36)
                                                << QColor(Qt::black);
        QTest::newRow("dark") << QColor(0x35, 0x35, 0x35) << QColor(0xEE, 0xEE, 0xEC) << QColor(0xEE, 0xEE, 0xEC);
    }

    void gaugeTextsReadableOnThePalette()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, windowText);
        QFETCH(QColor, drawnIn);
        QPalette pal = p->palette();
        for (auto role : {QPalette::Window, QPalette::Button})
            pal.setColor(role, window);
        pal.setColor(QPalette::WindowText, windowText);
        // The palette goes in before the build, so the gauges are created under the colours of
        // this row.
        p->setPalette(pal);
        p->Settings.DisplayMask = ShowMemory;
        p->BuildGaugeSet();
        TJaugeRix* mem = p->GaugeList[0];
        QCOMPARE(mem->TextColor(), drawnIn);
        // The caption line on the window's own background: grey range 0..1.
        const QImage img = p->grab().toImage();
        // The two start at opposite ends, so the first pixel sets both. If no pixel were scanned,
        // the range would be -255 and the check below would fail.
        int lo = 255, hi = 0;
        for (int y = mem->y() + 3; y < mem->y() + 12; ++y)
            for (int x = 22; x < 100; ++x) {
                const int grey = qGray(img.pixel(x, y));
                lo = qMin(lo, grey);
                hi = qMax(hi, grey);
            }
        // More than half the grey scale must lie between text and background. On the dark row the
        // background is grey 53, so black text could reach a range of 53 at most and fails, while
        // the theme's light text, about 237, can reach about 184.
        QVERIFY2(hi - lo > 128, qPrintable(QStringLiteral("grey range %1..%2").arg(lo).arg(hi)));
    }

    void orderGeometryAndHeight_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<int>("height");
        // In the kinds, @ stands for the memory gauge, # for the battery, and a letter for its
        // drive. A height is 23 plus 32 per gauge, 17 per volume row and 15 for the status bar.
        // Three gauges give 23 + 96 = 119, the bar makes it 134, and two volume rows instead of
        // the bar make it 153.
        QTest::newRow("memory and hard disks") << quint32(ShowMemory | ShowHardDisk) << "@CD" << 119;
        QTest::newRow("with status bar") << quint32(ShowMemory | ShowHardDisk | ShowStatusBar) << "@CD" << 134;
        QTest::newRow("with two volume rows")
            << quint32(ShowMemory | ShowHardDisk | ShowWavVolume | ShowMicVolume) << "@CD" << 153;
        QTest::newRow("battery after memory, drives by letter")
            << quint32(ShowBattery | ShowMemory | ShowFloppy | ShowHardDisk | ShowCdDvd) << "@#ACDE" << 23 + 6 * 32;
        QTest::newRow("unselected kinds take no place") << quint32(ShowCdDvd) << "E" << 55;
        // No window system maps an empty window: one client row stays.
        QTest::newRow("nothing") << quint32(0) << "" << 23 + 1;
    }

    void orderGeometryAndHeight()
    {
        QFETCH(quint32, mask);
        QFETCH(QString, kinds);
        QFETCH(int, height);
        // The same four drives exist on every row of the table, so the mask alone decides which of
        // them get a gauge. C and D are left at the fake's defaults, which count as hard disks.
        fakes->drives.drives['A'] = {platform::DRIVE_REMOVABLE, {}, 1440 * 1024, 0, false, {}};
        fakes->drives.drives['C'] = {};
        fakes->drives.drives['D'] = {};
        fakes->drives.drives['E'] = {platform::DRIVE_CDROM, {}, 600ULL << 20, 0, true, {}};
        p->Settings.DisplayMask = mask;
        p->BuildGaugeSet();
        QString got;
        for (int i = 0; i < p->GaugeList.size(); ++i) {
            TJaugeRix* g = p->GaugeList[i];
            got += QChar::fromLatin1(g->Lettre);
            // Gauges stack without gaps in list order, so the index gives the top edge: the third
            // one starts at 64. They are 120 wide, one pixel more than the client width checked
            // below.
            QCOMPARE(g->geometry(), QRect(0, 32 * i, 120, 32));
        }
        QCOMPARE(got, kinds);
        // The heights above are the designed outer ones: 23 of caption and
        // frame, 6 of frame across; the client is the rest, whatever frame
        // the window system draws (none here).
        QCOMPARE(p->ClientWidth(), 119);
        QCOMPARE(p->ClientHeight(), height - 23);
        QCOMPARE(p->Width(), p->ClientWidth());
        QCOMPARE(p->Height(), p->ClientHeight());
        if (mask == 0)
            QVERIFY(p->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    }

    void volumeRowsAndStatusBar()
    {
        fakes->drives.drives['C'] = {};
        p->Settings.DisplayMask = ShowHardDisk | ShowWavVolume | ShowMidiVolume | ShowStatusBar;
        p->BuildGaugeSet();
        // Only the selected volumes are in the list, so an index is a position on screen. The Tag
        // is what tells which volume a slider belongs to.
        QCOMPARE(p->VolumeList.size(), 2);
        QCOMPARE(p->VolumeList[0]->Tag, 2);
        QCOMPARE(p->VolumeList[1]->Tag, 3);
        // Volume rows start under the last gauge and are 17 apart, with a 15-pixel slider ending
        // on the row's lower edge. With one gauge the sliders start at 32 + 17 - 15 = 34 and 32 +
        // 34 - 15 = 51.
        QCOMPARE(p->VolumeList[0]->geometry(), QRect(20, 32 + 17 - 15, 95, 15));
        QCOMPARE(p->VolumeList[1]->geometry(), QRect(20, 32 + 34 - 15, 95, 15));
        QCOMPARE(p->VolumeRows[0].Frame->geometry(), QRect(0, 32, 120, 19));
        QCOMPARE(p->VolumeRows[0].Label->text(), QStringLiteral("Wav"));
        QCOMPARE(p->VolumeRows[0].Label->pos(), QPoint(3, 32 + 17 - 12));
        QVERIFY(p->StatusBar);
        QCOMPARE(p->StatusBar->PanelCount(), 2);
        QCOMPARE(p->StatusBar->Panel(0)->width(), 75);
        QCOMPARE(p->StatusBar->geometry(), QRect(0, p->ClientHeight() - 15, p->ClientWidth(), 15));

        // A clear leaves no control of the old set behind.
        p->ClearGaugeSet();
        QVERIFY(p->GaugeList.isEmpty());
        QVERIFY(p->VolumeList.isEmpty());
        QVERIFY(!p->StatusBar);
        // The event loop does not run between the clear and this check, so a child still waiting
        // for deleteLater would be found here.
        QVERIFY(p->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    }

    void creationLabelsAndFloppiesLeftAlone()
    {
        fakes->drives.drives['A'] = {platform::DRIVE_REMOVABLE, {}, 1440 * 1024, 0, true, {}};
        fakes->drives.drives['C'] = {platform::DRIVE_FIXED, QStringLiteral("Root"), 100, 50, true, {}};
        p->Settings.DisplayMask = ShowMemory | ShowFloppy | ShowHardDisk;
        p->BuildGaugeSet();
        TJaugeRix* mem = p->GaugeList[0];
        TJaugeRix* a = p->GaugeList[1];
        QCOMPARE(mem->Label(), QStringLiteral("Mémoire vive"));
        QVERIFY(mem->Pourcentage());
        QCOMPARE(mem->Tag, 5);
        QCOMPARE(a->Tag, 1);
        QCOMPARE(a->RootPath, QStringLiteral("A:\\"));
        QVERIFY(!a->Pourcentage());
        // The refresh pass reads everything but the floppies.
        const int before = fakes->drives.spaceQueries;
        p->Timer1Timer();
        p->Timer1Timer();
        QCOMPARE(a->Label(), Creation('A'));
        // Two passes over one hard disk make two queries. Reading the floppy as well would make
        // four, and the memory gauge asks for no drive space.
        QCOMPARE(fakes->drives.spaceQueries - before, 2);
    }

    void texturesFollowShading()
    {
        fakes->drives.drives['C'] = {};
        p->Settings.DisplayMask = ShowHardDisk;
        p->Settings.ShadingEnabled = true;
        p->Settings.ShadingType = 3;
        p->BuildGaugeSet();
        QVERIFY(p->GaugeList[0]->Texture());
        // The shading type is the index into ImageList2. The images are compared by their pixels,
        // since two pixmaps have no equality of their own.
        QCOMPARE(p->GaugeList[0]->Bitmap().toImage(), p->ImageList2.Get(3).toImage());
        p->ClearGaugeSet();
        p->Settings.ShadingEnabled = false;
        // The earlier gauge is gone after the clear, so the list has to be read again instead of
        // keeping a pointer across the rebuild.
        p->BuildGaugeSet();
        QVERIFY(!p->GaugeList[0]->Texture());
    }

    void autoHideMoves_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("right") << 0 << true;
        QTest::newRow("left") << 1 << true;
        QTest::newRow("top") << 2 << false;
        QTest::newRow("bottom") << 3 << false;
        QTest::newRow("unknown zone") << 7 << true;
    }

    void autoHideMoves()
    {
        QFETCH(int, zone);
        QFETCH(bool, horizontal);
        fakes->drives.drives['C'] = {};
        p->Settings.DisplayMask = ShowHardDisk;
        p->BuildGaugeSet();
        p->Settings.HidingZone = quint8(zone);
        p->Settings.AutoHide = true;
        p->SetLeft(200);
        p->SetTop(150);
        // The timer is switched on by hand and its handler called directly below, so the test does
        // not wait and can see that hiding switches the timer off.
        p->Timer2->SetEnabled(true);
        const QSize screen = platform::PrimaryScreenSize();
        const int w = p->Width(), h = p->Height(), cw = p->ClientWidth(), ch = p->ClientHeight();

        p->Timer2Timer();
        // The expected place comes from HiddenPosition with empty margins, as the window has no
        // frame here. The numbers of that function are checked on their own in edgeArithmetic.
        const QPoint hidden = HiddenPosition(zone, screen, QPoint(200, 150), QSize(w, h), QSize(cw, ch), QMargins());
        QCOMPARE(QPoint(p->Left(), p->Top()), hidden);
        QVERIFY(!p->Timer2->Enabled());
        QVERIFY(p->FormMouseMoveBound);
        // While hidden, the gauges need the handler as well as the form: they cover the client
        // area, so the mouse meets them first.
        QVERIFY(bool(p->GaugeList[0]->OnMouseMove()));

        // The mouse over a gauge brings it back flush with the edge, armed.
        p->GaugeList[0]->OnMouseMove()(p->GaugeList[0], Qt::NoButton, 5, 5);
        // The position from before the hiding goes in, since only one coordinate depends on the
        // zone. The unknown zone leaves the window at (200, 150), yet the timer and the handlers
        // change state as for the others.
        QCOMPARE(QPoint(p->Left(), p->Top()), ShownPosition(zone, screen, QPoint(200, 150), QSize(w, h)));
        QVERIFY(p->Timer2->Enabled());
        QVERIFY(!p->FormMouseMoveBound);
        QVERIFY(!p->GaugeList[0]->OnMouseMove());
        Q_UNUSED(horizontal);
    }

    void edgeArithmetic_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QPoint>("hidden");
        QTest::addColumn<QPoint>("shown");
        // 125 x 151 outside, 119 x 128 inside, at (300, 200) on 1024 x 768.
        const QMargins tool(3, 20, 3, 3);   // 119 x 128 inside
        // What stays is the frame on the side facing the screen plus two client pixels: 3 + 2 = 5,
        // so the left edge is 1024 - 5 = 1019. Shown again, the whole width fits: 1024 - 125 =
        // 899.
        QTest::newRow("right: 5 pixels stay") << 0 << tool << QPoint(1019, 200) << QPoint(899, 200);
        QTest::newRow("left: 0 to 4 stay") << 1 << tool << QPoint(-120, 200) << QPoint(0, 200);
        // 151 - 129 = 22 rows stay in view. The bottom zone keeps 22 too, the 20 of the upper
        // frame and two of the client: 768 - 22 = 746.
        QTest::newRow("top: only top changes") << 2 << tool << QPoint(300, -129) << QPoint(300, 0);
        QTest::newRow("bottom: only top changes") << 3 << tool << QPoint(300, 746) << QPoint(300, 617);
        QTest::newRow("unknown zone stays") << 9 << tool << QPoint(300, 200) << QPoint(300, 200);
        // No frame at all: two client pixels stay for the mouse.
        QTest::newRow("right without frame") << 0 << QMargins() << QPoint(1022, 200) << QPoint(899, 200);
        QTest::newRow("left without frame") << 1 << QMargins() << QPoint(-123, 200) << QPoint(0, 200);
        // The left frame is 1 here, so 1 + 2 = 3 pixels stay and the window stands at 1021.
        QTest::newRow("thin frame at the right") << 0 << QMargins(1, 3, 1, 20) << QPoint(1021, 200) << QPoint(899, 200);
    }

    void edgeArithmetic()
    {
        QFETCH(int, zone);
        QFETCH(QMargins, frame);
        QFETCH(QPoint, hidden);
        QFETCH(QPoint, shown);
        const QSize screen(1024, 768), outer(125, 151);
        // The outer size is fixed and the client follows from the frame: 119 x 128 for the tool
        // frame, 123 x 128 for the thin one, and the full 125 x 151 without a frame.
        const QSize client(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom());
        QCOMPARE(HiddenPosition(zone, screen, QPoint(300, 200), outer, client, frame), hidden);
        QCOMPARE(ShownPosition(zone, screen, QPoint(300, 200), outer), shown);
    }

    void showAtEdgeWithoutAutoHideStaysUnarmed()
    {
        p->Settings.AutoHide = false;
        p->Settings.HidingZone = 1;
        p->SetLeft(300);
        p->SetTop(100);
        QVERIFY(p->FormMouseMoveBound);   // the form's own binding, from the start
        // One call moves the window to the left edge, keeps its top at 100 and removes the
        // binding, so later mouse moves do not place it again. With auto-hide off, the timer stays
        // off and nothing hides the window afterwards.
        p->FormMouseMove();
        QCOMPARE(QPoint(p->Left(), p->Top()), QPoint(0, 100));
        QVERIFY(!p->Timer2->Enabled());
        QVERIFY(!p->FormMouseMoveBound);
    }

    void doubleClick()
    {
        fakes->drives.drives['A'] = {platform::DRIVE_REMOVABLE, QStringLiteral("FLOP"), 1440 * 1024, 1024, true, {}};
        fakes->drives.drives['D'] = {};
        p->Settings.DisplayMask = ShowMemory | ShowFloppy | ShowHardDisk;
        p->BuildGaugeSet();
        TJaugeRix* mem = p->GaugeList[0];
        TJaugeRix* a = p->GaugeList[1];
        TJaugeRix* d = p->GaugeList[2];

        p->FormDblClick(mem);
        p->FormDblClick(p);
        // Neither the memory gauge nor the form itself stands for a drive, so a double click on
        // them must leave the shell alone.
        QVERIFY(fakes->shell.executed.isEmpty());

        p->FormDblClick(d);
        QCOMPARE(fakes->shell.executed.size(), 1);
        QCOMPARE(fakes->shell.executed[0].verb, QStringLiteral("open"));
        // The shell gets the bare drive without a backslash, unlike RootPath and the destinations
        // of copies.
        QCOMPARE(fakes->shell.executed[0].file, QStringLiteral("D:"));

        // A and B are read on this demand, then opened.
        p->Settings.UseExplorer = true;
        QCOMPARE(a->Label(), Creation('A'));
        p->FormDblClick(a);
        QVERIFY(a->Label() != Creation('A'));
        QCOMPARE(fakes->shell.executed.last().verb, QStringLiteral("explore"));
        QCOMPARE(fakes->shell.executed.last().file, QStringLiteral("A:"));
    }

    void leftClickRefreshes()
    {
        fakes->drives.drives['C'] = {};
        p->Settings.DisplayMask = ShowHardDisk;
        p->BuildGaugeSet();
        const int before = fakes->drives.spaceQueries;
        TJaugeRix* c = p->GaugeList[0];
        c->OnMouseDown()(c, Qt::LeftButton, Qt::LeftButton, 3, 3);
        // Exactly one more query: the click reads the only drive once.
        QCOMPARE(fakes->drives.spaceQueries, before + 1);
    }

    void droppedFiles()
    {
        fakes->drives.drives['C'] = {};
        fakes->drives.drives['D'] = {};
        p->Settings.DisplayMask = ShowMemory | ShowHardDisk;
        p->BuildGaugeSet();
        const QStringList three = {QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b"), QStringLiteral("/tmp/c d")};
        // 40 / 32 gives index 1, and the memory gauge holds index 0. Each file becomes a copy of
        // its own, in the order dropped, rather than one copy with three sources.
        p->HandleDrop(three, 40);      // over C
        QCOMPARE(fakes->shell.copies.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(fakes->shell.copies[i].sources, QStringList{three[i]});
            QCOMPARE(fakes->shell.copies[i].destination, QStringLiteral("C:\\"));
        }
        // The boundary row belongs to the lower gauge.
        p->HandleDrop({QStringLiteral("/tmp/e")}, 64);
        QCOMPARE(fakes->shell.copies.last().destination, QStringLiteral("D:\\"));
        // Over the memory gauge or below the gauges: ignored.
        p->HandleDrop({QStringLiteral("/tmp/f")}, 10);
        // With three gauges the last row is 95, so 96 is already below them. The count of 4 is the
        // three files on C and the one on D.
        p->HandleDrop({QStringLiteral("/tmp/g")}, 96);
        QCOMPARE(fakes->shell.copies.size(), 4);
    }

    void uriLists_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("files");
        // The escapes are decoded as UTF-8 bytes: %C3%A9 is one letter, not two.
        QTest::newRow("escaped, CRLF") << QByteArray("file:///tmp/a%20b\r\nfile:///tmp/%C3%A9t%C3%A9\r\n")
                                       << QStringList{"/tmp/a b", "/tmp/été"};
        QTest::newRow("comments and blanks") << QByteArray("# from the file manager\n\n  file:///x  \n")
                                             << QStringList{"/x"};
        QTest::newRow("other schemes left out")
            << QByteArray("http://host/f\nsmb://share/f\nfile:///ok\nrelative/path\n") << QStringList{"/ok"};
        // A path that decodes to one with a NUL is dropped alone, and the next entry still comes
        // through. That entry also shows that the last line needs no line end.
        QTest::newRow("NUL in a path left out") << QByteArray("file:///a%00b\nfile:///c") << QStringList{"/c"};
        QTest::newRow("nothing") << QByteArray() << QStringList{};
    }

    void uriLists()
    {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, files);
        QCOMPARE(LocalFilesFromUriList(list), files);
    }

    void dropEventReachesTheGaugeBelow()
    {
        fakes->drives.drives['C'] = {};
        fakes->drives.drives['D'] = {};
        p->Settings.DisplayMask = ShowHardDisk;
        p->BuildGaugeSet();
        p->setAcceptDrops(true);   // as FormCreate does
        // The events keep only a pointer to the MIME data, so it is declared before them and
        // outlives both.
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), "file:///tmp/x\r\nhttp://elsewhere/y\r\n");
        QCOMPARE(LocalFilesOfDrop(&mime), QStringList{"/tmp/x"});
        QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p, &enter);
        QVERIFY(enter.isAccepted());
        // No memory gauge is shown here, so C covers rows 0 to 31 and y = 40 falls on D. In
        // droppedFiles the same height meant C.
        QDropEvent drop(QPointF(30, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p, &drop);
        // The http entry is filtered out on the way, which leaves one copy for two entries.
        QCOMPARE(fakes->shell.copies.size(), 1);
        QCOMPARE(fakes->shell.copies[0].sources, QStringList{"/tmp/x"});
        QCOMPARE(fakes->shell.copies[0].destination, QStringLiteral("D:\\"));
    }

private:
    FakePlatform* fakes = nullptr;
    TPrinc* p = nullptr;
};

// Supplies a main with a QApplication, which has to exist before init creates the first widget.
QTEST_MAIN(TestGauges)
#include "test_gauges.moc"
