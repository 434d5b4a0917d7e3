// SPDX-License-Identifier: GPL-3.0-or-later
// The window frame as the desktop layer reports it, on a real X server with
// no window manager: this test plays the manager from a connection of its
// own, and changes the frame the way managers do, after the window is
// mapped, without a move of the window. Run under Xvfb.
#include "platform/Desktop.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

xcb_window_t idOf(const QWidget& w)
{
    return xcb_window_t(w.windowHandle()->winId());
}

// A second client on the display, doing what window managers do.
class FakeManager {
public:
    FakeManager() : c(xcb_connect(nullptr, nullptr)), root(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root) {}
    ~FakeManager()
    {
        stopAnswering();
        xcb_delete_property(c, root, atom("_NET_SUPPORTED"));
        sync();
        xcb_disconnect(c);
    }

    xcb_atom_t atom(const char* name) const
    {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // Left, right, top, bottom, as the property orders them.
    void setFrame(xcb_window_t w, QMargins m)
    {
        const quint32 v[4] = {quint32(m.left()), quint32(m.right()), quint32(m.top()), quint32(m.bottom())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, v);
        sync();
    }
    void clearFrame(xcb_window_t w)
    {
        xcb_delete_property(c, w, atom("_NET_FRAME_EXTENTS"));
        sync();
    }

    // A frame window around the client, without the property.
    void reparentInto(xcb_window_t w, QPoint offset)
    {
        const xcb_window_t frame = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root, 100, 100, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, frame);
        xcb_reparent_window(c, w, frame, int16_t(offset.x()), int16_t(offset.y()));
        // Where the client now stands on the root, as managers tell it.
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        xcb_configure_notify_event_t ev = {};
        ev.response_type = XCB_CONFIGURE_NOTIFY;
        ev.event = ev.window = w;
        ev.x = int16_t(100 + offset.x());
        ev.y = int16_t(100 + offset.y());
        ev.width = g ? g->width : 1;
        ev.height = g ? g->height : 1;
        std::free(g);
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&ev));
        sync();
    }

    // Says it answers frame requests, and answers them from a thread: the
    // program waits for the answer without handling events.
    void answerFrameRequests(QMargins estimate)
    {
        const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1, &request);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        sync();
        m_answer = std::thread([this, request, estimate] {
            while (!m_stop) {
                xcb_generic_event_t* ev = xcb_poll_for_event(c);
                if (!ev) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                const auto* msg = reinterpret_cast<const xcb_client_message_event_t*>(ev);
                if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE && msg->type == request) {
                    ++requests;
                    setFrame(msg->window, estimate);
                }
                std::free(ev);
            }
        });
    }
    void stopAnswering()
    {
        m_stop = true;
        if (m_answer.joinable())
            m_answer.join();
    }

    std::atomic<int> requests = 0;

private:
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t* c;
    xcb_window_t root;
    std::thread m_answer;
    std::atomic<bool> m_stop = false;
};

// What the program's own connection selects: the frame is only read again
// when the server tells of a change.
uint32_t eventMask(xcb_window_t w)
{
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const uint32_t mask = r ? r->your_event_mask : 0;
    std::free(r);
    return mask;
}

} // namespace

class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (xcb platform)");
    }

    // Set, changed and removed after the map, each without a move: every
    // next call sees the frame of the moment; then the same for the window
    // that a flag change puts in place of the first.
    void followsTheManager()
    {
        FakeManager wm;
        QWidget w(nullptr, Qt::Tool);
        w.resize(120, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(eventMask(idOf(w)) & XCB_EVENT_MASK_PROPERTY_CHANGE);
        QCOMPARE(platform::desktop().WindowFrame(&w), QMargins());

        wm.setFrame(idOf(w), QMargins(2, 20, 3, 4));
        QTRY_COMPARE(platform::desktop().WindowFrame(&w), QMargins(2, 20, 3, 4));
        wm.setFrame(idOf(w), QMargins(1, 30, 1, 1));
        QTRY_COMPARE(platform::desktop().WindowFrame(&w), QMargins(1, 30, 1, 1));
        wm.clearFrame(idOf(w));
        QTRY_COMPARE(platform::desktop().WindowFrame(&w), QMargins());

        wm.setFrame(idOf(w), QMargins(2, 20, 3, 4));
        QTRY_COMPARE(platform::desktop().WindowFrame(&w), QMargins(2, 20, 3, 4));
        const xcb_window_t first = idOf(w);
        w.setWindowFlag(Qt::WindowStaysOnTopHint);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(idOf(w) != first);
        QCOMPARE(platform::desktop().WindowFrame(&w), QMargins());
        wm.setFrame(idOf(w), QMargins(5, 25, 5, 5));
        QTRY_COMPARE(platform::desktop().WindowFrame(&w), QMargins(5, 25, 5, 5));
    }

    // A manager that reports what cannot be a frame (beyond a quarter of
    // the screen on a side, or negative): no frame, never a place far off
    // screen. Each change is told to the window.
    void implausibleFrameIsNone_data()
    {
        QTest::addColumn<QMargins>("reported");
        QTest::addColumn<QMargins>("frame");
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const int w = screen.width() / 4, h = screen.height() / 4;
        QTest::newRow("a quarter of the screen") << QMargins(w, h, w, h) << QMargins(w, h, w, h);
        QTest::newRow("wider than a quarter") << QMargins(w + 1, 20, 2, 2) << QMargins();
        QTest::newRow("taller than a quarter") << QMargins(2, h + 1, 2, 2) << QMargins();
        QTest::newRow("the largest signed value") << QMargins(INT_MAX, 20, 2, INT_MAX) << QMargins();
        QTest::newRow("negative") << QMargins(-256, -256, -256, -256) << QMargins();
        QTest::newRow("far too large") << QMargins(100000, 100000, 100000, 100000) << QMargins();
    }

    void implausibleFrameIsNone()
    {
        QFETCH(QMargins, reported);
        QFETCH(QMargins, frame);
        FakeManager wm;
        QWidget w(nullptr, Qt::Tool);
        w.resize(120, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        struct Count : QObject {
            int changes = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                changes += e->type() == platform::desktop().WindowFrameChangeEvent();
                return false;
            }
        } count;
        w.installEventFilter(&count);
        wm.setFrame(idOf(w), QMargins(2, 20, 3, 4));
        QTRY_COMPARE(platform::desktop().WindowFrame(&w), QMargins(2, 20, 3, 4));
        QTRY_COMPARE(count.changes, 1);
        wm.setFrame(idOf(w), reported);
        QTRY_COMPARE(count.changes, 2);
        QCOMPARE(platform::desktop().WindowFrame(&w), frame);
    }

    // A manager that never sets the property: Qt's measure of the frame
    // window, which only exists once the manager has reparented the client.
    void withoutThePropertyFollowsTheFrameWindow()
    {
        FakeManager wm;
        QWidget w(nullptr, Qt::Tool);
        w.resize(120, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(platform::desktop().WindowFrame(&w), QMargins());
        wm.reparentInto(idOf(w), QPoint(4, 22));
        auto topLeft = [&w] {
            const QMargins m = platform::desktop().WindowFrame(&w);
            return QPoint(m.left(), m.top());
        };
        QTRY_COMPARE(topLeft(), QPoint(4, 22));
        QCOMPARE(platform::desktop().WindowFrame(&w), w.windowHandle()->frameMargins());
    }

    // A manager started after the program: the next window asks it for
    // its estimate before the map, and has it on the first call.
    void managerStartedLater()
    {
        QVERIFY(eventMask(xcb_setup_roots_iterator(xcb_get_setup(
                    qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection())).data->root)
                & XCB_EVENT_MASK_PROPERTY_CHANGE);
        QWidget before(nullptr, Qt::Tool);
        before.winId();
        QCOMPARE(platform::desktop().WindowFrame(&before), QMargins());

        FakeManager wm;
        wm.answerFrameRequests(QMargins(3, 21, 3, 3));
        QTest::qWait(200);   // the root's change reaches the program
        QWidget after(nullptr, Qt::Tool);
        after.winId();
        QCOMPARE(platform::desktop().WindowFrame(&after), QMargins(3, 21, 3, 3));
        QCOMPARE(platform::desktop().WindowFrame(&after), QMargins(3, 21, 3, 3));
        QCOMPARE(wm.requests.load(), 1);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestFrame t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_frame.moc"
