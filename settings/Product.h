// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Product caption shown in the window title, the dialog and the About text.
inline constexpr const char* ProductCaption = "Dorvane V1.1";
