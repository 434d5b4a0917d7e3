// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tool window's caption where the platform draws none of its own
// liking (Wayland without server-side decorations): the title and a close
// box only, dragged through the compositor.
#include <QWidget>

class QToolButton;

class TCaption : public QWidget {
public:
    explicit TCaption(QWidget* window);
    static constexpr int Height = 17;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QToolButton* m_close;
};
