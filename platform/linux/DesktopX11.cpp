// No taskbar or pager entry for a top-level window under X11: the EWMH
// states _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER.
#include "platform/Desktop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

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
};

const Atoms& atoms(xcb_connection_t* c)
{
    static Atoms a = [c] {
        Atoms r;
        r.state = intern(c, "_NET_WM_STATE");
        r.skipTaskbar = intern(c, "_NET_WM_STATE_SKIP_TASKBAR");
        r.skipPager = intern(c, "_NET_WM_STATE_SKIP_PAGER");
        return r;
    }();
    return a;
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
    window->winId();
    // By name: the keeper has no meta-object of its own to cast to.
    if (!window->findChild<QObject*>(QStringLiteral("dorvane-skip-taskbar"), Qt::FindDirectChildrenOnly))
        new SkipTaskbarKeeper(window);
    apply(window, window->isVisible());
}

} // namespace platform
