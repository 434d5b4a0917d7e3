// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/Look.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace {

// Adapts widgets to the style in force: a window's inactive text colours are copied from the
// active ones and copied again by an event filter on palette or style changes, while a slider is
// measured once, at the call.
void applyActiveTexts(QWidget* w)
{
    // Only these colours are the window's own; every other one still
    // follows the application's palette.
    const QPalette app = QApplication::palette(w);
    QPalette pal;
    pal.setResolveMask(0);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Inactive, role, app.color(QPalette::Active, role));
    w->setPalette(pal);
}

class TActiveTexts : public QObject {
public:
    explicit TActiveTexts(QWidget* w) : QObject(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // setPalette raises PaletteChange, which is not tested here, so the filter does not set
        // itself off again.
        if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::StyleChange)
            applyActiveTexts(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void KeepTextsActive(QWidget* window)
{
    applyActiveTexts(window);
    window->installEventFilter(new TActiveTexts(window));
}

void FitSliderHandle(QSlider* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.rect = bar->rect();
    opt.subControls = QStyle::SC_All;
    const QRect handle = bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar);
    // Measured across the travel: a horizontal bar 95 by 15 has room 15, so a handle 15 high stays
    // and one 16 high gets Fusion. The bar needs its final size first.
    const int room = bar->orientation() == Qt::Horizontal ? bar->height() : bar->width();
    const int need = bar->orientation() == Qt::Horizontal ? handle.height() : handle.width();
    if (need <= room)
        return;
    // setStyle takes no ownership, so the bars can share one instance; the pointer turns null if
    // it is deleted.
    static QPointer<QStyle> fusion;
    if (!fusion) {
        fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        if (fusion)
            fusion->setParent(qApp);   // freed with the application
    }
    if (fusion)
        bar->setStyle(fusion);
}
