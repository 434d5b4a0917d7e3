// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window stands and how big it is, and its auto-hide at a
// screen edge.
//
// Left and Top are where the window was put, by the settings, the hide or
// the user; what the manager does with a placement (a late frame, a clamp
// to the screen) never becomes the place itself, so restarts and hide
// cycles give the same place again. Hidden, the window is a thin strip
// flush with the edge: most managers refuse to move a window off screen,
// none refuses to shrink one. Left and Top keep the off-edge place
// meanwhile, as saved.
#include "main/Principal.h"

#include "platform/Desktop.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>

#include <cmath>

namespace {

// Window systems hold far smaller coordinates than a stored 32-bit
// position, and Qt's rectangles overflow near the 32-bit ends: the native
// window goes to the nearest place it can hold.
constexpr int kPlaceLimit = 1 << 24;

QPoint NativePlace(QPoint p)
{
    return {qBound(-kPlaceLimit, p.x(), kPlaceLimit), qBound(-kPlaceLimit, p.y(), kPlaceLimit)};
}

// A move that comes this soon after one of ours (or after the map) is the
// manager's answer to it, unless a pointer button is held; a later one is
// the user's.
constexpr int kSettleMs = 1500;

} // namespace

int TPrinc::Left() const { return m_wantPos.x(); }
int TPrinc::Top() const { return m_wantPos.y(); }
void TPrinc::SetLeft(int left) { placeAt(QPoint(left, Top())); }
void TPrinc::SetTop(int top) { placeAt(QPoint(Left(), top)); }

int TPrinc::Width() const
{
    const QMargins m = windowFrame();
    return ClientWidth() + m.left() + m.right();
}

int TPrinc::Height() const
{
    const QMargins m = windowFrame();
    return ClientHeight() + m.top() + m.bottom();
}

int TPrinc::ClientWidth() const { return m_client.width(); }
int TPrinc::ClientHeight() const { return m_client.height(); }

void TPrinc::SetClientWidth(int w)
{
    m_client.setWidth(qMax(1, w));
    applySize();
}

void TPrinc::SetClientHeight(int h)
{
    // No window system maps an empty window: an empty set keeps one row.
    m_client.setHeight(qMax(1, h));
    applySize();
}

void TPrinc::applySize()
{
    placeAt(m_wantPos);
}

void TPrinc::placeAt(QPoint where)
{
    m_wantPos = where;
    if (m_shrunk) {
        placeStrip();
        return;
    }
    const QSize size(m_client.width(), m_client.height() + clientTop());
    const QMargins f = windowFrame();
    const QPoint at = flushPlace(NativePlace(where), QSize(m_client.width() + f.left() + f.right(),
                                                          m_client.height() + f.top() + f.bottom()));
    putWindow(at, size);
}

// The place and the size in one request: a manager that sees the size
// change first may keep the window where the new size does not fit.
void TPrinc::putWindow(QPoint framePos, QSize size)
{
    const QMargins m = platformFrame();
    m_frameAsked = QPoint(m.left(), m.top());
    m_clientAsked = framePos + m_frameAsked;
    m_sizeAsked = size;
    m_settle.setRemainingTime(kSettleMs);
    setMinimumSize(minimumSize().boundedTo(size));
    setMaximumSize(maximumSize().expandedTo(size));
    setGeometry(QRect(m_clientAsked, size));
    // Fixed: the size hints tell the manager so (minimum = maximum).
    setFixedSize(size);
}

void TPrinc::placeStrip()
{
    const int zone = Settings.HidingZone;
    const QSize screen = platform::PrimaryScreenSize();
    const QMargins f = windowFrame();
    const bool across = zone == 0 || zone == 1;
    const QSize strip = across ? QSize(MinClientStrip, m_client.height()) : QSize(m_client.width(), MinClientStrip);
    const QSize outer(f.left() + strip.width() + f.right(), f.top() + strip.height() + f.bottom());
    QPoint pos = m_wantPos;
    switch (zone) {
    case 0: pos.setX(screen.width() - outer.width()); break;
    case 1: pos.setX(0); break;
    case 2: pos.setY(0); break;
    default: pos.setY(screen.height() - outer.height()); break;
    }
    pos = flushPlace(NativePlace(pos), outer);
    putWindow(pos, QSize(strip.width(), strip.height() + clientTop()));
}

// At a fractional scale the window system rounds the logical place and
// size apart: a window flush with the right or bottom edge could end one
// pixel past it. One logical pixel less keeps it inside.
QPoint TPrinc::flushPlace(QPoint pos, QSize outer) const
{
    const qreal dpr = devicePixelRatioF();
    if (dpr == std::floor(dpr))
        return pos;
    const QSize screen = platform::PrimaryScreenSize();
    const QMargins f = windowFrame();
    const QSize client(outer.width() - f.left() - f.right(), outer.height() - f.top() - f.bottom());
    auto end = [dpr](int at, int before, int size, int after) {
        return qRound((at + before) * dpr) + qRound(size * dpr) + qRound(after * dpr);
    };
    const auto deviceEdge = [dpr](int logical) { return int(std::floor(logical * dpr)); };
    if (pos.x() + outer.width() == screen.width()
        && end(pos.x(), f.left(), client.width(), f.right()) > deviceEdge(screen.width()))
        pos.rx() -= 1;
    if (pos.y() + outer.height() == screen.height()
        && end(pos.y(), f.top(), client.height(), f.bottom()) > deviceEdge(screen.height()))
        pos.ry() -= 1;
    return pos;
}

void TPrinc::keepFramePlace()
{
    // A frame that comes or changes after the placement (a manager that
    // gave no estimate, or a wrong one) moves the frame's corner off the
    // place asked: put the window there again, unless the manager or the
    // user has put it elsewhere since it settled. While it settles, the
    // place Qt reports may be the manager's passing one (icewm busy
    // framing tells of a client 19 pixels down, then leaves it where asked).
    if (!isVisible() || !platform::desktop().CanPlaceWindows())
        return;
    const QMargins m = platformFrame();
    if (QPoint(m.left(), m.top()) == m_frameAsked)
        return;
    if (geometry().topLeft() != m_clientAsked && (m_settle.hasExpired() || platform::desktop().PointerButtonDown()))
        return;
    placeAt(m_wantPos);
}

void TPrinc::placementShown()
{
    m_settle.setRemainingTime(kSettleMs);
    keepFramePlace();
    // Managers without the frame property report no change: Qt measures
    // their frame a little after the map.
    for (int ms : {50, 250, 1000})
        QTimer::singleShot(ms, this, [this] { keepFramePlace(); });
}

void TPrinc::placementEvent(QEvent* e)
{
    if (e->type() == platform::desktop().WindowFrameChangeEvent()) {
        keepFramePlace();
        return;
    }
    if (e->type() == QEvent::Move && isVisible() && platform::desktop().CanPlaceWindows() && geometry().topLeft() != m_clientAsked) {
        // Moved by the user (a button held on the frame, or well after
        // our own placement): that is the place now. Else it is the
        // manager's answer to our placement (a clamp to the screen, say),
        // and the place stays the one asked.
        if (!Hidden && (m_settle.hasExpired() || platform::desktop().PointerButtonDown())) {
            const QMargins m = platformFrame();
            m_frameAsked = QPoint(m.left(), m.top());
            m_clientAsked = geometry().topLeft();
            m_wantPos = m_clientAsked - m_frameAsked;
        }
        return;
    }
    if (e->type() == QEvent::Resize && isVisible() && size() != m_sizeAsked) {
        // Resized from outside, against the size hints: the layout's size
        // again once the manager has settled, so at most once a settling
        // time, should a manager insist.
        QTimer::singleShot(int(m_settle.remainingTime()) + 10, this, [this] {
            if (isVisible() && size() != m_sizeAsked && m_settle.hasExpired())
                placeAt(m_wantPos);
        });
        return;
    }
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::WindowActivate)
        keepFramePlace();
}

// ------------------------------------------------------------------ auto-hide

QPoint HiddenPosition(int zone, QSize screen, QPoint pos, QSize outer, QSize client, QMargins frame)
{
    // The strip left on screen is the frame less one pixel; with a thin
    // frame (or none) that would leave no client pixel for the mouse to
    // bring the window back, so at least MinClientStrip of them stay.
    switch (zone) {
    case 0:
        return {qMin(screen.width() + client.width() - outer.width() + 1, screen.width() - MinClientStrip - frame.left()),
                pos.y()};
    case 1: return {qMax(-client.width() - 1, MinClientStrip - frame.left() - client.width()), pos.y()};
    case 2: return {pos.x(), qMax(-client.height() - 1, MinClientStrip - frame.top() - client.height())};
    case 3:
        return {pos.x(), qMin(screen.height() + client.height() - outer.height() + 1,
                              screen.height() - MinClientStrip - frame.top())};
    default: return pos;
    }
}

QPoint ShownPosition(int zone, QSize screen, QPoint pos, QSize outer)
{
    switch (zone) {
    case 0: return {screen.width() - outer.width(), pos.y()};
    case 1: return {0, pos.y()};
    case 2: return {pos.x(), 0};
    case 3: return {pos.x(), screen.height() - outer.height()};
    default: return pos;
    }
}

void TPrinc::Timer2Timer()
{
    const int zone = Settings.HidingZone;
    const QPoint hidden = HiddenPosition(zone, platform::PrimaryScreenSize(), QPoint(Left(), Top()),
                                         QSize(Width(), Height()), QSize(ClientWidth(), ClientHeight()), windowFrame());
    Timer2->SetEnabled(false);
    Hidden = true;
    FormMouseMoveBound = true;
    for (TJaugeRix* g : GaugeList)
        g->OnMouseMove() = [this](TDefautJaugeRix*, Qt::MouseButtons, int, int) { FormMouseMove(); };
    // Where the window system keeps the place to itself, the place loaded
    // stays the one saved.
    if (!platform::desktop().CanPlaceWindows())
        return;
    m_shrunk = zone >= 0 && zone <= 3;
    placeAt(hidden);
    if (m_shrunk)
        watchStrip();
}

// The strip's frame may be all that lies under a pointer pushed against
// the edge, and Qt sees no moves over the frame: while hidden, the pointer
// anywhere over the strip, or between it and the edge, brings the window
// back.
void TPrinc::watchStrip()
{
    if (!m_stripWatch) {
        m_stripWatch = new QTimer(this);
        m_stripWatch->setInterval(100);
        connect(m_stripWatch, &QTimer::timeout, this, [this] {
            if (!m_shrunk || !Hidden) {
                m_stripWatch->stop();
                return;
            }
            // From the strip to the edge: a manager may keep a strip off
            // the edge, as wide as its caption's buttons.
            QRect strip = geometry().marginsAdded(platformFrame());
            const QSize screen = platform::PrimaryScreenSize();
            switch (Settings.HidingZone) {
            case 0: strip.setRight(qMax(strip.right(), screen.width() - 1)); break;
            case 1: strip.setLeft(qMin(strip.left(), 0)); break;
            case 2: strip.setTop(qMin(strip.top(), 0)); break;
            default: strip.setBottom(qMax(strip.bottom(), screen.height() - 1)); break;
            }
            if (isVisible() && strip.contains(QCursor::pos()))
                FormMouseMove();
        });
    }
    m_stripWatch->start();
}

void TPrinc::ShowAtEdge(bool arm)
{
    if (platform::desktop().CanPlaceWindows()) {
        m_shrunk = false;
        placeAt(ShownPosition(Settings.HidingZone, platform::PrimaryScreenSize(), QPoint(Left(), Top()),
                              QSize(Width(), Height())));
    }
    Timer2->SetEnabled(arm);
    Hidden = false;
    FormMouseMoveBound = false;
    for (TJaugeRix* g : GaugeList)
        g->OnMouseMove() = nullptr;
}

void TPrinc::FormMouseMove()
{
    ShowAtEdge(Settings.AutoHide);
}
