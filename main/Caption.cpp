// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/Caption.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

// Paints a title strip for its window and holds the close button. It keeps no copy of title or
// active state but reads both from the window at each paint. A left press hands the move over to
// the window system.
TCaption::TCaption(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("caption"));
    setAttribute(Qt::WA_NoMousePropagation);
    setMouseTracking(true);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it was.
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    m_close->setIconSize(QSize(Height - 5, Height - 5));
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QToolButton::clicked, window, &QWidget::close);
}

void TCaption::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool active = window()->isActiveWindow();
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    p.setPen(pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // Keeps the title clear of the button: 200 pixels wide with a 16 pixel button leaves 178 for
    // text.
    const QRect text = rect().adjusted(4, 0, -(m_close->width() + 2), 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, text.width()));
}

void TCaption::mousePressEvent(QMouseEvent* e)
{
    // The native window may not exist yet.
    if (e->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    e->accept();
}

void TCaption::resizeEvent(QResizeEvent*)
{
    // At width 200 the button sits at x = 183, 16 x 15, leaving one pixel free above and at the
    // right.
    m_close->setGeometry(width() - Height, 1, Height - 1, Height - 2);
}
