// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gauges' drive and memory icons: the icon theme's where its icon reads
// at the gauge's 16 pixels on the window's background, else the bundled one.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace platform { class IconThemeCheck; }

struct TDriveIcon {
    QPixmap Pixmap;
    QString ThemeName;   // the theme's icon it is; empty for the bundled one
};

// For the icon indexes 1..5 (floppy, hard disk, network, CD, RAM disk and
// memory), made at the screen's pixel ratio with a logical 16 x 16.
TDriveIcon DriveIcon(int iconIndex, qreal ratio, const QColor& background, const platform::IconThemeCheck& theme);

// Whether an icon, drawn on that background, shows enough of itself to be
// told apart: not lost in the background (a dark icon on a dark window),
// and not a blob of one shade (a light drive whose details vanish at 16
// pixels).
bool IconReadsOn(const QImage& icon, const QColor& background);
