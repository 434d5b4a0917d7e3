// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/JaugeRix.h"

#include <QMouseEvent>

TJaugeRix::TJaugeRix(QWidget* owner) : TDefautJaugeRix(owner)
{
    Lettre = 'C';
    RootPath = QStringLiteral("C:\\");
}

void TJaugeRix::mouseMoveEvent(QMouseEvent* e)
{
    TDefautJaugeRix::mouseMoveEvent(e);
    // A move over a gauge belongs to the gauge, never to the window below.
    e->accept();
}
