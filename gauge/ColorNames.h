// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The library's colour names, unqualified, as Dorvane's own code and tests
// write them. Not installed: a program that only uses rixlib keeps them in
// namespace rixlib.
#include "gauge/Colors.h"

using rixlib::TColor;
using rixlib::clSystemColor;
using rixlib::clScrollBar;
using rixlib::clBackground;
using rixlib::clActiveCaption;
using rixlib::clMenu;
using rixlib::clWindow;
using rixlib::clWindowFrame;
using rixlib::clMenuText;
using rixlib::clWindowText;
using rixlib::clCaptionText;
using rixlib::clHighlight;
using rixlib::clHighlightText;
using rixlib::clBtnFace;
using rixlib::clBtnShadow;
using rixlib::clGrayText;
using rixlib::clBtnText;
using rixlib::clBtnHighlight;
using rixlib::cl3DDkShadow;
using rixlib::cl3DLight;
using rixlib::clInfoText;
using rixlib::clInfoBk;
using rixlib::clBlack;
using rixlib::clMaroon;
using rixlib::clGreen;
using rixlib::clOlive;
using rixlib::clNavy;
using rixlib::clPurple;
using rixlib::clTeal;
using rixlib::clGray;
using rixlib::clSilver;
using rixlib::clRed;
using rixlib::clLime;
using rixlib::clYellow;
using rixlib::clBlue;
using rixlib::clFuchsia;
using rixlib::clAqua;
using rixlib::clWhite;
using rixlib::ColorToQColor;
using rixlib::QColorToColor;
