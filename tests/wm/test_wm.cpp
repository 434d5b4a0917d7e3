// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under the window managers a user meets, and none: the
// client keeps its size whatever frame is drawn, the frame sits where the
// settings say, real pointer motion over the window moves nothing, the
// first double click reaches the drive, auto-hide works from the real
// frame, and the window carries its icon and class. Runs under Xvfb.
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
        // Xfce's manager reads its settings over a session bus: a private one.
        if (name == QLatin1String("xfwm4")) {
            m_bus.setStandardErrorFile(QProcess::nullDevice());
            m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
            if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000))
                return false;
            env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(m_bus.readLine().trimmed()));
        }
        m_proc.setProcessEnvironment(env);
        m_proc.setStandardOutputFile(QProcess::nullDevice());
        m_proc.setStandardErrorFile(QProcess::nullDevice());
        m_proc.start(name, {});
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
    Program(quint32 mask, QPoint at, bool autoHide = false, int visibility = 5000, int scale = 1)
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
                 + Dword("Hidding zone", 0) + Dword("Auto launch", 0) + Dword("Allways visible", 1) + "\n")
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
        m_proc.setProcessEnvironment(env);
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.setStandardOutputFile(QProcess::nullDevice());
        m_proc.start(Dorvane(), {});
    }
    ~Program()
    {
        m_proc.terminate();
        if (!m_proc.waitForFinished(10000))
            m_proc.kill();
        m_proc.waitForFinished(5000);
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
    }

    void clientAndFrame()
    {
        QFETCH(QString, wm);
        QFETCH(quint32, mask);
        QFETCH(int, clientHeight);
        QFETCH(int, lastGaugeBottom);
        QFETCH(int, scale);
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

    // Hidden at the right edge, the strip on screen is the real frame less
    // one pixel (at least two client pixels); a move over it brings the
    // window back flush with the edge.
    void autoHideFromRealFrame_data()
    {
        QTest::addColumn<QString>("wm");
        QTest::addColumn<bool>("keepsOnScreen");
        // xfwm4 and openbox keep part of any window on screen, whatever it
        // asks: there the window hides as far as they let it.
        QTest::newRow("none") << QStringLiteral("none") << false;
        QTest::newRow("xfwm4") << QStringLiteral("xfwm4") << true;
        QTest::newRow("fluxbox") << QStringLiteral("fluxbox") << false;
        QTest::newRow("openbox") << QStringLiteral("openbox") << true;
    }

    void autoHideFromRealFrame()
    {
        QFETCH(QString, wm);
        QFETCH(bool, keepsOnScreen);
        if (!useManager(wm))
            QSKIP("window manager not installed");
        Program p(ShowMemory | ShowBattery, QPoint(300, 200), true, 1500);
        const xcb_window_t w = p.window(x);
        QVERIFY(w);
        const QMargins frame = x.frame(w);
        const int screen = x.screen().width();
        const int outer = 119 + frame.left() + frame.right();
        const int hiddenLeft = qMin(screen + 119 - outer + 1, screen - 2 - frame.left());
        if (keepsOnScreen) {
            QTRY_VERIFY_WITH_TIMEOUT(x.clientRect(w).right() >= screen, 8000);
            QVERIFY(x.clientRect(w).x() - frame.left() <= hiddenLeft);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(x.clientRect(w).x() - frame.left(), hiddenLeft, 8000);
        }
        QVERIFY(screen - x.clientRect(w).x() >= 2);

        const QRect hidden = x.clientRect(w);
        xdotool({"mousemove", QString::number(screen - 1), QString::number(hidden.y() + 16)});
        xdotool({"mousemove", QString::number(screen - 2), QString::number(hidden.y() + 17)});
        QTRY_COMPARE_WITH_TIMEOUT(x.clientRect(w).x() - frame.left(), screen - outer, 5000);
    }

    // Found by the desktop: our icon, and the class the desktop entry names.
    void iconAndClass_data() { managers(); }

    void iconAndClass()
    {
        QFETCH(QString, wm);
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
