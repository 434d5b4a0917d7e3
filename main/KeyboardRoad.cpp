// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/KeyboardRoad.h"
#include "main/Principal.h"
#include "measure/GaugeKinds.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

namespace {

// Sees the keys that the focused gauge, row or the window itself leave
// unhandled, as they pass up to the window.
class TKeyboardRoad : public QObject {
public:
    explicit TKeyboardRoad(TPrinc* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != m_window)
            return false;
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (HandleWindowKey(m_window, key)) {
                key->accept();
                return true;
            }
        } else if (e->type() == QEvent::ContextMenu
                   && static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
            // Where the platform turns the Menu key into a context menu
            // request itself.
            openSettings(m_window);
            return true;
        }
        return false;
    }

public:
    static void openSettings(TPrinc* w)
    {
        w->OnMouseDown(nullptr, Qt::RightButton, Qt::RightButton, 0, 0);
    }

private:
    TPrinc* m_window;
};

TJaugeRix* focusedGauge(TPrinc* w)
{
    // The window's own: a key may come before the window knows it is
    // active, and the application's focus widget is set only then.
    QWidget* f = w->focusWidget();
    for (TJaugeRix* g : w->GaugeList)
        if (g == f)
            return g;
    return nullptr;
}

} // namespace

void InstallKeyboardRoad(TPrinc* window)
{
    window->installEventFilter(new TKeyboardRoad(window));
}

bool HandleWindowKey(TPrinc* w, const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Menu && mods == Qt::NoModifier)
        || (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        TKeyboardRoad::openSettings(w);
        return true;
    }
    if (mods != Qt::NoModifier)
        return false;
    TJaugeRix* g = focusedGauge(w);
    if (!g)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!measure::KindOf(g).IsDrive)
            return false;
        w->FormDblClick(g);
        return true;
    case Qt::Key_Space:
        w->OnMouseDown(g, Qt::LeftButton, Qt::LeftButton, 0, 0);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Right: {
        const bool back = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
        const qsizetype i = w->GaugeList.indexOf(g) + (back ? -1 : 1);
        // The ends hold: the volume rows below take the arrows for
        // themselves.
        if (i >= 0 && i < w->GaugeList.size())
            w->GaugeList.at(i)->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    default:
        return false;
    }
}
