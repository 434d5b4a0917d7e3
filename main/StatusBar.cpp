// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/StatusBar.h"

#include <QFontMetrics>

TStatusBar::TStatusBar(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Status"));
}

void TStatusBar::AddPanel()
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    label->setAutoFillBackground(false);
    label->show();
    m_panels.append(label);
    m_widths.append(50);
    layoutPanels();
}

void TStatusBar::SetPanelWidth(int index, int width)
{
    if (index < 0 || index >= m_widths.size())
        return;
    m_widths[index] = width;
    layoutPanels();
}

QString TStatusBar::PanelText(int index) const
{
    QLabel* p = m_panels.value(index);
    return p ? p->text() : QString();
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    QLabel* p = m_panels.value(index);
    if (p && p->text() != text) {
        p->setText(text);
        p->setAccessibleName(text);
        fitText(p);
    }
}

void TStatusBar::fitText(QLabel* panel)
{
    // A text wider than its panel (a font wider than the designed one)
    // would run into the panel's edge: it takes a pixel smaller font, down
    // to three pixels less, so that it keeps two pixels clear of the edge.
    const QString text = panel->text();
    const qreal room = panel->contentsRect().width() - qMax(0, panel->indent()) - 2;
    const QFont own = font();
    QFont f = own;
    const int size = own.pixelSize();
    while (size > 0 && !text.isEmpty() && f.pixelSize() > size - 3
           && QFontMetricsF(f, panel).horizontalAdvance(text) > room)
        f.setPixelSize(f.pixelSize() - 1);
    if (f == own)
        panel->setFont(QFont());   // the bar's own font again
    else if (panel->font() != f)
        panel->setFont(f);
}

void TStatusBar::resizeEvent(QResizeEvent*)
{
    layoutPanels();
}

void TStatusBar::layoutPanels()
{
    int x = 0;
    for (int i = 0; i < m_panels.size(); ++i) {
        const bool last = i == m_panels.size() - 1;
        const int w = last ? qMax(0, width() - x) : m_widths[i];
        // A fixed size: a new text then only repaints its panel, without
        // asking the bar to lay out again.
        m_panels[i]->setFixedSize(w, height());
        m_panels[i]->move(x, 0);
        fitText(m_panels[i]);
        x += w;
    }
}
