// X11 pieces of the desktop layer: no taskbar or pager entry for a
// top-level window (the EWMH states _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER), and the frame the window manager draws
// (_NET_FRAME_EXTENTS).
#include "platform/Desktop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

struct Atoms {
    xcb_atom_t state = XCB_ATOM_NONE, skipTaskbar = XCB_ATOM_NONE, skipPager = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE, requestFrameExtents = XCB_ATOM_NONE, supported = XCB_ATOM_NONE;
};

const Atoms& atoms(xcb_connection_t* c)
{
    static Atoms a = [c] {
        Atoms r;
        r.state = intern(c, "_NET_WM_STATE");
        r.skipTaskbar = intern(c, "_NET_WM_STATE_SKIP_TASKBAR");
        r.skipPager = intern(c, "_NET_WM_STATE_SKIP_PAGER");
        r.frameExtents = intern(c, "_NET_FRAME_EXTENTS");
        r.requestFrameExtents = intern(c, "_NET_REQUEST_FRAME_EXTENTS");
        r.supported = intern(c, "_NET_SUPPORTED");
        return r;
    }();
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

// An unmapped window has no frame yet; managers that support it tell what
// they will draw when asked, so the first placement is already right.
void askFrameEstimate(xcb_connection_t* c, xcb_window_t w, const Atoms& a)
{
    static QList<xcb_window_t> asked;
    if (asked.contains(w) || a.requestFrameExtents == XCB_ATOM_NONE)
        return;
    asked.append(w);
    const xcb_window_t root = rootWindow(c);
    const QList<quint32> supported = cardinals(c, root, a.supported, XCB_ATOM_ATOM, 4096);
    if (!supported.contains(a.requestFrameExtents))
        return;
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = a.requestFrameExtents;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    // The manager answers by setting the property; give it a moment.
    QMargins m;
    for (int i = 0; i < 25 && !frameExtents(c, w, a, &m); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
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
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The QWindow's id, not QWidget::winId(): after a flag change the
    // widget may still report the id of the window it replaced.
    QWindow* handle = window->windowHandle();
    if (!x11 || !handle || !window->internalWinId())
        return;
    xcb_connection_t* c = x11->connection();
    const Atoms& a = atoms(c);
    if (a.state == XCB_ATOM_NONE)
        return;
    const auto w = xcb_window_t(handle->winId());
    if (mapped)
        requestFromManager(c, w, a);
    mergeProperty(c, w, a);
    xcb_flush(c);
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
    xcb_connection_t* c = x11Connection();
    if (!c || !window->internalWinId())
        return handle->frameMargins();
    const Atoms& a = atoms(c);
    const auto w = xcb_window_t(handle->winId());
    // The property counts device pixels; the widgets' geometry is logical.
    const qreal dpr = handle->devicePixelRatio();
    auto logical = [dpr](QMargins m) {
        return dpr == 1.0 ? m
                          : QMargins(qRound(m.left() / dpr), qRound(m.top() / dpr), qRound(m.right() / dpr),
                                     qRound(m.bottom() / dpr));
    };
    QMargins m;
    if (frameExtents(c, w, a, &m))
        return logical(m);
    if (!window->isVisible()) {
        askFrameEstimate(c, w, a);
        return frameExtents(c, w, a, &m) ? logical(m) : QMargins();
    }
    // A manager without the property: Qt measures the frame window.
    return handle->frameMargins();
}

} // namespace platform
