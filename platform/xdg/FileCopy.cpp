// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg/FileCopy.h"

#include "platform/SystemCalls.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::filecopy {

namespace {

// Copies files, folders and symbolic links into a destination folder on a worker thread, with
// questions, errors and progress going through a CopyUi. enqueue() hands a job to work(), which
// runs one CopyEngine per job; the used CopyUi then travels back through a queued reap(), which
// destroys it before emitting finished. Within a run, scan() totals the bytes first, then
// copyItem() dispatches on the file type and copyDir() calls back into it for children. Files and
// links are built under a temporary name and commit() renames them into place. Step::Stop unwinds
// the whole run, with the reason already stored in result_.
QString show(const QByteArray& name) { return QFile::decodeName(name); }

// Names listed in the message about special files; the rest are counted.
constexpr qsizetype kListedSkipped = 10;

QByteArray join(const QByteArray& dir, const QByteArray& name)
{
    if (dir.endsWith('/'))
        return dir + name;
    return dir + '/' + name;
}

QByteArray baseName(QByteArray path)
{
    // "/home/a//" is cut to "/home/a" and gives "a". The size check keeps a lone "/" from being
    // chopped away; its base name comes out empty.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Returns an empty array when the path can't be resolved, which copyDir takes as "unknown" and
// then skips its containment test. realpath allocates the result itself, so it must be freed here.
QByteArray canonical(const QByteArray& path)
{
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// Temporary names live in the destination folder, so the final rename
// stays on one filesystem; the visible name is cut to keep under NAME_MAX.
QByteArray tempName(const QByteArray& name)
{
    QByteArray stem = name;
    constexpr qsizetype maxStem = 200;
    if (stem.size() > maxStem) {
        // stem[cut] is the first byte dropped; while it is a continuation byte the cut would split
        // a character. With a three-byte character at bytes 199 to 201, cut moves from 200 to 199
        // and the whole character goes.
        qsizetype cut = maxStem;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;   // keep UTF-8 sequences whole
        stem.truncate(cut);
    }
    return "." + stem + ".dorvane-part-";
}

QByteArray randomSuffix()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Six characters, as many as mkostemp fills in for regular files. sizeof counts the
    // terminating NUL, hence the minus one, and bounded() excludes its upper limit.
    QByteArray s(6, '0');
    for (char& c : s)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))];
    return s;
}

// Flushing a file doesn't flush its directory entry, so the folder is synced as well to make new
// names and renames last. This is best effort: failures are ignored.
void syncDir(const QByteArray& dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Flags of 0 follow a link at path; copyLink passes AT_SYMLINK_NOFOLLOW so the link itself gets
// the times and not whatever it points to.
void keepTimes(const QByteArray& path, const struct stat& st, int flags)
{
    const struct timespec times[2] = { st.st_atim, st.st_mtim };
    ::utimensat(AT_FDCWD, path.constData(), times, flags);   // not every filesystem keeps them
}

// Reads the whole folder before anything is done with it, so no directory handle stays open during
// recursion. On a read error err is set and the names found so far are still returned; scan uses
// them, copyDir discards them.
std::vector<QByteArray> listDir(const QByteArray& path, int& err)
{
    std::vector<QByteArray> names;
    err = 0;
    DIR* dir = ::opendir(path.constData());
    if (!dir) {
        err = errno;
        return names;
    }
    // readdir returns null both at the end and on failure, and only errno tells them apart. It has
    // to be cleared before each call, as the loop body may have changed it.
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
        errno = 0;
    }
    if (errno)
        err = errno;
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

CopyEngine::CopyEngine(CopyUi& ui) : ui_(ui) {}

ssize_t CopyEngine::writeSome(int fd, const void* data, size_t size)
{
    // write_, when set, stands in for the system call and must keep its contract: a negative
    // result with errno set on failure, otherwise the number of bytes taken, which may be short.
    return write_ ? write_(fd, data, size) : ::write(fd, data, size);
}

CopyEngine::Step CopyEngine::fail(CopyProblem::What what, const QByteArray& file, int error)
{
    result_ = CopyResult::Failed;
    CopyProblem problem;
    problem.what = what;
    problem.file = show(file);
    problem.error = error;
    ui_.showError(problem);
    return Step::Stop;
}

CopyEngine::Step CopyEngine::cancel()
{
    result_ = CopyResult::Cancelled;
    return Step::Stop;
}

// A FIFO would block the copy and a device is no data to copy: the rest of
// the folder goes on.
CopyEngine::Step CopyEngine::skipSpecial(const QByteArray& src)
{
    if (skipped_.size() < kListedSkipped)
        skipped_.append(show(src));
    ++skippedCount_;
    return Step::Go;
}

void CopyEngine::reportSkipped()
{
    if (skippedCount_ == 0)
        return;
    CopyProblem problem;
    if (skippedCount_ == 1) {
        problem.what = CopyProblem::SpecialFile;
        problem.file = skipped_.first();
    } else {
        problem.what = CopyProblem::SpecialFilesSkipped;
        problem.files = skipped_;
        // With 12 special files, files holds the first 10 names and more is 2.
        problem.more = skippedCount_ - skipped_.size();
    }
    ui_.showError(problem);
}

bool CopyEngine::checkCancel()
{
    if (!ui_.cancelled())
        return false;
    cancel();
    return true;
}

// Device and inode together identify a folder whatever path led to it, so a loop is noticed even
// though its path keeps growing.
bool CopyEngine::onActivePath(const struct stat& st) const
{
    return std::any_of(active_.begin(), active_.end(),
                       [&](const DirId& d) { return d.dev == st.st_dev && d.ino == st.st_ino; });
}

// Adds up the sizes of regular files for the progress total. Anything unreadable is passed over
// silently here, because the copy itself reports it. The total is an estimate, since files can
// change before they are copied.
void CopyEngine::scan(const QByteArray& path, std::vector<DirId>& active)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISREG(st.st_mode)) {
        total_ += quint64(st.st_size);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    for (const DirId& d : active)
        if (d.dev == st.st_dev && d.ino == st.st_ino)
            return;
    // Holds only the chain of folders from the source down to this one. Popping on the way out
    // lets the same folder count again when it is reached through a sibling, as the copy does too.
    active.push_back({st.st_dev, st.st_ino});
    int err = 0;
    for (const QByteArray& name : listDir(path, err))
        scan(join(path, name), active);
    active.pop_back();
}

CopyResult CopyEngine::run(const QStringList& sources, const QString& destination)
{
    return run(sources, QFile::encodeName(destination));
}

CopyResult CopyEngine::run(const QStringList& sources, const QByteArray& dst)
{
    result_ = CopyResult::Done;
    replaceAll_ = false;
    done_ = total_ = 0;
    active_.clear();
    skipped_.clear();
    skippedCount_ = 0;

    struct stat dst_st;
    // stat follows links, so a link to a folder is accepted as the destination.
    if (::stat(dst.constData(), &dst_st) != 0 || !S_ISDIR(dst_st.st_mode)) {
        fail(CopyProblem::DestinationMissing, dst);
        return result_;
    }
    ui_.progress(0, 0, QString());   // the clock for the progress dialog starts before a long scan
    for (const QString& s : sources) {
        std::vector<DirId> active;
        scan(QFile::encodeName(s), active);
    }
    ui_.progress(0, total_, QString());

    for (const QString& s : sources) {
        if (checkCancel())
            break;
        QByteArray src = QFile::encodeName(s);
        while (src.size() > 1 && src.endsWith('/'))
            src.chop(1);
        if (copyItem(src, dst, baseName(src)) == Step::Stop)
            break;
    }
    syncDir(dst);
    // Files already in place, special files and size changes can leave the running count off the
    // total, so a completed run reports the full amount explicitly.
    if (result_ == CopyResult::Done)
        ui_.progress(total_, total_, QString());
    // Skipped special files don't alter result_: a run that skipped some can still be Done. They
    // are reported after a failure too, but not once the user has cancelled.
    if (result_ != CopyResult::Cancelled)
        reportSkipped();
    return result_;
}

CopyEngine::Step CopyEngine::copyItem(const QByteArray& src, const QByteArray& dstDir, const QByteArray& name)
{
    struct stat st;
    if (::lstat(src.constData(), &st) != 0)
        return fail(CopyProblem::CannotRead, src, errno);

    // The same object on both sides: it is already where it should go.
    struct stat tst;
    const QByteArray target = join(dstDir, name);
    // Also true when the target is a hard link to the source. It must come before the type
    // dispatch, or the user would be asked to replace a file with itself.
    if (::lstat(target.constData(), &tst) == 0 && tst.st_dev == st.st_dev && tst.st_ino == st.st_ino)
        return Step::Go;

    if (S_ISDIR(st.st_mode))
        return copyDir(src, st, dstDir, name);
    if (S_ISREG(st.st_mode))
        return copyFile(src, st, dstDir, name);
    if (S_ISLNK(st.st_mode))
        return copyLink(src, st, dstDir, name);
    return skipSpecial(src);
}

CopyEngine::Step CopyEngine::copyDir(const QByteArray& src, const struct stat& st,
                                     const QByteArray& dstDir, const QByteArray& name)
{
    if (active_.empty()) {
        // Top level: a folder dropped into itself or one of its subfolders
        // would copy forever.
        const QByteArray from = canonical(src);
        const QByteArray into = canonical(dstDir);
        // Copying /a/b into /a/b/c is refused, while /a/bc passes because of the added slash. "/"
        // needs its own test, since "/" plus a slash would match no canonical path.
        if (!from.isEmpty() && !into.isEmpty()
            && (from == "/" || into == from || into.startsWith(from + '/')))
            return fail(CopyProblem::IntoItself, name);
    }
    if (onActivePath(st))
        return Step::Go;   // a bind mount looping back: its contents are being copied already

    const QByteArray target = join(dstDir, name);
    bool created = false;
    struct stat tst;
    if (::lstat(target.constData(), &tst) == 0) {
        // lstat doesn't follow links, so a link to a folder at the target counts as a non-folder
        // and refuses the copy. A real folder is merged into.
        if (!S_ISDIR(tst.st_mode))
            return fail(CopyProblem::FolderOverFile, name);
    } else {
        // The owner needs write and search access while the contents arrive, and the source's own
        // mode may lack it. The final mode is set once the children are done.
        if (::mkdir(target.constData(), 0700) != 0)
            return fail(CopyProblem::CannotCreateFolder, name, errno);
        created = true;
    }

    int err = 0;
    const std::vector<QByteArray> names = listDir(src, err);
    if (err)
        return fail(CopyProblem::CannotReadFolder, src, err);

    // Must be popped on every way out of the loop, hence the break rather than a return: an empty
    // active_ is how the next source is recognised as top level.
    active_.push_back({st.st_dev, st.st_ino});
    Step step = Step::Go;
    for (const QByteArray& child : names) {
        if (checkCancel() || copyItem(join(src, child), target, child) == Step::Stop) {
            step = Step::Stop;
            break;
        }
    }
    active_.pop_back();

    // A folder that was there before keeps its own mode and times. A new one gets the source's
    // even when the copy stopped halfway.
    if (created) {
        ::chmod(target.constData(), st.st_mode & 07777);
        keepTimes(target, st, 0);   // after the contents, which touch the folder's time
    }
    if (step == Step::Go)
        syncDir(target);
    return step;
}

// Go with skip set means leave this item and carry on; Stop means the user cancelled. Once
// ReplaceAll is chosen, no more questions are asked until the next run() resets it.
CopyEngine::Step CopyEngine::decideReplace(const QByteArray& name, const QByteArray& dstDir, bool& skip)
{
    skip = false;
    if (replaceAll_)
        return Step::Go;
    switch (ui_.askReplace(show(name), show(dstDir))) {
    case CopyUi::Answer::ReplaceAll:
        replaceAll_ = true;
        return Step::Go;
    case CopyUi::Answer::Replace:
        return Step::Go;
    case CopyUi::Answer::Skip:
        skip = true;
        return Step::Go;
    case CopyUi::Answer::Cancel:
        break;
    }
    return cancel();
}

// Takes over tmp: it is either renamed to target or unlinked. Without replace, an existing target
// must not be overwritten, so the exclusive rename is tried first.
CopyEngine::Step CopyEngine::commit(const QByteArray& tmp, const QByteArray& target, const QByteArray& name,
                                    const QByteArray& dstDir, bool replace)
{
    for (;;) {
        int rc;
        if (replace) {
            rc = ::rename(tmp.constData(), target.constData());
        } else {
            rc = port::RenameNoReplace(tmp.constData(), target.constData());
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // No exclusive rename here; the target was checked just before.
                struct stat tst;
                if (::lstat(target.constData(), &tst) != 0)
                    rc = ::rename(tmp.constData(), target.constData());
                else
                    errno = EEXIST;
            }
        }
        if (rc == 0)
            return Step::Go;
        const int err = errno;
        if (err == EEXIST && !replace) {
            // Someone created the target while we copied.
            bool skip = false;
            if (decideReplace(name, dstDir, skip) == Step::Stop || skip) {
                ::unlink(tmp.constData());
                return skip ? Step::Go : Step::Stop;
            }
            // Goes round again with a plain rename, which overwrites, so EEXIST can't lead to a
            // second question.
            replace = true;
            continue;
        }
        ::unlink(tmp.constData());
        return fail(CopyProblem::CannotCopy, name, err);
    }
}

// Something already at the target: a folder refuses the copy, a file or a
// link is replaced only when the user says so.
CopyEngine::Step CopyEngine::settleExisting(const QByteArray& target, const QByteArray& dstDir,
                                            const QByteArray& name, bool& replace, bool& skip)
{
    replace = skip = false;
    struct stat tst;
    if (::lstat(target.constData(), &tst) != 0)
        return Step::Go;
    if (S_ISDIR(tst.st_mode))
        return fail(CopyProblem::FileOverFolder, name);
    if (decideReplace(name, dstDir, skip) == Step::Stop)
        return Step::Stop;
    replace = !skip;
    return Step::Go;
}

CopyEngine::Step CopyEngine::copyFile(const QByteArray& src, const struct stat& st,
                                      const QByteArray& dstDir, const QByteArray& name)
{
    const QByteArray target = join(dstDir, name);
    bool replace = false, skip = false;
    if (settleExisting(target, dstDir, name, replace, skip) == Step::Stop)
        return Step::Stop;
    if (skip) {
        // Skipped bytes count as done, otherwise progress would lag behind the total that scan()
        // included them in.
        done_ += quint64(st.st_size);
        ui_.progress(done_, total_, show(name));
        return Step::Go;
    }

    // Non-blocking, then checked again: a FIFO or device swapped in since
    // the look above must not hang the worker in open or read.
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (in < 0)
        return fail(CopyProblem::CannotRead, src, errno);
    struct stat ist;
    if (::fstat(in, &ist) != 0) {
        const int err = errno;
        ::close(in);
        return fail(CopyProblem::CannotRead, src, err);
    }
    if (!S_ISREG(ist.st_mode)) {
        ::close(in);
        return skipSpecial(src);   // what was at the target is left as it was
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);

    // mkostemp replaces the six X's in place and creates the file for the owner alone; the
    // source's mode is applied once the data is written.
    QByteArray tmp = join(dstDir, tempName(name)) + "XXXXXX";
    const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return fail(CopyProblem::CannotCopy, name, err);
    }

    ui_.progress(done_, total_, show(name));
    std::vector<char> buffer(chunk_);
    int err = 0;
    bool readFailed = false;
    bool stopped = false;
    for (;;) {
        if (checkCancel()) {
            stopped = true;
            break;
        }
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            readFailed = true;
            break;
        }
        if (got == 0)
            break;
        ssize_t off = 0;
        while (off < got) {
            const ssize_t put = writeSome(out, buffer.data() + off, size_t(got - off));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            // No progress and no errno: treated as a full disk, since retrying could loop forever.
            if (put == 0) {
                err = ENOSPC;
                break;
            }
            off += put;
        }
        if (err)
            break;
        done_ += quint64(got);
        ui_.progress(done_, total_, show(name));
    }
    ::close(in);

    if (!err && !stopped) {
        ::fchmod(out, st.st_mode & 07777);   // refused on some filesystems; the data matters more
        const struct timespec times[2] = { st.st_atim, st.st_mtim };
        ::futimens(out, times);
        // EINVAL means this kind of file can't be synced, which is no loss of data. Other errors
        // are, and keep the file from being committed.
        if (::fsync(out) != 0 && errno != EINVAL)
            err = errno;
    }
    // Some filesystems report a failed write only at close. The close comes first in the condition
    // so that it runs whatever happened before.
    if (::close(out) != 0 && !err && !stopped && errno != EINTR)
        err = errno;

    if (stopped || err) {
        ::unlink(tmp.constData());
        if (stopped)
            return Step::Stop;
        if (readFailed)
            return fail(CopyProblem::CannotRead, src, err);
        return fail(CopyProblem::CannotCopy, name, err);
    }
    return commit(tmp, target, name, dstDir, replace);
}

CopyEngine::Step CopyEngine::copyLink(const QByteArray& src, const struct stat& st,
                                      const QByteArray& dstDir, const QByteArray& name)
{
    const QByteArray target = join(dstDir, name);
    bool replace = false, skip = false;
    if (settleExisting(target, dstDir, name, replace, skip) == Step::Stop)
        return Step::Stop;
    if (skip)
        return Step::Go;

    // Some filesystems report size 0 for links, so PATH_MAX stands in. The extra byte exposes
    // truncation: for a size of 11 the buffer is 12, and a readlink result of 12 means the link
    // may be longer.
    QByteArray linkTo(qsizetype(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t len = ::readlink(src.constData(), linkTo.data(), size_t(linkTo.size()));
    if (len < 0 || len >= linkTo.size())
        return fail(CopyProblem::CannotReadLink, src, len < 0 ? errno : ENAMETOOLONG);
    linkTo.truncate(len);

    const QByteArray prefix = join(dstDir, tempName(name));
    QByteArray tmp;
    // symlink has no counterpart to mkostemp, so random names are tried until one is free. Only a
    // name collision is retried, and not without end.
    for (int attempt = 0;; ++attempt) {
        tmp = prefix + randomSuffix();
        if (::symlink(linkTo.constData(), tmp.constData()) == 0)
            break;
        if (errno != EEXIST || attempt > 100)
            return fail(CopyProblem::CannotCopyLink, name, errno);
    }
    keepTimes(tmp, st, AT_SYMLINK_NOFOLLOW);
    return commit(tmp, target, name, dstDir, replace);
}

// ---------------------------------------------------------------------------

CopyQueue::CopyQueue(QObject* parent) : QObject(parent)
{
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &CopyQueue::shutdown);
}

CopyQueue::~CopyQueue()
{
    shutdown();
}

void CopyQueue::enqueue(const QStringList& sources, const QString& destination, std::unique_ptr<CopyUi> ui)
{
    enqueue(sources, QFile::encodeName(destination), std::move(ui));
}

// The ui is created by the caller, used by the worker during the run and destroyed away from the
// worker again. thread_ is not covered by the mutex, so enqueue and shutdown belong on the same
// thread.
void CopyQueue::enqueue(const QStringList& sources, const QByteArray& destination, std::unique_ptr<CopyUi> ui)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;   // ui goes with this scope, on the caller's thread
        pending_.push_back(Job{sources, destination, std::move(ui)});
    }
    wake_.notify_all();
    // The worker starts with the first job and then stays for later ones, so jobs run one at a
    // time in the order they were queued.
    if (!thread_) {
        thread_ = QThread::create([this] { work(); });
        thread_->setObjectName(QStringLiteral("file copy"));
        thread_->start();
    }
}

void CopyQueue::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            // Stopping wins over waiting jobs: those left in pending_ are never started, and
            // shutdown() destroys them.
            if (stopping_)
                return;
            job = std::move(pending_.front());
            pending_.pop_front();
            running_ = job.ui.get();
        }
        CopyEngine engine(*job.ui);
        const CopyResult result = engine.run(job.sources, job.destination);
        {
            // running_ is cleared in the same locked step that gives the ui away, so shutdown()
            // can't call abort() on one that reap() has already destroyed.
            std::lock_guard lock(mutex_);
            running_ = nullptr;
            done_.emplace_back(std::move(job.ui), result);
        }
        // Queued, so reap() runs on the queue object's thread rather than here.
        QMetaObject::invokeMethod(this, [this] { reap(); }, Qt::QueuedConnection);
    }
}

void CopyQueue::reap()
{
    std::vector<std::pair<std::unique_ptr<CopyUi>, CopyResult>> done;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that destroying the uis and emitting finished happen without the lock.
        // One call may collect several results, and a later one then finds the list empty.
        done.swap(done_);
    }
    for (auto& [ui, result] : done) {
        ui.reset();
        emit finished(result);
    }
}

// Runs at aboutToQuit and again from the destructor; the second call finds no thread and empty
// lists. abort() has to come before the wait, as the worker may be sitting in a question to the
// user.
void CopyQueue::shutdown()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (running_)
            running_->abort();
    }
    wake_.notify_all();
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    // Emptied only after the worker has ended, so nothing can be added to done_ any more. The uis
    // are destroyed on this thread, after the lock is released, and finished is not emitted for
    // them.
    std::deque<Job> pending;
    std::vector<std::pair<std::unique_ptr<CopyUi>, CopyResult>> done;
    {
        std::lock_guard lock(mutex_);
        pending.swap(pending_);
        done.swap(done_);
    }
}

} // namespace platform::filecopy
