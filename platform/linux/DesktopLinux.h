// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Linux desktop: the freedesktop pieces, with the Wayland/X11 choice.
#include "platform/Desktop.h"
#include "platform/posix/InstanceLock.h"

namespace platform {

class LinuxDesktop : public Desktop {
public:
    // The lock files go where paths says.
    explicit LinuxDesktop(DataPaths& paths);

    void PrepareGuiPlatform() override;
    bool DrawsOwnCaption() override;
    bool AcquireSingleInstance(const QString& name) override;
    void ReleaseSingleInstances() override;
    void SetNoTaskbarEntry(QWidget* window) override;
    void SetFixedOnEveryDesktop(QWidget* window) override;
    QMargins WindowFrame(const QWidget* window) override;
    QEvent::Type WindowFrameChangeEvent() override;
    bool PointerButtonDown() override;
    bool CanPlaceWindows() override;
    std::unique_ptr<IconThemeCheck> NewIconThemeCheck() override;

private:
    InstanceLocks locks_;
};

} // namespace platform
