// SPDX-License-Identifier: GPL-3.0-or-later
// The real program driven by real key events under a window manager
// (fluxbox, or DORVANE_TEST_WM): the
// focus mark shows only after a key moved the focus, the arrows and Tab
// move it between the gauges, Return opens the drive, and Menu and
// Shift+F10 open the settings.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Runs the built program on a live X server and judges it from outside, by its windows, its pixels
// and what it tries to open. X asks the server over its own connection, while xdotool sends the
// keys and clicks. initTestCase() starts the window manager, then the program with a prepared home
// folder, and keeps a picture of the unmarked gauges that marked() compares against. The tests
// share that one running program and run in the order declared, so each must leave the focus where
// the next expects it.
constexpr quint32 ShowMemory = 1, ShowHardDisk = 8, ShowMainVolume = 128;

// XCB replies are allocated with malloc and belong to the caller, hence free as the deleter. A
// null reply is fine: unique_ptr then frees nothing.
template <typename T> std::unique_ptr<T, decltype(&std::free)> owned(T* p) { return {p, &std::free}; }

class X {
public:
    // The null name means the display in DISPLAY. A failed connection still yields an object, so
    // ok() has to ask for its error state.
    X() : c(xcb_connect(nullptr, nullptr)) {}
    ~X() { xcb_disconnect(c); }
    bool ok() const { return c && !xcb_connection_has_error(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

    xcb_atom_t atom(const char* name) const
    {
        // The 0 lets the server create an unknown atom, so XCB_ATOM_NONE comes back only when the
        // request itself failed.
        auto r = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    QByteArray property(xcb_window_t w, const char* name) const
    {
        // The length limit counts 32-bit units, so at most 16 KiB is read. A property the window
        // lacks has type NONE and gives an empty array.
        auto r = owned(xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(name), XCB_ATOM_ANY, 0, 4096), nullptr));
        if (!r || r->type == XCB_ATOM_NONE)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get()));
    }
    // Gives 0 for a missing or short property, which matches no real process id in windowsOf().
    quint32 cardinal(xcb_window_t w, const char* name) const
    {
        const QByteArray b = property(w, name);
        quint32 v = 0;
        if (b.size() >= 4)
            std::memcpy(&v, b.constData(), 4);
        return v;
    }
    bool viewable(xcb_window_t w) const
    {
        auto r = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        // Viewable means that the window and all its ancestors are mapped, so a window inside a
        // hidden frame does not count.
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // Every mapped window of the process, searched through the frames.
    QList<xcb_window_t> windowsOf(qint64 pid, xcb_window_t from = 0) const
    {
        QList<xcb_window_t> out;
        // A from of 0 means the root. The search goes down the whole tree because a window manager
        // puts client windows inside frames of its own.
        auto r = owned(xcb_query_tree_reply(c, xcb_query_tree(c, from ? from : root()), nullptr));
        if (!r)
            return out;
        const xcb_window_t* kids = xcb_query_tree_children(r.get());
        for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i) {
            // The process id alone is not enough, as a toolkit may own helper windows too; the
            // title must also begin with "Dorvane".
            if (cardinal(kids[i], "_NET_WM_PID") == quint32(pid) && viewable(kids[i])
                && property(kids[i], "WM_NAME").startsWith("Dorvane"))
                out << kids[i];
            out << windowsOf(pid, kids[i]);
        }
        return out;
    }
    QRect clientRect(xcb_window_t w) const
    {
        // The geometry's position is relative to the parent, here often a frame, so only the size
        // is used. The place on screen comes from translating the window's corner to the root.
        auto g = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        auto t = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root(), 0, 0), nullptr));
        return g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    }
    QImage grab(xcb_window_t w, QSize size) const
    {
        auto r = owned(xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(size.width()), uint16_t(size.height()), ~0u),
            nullptr));
        // Shallower screens are refused because the data is read below as 32 bits per pixel.
        if (!r || r->depth < 24)
            return {};
        // QImage only wraps the reply's buffer, which is freed on return, so copy() must detach
        // the pixels first.
        return QImage(xcb_get_image_data(r.get()), size.width(), size.height(), QImage::Format_RGB32).copy();
    }
    xcb_window_t inputFocus() const
    {
        auto r = owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return r ? r->focus : 0;
    }
    bool wmRunning() const { return !property(root(), "_NET_SUPPORTING_WM_CHECK").isEmpty(); }

    xcb_connection_t* c;
};

void xdotool(const QStringList& args)
{
    // Blocks until xdotool has ended, so successive events keep their order. Its exit code is not
    // looked at; an event that got lost shows up in the checks that follow.
    QProcess::execute(QStringLiteral("xdotool"), args);
}

QString Dword(const char* name, quint32 v)
{
    // Writes one value of the .reg file as eight hex digits: Dword("Left", 300) gives
    // "Left"=dword:0000012c.
    return QStringLiteral("\"%1\"=dword:%2\n").arg(QString::fromLatin1(name)).arg(v, 8, 16, QLatin1Char('0'));
}

} // namespace

class TestKeys : public QObject {
    Q_OBJECT

    X x;
    QProcess wm;
    // Declared before prog and so destroyed after it: the folder outlasts the process that uses
    // it.
    QTemporaryDir home;
    QProcess prog;
    xcb_window_t win = 0;
    QRect client;
    QImage plain;   // the gauges with no mark

    QString opened() const
    {
        QFile f(home.path() + "/opened");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // The row above the gauge's icon is the mark's top side, and empty
    // without it.
    bool marked(int gauge) const
    {
        // Gauges are 32 pixels high, so gauge 0 is checked on row 2 and gauge 1 on row 34. One
        // differing pixel is enough.
        const QImage now = x.grab(win, client.size());
        for (int px = 4; px < 20; ++px)
            if (now.pixel(px, 32 * gauge + 2) != plain.pixel(px, 32 * gauge + 2))
                return true;
        return false;
    }
    // The main window is subtracted. If that were gone the result would be -1, which fails the
    // comparisons with 0 as well.
    int settingsWindows() const { return int(x.windowsOf(prog.processId()).size()) - 1; }

    void key(const char* k)
    {
        xdotool({"key", QString::fromLatin1(k)});
        // Gives the program time to react before checks that do not poll, such as those that
        // expect no change.
        QTest::qWait(300);
    }

private slots:
    void initTestCase()
    {
        if (!x.ok())
            QSKIP("no X display");
        const QString dorvane = qEnvironmentVariable("DORVANE_BINARY_DIR") + "/bin/dorvane";
        if (!QFile::exists(dorvane))
            QSKIP("dorvane is not built");
        const QString manager = qEnvironmentVariable("DORVANE_TEST_WM", QStringLiteral("fluxbox"));
        if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable(manager).isEmpty())
            QFAIL("xdotool or the window manager is missing (scripts/deps.sh test)");
        wm.setStandardOutputFile(QProcess::nullDevice());
        wm.setStandardErrorFile(QProcess::nullDevice());
        wm.start(manager, {});
        // The manager must be up before the program starts, so that the window is framed and can
        // be given the focus.
        QTRY_VERIFY_WITH_TIMEOUT(x.wmRunning(), 15000);
        QTest::qWait(800);

        const QString h = home.path();
        QDir().mkpath(h + "/config/dorvane");
        QDir().mkpath(h + "/bin");
        QDir().mkpath(h + "/run");
        QFile::setPermissions(h + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile reg(h + "/config/dorvane/registry.reg");
        QVERIFY(reg.open(QIODevice::WriteOnly));
        // The display mask is 1 + 8 + 128 = 137, written as 00000089: the memory gauge, the drives
        // and the volume row.
        reg.write(("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n" + Dword("Left", 300)
                   + Dword("Top", 200) + Dword("Display drives", ShowMemory | ShowHardDisk | ShowMainVolume)
                   + Dword("Auto launch", 0) + Dword("Allways visible", 1) + "\n")
                      .toUtf8());
        reg.close();
        QFile open(h + "/bin/xdg-open");
        QVERIFY(open.open(QIODevice::WriteOnly));
        // Stands in for the desktop's opener: it appends each argument as a line to the file that
        // opened() reads. It is found because its folder comes first in PATH below.
        open.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$HOME/opened\"\n");
        open.close();
        open.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", h);
        env.insert("XDG_CONFIG_HOME", h + "/config");
        env.insert("XDG_RUNTIME_DIR", h + "/run");
        env.insert("PATH", h + "/bin:" + env.value("PATH"));
        // Forces an X11 window even in a Wayland session, as the test finds windows only through
        // the X server.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LC_ALL", "C.UTF-8");
        prog.setProcessEnvironment(env);
        prog.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        prog.setStandardOutputFile(QProcess::nullDevice());
        prog.start(dorvane, {});
        QTRY_VERIFY_WITH_TIMEOUT(x.windowsOf(prog.processId()).size() == 1, 20000);
        win = x.windowsOf(prog.processId()).first();
        // Framed, placed and painted: the place holds still for a while.
        QRect last;
        QDeadlineTimer until(20000);
        // Needs eight unchanged readings in a row, 100 ms apart; a move sets the count back to 0.
        // The deadline ends the wait without failing.
        for (int still = 0; still < 8 && !until.hasExpired(); QTest::qWait(100)) {
            const QRect r = x.clientRect(win);
            still = r == last ? still + 1 : 0;
            last = r;
        }
        QTest::qWait(300);
        client = x.clientRect(win);
        // Two rows of 32 pixels are the least the tests need: memory and one drive.
        if (client.height() < 64)
            QSKIP("no fixed drive on this machine");

        // A click gives the window and the memory gauge the focus, unmarked.
        xdotool({"mousemove", QString::number(client.x() + 60), QString::number(client.y() + 16)});
        // The pointer stays over the memory gauge from here on; the later click in
        // keysMoveTheMark() relies on that.
        xdotool({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(x.inputFocus(), win, 10000);   // the keys go there now
        QTest::qWait(500);
        // Taken once the window has the focus, so that other changes the focus brings are not
        // mistaken for the mark.
        plain = x.grab(win, client.size());
        QVERIFY(!plain.isNull());
    }

    void cleanupTestCase()
    {
        // The program goes before the window manager. A process that never started, as after a
        // skip, is passed over.
        for (QProcess* p : {&prog, &wm}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    void keysMoveTheMark()
    {
        QVERIFY2(!marked(0) && !marked(1), "a click shows no mark");
        key("Down");
        QTRY_VERIFY_WITH_TIMEOUT(marked(1), 5000);
        QVERIFY(!marked(0));
        key("Down");   // the last gauge: the volume row below keeps its arrows
        // The mark was already here before the key, so polling would prove nothing; the wait in
        // key() gives a wrong move time to show.
        QVERIFY(marked(1));
        key("Up");
        QTRY_VERIFY_WITH_TIMEOUT(marked(0), 5000);
        QVERIFY(!marked(1));
        key("Tab");
        QTRY_VERIFY_WITH_TIMEOUT(marked(1), 5000);
        key("shift+Tab");
        QTRY_VERIFY_WITH_TIMEOUT(marked(0), 5000);

        // A click takes the mark away again.
        xdotool({"click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(!marked(0), 5000);
        QVERIFY(!marked(1));
    }

    void returnOpensTheDrive()
    {
        key("Return");   // on the memory gauge: nothing to open
        // Nothing can be polled for when nothing should happen, so this waits about a second in
        // all before looking.
        QTest::qWait(700);
        QVERIFY(opened().isEmpty());
        key("Down");
        QTRY_VERIFY_WITH_TIMEOUT(marked(1), 5000);
        key("Return");
        QTRY_VERIFY_WITH_TIMEOUT(!opened().isEmpty(), 5000);
        QVERIFY2(opened().startsWith(QLatin1Char('/')), qPrintable(opened()));
    }

    void menuKeysOpenTheSettings_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("Menu") << "Menu";
        QTest::newRow("Shift+F10") << "shift+F10";
    }

    void menuKeysOpenTheSettings()
    {
        QFETCH(QString, keys);
        // Also shows that the previous row left no settings window open.
        QCOMPARE(settingsWindows(), 0);
        key(qPrintable(keys));
        QTRY_COMPARE_WITH_TIMEOUT(settingsWindows(), 1, 5000);
        key("Escape");
        QTRY_COMPARE_WITH_TIMEOUT(settingsWindows(), 0, 5000);
        // The next row's key goes to whichever window has the focus, so it must be back first.
        QTRY_COMPARE_WITH_TIMEOUT(x.inputFocus(), win, 5000);   // back to the window
    }
};

// The test has no window of its own, so QCoreApplication is enough. It is made before TestKeys,
// whose members include the processes.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestKeys t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_keys.moc"
