// SPDX-License-Identifier: GPL-3.0-or-later
// X11 pieces of the desktop layer: no taskbar or pager entry for a
// top-level window (the EWMH states _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER), a fixed size with a close box only (Motif
// hints) on every workspace (_NET_WM_DESKTOP, _NET_WM_STATE_STICKY), and
// the frame the window manager draws (_NET_FRAME_EXTENTS).
#include "platform/xdg/DesktopX11.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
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
    xcb_atom_t sticky = XCB_ATOM_NONE, desktop = XCB_ATOM_NONE, motifHints = XCB_ATOM_NONE;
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
        {"_NET_WM_STATE_STICKY", &Atoms::sticky},
        {"_NET_WM_DESKTOP", &Atoms::desktop},
        {"_MOTIF_WM_HINTS", &Atoms::motifHints},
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

// A frame wider than a quarter of the screen on any side is no frame: a
// broken or hostile manager's figure, which would put the window and its
// saved place far off the screen.
bool plausibleFrame(const QMargins& m, QSize screen)
{
    const int w = screen.width() / 4, h = screen.height() / 4;
    return m.left() >= 0 && m.right() >= 0 && m.top() >= 0 && m.bottom() >= 0 && m.left() <= w && m.right() <= w
        && m.top() <= h && m.bottom() <= h;
}

QSize rootSize(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? QSize(it.data->width_in_pixels, it.data->height_in_pixels) : QSize();
}

// False when absent or implausible.
bool frameExtents(xcb_connection_t* c, xcb_window_t w, const Atoms& a, QMargins* out)
{
    const QList<quint32> v = cardinals(c, w, a.frameExtents, XCB_ATOM_CARDINAL, 4);
    if (v.size() != 4)
        return false;
    // left, right, top, bottom; each checked before it becomes an int.
    for (quint32 e : v)
        if (e > quint32(1 << 20))
            return false;
    const QMargins m{int(v[0]), int(v[2]), int(v[1]), int(v[3])};
    if (!plausibleFrame(m, rootSize(c)))
        return false;
    *out = m;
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
                tellFrameChange(p->window);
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
    static void tellFrameChange(xcb_window_t w)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QWindow* handle = top->windowHandle();
            if (handle && top->internalWinId() && xcb_window_t(handle->winId()) == w)
                QCoreApplication::postEvent(top, new QEvent(x11::WindowFrameChangeEvent()));
        }
    }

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

// What a window was asked to be, kept with it.
enum Trait { NoTaskbarEntry = 1, FixedOnEveryDesktop = 2 };

QList<xcb_atom_t> statesFor(const Atoms& a, int traits)
{
    QList<xcb_atom_t> states;
    if (traits & NoTaskbarEntry)
        states << a.skipTaskbar << a.skipPager;
    if ((traits & FixedOnEveryDesktop) && a.sticky != XCB_ATOM_NONE)
        states << a.sticky;
    return states;
}

// Adds our states to the window's property, keeping the others. Qt
// merges with this property when it maps the window.
void mergeProperty(xcb_connection_t* c, xcb_window_t w, const Atoms& a, const QList<xcb_atom_t>& states)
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
    for (xcb_atom_t s : states)
        if (!list.contains(s))
            list.append(s);
    if (list.size() != before)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.state, XCB_ATOM_ATOM, 32,
                            uint32_t(list.size()), list.constData());
}

void sendToManager(xcb_connection_t* c, xcb_window_t w, xcb_atom_t type, std::initializer_list<uint32_t> data)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (!it.rem)
        return;
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = type;
    int i = 0;
    for (uint32_t v : data)
        ev.data.data32[i++] = v;
    xcb_send_event(c, 0, it.data->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

// For a mapped window the window manager owns the property; it is asked.
void requestFromManager(xcb_connection_t* c, xcb_window_t w, const Atoms& a, const QList<xcb_atom_t>& states)
{
    // One state a message: some window managers act on the first only.
    for (xcb_atom_t state : states)
        sendToManager(c, w, a.state, {1 /* _NET_WM_STATE_ADD */, state, 0, 1 /* from a normal application */});
}

constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

// Motif hints: move and close only; a border, a caption and its menu, no
// resize handle, no minimise or maximise box. Qt always allows resizing
// there, and writes them again when it makes the native window.
void setFixed(xcb_connection_t* c, xcb_window_t w, const Atoms& a)
{
    enum : uint32_t { Functions = 1, Decorations = 2 };
    enum : uint32_t { FuncMove = 4, FuncClose = 32 };
    enum : uint32_t { DecorBorder = 2, DecorTitle = 8, DecorMenu = 16 };
    const uint32_t hints[5] = {Functions | Decorations, FuncMove | FuncClose, DecorBorder | DecorTitle | DecorMenu, 0, 0};
    if (a.motifHints != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.motifHints, a.motifHints, 32, 5, hints);
}

void apply(QWidget* window, int traits, bool mapped)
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
    const QList<xcb_atom_t> states = statesFor(s->a, traits);
    if (traits & FixedOnEveryDesktop) {
        setFixed(s->c, w, s->a);
        // Qt makes a tool window transient for its hidden leader window:
        // managers then treat it as a dialog of an absent main window
        // (minimisable with it, placed by it). It stands alone.
        xcb_delete_property(s->c, w, XCB_ATOM_WM_TRANSIENT_FOR);
        if (mapped)
            sendToManager(s->c, w, s->a.desktop, {kAllDesktops, 1});
        else if (s->a.desktop != XCB_ATOM_NONE)
            xcb_change_property(s->c, XCB_PROP_MODE_REPLACE, w, s->a.desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    }
    if (mapped)
        requestFromManager(s->c, w, s->a, states);
    mergeProperty(s->c, w, s->a, states);
    xcb_flush(s->c);
}

// Follows the window: Qt recreates the native window when the window's
// flags change, and a window manager may drop the states on withdraw.
class HintKeeper : public QObject {
public:
    static constexpr const char* Name = "dorvane-window-hints";

    explicit HintKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(Name));
        window->installEventFilter(this);
    }

    // By name: the keeper has no meta-object of its own to cast to.
    static HintKeeper* of(QWidget* window)
    {
        QObject* k = window->findChild<QObject*>(QLatin1String(Name), Qt::FindDirectChildrenOnly);
        return k ? static_cast<HintKeeper*>(k) : new HintKeeper(window);
    }

    void add(int traits)
    {
        m_traits |= traits;
        apply(m_window, m_traits, m_window->isVisible());
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (obj == m_window) {
            if (ev->type() == QEvent::WinIdChange) {
                apply(m_window, m_traits, false);
            } else if (ev->type() == QEvent::Show) {
                apply(m_window, m_traits, false);
                QPointer<QWidget> w = m_window;
                QTimer::singleShot(0, this, [this, w] {
                    if (w && w->isVisible())
                        apply(w, m_traits, true);
                });
            }
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    QWidget* m_window;
    int m_traits = 0;
};

void keepHints(QWidget* window, int traits)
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
    HintKeeper::of(window)->add(traits);
}

} // namespace

namespace x11 {

void SetNoTaskbarEntry(QWidget* window)
{
    keepHints(window, NoTaskbarEntry);
}

void SetFixedOnEveryDesktop(QWidget* window)
{
    keepHints(window, FixedOnEveryDesktop);
}

bool PointerButtonDown()
{
    X11Session* s = session();
    if (!s)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(s->c, xcb_query_pointer(s->c, s->root), nullptr);
    const bool down = r && (r->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3));
    std::free(r);
    return down;
}

QEvent::Type WindowFrameChangeEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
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
        // A manager without the property (or with one that cannot be a
        // frame): Qt measures the frame window, which can come later than
        // the map, so this is not kept here. Qt may read the same property.
        if (!window->isVisible())
            return {};
        const QMargins qt = handle->frameMargins();
        const QScreen* screen = handle->screen();
        return screen && plausibleFrame(qt, screen->size()) ? qt : QMargins();
    }
    // The property counts device pixels; the widgets' geometry is logical.
    const qreal dpr = handle->devicePixelRatio();
    const QMargins& m = f.extents;
    return dpr == 1.0 ? m
                      : QMargins(qRound(m.left() / dpr), qRound(m.top() / dpr), qRound(m.right() / dpr),
                                 qRound(m.bottom() / dpr));
}

} // namespace x11

} // namespace platform
