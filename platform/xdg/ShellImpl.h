// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop side of the shell actions: folders open in the user's file
// manager, dropped files go through the copy queue.
#include "platform/Drives.h"
#include "platform/Shell.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace platform::filecopy { class CopyQueue; class CopyUi; }

namespace platform {

// How folders reach the file manager; replaced in tests.
class FolderLauncher {
public:
    virtual ~FolderLauncher() = default;
    // The desktop's default handler for folders. True when it started.
    virtual bool openWithDefault(const QString& path) = 0;
    // Asks the running file manager to show the folder; done(false) when
    // no file manager answers. Must not block.
    virtual void showInFileManager(const QString& path, std::function<void(bool ok)> done) = 0;
};

std::unique_ptr<FolderLauncher> systemFolderLauncher();

class DesktopShell : public Shell {
public:
    using UiFactory = std::function<std::unique_ptr<filecopy::CopyUi>(QWidget* owner)>;

    // Drive letters are looked up in drives.
    explicit DesktopShell(Drives& drives, std::unique_ptr<FolderLauncher> launcher = nullptr, UiFactory ui = nullptr);
    ~DesktopShell() override;

    bool ShellExecute(QWidget* owner, const QString& verb, const QString& file) override;
    void CopyFiles(QWidget* owner, const QStringList& sources, const QString& destination) override;

    // "D:", "D:\\" or "D:\\sub\\dir" to a local folder; empty when the
    // letter has no mount point or the path leaves it.
    static QString resolveDrivePath(Drives& drives, const QString& drivePath);
    // The same as the system names it, for a copy into the drive.
    static QByteArray resolveDrivePathBytes(Drives& drives, const QString& drivePath);

    filecopy::CopyQueue* queue();

private:
    Drives& drives_;
    std::unique_ptr<FolderLauncher> launcher_;
    UiFactory uiFactory_;
    QPointer<filecopy::CopyQueue> queue_;
};

} // namespace platform
