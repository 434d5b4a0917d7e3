// SPDX-License-Identifier: GPL-3.0-or-later
// Two gauges from rixlib in a window of their own: a solid bar and a textured
// one, each with its texts and percentage. A click adds 10 to a gauge, a
// double click empties it. With --grab FILE the window is written to FILE
// as a picture and the program quits.
#include <DefautJaugeRix.h>

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TDefautJaugeRix* addGauge(QLayout* layout, const QString& label, const QString& free, const QString& size,
                          int position)
{
    auto* gauge = new TDefautJaugeRix;
    gauge->SetLabel(label);
    gauge->SetLibre(free);
    gauge->SetCapa(size);
    gauge->SetPosition(position);
    gauge->SetPourcent(true);
    // Handlers are assigned through their accessors; the signals follow them.
    gauge->OnDblClick() = [](TDefautJaugeRix* sender) { sender->SetPosition(0); };
    QObject::connect(gauge, &TDefautJaugeRix::clicked, gauge,
                     [gauge] { gauge->SetPosition(qMin(gauge->Position() + 10, gauge->Max())); });
    layout->addWidget(gauge);
    return gauge;
}

QPixmap gradientTexture()
{
    QPixmap texture(100, 12);
    QPainter p(&texture);
    QLinearGradient g(0, 0, texture.width(), 0);
    g.setColorAt(0, QColor(0x2e, 0x7d, 0x32));
    g.setColorAt(1, QColor(0xc6, 0x28, 0x28));
    p.fillRect(texture.rect(), g);
    return texture;
}

} // namespace

int main(int argc, char** argv)
{
    DefautJaugeRix_Initialize();
    int rc = 0;
    {
        QApplication app(argc, argv);
        QWidget window;
        window.setWindowTitle(QStringLiteral("rixlib example"));
        auto* layout = new QVBoxLayout(&window);

        TDefautJaugeRix* solid = addGauge(layout, QStringLiteral("( C ) System"), QStringLiteral("12.4 GB"),
                                          QStringLiteral("64.0 GB"), 19);
        solid->SetCoulBarre(rixlib::clGreen);

        TDefautJaugeRix* textured = addGauge(layout, QStringLiteral("( D ) Data"), QStringLiteral("338 GB"),
                                             QStringLiteral("466 GB"), 72);
        // A textured bar: the bitmap first, then the flag.
        textured->SetBitmap(gradientTexture());
        textured->SetTexture(true);
        layout->addStretch();

        const QStringList args = app.arguments();
        const qsizetype grab = args.indexOf(QStringLiteral("--grab"));
        window.show();
        if (grab > 0 && grab + 1 < args.size()) {
            QTimer::singleShot(0, &window, [&] {
                rc = window.grab().save(args.at(grab + 1)) ? 0 : 1;
                app.quit();
            });
            app.exec();
        } else {
            rc = app.exec();
        }
    }
    DefautJaugeRix_Finalize();
    return rc;
}
