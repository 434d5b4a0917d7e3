// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// gaugedemo's window: one gauge control taken from rixlib.
#include <QWidget>

class TDefautJaugeRix;

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TDefautJaugeRix* DefautJaugeRix1;

private:
    Ui::TForm1* ui;
};

// Places a top-level window so that its outer (frame) rectangle is 'outer'.
// The frame is known only once a window manager has framed the window, so the
// client size is corrected whenever the frame margins change.
void PlaceWindowFrame(QWidget* window, const QRect& outer);

extern TForm1* Form1;
