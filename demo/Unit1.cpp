// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include "DefautJaugeRix.h"
#include "ui_Unit1.h"

#include <QEvent>
#include <QMargins>

// Builds the demo form from its Ui class and fits a window's frame into a given rectangle.
// PlaceWindowFrame sizes the window once, then leaves an event filter, owned by the window, that
// sizes it again when the frame margins change.
TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TForm1)
{
    ui->setupUi(this);
    DefautJaugeRix1 = ui->DefautJaugeRix1;
}

TForm1::~TForm1()
{
    delete ui;
}

namespace {

class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget* window, const QRect& outer)
        : QObject(window)
        , m_window(window)
        , m_outer(outer)
    {
        window->installEventFilter(this);
    }

    void apply()
    {
        const QMargins m = margins();
        m_last = m;
        // With an outer size of 400x300 and margins of 4, 30, 4 and 4, the client gets 392x266.
        // move() takes the frame's corner, so it needs no margins.
        m_window->resize(m_outer.width() - m.left() - m.right(), m_outer.height() - m.top() - m.bottom());
        m_window->move(m_outer.topLeft());
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // Unchanged margins end the chain of events that apply() sets off, and let the user
            // move or resize the window freely.
            if (margins() != m_last)
                apply();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QMargins margins() const
    {
        const QRect f = m_window->frameGeometry();
        const QRect g = m_window->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }

    QWidget* m_window;
    QRect m_outer;
    QMargins m_last;
};

} // namespace

void PlaceWindowFrame(QWidget* window, const QRect& outer)
{
    auto* placer = new FramePlacer(window, outer);
    placer->apply();
}
