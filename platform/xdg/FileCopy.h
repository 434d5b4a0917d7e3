// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying dropped files into a folder the way a desktop shell does it:
// questions before replacing, folders with their contents, links as links,
// and never a half-written or truncated file left behind.
#include "platform/common/CopyUi.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

class QThread;

namespace platform::filecopy {

enum class CopyResult { Done, Cancelled, Failed };

class CopyEngine {
public:
    explicit CopyEngine(CopyUi& ui);

    // Replaces write(2) for file data (tests inject failures with it).
    using WriteFn = std::function<ssize_t(int fd, const void* data, size_t size)>;
    void setWriteFunction(WriteFn fn) { write_ = std::move(fn); }
    // Bytes read and written per step; progress and cancel are checked
    // between steps.
    void setChunkSize(size_t bytes) { chunk_ = bytes ? bytes : 1; }

    // Copies each source (file, folder or link) into the existing folder
    // destination. Stops at the first failure, after reporting it. Special
    // files (FIFOs, sockets, devices) are passed over and named in one
    // message at the end.
    CopyResult run(const QStringList& sources, const QString& destination);
    // The destination as the system names it, byte for byte.
    CopyResult run(const QStringList& sources, const QByteArray& destination);

private:
    struct DirId { dev_t dev; ino_t ino; };
    enum class Step { Go, Stop };

    Step copyItem(const QByteArray& src, const QByteArray& dstDir, const QByteArray& name);
    Step copyDir(const QByteArray& src, const struct stat& st, const QByteArray& dstDir,
                 const QByteArray& name);
    Step copyFile(const QByteArray& src, const struct stat& st, const QByteArray& dstDir,
                  const QByteArray& name);
    Step copyLink(const QByteArray& src, const struct stat& st, const QByteArray& dstDir,
                  const QByteArray& name);
    // Asks about an existing target; Go with replace set, Go with skip set,
    // or Stop (cancelled).
    Step decideReplace(const QByteArray& name, const QByteArray& dstDir, bool& skip);
    Step settleExisting(const QByteArray& target, const QByteArray& dstDir, const QByteArray& name, bool& replace,
                        bool& skip);
    Step commit(const QByteArray& tmp, const QByteArray& target, const QByteArray& name,
                const QByteArray& dstDir, bool replace);
    Step fail(CopyProblem::What what, const QByteArray& file, int error = 0);
    Step skipSpecial(const QByteArray& src);
    void reportSkipped();
    Step cancel();
    bool checkCancel();
    void scan(const QByteArray& path, std::vector<DirId>& active);
    bool onActivePath(const struct stat& st) const;
    ssize_t writeSome(int fd, const void* data, size_t size);

    CopyUi& ui_;
    WriteFn write_;
    size_t chunk_ = 1 << 20;
    bool replaceAll_ = false;
    CopyResult result_ = CopyResult::Done;
    quint64 done_ = 0;
    quint64 total_ = 0;
    std::vector<DirId> active_;
    QStringList skipped_;   // special files passed over, the first few
    qsizetype skippedCount_ = 0;
};

// Runs copy operations one after the other on a worker thread. Each
// operation has its own UI, which the queue deletes on its own thread
// once the operation is over.
class CopyQueue : public QObject {
    Q_OBJECT
public:
    explicit CopyQueue(QObject* parent = nullptr);
    ~CopyQueue() override;

    void enqueue(const QStringList& sources, const QString& destination, std::unique_ptr<CopyUi> ui);
    void enqueue(const QStringList& sources, const QByteArray& destination, std::unique_ptr<CopyUi> ui);
    // Cancels the running and the waiting operations and waits for the
    // worker; called by the destructor and when the application quits.
    void shutdown();

signals:
    void finished(platform::filecopy::CopyResult result);

private:
    struct Job {
        QStringList sources;
        QByteArray destination;
        std::unique_ptr<CopyUi> ui;
    };
    void work();
    void reap();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> pending_;
    CopyUi* running_ = nullptr;
    std::vector<std::pair<std::unique_ptr<CopyUi>, CopyResult>> done_;
    bool stopping_ = false;
    QThread* thread_ = nullptr;
};

} // namespace platform::filecopy
