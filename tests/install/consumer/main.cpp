// SPDX-License-Identifier: GPL-3.0-or-later
// Shows one gauge from the installed rixlib and checks what a user of the
// library relies on: the defaults, the Position <= Max rule and painting.
#include <DefautJaugeRix.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cstdio>

// The installed header keeps its colour names out of the global namespace:
// a program's own names of the same spelling do not clash with them.
[[maybe_unused]] constexpr int clBlue = 1;
[[maybe_unused]] constexpr int TColor = 2;
static_assert(rixlib::clBlue == 0xFF0000u);
// The class is the widget and the pointer to its state, so that its size
// stays across releases.
static_assert(sizeof(TDefautJaugeRix) == sizeof(QWidget) + sizeof(void*));

static int failures = 0;

static void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

int main(int argc, char** argv)
{
    DefautJaugeRix_Initialize();
    {
        QApplication app(argc, argv);
        TDefautJaugeRix gauge;
        check(gauge.width() == 110 && gauge.height() == 40, "size after construction is 110 x 40");
        check(gauge.CoulBarre() == 0xFF0000u, "bar colour after construction is blue");
        check(gauge.Max() == 100 && gauge.Position() == 0, "Max 100, Position 0 after construction");

        gauge.SetPosition(150);
        check(gauge.Position() == 100, "Position is held at Max");
        gauge.SetPosition(50);
        gauge.SetCoulBarre(0x0000FFu);   // red
        gauge.SetPourcent(true);
        gauge.SetLabel(QStringLiteral("( C ) Système"));
        gauge.show();
        app.processEvents();

        const QImage image = gauge.grab().toImage();
        check(!image.isNull(), "the gauge paints");
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y)
            for (int x = 0; x < image.width() && !red; ++x)
                red = image.pixelColor(x, y) == QColor(255, 0, 0);
        check(red, "the bar is drawn in its colour");

        // The Qt side of the interface: the size hints, the handlers and the signals.
        const QSize hint = gauge.sizeHint(), min = gauge.minimumSizeHint();
        check(min.isValid() && hint.width() >= min.width() && hint.height() >= min.height(),
              "the size hint holds the minimum size hint");
        QFont big = gauge.font();
        big.setPointSize(big.pointSize() * 3);
        gauge.setFont(big);
        check(gauge.sizeHint().height() > hint.height() && gauge.minimumSizeHint().width() > min.width(),
              "the size hints grow with the font");
        check(gauge.size() == QSize(110, 40), "a new font leaves the gauge's size");
        int handled = 0;
        gauge.OnClick() = [&handled](TDefautJaugeRix*) { ++handled; };
        int clicks = 0;
        QObject::connect(&gauge, &TDefautJaugeRix::clicked, [&clicks] { ++clicks; });
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, {}, {});
        QApplication::sendEvent(&gauge, &press);
        QApplication::sendEvent(&gauge, &release);
        check(handled == 1 && clicks == 1, "a click runs OnClick and sends the clicked signal");
    }
    DefautJaugeRix_Finalize();
    if (failures == 0)
        std::puts("consumer: all checks passed");
    return failures == 0 ? 0 : 1;
}
