// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list of equally sized images, as the gauges' icons and the bar textures.
#include <QList>
#include <QPixmap>

class TImageList {
public:
    TImageList(int width, int height) : Width(width), Height(height) {}
    int Count() const { return int(m_images.size()); }
    void Add(const QPixmap& image) { m_images.append(image); }
    void Clear() { m_images.clear(); }
    // The image at index, or an empty pixmap when there is none.
    QPixmap Get(int index) const { return index >= 0 && index < Count() ? m_images.at(index) : QPixmap(); }

    const int Width;
    const int Height;

private:
    QList<QPixmap> m_images;
};

// The designed images: the battery icon and the eight bar textures. Sizes are
// logical; 'ratio' is the screen's device pixel ratio, and the image carries
// it, so a scaled screen gets sharp images of the same logical size.
QPixmap BatteryIcon(qreal ratio = 1);
QPixmap ShadingTexture(int index, qreal ratio = 1);   // 0..7, 100 x 3
QPixmap FallbackDriveIcon(int iconIndex, qreal ratio = 1);   // 1..5: floppy, hard disk, network, CD, RAM disk
constexpr int ShadingTextureCount = 8;
