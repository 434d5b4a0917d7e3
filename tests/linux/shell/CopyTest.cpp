// SPDX-License-Identifier: GPL-3.0-or-later
// The copy engine on real temporary folders, driven by a scripted UI.
#include "platform/xdg/FileCopy.h"
#include "platform/common/FileCopyDialogs.h"
#include "tests/linux/support/FakeCopy.h"
#include "tests/linux/devmon/PrivateMountNamespace.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform::filecopy;
using Answer = CopyUi::Answer;

namespace {

// Qt's check macros return only from the function they stand in, so a failed check here marks the
// test failed but the calling test still runs on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(data), data.size());
}

// A file that cannot be opened gives a marker text, not an empty array, so a missing file cannot
// pass for an empty one in a comparison.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// The bytes repeat every 251 positions, which divides none of the chunk sizes used here, so a
// chunk lost or written in the wrong place shows up. With seed 7, byte 251 is 7 again, while byte
// 4096, the start of a second 4 KiB chunk, is 7 + 80 = 87.
QByteArray pattern(qsizetype size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(seed + i % 251);
    return b;
}

// Every name under dir, hidden ones included, links not followed.
QStringList allEntries(const QString& dir)
{
    QStringList names;
    // QDir::System is what brings in FIFOs, sockets, devices and dangling links. Without
    // FollowSymlinks a link to a folder is listed but not entered, so a link back to the parent
    // cannot make the walk loop.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order, so the list is sorted to compare with a fixed one.
    names.sort();
    return names;
}

// Matches the marker anywhere in the relative path, so a temporary file is found at any depth.
QStringList leftovers(const QString& dir)
{
    return allEntries(dir).filter(QStringLiteral(".dorvane-part-"));
}

// Sets access and modification time alike. AT_SYMLINK_NOFOLLOW stamps a link itself, not the file
// it points to.
void setMtime(const QString& path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// When lstat fails the struct stays zeroed: the mode is then 0, which is no link and no file with
// permissions, so the caller's check fails.
struct stat lstatOf(const QString& path)
{
    struct stat st{};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Gives the text stored in the link, unresolved, so relative, looping and dangling targets can be
// compared as they are. A failure gives a null string.
QString linkTarget(const QString& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    // readlink writes no ending zero; the length must come from its return value.
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, n));
}

// A small tmpfs, only inside the test's private mount namespace.
bool mountTmpfs(const QString& dir, const char* options)
{
    // errno is left as mount set it, for the caller's failure message.
    return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options) == 0;
}

// A special file of the kind its name starts with: "fifo", "socket" or
// "device" (a character device, as root only; false elsewhere).
bool makeSpecial(const QString& path)
{
    // The file name alone picks the kind, by prefix, so "fifo07" and "fifo-dropped" both give a
    // FIFO. A name with neither of the first two prefixes ends up as a socket.
    const QByteArray p = QFile::encodeName(path);
    const QString kind = QFileInfo(path).fileName();
    if (kind.startsWith("fifo"))
        return ::mkfifo(p.constData(), 0600) == 0;
    if (kind.startsWith("device"))
        return ::mknod(p.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room for its ending zero in sun_path, which the zeroed struct supplies.
    // A temporary folder with a very long path makes this return false.
    if (size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    // It is bind that creates the file in the folder; nothing needs to listen on it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0)
        ::close(fd);   // the socket file stays
    return ok;
}

} // namespace

// Each test builds its own temporary folder and its own UI state, so the tests can run alone or in
// any order. A slot ending in _data supplies the rows for the slot of the same name.
class CopyTest : public QObject {
    Q_OBJECT

private slots:
    void copiesTreeWithLinksAndLoops();
    void replaceQuestion_data();
    void replaceQuestion();
    void replaceAllLastsOneOperation();
    void cancelMidCopy_data();
    void cancelMidCopy();
    void writeFailureKeepsOldFile_data();
    void writeFailureKeepsOldFile();
    void folderIntoItselfRefused_data();
    void folderIntoItselfRefused();
    void realDiskFullOrReadOnly_data();
    void realDiskFullOrReadOnly();
    void queueRunsOperationsInTurn();
    void shutdownStopsRunningCopy();
    void dialogsAnswerFromGuiThread();
    void specialFilesPassedOver_data();
    void specialFilesPassedOver();
};

// Copies one tree holding plain files, a relative link, a link to its own parent, two links that
// point at each other and a dangling link, then compares contents, link texts, permissions and
// times.
void CopyTest::copiesTreeWithLinksAndLoops()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("src"), dst = tmp.filePath("dst");
    QVERIFY(QDir().mkpath(src + "/sub") && QDir().mkpath(dst));
    writeFile(src + "/top.txt", "top");
    writeFile(src + "/sub/inner.bin", pattern(300000, 7));
    QVERIFY(QFile::setPermissions(src + "/top.txt", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QCOMPARE(::chmod(QFile::encodeName(src + "/sub").constData(), 0750), 0);
    QCOMPARE(::symlink("../top.txt", QFile::encodeName(src + "/sub/link-to-top").constData()), 0);
    QCOMPARE(::symlink("..", QFile::encodeName(src + "/sub/up").constData()), 0);           // loops to src
    QCOMPARE(::symlink("loopB", QFile::encodeName(src + "/loopA").constData()), 0);
    QCOMPARE(::symlink("loopA", QFile::encodeName(src + "/loopB").constData()), 0);
    QCOMPARE(::symlink("/nowhere/at/all", QFile::encodeName(src + "/dangling").constData()), 0);
    // The folder comes after the link has been made in it, because adding an entry to a folder
    // changes the folder's own time.
    setMtime(src + "/top.txt", 978307200);
    setMtime(src + "/sub/link-to-top", 978307300);
    setMtime(src + "/sub", 1009843200);

    FakeUi ui;
    CopyEngine engine(ui);
    // 300000 bytes make 73 full chunks of 4096 and a last one of 992, so both the loop and the
    // short final chunk are used.
    engine.setChunkSize(4096);
    QCOMPARE(engine.run({src}, dst), CopyResult::Done);
    QVERIFY2(ui.s->errors.isEmpty(), qPrintable(ui.s->errors.value(0).file));
    QVERIFY(ui.s->questions.isEmpty());
    // The total counts the bytes of the two plain files; the five links add nothing to it.
    QCOMPARE(ui.s->total, quint64(3 + 300000));

    const QString out = dst + "/src";
    // "sub/up" appears once with nothing below it: had the link been followed, the tree would
    // repeat under it.
    QCOMPARE(allEntries(out), QStringList({"dangling", "loopA", "loopB", "sub", "sub/inner.bin",
                                           "sub/link-to-top", "sub/up", "top.txt"}));
    QCOMPARE(readFile(out + "/top.txt"), QByteArray("top"));
    QCOMPARE(readFile(out + "/sub/inner.bin"), pattern(300000, 7));
    // The link text must be unchanged, so a relative link in the copy points inside the copy, not
    // back to the source.
    for (const char* link : {"/sub/link-to-top", "/sub/up", "/loopA", "/loopB", "/dangling"}) {
        QVERIFY2(S_ISLNK(lstatOf(out + link).st_mode), link);
        QCOMPARE(linkTarget(out + link), linkTarget(src + link));
    }
    // 0640 is the owner read and write plus group read set on the source above.
    QCOMPARE(lstatOf(out + "/top.txt").st_mode & 07777, mode_t(0640));
    QCOMPARE(lstatOf(out + "/sub").st_mode & 07777, mode_t(0750));
    QCOMPARE(lstatOf(out + "/top.txt").st_mtim.tv_sec, time_t(978307200));
    QCOMPARE(lstatOf(out + "/sub/link-to-top").st_mtim.tv_sec, time_t(978307300));
    // This holds only if the folder gets its time after its contents are in place, since each
    // entry created in it would set the time anew.
    QCOMPARE(lstatOf(out + "/sub").st_mtim.tv_sec, time_t(1009843200));
}

// Each row scripts the answers for a, b and c, which exist at the target. "questions" is smaller
// than three when an answer settles the later files too.
void CopyTest::replaceQuestion_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("replaced");   // per file a, b, c: 'n' new, 'o' old
    QTest::addColumn<CopyResult>("result");

    QTest::newRow("replace each") << QList<Answer>{Answer::Replace, Answer::Replace, Answer::Replace} << 3
                                  << QByteArray("nnn") << CopyResult::Done;
    QTest::newRow("skip each") << QList<Answer>{Answer::Skip, Answer::Skip, Answer::Skip} << 3
                               << QByteArray("ooo") << CopyResult::Done;
    QTest::newRow("replace all") << QList<Answer>{Answer::ReplaceAll} << 1 << QByteArray("nnn") << CopyResult::Done;
    // a is skipped and stays old; the answer for b also covers c, so two questions give "onn".
    QTest::newRow("skip, then replace all") << QList<Answer>{Answer::Skip, Answer::ReplaceAll} << 2
                                            << QByteArray("onn") << CopyResult::Done;
    // a was replaced before the cancel and stays new; cancelling does not undo finished files. b
    // and c stay old.
    QTest::newRow("cancel on the second") << QList<Answer>{Answer::Replace, Answer::Cancel} << 2
                                          << QByteArray("noo") << CopyResult::Cancelled;
}

void CopyTest::replaceQuestion()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(int, questions);
    QFETCH(QByteArray, replaced);
    QFETCH(CopyResult, result);

    QTemporaryDir tmp;
    const QString src = tmp.filePath("src"), dst = tmp.filePath("dst");
    QVERIFY(QDir().mkpath(src) && QDir().mkpath(dst));
    QStringList sources;
    for (const char* n : {"a", "b", "c"}) {
        writeFile(src + '/' + n, QByteArray("new ") + n);
        writeFile(dst + '/' + n, QByteArray("old contents of ") + n);
        sources << src + '/' + n;
    }
    // d has no file of its name at the target, so it raises no question. Its presence afterwards
    // tells whether the run went on to the last source.
    writeFile(src + "/d", "fresh");
    sources << src + "/d";

    FakeUi ui;
    ui.s->answers = answers;
    CopyEngine engine(ui);
    QCOMPARE(engine.run(sources, dst), result);
    QCOMPARE(ui.s->questions.size(), questions);
    QCOMPARE(ui.s->questions.first(), QStringLiteral("a"));
    QVERIFY(ui.s->errors.isEmpty());
    // Old and new contents carry the file's own name, so a file copied onto the wrong target is
    // noticed as well.
    for (int i = 0; i < 3; ++i) {
        const QByteArray n(1, char('a' + i));
        const QByteArray expected = replaced[i] == 'n' ? "new " + n : "old contents of " + n;
        QCOMPARE(readFile(dst + '/' + n), expected);
    }
    // A cancelled operation copies nothing after the question.
    QCOMPARE(QFile::exists(dst + "/d"), result == CopyResult::Done);
    QVERIFY(leftovers(dst).isEmpty());
}

// The same engine runs twice. "Replace all" from the first run must not carry over: the second run
// asks again, gets Skip, and the target keeps the first run's "new".
void CopyTest::replaceAllLastsOneOperation()
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a"), "new");
    QVERIFY(QDir().mkpath(tmp.filePath("dst")));
    writeFile(tmp.filePath("dst/a"), "old");

    FakeUi ui;
    ui.s->answers = {Answer::ReplaceAll, Answer::Skip};
    CopyEngine engine(ui);
    QCOMPARE(engine.run({tmp.filePath("a")}, tmp.filePath("dst")), CopyResult::Done);
    // The source changes between the runs; otherwise a wrong second replacement would leave the
    // same contents and go unseen.
    writeFile(tmp.filePath("a"), "newer");
    QCOMPARE(engine.run({tmp.filePath("a")}, tmp.filePath("dst")), CopyResult::Done);
    QCOMPARE(ui.s->questions.size(), 2);
    QCOMPARE(readFile(tmp.filePath("dst/a")), QByteArray("new"));
}

void CopyTest::cancelMidCopy_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("new file") << false;
    QTest::newRow("replacing a file") << true;
}

// The cancel comes while "big" is being copied. The target folder must then look as it did before,
// with the old file whole if there was one, and "after" must not be started.
void CopyTest::cancelMidCopy()
{
    QFETCH(bool, targetExists);
    QTemporaryDir tmp;
    const QString dst = tmp.filePath("dst");
    QVERIFY(QDir().mkpath(dst));
    writeFile(tmp.filePath("big"), pattern(4 << 20, 1));
    writeFile(tmp.filePath("after"), "after");
    if (targetExists)
        writeFile(dst + "/big", "old big");

    FakeUi ui;
    // Used only in the row where the target exists; a new file raises no question.
    ui.s->answers = {Answer::Replace};
    // 1 MiB of a 4 MiB file: with chunks of 64 KiB that is 16 of 64, well before the end.
    ui.s->cancelAfter = 1 << 20;
    CopyEngine engine(ui);
    engine.setChunkSize(64 << 10);
    QCOMPARE(engine.run({tmp.filePath("big"), tmp.filePath("after")}, dst), CopyResult::Cancelled);
    QVERIFY(ui.s->errors.isEmpty());
    // The listing includes hidden names, so a temporary file left behind would fail this too.
    QCOMPARE(allEntries(dst), targetExists ? QStringList{"big"} : QStringList{});
    if (targetExists)
        QCOMPARE(readFile(dst + "/big"), QByteArray("old big"));
}

void CopyTest::writeFailureKeepsOldFile_data()
{
    QTest::addColumn<int>("err");
    QTest::newRow("disk full") << ENOSPC;
    QTest::newRow("i/o error") << EIO;
    QTest::newRow("permission") << EACCES;
}

// The write fails after part of the data has gone out. The old file must survive, which means the
// new data cannot be written straight over it.
void CopyTest::writeFailureKeepsOldFile()
{
    QFETCH(int, err);
    QTemporaryDir tmp;
    const QString dst = tmp.filePath("dst");
    QVERIFY(QDir().mkpath(dst));
    writeFile(tmp.filePath("data"), pattern(1 << 20, 3));
    writeFile(tmp.filePath("second"), "second");
    writeFile(dst + "/data", "the old data");

    FakeUi ui;
    ui.s->answers = {Answer::Replace};
    CopyEngine engine(ui);
    engine.setChunkSize(32 << 10);
    size_t written = 0;
    // Stands in for write and starts failing once 200000 bytes were asked for. With calls of 32
    // KiB, six make 196608, the seventh still passes and brings it to 229376, and the eighth
    // fails.
    engine.setWriteFunction([&](int fd, const void* data, size_t size) -> ssize_t {
        if (written >= 200000) {
            // The engine is expected to report this errno in the problem it shows, checked below.
            errno = err;
            return -1;
        }
        written += size;
        return ::write(fd, data, size);
    });
    // A failed write ends the whole operation, so "second" is not copied; a special file, by
    // contrast, is only passed over.
    QCOMPARE(engine.run({tmp.filePath("data"), tmp.filePath("second")}, dst), CopyResult::Failed);
    QCOMPARE(ui.s->errors.size(), 1);
    QCOMPARE(ui.s->errors.first().what, platform::CopyProblem::CannotCopy);
    QCOMPARE(ui.s->errors.first().file, QStringLiteral("data"));
    QCOMPARE(ui.s->errors.first().error, err);
    QCOMPARE(readFile(dst + "/data"), QByteArray("the old data"));
    QCOMPARE(allEntries(dst), QStringList{"data"});   // no temporary, nothing after the failure
}

void CopyTest::folderIntoItselfRefused_data()
{
    QTest::addColumn<QString>("destination");   // relative to the temporary folder
    QTest::addColumn<bool>("refused");
    QTest::newRow("into itself") << "src" << true;
    QTest::newRow("into a subfolder") << "src/sub/deeper" << true;
    // "alias" points to src/sub, so the path has no "src" in it. Comparing the paths as written
    // would miss this row.
    QTest::newRow("through a link into it") << "alias" << true;
    QTest::newRow("beside it") << "other" << false;
    // "src-copy" begins with the letters of "src" but is a folder beside it: a bare prefix test on
    // the path would refuse it wrongly.
    QTest::newRow("name sharing a prefix") << "src-copy" << false;
}

void CopyTest::folderIntoItselfRefused()
{
    QFETCH(QString, destination);
    QFETCH(bool, refused);
    QTemporaryDir tmp;
    for (const char* d : {"src/sub/deeper", "other", "src-copy"})
        QVERIFY(QDir().mkpath(tmp.filePath(d)));
    writeFile(tmp.filePath("src/file"), "x");
    QCOMPARE(::symlink("src/sub", QFile::encodeName(tmp.filePath("alias")).constData()), 0);
    // Taken after the source file and the link are in place, so a refusal can be shown to have
    // added nothing, not even an empty folder.
    const QStringList before = allEntries(tmp.filePath(destination));

    FakeUi ui;
    CopyEngine engine(ui);
    const CopyResult r = engine.run({tmp.filePath("src")}, tmp.filePath(destination));
    if (refused) {
        QCOMPARE(r, CopyResult::Failed);
        QCOMPARE(ui.s->errors.size(), 1);
        QCOMPARE(ui.s->errors.first().what, platform::CopyProblem::IntoItself);
        QCOMPARE(ui.s->errors.first().file, QStringLiteral("src"));
        QCOMPARE(allEntries(tmp.filePath(destination)), before);
    } else {
        QCOMPARE(r, CopyResult::Done);
        QCOMPARE(readFile(tmp.filePath(destination + "/src/file")), QByteArray("x"));
    }
}

void CopyTest::realDiskFullOrReadOnly_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("err");
    QTest::newRow("fills up, new file") << false << false << ENOSPC;
    QTest::newRow("fills up, replacing") << false << true << ENOSPC;
    QTest::newRow("read-only medium") << true << true << EROFS;
}

// The same promise as with injected errors, but with the kernel refusing the write on a real
// mount.
void CopyTest::realDiskFullOrReadOnly()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, targetExists);
    QFETCH(int, err);
    // Checked before the first mount, so a run without the private namespace skips the test and
    // mounts nothing.
    if (!testns::inPrivateMountNamespace())
        QSKIP("needs a private mount namespace (unshare -m as root); write failures are covered by injection");

    QTemporaryDir tmp;
    const QString disk = tmp.filePath("disk");
    QVERIFY(QDir().mkpath(disk));
    QVERIFY2(mountTmpfs(disk, "size=256k"), strerror(errno));
    // Declared after tmp, so it runs first at the end of the test: the mount is gone before the
    // temporary folder is deleted. MNT_DETACH lets that work even if something still holds the
    // disk busy.
    auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
    // The old file has to be written before the disk turns read-only.
    if (targetExists)
        writeFile(disk + "/data", "the old data");
    if (readOnly)
        QCOMPARE(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // The source lies outside the small disk. Its 1 MiB cannot fit in 256 KiB, so the copy runs
    // out of space partway.
    writeFile(tmp.filePath("data"), pattern(1 << 20, 5));

    FakeUi ui;
    ui.s->answers = {Answer::Replace};
    CopyEngine engine(ui);
    QCOMPARE(engine.run({tmp.filePath("data")}, disk), CopyResult::Failed);
    QCOMPARE(ui.s->errors.size(), 1);
    QCOMPARE(ui.s->errors.first().error, err);
    QCOMPARE(allEntries(disk), targetExists ? QStringList{"data"} : QStringList{});
    if (targetExists)
        QCOMPARE(readFile(disk + "/data"), QByteArray("the old data"));
}

void CopyTest::queueRunsOperationsInTurn()
{
    QTemporaryDir tmp;
    const QString dst = tmp.filePath("dst");
    QVERIFY(QDir().mkpath(dst));
    writeFile(tmp.filePath("first"), pattern(2 << 20, 9));
    writeFile(tmp.filePath("second"), "second");
    for (const char* n : {"first", "second"})
        writeFile(dst + '/' + n, "old");

    // The queue takes over each FakeUi, so the test holds the state by shared pointer to read it
    // after the operation ends.
    auto one = std::make_shared<UiState>();
    auto two = std::make_shared<UiState>();
    one->answers = {Answer::ReplaceAll};
    two->answers = {Answer::ReplaceAll};
    CopyQueue queue;
    QSignalSpy finished(&queue, &CopyQueue::finished);
    queue.enqueue({tmp.filePath("first")}, dst, std::make_unique<FakeUi>(one));
    queue.enqueue({tmp.filePath("second")}, dst, std::make_unique<FakeUi>(two));
    // Waits with the event loop running, which lets signals from the queue be delivered; 20
    // seconds is the limit, not the usual wait.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
    QCOMPARE(finished.at(0).at(0).value<CopyResult>(), CopyResult::Done);
    QCOMPARE(finished.at(1).at(0).value<CopyResult>(), CopyResult::Done);
    QVERIFY2(one->lastCall < two->firstCall, "the second operation started before the first ended");
    QCOMPARE(one->questions.size(), 1);   // each operation has its own "replace all"
    QCOMPARE(two->questions.size(), 1);
    QCOMPARE(readFile(dst + "/first"), pattern(2 << 20, 9));
    QCOMPARE(readFile(dst + "/second"), QByteArray("second"));
}

// Destroying the queue must stop the copy in progress, clean up after it, and drop the operation
// still waiting.
void CopyTest::shutdownStopsRunningCopy()
{
    QTemporaryDir tmp;
    const QString dst = tmp.filePath("dst");
    QVERIFY(QDir().mkpath(dst));
    writeFile(tmp.filePath("big"), pattern(1 << 20, 2));
    writeFile(tmp.filePath("later"), "later");

    auto running = std::make_shared<UiState>();
    // Keeps "big" from finishing by itself, so the queue is certain to be destroyed while it is
    // being copied.
    running->holdUntilAbort = true;
    auto waiting = std::make_shared<UiState>();
    {
        CopyQueue queue;
        queue.enqueue({tmp.filePath("big")}, dst, std::make_unique<FakeUi>(running));
        queue.enqueue({tmp.filePath("later")}, dst, std::make_unique<FakeUi>(waiting));
        const auto copying = [&] {
            // The copy updates these marks while the test reads them, so the lock is needed.
            std::lock_guard lock(running->mutex);
            // The two marks differ only once a second call to the UI has come, so the operation is
            // under way and not just queued.
            return running->lastCall > running->firstCall;
        };
        QTRY_VERIFY(copying());
    }   // destroyed in the middle of "big"
    QCOMPARE(allEntries(dst), QStringList{});   // no partial file, no temporary, nothing started later
    // -1 is the mark of a UI that was not called at all.
    QCOMPARE(waiting->firstCall, -1);
}

// Uses the real dialogs in place of the scripted UI: one question answered with Skip, then one
// error message.
void CopyTest::dialogsAnswerFromGuiThread()
{
    QTemporaryDir tmp;
    const QString dst = tmp.filePath("dst");
    QVERIFY(QDir().mkpath(dst));
    writeFile(tmp.filePath("a"), "new");
    writeFile(dst + "/a", "old");

    // Clicks the named button of whatever message box comes up.
    QStringList seen;
    // Read by the timer at each tick, so it must be set before the operation whose box it should
    // answer.
    QString press;
    QTimer clicker;
    clicker.setInterval(20);
    connect(&clicker, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            // A box still open at the next tick is recorded again, so the checks below look at the
            // first text only, not at the count.
            seen << box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == press)
                    b->click();
        }
    });
    clicker.start();

    CopyQueue queue;
    QSignalSpy finished(&queue, &CopyQueue::finished);
    // The dialogs take the program's words and its wording of a problem.
    platform::CopyTexts t;
    t.title = "Copy";
    t.replaceQuestion = "%1 in %2?";
    t.replace = "Replace";
    t.replaceAll = "All";
    t.skip = "Skip";
    t.cancel = "Cancel";
    // Puts the problem's number and file in the text, so the message box shows which problem
    // reached it.
    t.describe = [](const platform::CopyProblem& p) {
        return QStringLiteral("problem %1: %2").arg(int(p.what)).arg(p.file);
    };
    press = t.skip;
    queue.enqueue({tmp.filePath("a")}, dst, std::make_unique<DialogCopyUi>(nullptr, t));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    // Skipping a file is not a failure: the operation ends as Done with the old file in place.
    QCOMPARE(finished.at(0).at(0).value<CopyResult>(), CopyResult::Done);
    QCOMPARE(readFile(dst + "/a"), QByteArray("old"));
    QVERIFY(!seen.isEmpty() && seen.first() == t.replaceQuestion.arg("a", dst));

    // Cleared so that the next check sees the error box, not the question from the first
    // operation.
    seen.clear();
    press = "OK";
    // This folder was not created; the engine must report it and not make it.
    queue.enqueue({tmp.filePath("a")}, tmp.filePath("missing"), std::make_unique<DialogCopyUi>(nullptr, t));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
    QCOMPARE(finished.at(1).at(0).value<CopyResult>(), CopyResult::Failed);
    QVERIFY(!seen.isEmpty()
            && seen.first()
                   == QStringLiteral("problem %1: %2")
                          .arg(int(platform::CopyProblem::DestinationMissing))
                          .arg(tmp.filePath("missing")));
}

void CopyTest::specialFilesPassedOver_data()
{
    // Paths under the dropped folder "drop"; a leading "/" marks an item
    // dropped beside it instead.
    QTest::addColumn<QStringList>("specials");
    QTest::newRow("FIFO in a dropped folder") << QStringList{"fifo"};
    QTest::newRow("FIFO, socket and device, deep") << QStringList{"fifo", "sub/socket", "sub/deeper/device"};
    QTest::newRow("dropped itself, beside a folder") << QStringList{"/fifo-dropped"};
    QStringList many;
    // Two digits keep name order and number order the same: fifo00 to fifo12. Without the zero,
    // fifo10 would sort before fifo2.
    for (int i = 0; i < 13; ++i)
        many << QStringLiteral("fifo%1").arg(i, 2, 10, QChar(u'0'));
    QTest::newRow("more than are listed") << many;
}

// Each special file is passed over, every other file copied, and one
// message at the end names what was not.
void CopyTest::specialFilesPassedOver()
{
    QFETCH(QStringList, specials);
    QTemporaryDir tmp;
    const QString drop = tmp.filePath("drop"), dst = tmp.filePath("dst");
    QVERIFY(QDir().mkpath(drop + "/sub/deeper") && QDir().mkpath(dst));
    writeFile(drop + "/b_file", "b");
    writeFile(drop + "/c_file", "c");
    writeFile(drop + "/sub/deeper/z_file", "z");
    // The folder is one source; items marked with a leading "/" are put before it, so the copy
    // must get past them to reach the folder.
    QStringList sources{drop};
    QStringList made;
    for (const QString& rel : specials) {
        const QString path = rel.startsWith('/') ? tmp.path() + rel : drop + '/' + rel;
        if (!makeSpecial(path)) {
            // Left out of "made" as well, so the expected message names only what exists. That row
            // then still has two special files and the plural message.
            if (rel.contains("device"))
                continue;   // not root: no device node here
            QFAIL(qPrintable(path));
        }
        made << path;
        if (rel.startsWith('/'))
            sources.prepend(path);
    }

    FakeUi ui;
    CopyEngine engine(ui);
    // Passing over special files still counts as Done; the message is the only sign of it.
    QCOMPARE(engine.run(sources, dst), CopyResult::Done);
    QCOMPARE(allEntries(dst), QStringList({"drop", "drop/b_file", "drop/c_file", "drop/sub", "drop/sub/deeper",
                                           "drop/sub/deeper/z_file"}));
    QCOMPARE(readFile(dst + "/drop/c_file"), QByteArray("c"));
    QCOMPARE(readFile(dst + "/drop/sub/deeper/z_file"), QByteArray("z"));

    QCOMPARE(ui.s->errors.size(), 1);
    const platform::CopyProblem& p = ui.s->errors.first();
    if (made.size() == 1) {
        QCOMPARE(p.what, platform::CopyProblem::SpecialFile);
        QCOMPARE(p.file, made.first());
    } else {
        // Full paths are sorted, giving for the deep row drop/fifo, drop/sub/deeper/device,
        // drop/sub/socket.
        made.sort();   // a folder's entries go in name order
        QCOMPARE(p.what, platform::CopyProblem::SpecialFilesSkipped);
        // At most ten are named and the rest counted: 13 FIFOs give fifo00 to fifo09 and more = 3,
        // while three files give all three and more = 0.
        QCOMPARE(p.files, made.mid(0, 10));
        QCOMPARE(p.more, qMax(qsizetype(0), made.size() - 10));
    }
}

int main(int argc, char** argv)
{
    // Comes before the application and the tests. realDiskFullOrReadOnly later asks whether it
    // worked and skips itself if not.
    testns::enterPrivateMountNamespace(argc, argv);
    // A full QApplication, because dialogsAnswerFromGuiThread opens message boxes.
    QApplication app(argc, argv);
    // Needed for the signal spies to keep the CopyResult that the finished signal carries.
    qRegisterMetaType<CopyResult>();
    CopyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CopyTest.moc"
