// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The freedesktop parts of a port's Desktop: window hints and frames on X11
// (EWMH, Motif hints; Qt's own answers on another window system) and the
// icon theme's caches. The port's Desktop calls these.
#include "platform/Desktop.h"

#include <memory>

namespace platform {

namespace x11 {

void SetNoTaskbarEntry(QWidget* window);
void SetFixedOnEveryDesktop(QWidget* window);
QMargins WindowFrame(const QWidget* window);
QEvent::Type WindowFrameChangeEvent();
bool PointerButtonDown();

} // namespace x11

// The icon theme's caches, read when it is made.
class XdgIconThemeCheck : public IconThemeCheck {
public:
    XdgIconThemeCheck();
    ~XdgIconThemeCheck() override;
    XdgIconThemeCheck(const XdgIconThemeCheck&) = delete;
    XdgIconThemeCheck& operator=(const XdgIconThemeCheck&) = delete;
    bool MayHave(const QString& name) const override;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace platform
