// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg/ShellImpl.h"

#include "platform/Drives.h"
#include "platform/xdg/FileCopy.h"
#include "platform/common/FileCopyDialogs.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

// Turns paths that begin with a drive letter into local folders, then opens them or queues a copy
// into them. DesktopShell looks the letter up in Drives and passes the folder to a FolderLauncher,
// which tries a file manager on the session bus or the desktop's default handler. Copies go to a
// CopyQueue made on first use. Paths to open travel as QString, copy destinations as bytes.
constexpr int kFileManagerTimeoutMs = 3000;

class SystemFolderLauncher : public FolderLauncher {
public:
    // True means that a process was started or the URL was handed over, not that a window came up.
    // QDesktopServices is tried both when xdg-open is missing and when it does not start.
    bool openWithDefault(const QString& path) override
    {
        // The path is one argument; no shell ever sees it.
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!xdgOpen.isEmpty() && QProcess::startDetached(xdgOpen, {path}))
            return true;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    // Without a session bus, done runs before this method returns; otherwise it runs later, from
    // the event loop.
    void showInFileManager(const QString& path, std::function<void(bool)> done) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            done(false);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // The watcher has no parent and deletes itself after the reply. The time limit turns
        // silence into an error, so the fallback is not held up for long.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [done = std::move(done)](QDBusPendingCallWatcher* w) {
                             done(!w->isError());
                             w->deleteLater();
                         });
    }
};

} // namespace

std::unique_ptr<FolderLauncher> systemFolderLauncher()
{
    return std::make_unique<SystemFolderLauncher>();
}

// A null launcher or an empty factory is replaced by the real one. Drives is kept by reference and
// must outlive the shell.
DesktopShell::DesktopShell(Drives& drives, std::unique_ptr<FolderLauncher> launcher, UiFactory ui)
    : drives_(drives)
    , launcher_(launcher ? std::move(launcher) : systemFolderLauncher())
    , uiFactory_(ui ? std::move(ui) : UiFactory([](QWidget* owner) -> std::unique_ptr<filecopy::CopyUi> {
          return std::make_unique<filecopy::DialogCopyUi>(owner);
      }))
{
}

DesktopShell::~DesktopShell()
{
    // The application owns the queue as its parent and may have deleted it already; the QPointer
    // is then null and this does nothing.
    delete queue_.data();
}

namespace {

// The folders below the drive's root, or false when the path leaves it.
bool drivePathParts(const QString& drivePath, QStringList& parts)
{
    if (drivePath.size() < 2 || !drivePath[0].isLetter() || drivePath[1] != QLatin1Char(':'))
        return false;
    QString rest = drivePath.mid(2);
    // "D:\\sub\\dir" becomes "/sub/dir" and then the parts "sub" and "dir"; "D:\\" gives no parts,
    // which stands for the root.
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Compared by whole part: "a..b" passes, while "a/../b" is refused although it would stay
    // inside the drive.
    return !parts.contains(QStringLiteral(".."));
}

} // namespace

QString DesktopShell::resolveDrivePath(Drives& drives, const QString& drivePath)
{
    QStringList parts;
    if (!drivePathParts(drivePath, parts))
        return {};
    const QString root = drives.MountPoint(drivePath[0].toUpper());
    if (root.isEmpty())
        return {};
    return parts.isEmpty() ? root : QDir(root).filePath(parts.join(QLatin1Char('/')));
}

QByteArray DesktopShell::resolveDrivePathBytes(Drives& drives, const QString& drivePath)
{
    QStringList parts;
    if (!drivePathParts(drivePath, parts))
        return {};
    QByteArray root = drives.MountPointBytes(drivePath[0].toUpper());
    if (root.isEmpty() || parts.isEmpty())
        return root;
    // A root of "/" already ends in a slash and must not get a second one.
    if (!root.endsWith('/'))
        root += '/';
    // Only the part below the root is encoded here; the root's own bytes stay untouched.
    return root + QFile::encodeName(parts.join(QLatin1Char('/')));
}

bool DesktopShell::ShellExecute(QWidget*, const QString& verb, const QString& file)
{
    const QString path = resolveDrivePath(drives_, file);
    if (path.isEmpty())
        return false;
    // True tells that the request was made. If no file manager answers, the default handler is
    // tried later and its result is not reported.
    if (verb == QLatin1String("explore")) {
        FolderLauncher* launcher = launcher_.get();
        launcher->showInFileManager(path, [launcher, path](bool ok) {
            if (!ok)
                launcher->openWithDefault(path);
        });
        return true;
    }
    if (verb == QLatin1String("open"))
        return launcher_->openWithDefault(path);
    return false;
}

filecopy::CopyQueue* DesktopShell::queue()
{
    if (!queue_)
        queue_ = new filecopy::CopyQueue(QCoreApplication::instance());
    return queue_;
}

void DesktopShell::CopyFiles(QWidget* owner, const QStringList& sources, const QString& destination)
{
    if (sources.isEmpty())
        return;
    // By the system's bytes: a mount point whose name is not UTF-8 is reached too.
    const QByteArray folder = resolveDrivePathBytes(drives_, destination);
    std::unique_ptr<filecopy::CopyUi> ui = uiFactory_(owner);
    // An unknown drive still gets its message, in turn with the others.
    queue()->enqueue(sources, folder.isEmpty() ? QFile::encodeName(destination) : folder, std::move(ui));
}

} // namespace platform
