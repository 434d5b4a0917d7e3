// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colour values as the rest of the program stores them: 0x00BBGGRR, red in
// the low byte. Values with the top bit set name a system colour by index and
// are resolved through a widget's palette when drawn.
// The names live in namespace rixlib, so that a program using the library
// keeps its global namespace; Dorvane takes them unqualified through
// gauge/ColorNames.h.
#include <QColor>
#include <QPalette>
#include <QtGlobal>

namespace rixlib {

using TColor = quint32;

constexpr TColor clSystemColor = 0x80000000u;

// System colours (index as on the original platform).
constexpr TColor clScrollBar       = clSystemColor | 0x00;
constexpr TColor clBackground      = clSystemColor | 0x01;
constexpr TColor clActiveCaption   = clSystemColor | 0x02;
constexpr TColor clMenu            = clSystemColor | 0x04;
constexpr TColor clWindow          = clSystemColor | 0x05;
constexpr TColor clWindowFrame     = clSystemColor | 0x06;
constexpr TColor clMenuText        = clSystemColor | 0x07;
constexpr TColor clWindowText      = clSystemColor | 0x08;
constexpr TColor clCaptionText     = clSystemColor | 0x09;
constexpr TColor clHighlight       = clSystemColor | 0x0D;
constexpr TColor clHighlightText   = clSystemColor | 0x0E;
constexpr TColor clBtnFace         = clSystemColor | 0x0F;
constexpr TColor clBtnShadow       = clSystemColor | 0x10;
constexpr TColor clGrayText        = clSystemColor | 0x11;
constexpr TColor clBtnText         = clSystemColor | 0x12;
constexpr TColor clBtnHighlight    = clSystemColor | 0x14;
constexpr TColor cl3DDkShadow      = clSystemColor | 0x15;
constexpr TColor cl3DLight         = clSystemColor | 0x16;
constexpr TColor clInfoText        = clSystemColor | 0x17;
constexpr TColor clInfoBk          = clSystemColor | 0x18;

// Basic colours.
constexpr TColor clBlack   = 0x000000;
constexpr TColor clMaroon  = 0x000080;
constexpr TColor clGreen   = 0x008000;
constexpr TColor clOlive   = 0x008080;
constexpr TColor clNavy    = 0x800000;
constexpr TColor clPurple  = 0x800080;
constexpr TColor clTeal    = 0x808000;
constexpr TColor clGray    = 0x808080;
constexpr TColor clSilver  = 0xC0C0C0;
constexpr TColor clRed     = 0x0000FF;
constexpr TColor clLime    = 0x00FF00;
constexpr TColor clYellow  = 0x00FFFF;
constexpr TColor clBlue    = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua    = 0xFFFF00;
constexpr TColor clWhite   = 0xFFFFFF;

inline QColor ColorToQColor(TColor c, const QPalette& pal)
{
    if (c & clSystemColor) {
        switch (c & 0xFF) {
        case 0x01: return pal.color(QPalette::Window);
        case 0x02: return pal.color(QPalette::Highlight);
        case 0x04: return pal.color(QPalette::Window);
        case 0x05: return pal.color(QPalette::Base);
        case 0x06: return pal.color(QPalette::Shadow);
        case 0x07: return pal.color(QPalette::WindowText);
        case 0x08: return pal.color(QPalette::WindowText);
        case 0x09: return pal.color(QPalette::HighlightedText);
        case 0x0D: return pal.color(QPalette::Highlight);
        case 0x0E: return pal.color(QPalette::HighlightedText);
        case 0x0F: return pal.color(QPalette::Button);
        case 0x10: return pal.color(QPalette::Dark);
        case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
        case 0x12: return pal.color(QPalette::ButtonText);
        case 0x14: return pal.color(QPalette::Light);
        case 0x15: return pal.color(QPalette::Shadow);
        case 0x16: return pal.color(QPalette::Midlight);
        case 0x17: return pal.color(QPalette::ToolTipText);
        case 0x18: return pal.color(QPalette::ToolTipBase);
        default:   return pal.color(QPalette::Window);
        }
    }
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline TColor QColorToColor(const QColor& c)
{
    const QRgb rgb = c.rgb();
    return TColor(qRed(rgb)) | (TColor(qGreen(rgb)) << 8) | (TColor(qBlue(rgb)) << 16);
}

} // namespace rixlib
