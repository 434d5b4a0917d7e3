// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A status bar with fixed-width panels side by side, the last one taking
// the rest of the width. Panel texts are plain text.
#include <QFrame>
#include <QLabel>
#include <QList>

class TStatusBar : public QFrame {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent);
    int PanelCount() const { return int(m_panels.size()); }
    void AddPanel();
    void SetPanelWidth(int index, int width);
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    QLabel* Panel(int index) const { return m_panels.value(index); }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutPanels();
    void fitText(QLabel* panel);
    QList<QLabel*> m_panels;
    QList<int> m_widths;
};
