// SPDX-License-Identifier: GPL-3.0-or-later
// X11 pieces of the desktop layer: no taskbar or pager entry for a
// top-level window (the EWMH states _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER), and the frame the window manager draws
// (_NET_FRAME_EXTENTS).
#include "platform/Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

namespace platform {

namespace {

struct Atoms {
    xcb_atom_t state = XCB_ATOM_NONE, skipTaskbar = XCB_ATOM_NONE, skipPager = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE, requestFrameExtents = XCB_ATOM_NONE, supported = XCB_ATOM_NONE;
};

// One round trip: every request goes out before the first reply is awaited.
Atoms internAtoms(xcb_connection_t* c)
{
    static constexpr struct {
        const char* name;
        xcb_atom_t Atoms::*field;
    } table[] = {
        {"_NET_WM_STATE", &Atoms::state},
        {"_NET_WM_STATE_SKIP_TASKBAR", &Atoms::skipTaskbar},
        {"_NET_WM_STATE_SKIP_PAGER", &Atoms::skipPager},
        {"_NET_FRAME_EXTENTS", &Atoms::frameExtents},
        {"_NET_REQUEST_FRAME_EXTENTS", &Atoms::requestFrameExtents},
        {"_NET_SUPPORTED", &Atoms::supported},
    };
    xcb_intern_atom_cookie_t cookies[std::size(table)];
    for (std::size_t i = 0; i < std::size(table); ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(table[i].name)), table[i].name);
    Atoms a;
    for (std::size_t i = 0; i < std::size(table); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        a.*table[i].field = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    return a;
}

xcb_connection_t* x11Connection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The property as 32-bit values, empty when absent.
QList<quint32> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, uint32_t max)
{
    QList<quint32> out;
    xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, w, property, type, 0, max);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->type == type && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            for (int i = 0, n = xcb_get_property_value_length(reply) / 4; i < n; ++i)
                out.append(data[i]);
        }
        std::free(reply);
    }
    return out;
}

bool frameExtents(xcb_connection_t* c, xcb_window_t w, const Atoms& a, QMargins* out)
{
    const QList<quint32> v = cardinals(c, w, a.frameExtents, XCB_ATOM_CARDINAL, 4);
    if (v.size() != 4)
        return false;
    *out = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));   // left, right, top, bottom
    return true;
}

// The frame property of one native window as last read from the server.
struct Frame {
    xcb_window_t window = XCB_WINDOW_NONE;
    bool current = false;   // nothing changed it since it was read
    bool present = false;
    bool asked = false;     // the manager was asked for its estimate
    QMargins extents;       // device pixels
};

// What this connection knows of the desktop: the atoms, whether the
// manager gives frame estimates, and the frames of the windows asked about.
// The window's position is asked for many times at start and on every
// move, and each server read is a round trip. Qt selects property changes
// on the root and on its top-level windows, so the server tells of every
// change to these properties: each is read again only then.
class X11Session : public QAbstractNativeEventFilter {
public:
    explicit X11Session(xcb_connection_t* conn) : c(conn), root(rootWindow(conn)), a(internAtoms(conn)) {}

    // Sees every X event of the application: only two kinds matter here.
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        switch (ev->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            if (p->atom == a.frameExtents) {
                if (Frame* f = find(p->window))
                    f->current = false;
            } else if (p->atom == a.supported && p->window == root) {
                estimates = Estimates::Unknown;   // another manager, or the same one restarted
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
            frames.removeIf([w = d->window](const Frame& f) { return f.window == w; });
            break;
        }
        }
        return false;
    }

    Frame& frame(xcb_window_t w)
    {
        if (Frame* f = find(w))
            return *f;
        Frame& f = frames.emplace_back();
        f.window = w;
        return f;
    }

    void refresh(Frame& f)
    {
        if (!f.current) {
            f.present = frameExtents(c, f.window, a, &f.extents);
            f.current = true;
        }
    }

    bool managerEstimates()
    {
        if (estimates == Estimates::Unknown)
            estimates = cardinals(c, root, a.supported, XCB_ATOM_ATOM, 4096).contains(a.requestFrameExtents)
                ? Estimates::Yes
                : Estimates::No;
        return estimates == Estimates::Yes;
    }

    xcb_connection_t* const c;
    const xcb_window_t root;
    const Atoms a;

private:
    Frame* find(xcb_window_t w)
    {
        for (Frame& f : frames)
            if (f.window == w)
                return &f;
        return nullptr;
    }

    enum class Estimates { Unknown, No, Yes } estimates = Estimates::Unknown;
    QList<Frame> frames;
};

X11Session* g_session = nullptr;

void endSession()
{
    delete g_session;   // leaves the application's event filters
    g_session = nullptr;
}

// The session of the application's X connection; none off X11. It ends
// with the application, so a later one starts afresh.
X11Session* session()
{
    if (g_session)
        return g_session;
    xcb_connection_t* c = x11Connection();
    if (!c)
        return nullptr;
    g_session = new X11Session(c);
    QCoreApplication::instance()->installNativeEventFilter(g_session);
    qAddPostRoutine(endSession);
    return g_session;
}

// An unmapped window has no frame yet; managers that support it tell what
// they will draw when asked, so the first placement is already right.
void askFrameEstimate(X11Session& s, Frame& f)
{
    if (f.asked || s.a.requestFrameExtents == XCB_ATOM_NONE)
        return;
    f.asked = true;
    if (!s.managerEstimates())
        return;
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = f.window;
    ev.type = s.a.requestFrameExtents;
    xcb_send_event(s.c, 0, s.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(s.c);
    // The manager answers by setting the property, mostly within a
    // millisecond; give it up to 50 ms. Some managers advertise the request
    // and never answer it before the map: each start would wait the whole
    // time, and a frame learnt after the map still puts the window right
    // (see the window's own placement). The events are not handled
    // meanwhile, so the server is asked.
    using std::chrono::milliseconds;
    const auto until = std::chrono::steady_clock::now() + milliseconds(50);
    for (milliseconds pause(1); !(f.present = frameExtents(s.c, f.window, s.a, &f.extents))
                                && std::chrono::steady_clock::now() < until;
         pause = std::min(pause * 2, milliseconds(8)))
        std::this_thread::sleep_for(pause);
    f.current = true;
}

// Adds our two states to the window's property, keeping the others. Qt
// merges with this property when it maps the window.
void mergeProperty(xcb_connection_t* c, xcb_window_t w, const Atoms& a)
{
    QList<xcb_atom_t> list;
    xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, w, a.state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            for (int i = 0, n = xcb_get_property_value_length(reply) / 4; i < n; ++i)
                list.append(data[i]);
        }
        std::free(reply);
    }
    const qsizetype before = list.size();
    for (xcb_atom_t s : {a.skipTaskbar, a.skipPager})
        if (!list.contains(s))
            list.append(s);
    if (list.size() != before)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.state, XCB_ATOM_ATOM, 32,
                            uint32_t(list.size()), list.constData());
}

// For a mapped window the window manager owns the property; it is asked.
void requestFromManager(xcb_connection_t* c, xcb_window_t w, const Atoms& a)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (!it.rem)
        return;
    // One state a message: some window managers act on the first only.
    for (xcb_atom_t state : {a.skipTaskbar, a.skipPager}) {
        xcb_client_message_event_t ev = {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = a.state;
        ev.data.data32[0] = 1;      // _NET_WM_STATE_ADD
        ev.data.data32[1] = state;
        ev.data.data32[3] = 1;      // from a normal application
        xcb_send_event(c, 0, it.data->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
    }
}

void apply(QWidget* window, bool mapped)
{
    // The QWindow's id, not QWidget::winId(): after a flag change the
    // widget may still report the id of the window it replaced.
    QWindow* handle = window->windowHandle();
    if (!handle || !window->internalWinId())
        return;
    X11Session* s = session();
    if (!s || s->a.state == XCB_ATOM_NONE)
        return;
    const auto w = xcb_window_t(handle->winId());
    if (mapped)
        requestFromManager(s->c, w, s->a);
    mergeProperty(s->c, w, s->a);
    xcb_flush(s->c);
}

// Follows the window: Qt recreates the native window when the window's
// flags change, and a window manager may drop the states on withdraw.
class SkipTaskbarKeeper : public QObject {
public:
    explicit SkipTaskbarKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("dorvane-skip-taskbar"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (obj == m_window) {
            if (ev->type() == QEvent::WinIdChange) {
                apply(m_window, false);
            } else if (ev->type() == QEvent::Show) {
                apply(m_window, false);
                QPointer<QWidget> w = m_window;
                QTimer::singleShot(0, this, [w] {
                    if (w && w->isVisible())
                        apply(w, true);
                });
            }
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    QWidget* m_window;
};

} // namespace

void SetNoTaskbarEntry(QWidget* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // winId() on a window with a parent (a dialog owned by the main window)
    // would make every child of that parent a native window too, and a
    // native child no longer gets the mouse moves over it.
    const bool siblings = QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    window->winId();
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, siblings);
    // By name: the keeper has no meta-object of its own to cast to.
    if (!window->findChild<QObject*>(QStringLiteral("dorvane-skip-taskbar"), Qt::FindDirectChildrenOnly))
        new SkipTaskbarKeeper(window);
    apply(window, window->isVisible());
}

QMargins WindowFrame(const QWidget* window)
{
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle)
        return {};
    X11Session* s = window->internalWinId() ? session() : nullptr;
    if (!s)
        return handle->frameMargins();
    // A new native window (Qt replaces it on a flag change) is a new entry.
    Frame& f = s->frame(xcb_window_t(handle->winId()));
    s->refresh(f);
    if (!f.present && !window->isVisible())
        askFrameEstimate(*s, f);
    if (!f.present) {
        // A manager without the property: Qt measures the frame window,
        // which can come later than the map, so this is not kept here.
        return window->isVisible() ? handle->frameMargins() : QMargins();
    }
    // The property counts device pixels; the widgets' geometry is logical.
    const qreal dpr = handle->devicePixelRatio();
    const QMargins& m = f.extents;
    return dpr == 1.0 ? m
                      : QMargins(qRound(m.left() / dpr), qRound(m.top() / dpr), qRound(m.right() / dpr),
                                 qRound(m.bottom() / dpr));
}

} // namespace platform
