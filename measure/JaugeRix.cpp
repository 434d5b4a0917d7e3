// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/JaugeRix.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

TJaugeRix::TJaugeRix(QWidget* owner) : TDefautJaugeRix(owner)
{
    Lettre = 'C';
    RootPath = QStringLiteral("C:\\");
    // Reached by Tab and the arrows; a click takes the focus too, so the
    // keys then act on the gauge that was clicked.
    setFocusPolicy(Qt::StrongFocus);
}

void TJaugeRix::mouseMoveEvent(QMouseEvent* e)
{
    TDefautJaugeRix::mouseMoveEvent(e);
    // A move over a gauge belongs to the gauge, never to the window below.
    e->accept();
}

// The mouse has the gauge now, also when it had the focus already: the
// mark goes. Before the handlers, which may free the gauge.
void TJaugeRix::pressed()
{
    if (m_keyboardFocus) {
        m_keyboardFocus = false;
        update();
    }
}

void TJaugeRix::mousePressEvent(QMouseEvent* e)
{
    pressed();
    TDefautJaugeRix::mousePressEvent(e);
}

void TJaugeRix::mouseDoubleClickEvent(QMouseEvent* e)
{
    pressed();
    TDefautJaugeRix::mouseDoubleClickEvent(e);
}

bool TJaugeRix::FocusMarked() const
{
    return m_keyboardFocus && hasFocus();
}

void TJaugeRix::focusInEvent(QFocusEvent* e)
{
    TDefautJaugeRix::focusInEvent(e);
    switch (e->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_keyboardFocus = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;   // back in the window: the mark comes back as it was
    default:
        m_keyboardFocus = false;
        break;
    }
    update();
}

void TJaugeRix::focusOutEvent(QFocusEvent* e)
{
    TDefautJaugeRix::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        m_keyboardFocus = false;
    update();
}

void TJaugeRix::paintEvent(QPaintEvent* e)
{
    TDefautJaugeRix::paintEvent(e);
    if (!FocusMarked())
        return;
    // A dotted ring in the free pixels between the etched frame and the
    // contents, in the texts' colour so that it shows on any palette.
    QPainter p(this);
    QPen pen(TextColor(), 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(2, 2, width() - 5, height() - 5));
}
