// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under the window managers a user meets, and none: the
// client keeps its size whatever frame is drawn, the frame sits where the
// settings say, real pointer motion over the window moves nothing, the
// first double click reaches the drive, auto-hide works from the real
// frame, and the window carries its icon and class. Runs under Xvfb.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

QString Dorvane()
{
    return qEnvironmentVariable("DORVANE_BINARY_DIR") + QStringLiteral("/bin/dorvane");
}

QString Source(const char* path)
{
    return qEnvironmentVariable("DORVANE_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(path);
}

constexpr quint32 ShowMemory = 1, ShowBattery = 2, ShowHardDisk = 8, ShowMainVolume = 128, ShowWavVolume = 256,
                  ShowStatusBar = 8192;

struct Reply {
    template <typename T> static std::unique_ptr<T, decltype(&std::free)> of(T* p) { return {p, &std::free}; }
};

class X {
public:
    X() : c(xcb_connect(nullptr, nullptr)) {}
    ~X() { xcb_disconnect(c); }
    bool ok() const { return c && !xcb_connection_has_error(c); }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    QSize screen() const
    {
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        return {s->width_in_pixels, s->height_in_pixels};
    }

    xcb_atom_t atom(const char* name) const
    {
        auto r = Reply::of(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray property(xcb_window_t w, const char* name, xcb_atom_t type = XCB_ATOM_ANY) const
    {
        auto r = Reply::of(xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(name), type, 0, 1 << 20), nullptr));
        if (!r || r->type == XCB_ATOM_NONE)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get()));
    }

    QList<quint32> cardinals(xcb_window_t w, const char* name) const
    {
        const QByteArray b = property(w, name);
        QList<quint32> out;
        for (qsizetype i = 0; i + 4 <= b.size(); i += 4) {
            quint32 v;
            std::memcpy(&v, b.constData() + i, 4);
            out << v;
        }
        return out;
    }

    bool viewable(xcb_window_t w) const
    {
        auto r = Reply::of(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The mapped top-level window of a process, searched through the frames.
    xcb_window_t findClient(qint64 pid, xcb_window_t from = 0) const
    {
        if (!from)
            from = root();
        auto r = Reply::of(xcb_query_tree_reply(c, xcb_query_tree(c, from), nullptr));
        if (!r)
            return 0;
        const xcb_window_t* kids = xcb_query_tree_children(r.get());
        for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i) {
            const QList<quint32> p = cardinals(kids[i], "_NET_WM_PID");
            if (!p.isEmpty() && p[0] == quint32(pid) && viewable(kids[i])
                && property(kids[i], "WM_NAME").startsWith("Dorvane"))
                return kids[i];
            if (xcb_window_t w = findClient(pid, kids[i]))
                return w;
        }
        return 0;
    }

    // Every mapped top-level window of a process.
    QList<xcb_window_t> findClients(qint64 pid, xcb_window_t from = 0) const
    {
        QList<xcb_window_t> out;
        auto r = Reply::of(xcb_query_tree_reply(c, xcb_query_tree(c, from ? from : root()), nullptr));
        if (!r)
            return out;
        const xcb_window_t* kids = xcb_query_tree_children(r.get());
        for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i) {
            const QList<quint32> p = cardinals(kids[i], "_NET_WM_PID");
            if (!p.isEmpty() && p[0] == quint32(pid) && viewable(kids[i]))
                out << kids[i];
            else
                out << findClients(pid, kids[i]);
        }
        return out;
    }

    QRect clientRect(xcb_window_t w) const
    {
        auto g = Reply::of(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        auto t = Reply::of(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root(), 0, 0), nullptr));
        if (!g || !t)
            return {};
        return {t->dst_x, t->dst_y, g->width, g->height};
    }

    QMargins frame(xcb_window_t w) const
    {
        const QList<quint32> f = cardinals(w, "_NET_FRAME_EXTENTS");
        return f.size() == 4 ? QMargins(int(f[0]), int(f[2]), int(f[1]), int(f[3])) : QMargins();
    }

    QImage grab(xcb_window_t w, QSize size) const
    {
        auto r = Reply::of(xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(size.width()), uint16_t(size.height()), ~0u),
            nullptr));
        if (!r || r->depth < 24)
            return {};
        return QImage(xcb_get_image_data(r.get()), size.width(), size.height(), QImage::Format_RGB32).copy();
    }

    // As wmctrl -b add,maximized_vert,maximized_horz and xdotool windowsize do.
    void maximise(xcb_window_t w) const
    {
        xcb_client_message_event_t ev = {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atom("_NET_WM_STATE");
        ev.data.data32[0] = 1;
        ev.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        ev.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        ev.data.data32[3] = 1;
        xcb_send_event(c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
    }
    void resize(xcb_window_t w, QSize size) const
    {
        const uint32_t v[2] = {uint32_t(size.width()), uint32_t(size.height())};
        xcb_configure_window(c, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
        xcb_flush(c);
    }
    bool hasAtom(xcb_window_t w, const char* property, const char* name) const
    {
        return cardinals(w, property).contains(atom(name));
    }
    // As the close box does: asks the client to close the window.
    void close(xcb_window_t w) const
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atom("WM_PROTOCOLS");
        ev.data.data32[0] = atom("WM_DELETE_WINDOW");
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
    }

    bool wmRunning() const { return !cardinals(root(), "_NET_SUPPORTING_WM_CHECK").isEmpty(); }

    xcb_connection_t* c;
};

// One window manager at a time on the test's display.
class Manager {
public:
    ~Manager() { stop(); }
    bool use(const QString& name, const X& x)
    {
        if (name == m_name)
            return true;
        stop();
        m_name = name;
        if (name == QLatin1String("none"))
            return true;
        if (QStandardPaths::findExecutable(name).isEmpty())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NO_AT_BRIDGE", "1");
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");   // mutter composites
        env.insert("GSETTINGS_BACKEND", "memory");
        // The desktops' managers read their settings over a session bus: a
        // private one.
        m_bus.setStandardErrorFile(QProcess::nullDevice());
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000))
            return false;
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(m_bus.readLine().trimmed()));
        m_proc.setProcessEnvironment(env);
        m_proc.setStandardOutputFile(QProcess::nullDevice());
        m_proc.setStandardErrorFile(QProcess::nullDevice());
        static const QHash<QString, QStringList> args = {
            {"mutter", {"--x11", "--replace"}}, {"kwin_x11", {"--replace"}},
            {"marco", {"--replace"}},           {"metacity", {"--replace"}},
        };
        m_proc.start(name, args.value(name));
        if (!m_proc.waitForStarted())
            return false;
        QDeadlineTimer until(15000);
        while (!x.wmRunning() && !until.hasExpired())
            QTest::qWait(100);
        QTest::qWait(800);   // settled: decorations loaded, root properties set
        return x.wmRunning();
    }
    void stop()
    {
        for (QProcess* p : {&m_proc, &m_bus}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        m_name.clear();
        QTest::qWait(300);
    }
    qint64 pid() const { return m_proc.state() == QProcess::Running ? m_proc.processId() : 0; }

private:
    QProcess m_proc, m_bus;
    QString m_name;
};

QString Dword(const char* name, qint64 v)
{
    return QStringLiteral("\"%1\"=dword:%2\n").arg(QString::fromLatin1(name)).arg(quint32(v), 8, 16, QLatin1Char('0'));
}

// Dorvane started with a fresh home and the given settings.
class Program {
public:
    Program(quint32 mask, QPoint at, bool autoHide = false, int visibility = 5000, int scale = 1, int zone = 0,
            const QStringList& extraEnv = {})
    {
        QDir().mkpath(m_home.path() + "/config/dorvane");
        QDir().mkpath(m_home.path() + "/bin");
        QDir().mkpath(m_home.path() + "/run");
        QFile::setPermissions(m_home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile f(m_home.path() + "/config/dorvane/registry.reg");
        f.open(QIODevice::WriteOnly);
        f.write(("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n" + Dword("Left", at.x())
                 + Dword("Top", at.y()) + Dword("Display drives", mask)
                 + Dword("AutoHide main window feature enabled", autoHide) + Dword("Visiblity time", visibility)
                 + Dword("Hidding zone", zone) + Dword("Auto launch", 0) + Dword("Allways visible", 1) + "\n")
                    .toUtf8());
        f.close();
        // Opening a drive goes through xdg-open: this one writes down what
        // it was asked to open.
        QFile open(m_home.path() + "/bin/xdg-open");
        open.open(QIODevice::WriteOnly);
        open.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$HOME/opened\"\n");
        open.close();
        open.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", m_home.path() + "/run");
        env.insert("PATH", m_home.path() + "/bin:" + env.value("PATH"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LC_ALL", "C.UTF-8");
        if (scale != 1)
            env.insert("QT_SCALE_FACTOR", QString::number(scale));
        for (const QString& e : extraEnv) {
            const qsizetype eq = e.indexOf(QLatin1Char('='));
            if (eq < 0)
                env.remove(e);
            else
                env.insert(e.left(eq), e.mid(eq + 1));
        }
        m_proc.setProcessEnvironment(env);
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.setStandardOutputFile(QProcess::nullDevice());
        start();
    }
    ~Program() { stop(); }

    void start() { m_proc.start(Dorvane(), {}); }
    // Ends it as a logout would: the settings are saved.
    bool stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return false;
        m_proc.terminate();
        if (!m_proc.waitForFinished(10000))
            m_proc.kill();
        m_proc.waitForFinished(5000);
        return m_proc.exitStatus() == QProcess::NormalExit && m_proc.exitCode() == 0;
    }

    QByteArray store() const
    {
        QFile f(m_home.path() + "/config/dorvane/registry.reg");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The saved Left and Top.
    QPoint saved() const
    {
        QFile f(m_home.path() + "/config/dorvane/registry.reg");
        QPoint p(INT_MIN, INT_MIN);
        if (!f.open(QIODevice::ReadOnly))
            return p;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const auto value = [&](const char* name) {
                const QByteArray key = QByteArray("\"") + name + "\"=dword:";
                return line.startsWith(key) ? std::optional<int>(int(line.mid(key.size()).trimmed().toUInt(nullptr, 16)))
                                            : std::nullopt;
            };
            if (auto v = value("Left"))
                p.setX(*v);
            if (auto v = value("Top"))
                p.setY(*v);
        }
        return p;
    }

    // The mapped window, once the manager has framed it and it stands still.
    xcb_window_t window(const X& x)
    {
        QDeadlineTimer until(20000);
        xcb_window_t w = 0;
        while (!w && !until.hasExpired()) {
            QTest::qWait(100);
            w = x.findClient(m_proc.processId());
        }
        if (!w)
            return 0;
        QRect last;
        for (int still = 0; still < 8 && !until.hasExpired(); QTest::qWait(100)) {
            const QRect r = x.clientRect(w);
            still = r == last ? still + 1 : 0;
            last = r;
        }
        QTest::qWait(300);   // painted
        return w;
    }

    qint64 pid() const { return m_proc.processId(); }

    QString opened() const
    {
        QFile f(m_home.path() + "/opened");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

private:
    QTemporaryDir m_home;
    QProcess m_proc;
};

void xdotool(const QStringList& args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

// Real motion: from outside the window on the left, in small steps, to the
// point given in client coordinates.
void glide(const QRect& client, QPoint to)
{
    const int y = client.y() + to.y();
    for (int x = client.x() - 12; x < client.x() + to.x(); x += 4)
        xdotool({"mousemove", QString::number(x), QString::number(y)});
    xdotool({"mousemove", QString::number(client.x() + to.x()), QString::number(y)});
    QTest::qWait(150);
}

// CTest runs the suite once per manager (DORVANE_TEST_WM), each run on its
// own X server, so that the runs' waits for servers and managers overlap.
// Unset, one run covers them all.
bool covered(const QString& wm)
{
    const QString only = qEnvironmentVariable("DORVANE_TEST_WM");
    return only.isEmpty() || only == wm;
}

void managers()
{
    QTest::addColumn<QString>("wm");
    for (const char* wm : {"none", "xfwm4", "fluxbox", "openbox"})
        QTest::newRow(wm) << QString::fromLatin1(wm);
}

} // namespace

class TestWindowManagers : public QObject {
    Q_OBJECT

    X x;
    Manager wm;

    bool useManager(const QString& name)
    {
        if (!wm.use(name, x)) {
            wm.stop();
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        if (!x.ok())
            QSKIP("no X display");
        if (!QFile::exists(Dorvane()))
            QSKIP("dorvane is not built");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/deps.sh test)");
    }

    // Client exactly 119 x (32 G + 17 V + 15 S), the frame drawn around it
    // at the stored position, the last gauge's bottom frame row inside.
    void clientAndFrame_data()
    {
        QTest::addColumn<QString>("wm");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<int>("clientHeight");
        QTest::addColumn<int>("lastGaugeBottom");   // client row
        QTest::addColumn<int>("scale");
        for (const char* m : {"none", "xfwm4", "fluxbox", "openbox"}) {
            const QString w = QString::fromLatin1(m);
            QTest::addRow("%s: two gauges", m) << w << (ShowMemory | ShowBattery) << 64 << 63 << 1;
            QTest::addRow("%s: gauges, two rows, status bar", m)
                << w << (ShowMemory | ShowBattery | ShowMainVolume | ShowWavVolume | ShowStatusBar) << 113 << 63 << 1;
        }
        // The frame property counts device pixels, the layout logical ones.
        QTest::addRow("xfwm4: two gauges at 2x")
            << QStringLiteral("xfwm4") << (ShowMemory | ShowBattery) << 64 << 63 << 2;
        // fluxbox took the scaled increments for a size of its own.
        QTest::addRow("fluxbox: two gauges at 2x")
            << QStringLiteral("fluxbox") << (ShowMemory | ShowBattery) << 64 << 63 << 2;
        // An empty set still maps: one client row, the caption and frame.
        QTest::addRow("none: empty set") << QStringLiteral("none") << quint32(0) << 1 << -1 << 1;
        QTest::addRow("xfwm4: empty set") << QStringLiteral("xfwm4") << quint32(0) << 1 << -1 << 1;
    }

    void clientAndFrame()
    {
        QFETCH(QString, wm);
        QFETCH(quint32, mask);
        QFETCH(int, clientHeight);
        QFETCH(int, lastGaugeBottom);
        QFETCH(int, scale);
        if (!covered(wm))
            QSKIP("another entry of the suite covers this manager");
        if (!useManager(wm))
            QSKIP("window manager not installed");
        const QPoint at(300, 200);
        Program p(mask, at, false, 5000, scale);
        const xcb_window_t w = p.window(x);
        QVERIFY(w);
        const QRect client = x.clientRect(w);
        const QMargins frame = x.frame(w);
        QCOMPARE(client.size(), QSize(119, clientHeight) * scale);
        if (wm != QLatin1String("none"))
            QVERIFY2(frame.top() > 0, "the manager reports its frame");
        // Within the rounding of an odd frame to logical pixels.
        const QPoint framePos = client.topLeft() - QPoint(frame.left(), frame.top());
        QVERIFY2((framePos - at * scale).manhattanLength() <= 2 * (scale - 1),
                 qPrintable(QStringLiteral("frame at %1,%2").arg(framePos.x()).arg(framePos.y())));

        if (lastGaugeBottom < 0)
            return;
        // The gauge's etched frame ends in a light row under a dark one.
        const QImage img = x.grab(w, client.size());
        QVERIFY(!img.isNull());
        auto row = [&](int y) {
            const QRgb first = img.pixel(3 * scale, y);
            for (int i = 3 * scale; i < 110 * scale; ++i)
                if (img.pixel(i, y) != first)
                    return QColor();
            return QColor(first);
        };
        const QColor bottom = row(scale * (lastGaugeBottom + 1) - 1), above = row(scale * lastGaugeBottom - 1);
        QVERIFY2(bottom.isValid() && above.isValid(), "the last gauge's frame rows are whole");
        QVERIFY2(bottom.lightness() > above.lightness(), "light bottom row under the shadow row");
    }

    // With auto-hide off, moves over a gauge, every part of a volume row and
    // the status bar leave the window where it is.
    void pointerMovesNothing_data() { managers(); }

    void pointerMovesNothing()
    {
        QFETCH(QString, wm);
        if (!covered(wm))
            QSKIP("another entry of the suite covers this manager");
        if (!useManager(wm))
            QSKIP("window manager not installed");
        Program p(ShowMemory | ShowBattery | ShowMainVolume | ShowWavVolume | ShowStatusBar, QPoint(300, 200));
        const xcb_window_t w = p.window(x);
        QVERIFY(w);
        const QRect start = x.clientRect(w);
        const struct { const char* what; QPoint at; } targets[] = {
            {"memory gauge", {60, 16}},       {"battery gauge", {100, 40}},
            {"row label", {6, 70}},           {"row frame", {117, 66}},
            {"row track bar", {60, 73}},      {"second row", {10, 90}},
            {"status bar, first panel", {30, 106}}, {"status bar, second panel", {100, 106}},
        };
        for (const auto& t : targets) {
            glide(start, t.at);
            QVERIFY2(x.clientRect(w) == start, t.what);
        }
    }

    // The first double click after start reaches the drive gauge.
    void firstDoubleClickOpensDrive_data() { managers(); }

    void firstDoubleClickOpensDrive()
    {
        QFETCH(QString, wm);
        if (!covered(wm))
            QSKIP("another entry of the suite covers this manager");
        if (!useManager(wm))
            QSKIP("window manager not installed");
        Program p(ShowMemory | ShowHardDisk, QPoint(300, 200));
        const xcb_window_t w = p.window(x);
        QVERIFY(w);
        const QRect start = x.clientRect(w);
        if (start.height() < 64)
            QSKIP("no fixed drive on this machine");
        glide(start, {60, 48});
        xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        QCOMPARE(x.clientRect(w), start);
        QTRY_VERIFY_WITH_TIMEOUT(!p.opened().isEmpty(), 5000);
        QVERIFY2(p.opened().startsWith(QLatin1Char('/')), qPrintable(p.opened()));
    }

    // The settings dialog opens centred, at the same place every time,
    // whatever the manager knew of its frame before the first showing.
    void settingsDialogSamePlace_data() { managers(); }

    void settingsDialogSamePlace()
    {
        QFETCH(QString, wm);
        if (!covered(wm))
            QSKIP("another entry of the suite covers this manager");
        if (!useManager(wm))
            QSKIP("window manager not installed");
        Program p(ShowMemory, QPoint(300, 200));
        const xcb_window_t w = p.window(x);
        QVERIFY(w);
        const QRect main = x.clientRect(w);
        QList<QRect> shown;
        for (int round = 0; round < 3; ++round) {
            auto dialogWindow = [&] {
                for (xcb_window_t c : x.findClients(p.pid()))
                    if (c != w)
                        return c;
                return xcb_window_t(0);
            };
            // Under a manager the first press after the start may go to
            // the manager's focus handling: press again until it opens.
            xcb_window_t dialog = 0;
            glide(main, {60, 16});
            for (int press = 0; press < 5 && !dialog; ++press) {
                xdotool({"click", "3"});
                QDeadlineTimer until(3000);
                while (!(dialog = dialogWindow()) && !until.hasExpired())
                    QTest::qWait(100);
            }
            QVERIFY2(dialog, qPrintable(QStringLiteral("showing %1").arg(round + 1)));
            QRect r, last;
            for (int still = 0; still < 5; QTest::qWait(100)) {
                r = x.clientRect(dialog);
                still = r == last ? still + 1 : 0;
                last = r;
            }
            shown << r;
            x.close(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(x.findClients(p.pid()) == QList<xcb_window_t>{w}, 10000);
        }
        QVERIFY2(shown[1] == shown[0] && shown[2] == shown[0],
                 qPrintable(QStringLiteral("%1,%2 then %3,%4").arg(shown[0].x()).arg(shown[0].y())
                                .arg(shown[1].x()).arg(shown[1].y())));
        // Centred in the work area, where the manager keeps one.
        const QList<quint32> area = x.cardinals(x.root(), "_NET_WORKAREA");
        const QRect work = area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]))
                                            : QRect(QPoint(0, 0), x.screen());
        const QPoint centre = work.center();
        QVERIFY(qAbs(shown[0].center().x() - centre.x()) <= 1 && qAbs(shown[0].center().y() - centre.y()) <= 1);
    }

    // Under every manager: the client keeps the layout's size (hints
    // min = max, no resize or maximise allowed, and a request for either
    // changes nothing), stands at the stored place, on every workspace.
    // Hidden at the left edge it is a thin strip there; the pointer at the
    // edge brings it back flush, three times over. The saved Left/Top are
    // the edge arithmetic's, and a restart from them saves them again.
    void everyManager_data()
    {
        QTest::addColumn<QString>("wm");
        QTest::addColumn<bool>("minimisable");   // openbox keeps its iconify whatever the hints say
        for (const QString& m : QString::fromLatin1(DORVANE_TEST_WMS).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QTest::newRow(qPrintable(m)) << m << (m == QLatin1String("openbox"));
    }

    void everyManager()
    {
        QFETCH(QString, wm);
        QFETCH(bool, minimisable);
        if (!covered(wm))
            QSKIP("another entry of the suite covers this manager");
        if (!useManager(wm))
            QSKIP("window manager not installed");
        const QPoint at(300, 200);
        const QSize size(119, 64);
        // Time enough for a slow manager to map and frame it before the
        // first hide.
        Program p(ShowMemory | ShowBattery, at, true, 6000, 1, /*left*/ 1);
        const xcb_window_t w = p.window(x);
        QVERIFY(w);
        const QMargins frame = x.frame(w);
        QCOMPARE(x.clientRect(w).size(), size);
        QCOMPARE(x.clientRect(w).topLeft() - QPoint(frame.left(), frame.top()), at);

        const QList<quint32> desktop = x.cardinals(w, "_NET_WM_DESKTOP");
        QVERIFY2((!desktop.isEmpty() && desktop[0] == 0xFFFFFFFF) || x.hasAtom(w, "_NET_WM_STATE", "_NET_WM_STATE_STICKY"),
                 "on every workspace");
        const QList<quint32> hints = x.cardinals(w, "WM_NORMAL_HINTS");   // flags, 4 pads, min w/h, max w/h
        QVERIFY(hints.size() >= 9);
        QVERIFY((hints[0] & 0x30) == 0x30);
        QCOMPARE(QSize(int(hints[5]), int(hints[6])), size);
        QCOMPARE(QSize(int(hints[7]), int(hints[8])), size);
        if (!x.cardinals(w, "_NET_WM_ALLOWED_ACTIONS").isEmpty()) {
            for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
                QVERIFY2(!x.hasAtom(w, "_NET_WM_ALLOWED_ACTIONS", action), action);
            QCOMPARE(x.hasAtom(w, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MINIMIZE"), minimisable);
        }
        x.maximise(w);
        x.resize(w, QSize(300, 300));
        QTest::qWait(500);
        // On a slow manager the hide may already have begun: narrower is
        // fine, larger is not.
        QTRY_VERIFY_WITH_TIMEOUT(x.clientRect(w).height() == size.height() && x.clientRect(w).width() <= size.width(),
                                 5000);

        for (int cycle = 0; cycle < 3; ++cycle) {
            // Hidden: a strip at the left edge, the rest of the screen free.
            QTRY_VERIFY2_WITH_TIMEOUT(x.clientRect(w).width() < size.width(), qPrintable(QString::number(cycle)), 10000);
            QTest::qWait(300);
            const QRect strip = x.clientRect(w);
            QVERIFY2(strip.right() + frame.right() < 48,
                     qPrintable(QStringLiteral("strip up to %1").arg(strip.right() + frame.right())));
            QCOMPARE(strip.y(), at.y() + frame.top());
            xdotool({"mousemove", "1", QString::number(strip.y() + 20)});
            xdotool({"mousemove", "0", QString::number(strip.y() + 21)});
            QTRY_COMPARE_WITH_TIMEOUT(x.clientRect(w).size(), size, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(x.clientRect(w).topLeft(), QPoint(frame.left(), at.y() + frame.top()), 5000);
            xdotool({"mousemove", "700", "700"});
        }

        // Saved while hidden, as the edge arithmetic gives, and again so
        // after a restart from it.
        const QPoint hidden(qMax(-size.width() - 1, 2 - frame.left() - size.width()), at.y());
        QTRY_VERIFY_WITH_TIMEOUT(x.clientRect(w).width() < size.width(), 10000);
        QVERIFY(p.stop());
        QCOMPARE(p.saved(), hidden);
        p.start();
        QVERIFY(p.window(x));
        QVERIFY(p.stop());
        QCOMPARE(p.saved(), hidden);
    }

    // A manager that is slow to frame the window (a loaded machine) still
    // has its frame's corner at the stored place. Paused in short bursts
    // while the program maps, it misses the frame estimate, and some report
    // passing places meanwhile.
    void busyManagerKeepsPlace_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& m : QString::fromLatin1(DORVANE_TEST_WMS).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (m != QLatin1String("none"))
                QTest::newRow(qPrintable(m)) << m;
    }

    void busyManagerKeepsPlace()
    {
        QFETCH(QString, name);
        if (!covered(name))
            QSKIP("another entry of the suite covers this manager");
        if (!useManager(name))
            QSKIP("window manager not installed");
        const qint64 manager = wm.pid();
        QVERIFY(manager > 0);
        const QPoint at(300, 200);
        for (int run = 0; run < 2; ++run) {
            bool paused = false;
            QTimer bursts;
            QObject::connect(&bursts, &QTimer::timeout, [&] {
                paused = !paused;
                ::kill(pid_t(manager), paused ? SIGSTOP : SIGCONT);
                bursts.setInterval(paused ? 80 : 50);
            });
            bursts.start(50);
            Program p(ShowMemory | ShowBattery, at);
            QTest::qWait(2500);
            bursts.stop();
            ::kill(pid_t(manager), SIGCONT);
            const xcb_window_t w = p.window(x);
            QVERIFY(w);
            const QMargins frame = x.frame(w);
            QCOMPARE(x.clientRect(w).topLeft() - QPoint(frame.left(), frame.top()), at);
        }
    }

    // Dragged by its caption, the window's new place is the one saved.
    void dragIsSaved_data()
    {
        QTest::addColumn<QString>("wm");
        for (const char* m : {"xfwm4", "openbox", "mutter", "kwin_x11"})
            QTest::newRow(m) << QString::fromLatin1(m);
    }

    void dragIsSaved()
    {
        QFETCH(QString, wm);
        if (!covered(wm))
            QSKIP("another entry of the suite covers this manager");
        if (!useManager(wm))
            QSKIP("window manager not installed");
        const QPoint at(300, 200);
        Program p(ShowMemory | ShowBattery, at, false);
        const xcb_window_t w = p.window(x);
        QVERIFY(w);
        // The frame's extents may come a moment after the map.
        QTRY_VERIFY_WITH_TIMEOUT(x.frame(w).top() > 4, 10000);
        const QMargins frame = x.frame(w);
        // Some managers (openbox) report a drag only once it ends: a drag
        // then tells nothing from the manager's answer to a placement, so
        // it waits until that answer is in.
        QTest::qWait(1500);
        const QRect start = x.clientRect(w);
        // A manager on a loaded machine may miss the press or the first
        // steps and take the gesture for a click: the hand tries again.
        bool dragged = false;
        for (int attempt = 0; attempt < 3 && !dragged; ++attempt) {
            const QRect from = x.clientRect(w);
            QPoint pointer(from.x() + 60, from.y() - frame.top() / 2);   // the title, clear of the buttons
            xdotool({"mousemove", QString::number(pointer.x()), QString::number(pointer.y())});
            QTest::qWait(200 + 300 * attempt);
            xdotool({"mousedown", "1"});
            QTest::qWait(200 + 300 * attempt);
            // In steps, as a hand moves: managers wait for a drag threshold.
            for (int i = 0; i < 25; ++i) {
                pointer += QPoint(4, 2);
                xdotool({"mousemove", QString::number(pointer.x()), QString::number(pointer.y())});
                QTest::qWait(30 + 20 * attempt);
            }
            QTest::qWait(200);
            xdotool({"mouseup", "1"});
            dragged = QTest::qWaitFor([&] { return x.clientRect(w).topLeft() != start.topLeft(); }, 5000);
        }
        QVERIFY2(dragged, "the caption drag moved the window");
        QTest::qWait(500);
        const QPoint moved = x.clientRect(w).topLeft() - QPoint(frame.left(), frame.top());
        QVERIFY(moved != at);
        QVERIFY(p.stop());
        QCOMPARE(p.saved(), moved);
    }

    // At a fractional scale the window comes back inside the screen, its
    // edge at most a rounding pixel short of the screen's.
    void fractionalScaleStaysInside_data()
    {
        QTest::addColumn<int>("zone");
        QTest::newRow("right") << 0;
        QTest::newRow("bottom") << 3;
    }

    void fractionalScaleStaysInside()
    {
        QFETCH(int, zone);
        if (!covered(QStringLiteral("none")))
            QSKIP("another entry of the suite covers this manager");
        if (!useManager(QStringLiteral("none")))
            QSKIP("no display");
        Program p(ShowMemory | ShowBattery, QPoint(300, 200), true, 2500, 1, zone, {"QT_SCALE_FACTOR=1.5"});
        const xcb_window_t w = p.window(x);
        QVERIFY(w);
        const QSize size = x.clientRect(w).size();
        QCOMPARE(size, QSize(179, 96));
        QTRY_VERIFY_WITH_TIMEOUT(x.clientRect(w).size() != size, 10000);
        const QRect strip = x.clientRect(w);
        const QSize screen = x.screen();
        const QPoint edge = zone == 0 ? QPoint(screen.width() - 1, strip.y() + 20) : QPoint(strip.x() + 20, screen.height() - 1);
        xdotool({"mousemove", QString::number(edge.x()), QString::number(edge.y())});
        xdotool({"mousemove", QString::number(edge.x() - (zone == 0)), QString::number(edge.y() - (zone == 3))});
        QTRY_COMPARE_WITH_TIMEOUT(x.clientRect(w).size(), size, 5000);
        const QRect shown = x.clientRect(w);
        const int end = zone == 0 ? shown.x() + shown.width() : shown.y() + shown.height();
        const int limit = zone == 0 ? screen.width() : screen.height();
        QVERIFY2(end <= limit && end >= limit - 1, qPrintable(QStringLiteral("ends at %1 of %2").arg(end).arg(limit)));
    }

    // A Wayland session without X: the compositor keeps the window's place
    // to itself, so the place loaded is the one saved, hidden or not.
    void waylandKeepsStoredPlace()
    {
        if (!covered(QStringLiteral("none")))
            QSKIP("another entry of the suite covers this manager");
        if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
            QSKIP("weston is not installed");
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so"))
            QSKIP("Qt's Wayland platform is not installed");
        QTemporaryDir run;
        QFile::setPermissions(run.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess weston;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.insert("XDG_RUNTIME_DIR", run.path());
        weston.setProcessEnvironment(env);
        weston.setStandardOutputFile(QProcess::nullDevice());
        weston.setStandardErrorFile(QProcess::nullDevice());
        weston.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--socket=wl-dorvane"});
        QVERIFY(weston.waitForStarted());
        const QString socket = run.path() + "/wl-dorvane";
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
        {
            Program p(ShowMemory | ShowBattery, QPoint(300, 200), true, 800, 1, /*left*/ 1,
                      {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY=" + socket});
            QTest::qWait(3000);   // shown, then hidden at the left edge
            QVERIFY(p.stop());
            QVERIFY2(p.store().contains("\"Normal refresh\""), "the settings were saved");
            QCOMPARE(p.saved(), QPoint(300, 200));
        }
        weston.terminate();
        if (!weston.waitForFinished(5000))
            weston.kill();
        weston.waitForFinished(5000);
    }

    // Found by the desktop: our icon, and the class the desktop entry names.
    void iconAndClass_data() { managers(); }

    void iconAndClass()
    {
        QFETCH(QString, wm);
        if (!covered(wm))
            QSKIP("another entry of the suite covers this manager");
        if (!useManager(wm))
            QSKIP("window manager not installed");
        Program p(ShowMemory, QPoint(300, 200));
        const xcb_window_t w = p.window(x);
        QVERIFY(w);

        // _NET_WM_ICON: width, height, then ARGB pixels; the bundled icon
        // (no icon theme on this display has "dorvane").
        // It comes once the window is up.
        QTRY_VERIFY_WITH_TIMEOUT(x.cardinals(w, "_NET_WM_ICON").size() > 2, 5000);
        const QList<quint32> icon = x.cardinals(w, "_NET_WM_ICON");
        const QImage ref = QImage(Source("packaging/icons/dorvane-48.png")).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!ref.isNull());
        // Opaque pixels compare exactly; the others went through Qt's
        // premultiplied pixmaps.
        bool found = false;
        for (qsizetype i = 0; i + 2 <= icon.size() && !found;) {
            const int iw = int(icon[i]), ih = int(icon[i + 1]);
            if (iw <= 0 || ih <= 0 || i + 2 + qsizetype(iw) * ih > icon.size())
                break;
            if (iw == ref.width() && ih == ref.height()) {
                int opaque = 0, same = 0;
                for (int y = 0; y < ih; ++y)
                    for (int px = 0; px < iw; ++px)
                        if (qAlpha(ref.pixel(px, y)) == 255) {
                            ++opaque;
                            same += icon[i + 2 + y * iw + px] == quint32(ref.pixel(px, y));
                        }
                found = opaque > 0 && same == opaque;
            }
            i += 2 + qsizetype(iw) * ih;
        }
        QVERIFY2(found, "the window's icon is Dorvane's");

        // WM_CLASS is "instance\0class\0"; the entry's StartupWMClass is the class.
        const QList<QByteArray> cls = x.property(w, "WM_CLASS").split('\0');
        QVERIFY(cls.size() >= 2);
        QFile desktop(Source("packaging/dorvane.desktop"));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        QByteArray wmClass;
        for (const QByteArray& line : desktop.readAll().split('\n'))
            if (line.startsWith("StartupWMClass="))
                wmClass = line.mid(15).trimmed();
        QCOMPARE(cls[1], wmClass);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestWindowManagers t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_wm.moc"
