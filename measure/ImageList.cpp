// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/ImageList.h"

#include <QPainter>

namespace {

// A 'size' image for drawing in logical pixels at 'ratio'.
QImage logicalImage(QSize size, qreal ratio, QImage::Format format)
{
    QImage img((QSizeF(size) * ratio).toSize(), format);
    img.setDevicePixelRatio(ratio);
    return img;
}

} // namespace

QPixmap BatteryIcon(qreal ratio)
{
    // A mains plug beside a battery with a red plus sign, on light grey;
    // fully opaque like the designed image.
    QImage img = logicalImage(QSize(16, 16), ratio, QImage::Format_RGB32);
    img.fill(QColor(0xD4, 0xD0, 0xC8));
    QPainter p(&img);
    // plug: body, two pins, cable
    p.fillRect(1, 6, 4, 5, QColor(0x40, 0x40, 0x40));
    p.fillRect(0, 7, 1, 1, QColor(0x80, 0x80, 0x80));
    p.fillRect(0, 9, 1, 1, QColor(0x80, 0x80, 0x80));
    p.fillRect(5, 8, 2, 1, QColor(0x40, 0x40, 0x40));
    // battery: outline, terminal, charge
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRect(7, 3, 7, 11);
    p.fillRect(9, 1, 4, 2, QColor(0x20, 0x20, 0x20));
    p.fillRect(8, 10, 6, 4, QColor(0x30, 0xA0, 0x30));
    // red plus
    p.fillRect(10, 5, 2, 4, QColor(0xE0, 0x00, 0x00));
    p.fillRect(9, 6, 4, 2, QColor(0xE0, 0x00, 0x00));
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap ShadingTexture(int index, qreal ratio)
{
    struct Stop { double at; QRgb colour; };
    static const QList<QList<Stop>> gradients = {
        {{0, 0xC04000}, {0.5, 0xFFFF00}, {1, 0x00C000}},                 // dark orange-red, yellow, green
        {{0, 0x900000}, {0.35, 0xFFFF00}, {0.7, 0x00C000}, {1, 0x00FFFF}},// dark red, yellow, green, cyan
        {{0, 0xFF0000}, {0.5, 0x808000}, {1, 0x00A000}},                 // red, olive, green
        {{0, 0xFF8000}, {1, 0xFFFF00}},                                  // orange to yellow
        {{0, 0x8000C0}, {0.35, 0xD080D0}, {0.7, 0x80C0FF}, {1, 0x00FFFF}},// violet, mauve, light blue, cyan
        {{0, 0x00A000}, {1, 0x00FFFF}},                                  // green to cyan
        {{0, 0x80C0FF}, {1, 0xFFFFFF}},                                  // light blue to white
        {{0, 0x00A000}, {1, 0xFFFFFF}},                                  // green to white
    };
    QImage img = logicalImage(QSize(100, 3), ratio, QImage::Format_RGB32);
    if (index < 0 || index >= gradients.size()) {
        img.fill(Qt::white);
        return QPixmap::fromImage(img);
    }
    // Interpolated by hand, column by column: a gradient brush would keep
    // a colour table alive for the life of the program.
    const QList<Stop>& stops = gradients[index];
    auto mix = [](int a, int b, double t) { return int(a + (b - a) * t + 0.5); };
    for (int x = 0; x < img.width(); ++x) {
        const double at = x / double(img.width() - 1);
        int k = 0;
        while (k + 2 < stops.size() && at > stops[k + 1].at)
            ++k;
        const Stop& s0 = stops[k];
        const Stop& s1 = stops[k + 1];
        const double t = s1.at > s0.at ? qBound(0.0, (at - s0.at) / (s1.at - s0.at), 1.0) : 0.0;
        const QRgb c = qRgb(mix(qRed(s0.colour), qRed(s1.colour), t), mix(qGreen(s0.colour), qGreen(s1.colour), t),
                            mix(qBlue(s0.colour), qBlue(s1.colour), t));
        for (int y = 0; y < img.height(); ++y)
            img.setPixel(x, y, c);
    }
    return QPixmap::fromImage(img);
}

QPixmap FallbackDriveIcon(int iconIndex, qreal ratio)
{
    // Small drawings for when the desktop's icon theme lacks an icon.
    QImage img = logicalImage(QSize(16, 16), ratio, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, iconIndex == 4);
    const QColor ink(0x30, 0x30, 0x30);
    switch (iconIndex) {
    case 1: // floppy
        p.fillRect(2, 2, 12, 12, QColor(0x30, 0x50, 0x90));
        p.fillRect(5, 2, 6, 4, QColor(0xC0, 0xC0, 0xC0));
        p.fillRect(4, 9, 8, 5, QColor(0xF0, 0xF0, 0xF0));
        break;
    case 2: // hard disk
        p.setPen(ink);
        p.setBrush(QColor(0xB0, 0xB0, 0xB0));
        p.drawRect(1, 5, 13, 6);
        p.fillRect(3, 8, 6, 1, ink);
        p.fillRect(11, 7, 2, 2, QColor(0x00, 0xC0, 0x00));
        break;
    case 3: // network drive: a disk on a cable
        p.setPen(ink);
        p.setBrush(QColor(0xB0, 0xB0, 0xB0));
        p.drawRect(1, 2, 13, 6);
        p.fillRect(11, 4, 2, 2, QColor(0x00, 0xC0, 0x00));
        p.fillRect(7, 9, 2, 4, ink);
        p.fillRect(2, 13, 12, 2, ink);
        break;
    case 4: // optical disc
        p.setPen(QColor(0x70, 0x70, 0x70));
        p.setBrush(QColor(0xD8, 0xD8, 0xE8));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    default: // RAM: a memory module
        p.fillRect(1, 4, 14, 7, QColor(0x20, 0x70, 0x30));
        for (int x = 3; x < 14; x += 3)
            p.fillRect(x, 6, 2, 3, ink);
        for (int x = 2; x < 15; x += 2)
            p.fillRect(x, 11, 1, 2, QColor(0xD0, 0xA0, 0x20));
        break;
    }
    p.end();
    return QPixmap::fromImage(img);
}
