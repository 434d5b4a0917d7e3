// SPDX-License-Identifier: GPL-3.0-or-later
// The window's texts keep their active colours while it is inactive, and a
// slider handle that would not fit its row is drawn by a style whose does.
#include "main/Look.h"
#include "main/StatusBar.h"

#include <QApplication>
#include <QProxyStyle>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QtMath>

namespace {

// Round handles taller than a 15-pixel row, as some desktop styles draw.
class TallHandles : public QProxyStyle {
public:
    TallHandles() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w) const override
    {
        if (cc == CC_Slider && sc == SC_SliderHandle)
            return QRect(opt->rect.x(), opt->rect.center().y() - 12, 24, 24);
        return QProxyStyle::subControlRect(cc, opt, sc, w);
    }
};

QPalette dimInactive(QColor active, QColor inactive)
{
    QPalette pal = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Active, role, active);
        pal.setColor(QPalette::Inactive, role, inactive);
    }
    return pal;
}

} // namespace

class TestLook : public QObject {
    Q_OBJECT

private slots:
    void inactiveTextsKeepTheirContrast()
    {
        const QPalette before = QApplication::palette();
        QApplication::setPalette(dimInactive(Qt::black, QColor(150, 150, 150)));
        QWidget window;
        KeepTextsActive(&window);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            QCOMPARE(window.palette().color(QPalette::Inactive, role), QColor(Qt::black));

        // A new theme's colours come through, still undimmed.
        QApplication::setPalette(dimInactive(Qt::white, QColor(90, 90, 90)));
        QTRY_COMPARE(window.palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(window.palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::white));
        QApplication::setPalette(before);
    }

    void sliderHandleFitsItsRow_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("tall round handles") << "tall" << true;
        QTest::newRow("Fusion") << "Fusion" << false;
        QTest::newRow("Windows") << "Windows" << false;
    }

    void sliderHandleFitsItsRow()
    {
        QFETCH(QString, style);
        QFETCH(bool, replaced);
        std::unique_ptr<QStyle> own(style == "tall" ? new TallHandles : QStyleFactory::create(style));
        QVERIFY(own);
        QWidget window;
        auto* bar = new QSlider(Qt::Horizontal, &window);
        bar->setStyle(own.get());
        bar->setGeometry(20, 2, 95, 15);
        FitSliderHandle(bar);
        QCOMPARE(bar->style() != own.get(), replaced);
        if (replaced)
            QCOMPARE(bar->style()->name().toLower(), QStringLiteral("fusion"));
    }

    // The widest load text ends clear of its panel's edge; a short one
    // keeps the bar's font.
    void statusTextKeepsClearOfTheEdge()
    {
        QWidget window;
        window.resize(119, 15);
        auto* bar = new TStatusBar(&window);
        QFont small(QStringLiteral("Small Fonts"));
        small.setPixelSize(8);
        bar->setFont(small);
        bar->AddPanel();
        bar->AddPanel();
        bar->SetPanelWidth(0, 75);
        bar->setGeometry(0, 0, 119, 15);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel* load = bar->Panel(1);
        bar->SetPanelText(1, QStringLiteral("CPU 100%"));
        // In device pixels, inside the frame, on a scaled screen too.
        const QImage img = load->grab().toImage();
        const int dpr = qCeil(load->devicePixelRatio());
        const QRgb back = img.pixel(img.width() / 2, dpr);   // above the text
        int last = -1;   // the rightmost column with ink
        for (int x = dpr; x < img.width() - dpr; ++x)
            for (int y = dpr; y < img.height() - dpr; ++y)
                if (qGray(img.pixel(x, y)) < qGray(back) - 60)
                    last = x;
        QVERIFY2(last > 0, "the text is drawn");
        // Two pixels clear before the frame's column.
        QVERIFY2(last < (load->width() - 3) * load->devicePixelRatio(), qPrintable(QString::number(last)));

        bar->SetPanelText(1, QStringLiteral("CPU 7%"));
        QCOMPARE(load->font(), bar->font());
    }
};

QTEST_MAIN(TestLook)
#include "test_look.moc"
