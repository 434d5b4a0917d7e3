// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/DriveIcons.h"
#include "measure/ImageList.h"
#include "platform/Desktop.h"

#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double luminance(QRgb c)
{
    return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0;
}

// The theme names per icon index, by what they mean. No theme names a
// memory module: the flash-card icons that stand nearest show an SD card,
// so memory and RAM disks keep the bundled module.
const char* const kNames[6][3] = {
    {nullptr, nullptr, nullptr},
    {"media-floppy", nullptr, nullptr},
    {"drive-harddisk", nullptr, nullptr},
    {"folder-remote", "network-server", "network-workgroup"},
    {"drive-optical", "media-optical", nullptr},
    {nullptr, nullptr, nullptr},
};

} // namespace

bool IconReadsOn(const QImage& icon, const QColor& background)
{
    if (icon.isNull())
        return false;
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(background);
    {
        // Pixel for pixel, whatever ratio the icon was made for.
        QImage pixels = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        pixels.setDevicePixelRatio(1);
        QPainter p(&shown);
        p.drawImage(0, 0, pixels);
    }
    // Ink: pixels that stand out from the background.
    const double back = luminance(background.rgb());
    std::vector<double> ink;
    QRect box;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const double l = luminance(shown.pixel(x, y));
            if (std::abs(l - back) >= 0.2) {
                ink.push_back(l);
                box |= QRect(x, y, 1, 1);
            }
        }
    const double area = double(shown.width()) * shown.height();
    if (ink.size() < 0.2 * area)
        return false;
    // A solid block of nearly one shade shows no features at this size.
    std::sort(ink.begin(), ink.end());
    const double spread = ink[ink.size() * 9 / 10] - ink[ink.size() / 10];
    const double fill = double(ink.size()) / (double(box.width()) * box.height());
    return !(fill >= 0.9 && spread < 0.3);
}

TDriveIcon DriveIcon(int iconIndex, qreal ratio, const QColor& background, const platform::IconThemeCheck& theme)
{
    const QSize device = (QSizeF(16, 16) * ratio).toSize();
    if (iconIndex >= 1 && iconIndex <= 5) {
        for (const char* name : kNames[iconIndex]) {
            if (!name)
                break;
            const QString n = QString::fromLatin1(name);
            // Asking the theme for a name it lacks costs the parse of its index.
            if (!theme.MayHave(n))
                continue;
            const QIcon icon = QIcon::fromTheme(n);
            if (icon.isNull())
                continue;
            QPixmap pm = icon.pixmap(QSize(16, 16), ratio);
            if (pm.isNull())
                continue;
            if (pm.size() != device)
                pm = pm.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            pm.setDevicePixelRatio(ratio);
            if (IconReadsOn(pm.toImage(), background))
                return {pm, n};
        }
    }
    return {FallbackDriveIcon(iconIndex, ratio), QString()};
}
