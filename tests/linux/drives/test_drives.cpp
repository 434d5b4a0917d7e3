// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DrivesLinux.h"
#include "platform/common/DrivesLetterMemory.h"
#include "tests/linux/devmon/PrivateMountNamespace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace platform;

namespace {

// The fixture folder is found through DORVANE_SOURCE_DIR. If that variable is unset, the path
// starts at "/tests/drives/fixtures/" and opening a fixture there fails unless the folder exists
// at that place.
QString fixture(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("DORVANE_SOURCE_DIR")) + "/tests/drives/fixtures/" + name;
}

// Missing parent folders are created first, so callers can name deep paths in an empty tree.
// QVERIFY returns from this helper and not from its caller: a failed open marks the test as
// failed, yet the caller runs on. The data is flushed when f goes out of scope, so it can be read
// back once this returns.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The target text is stored as given and does not have to exist. A relative target is resolved
// from the folder of the link, not from the working directory. An existing link of the same name
// makes symlink() fail, so a link can be made once per tree.
void symlinkTo(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).path());
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// A disk with one partition under <root>/sys, reachable the ways the kernel offers.
void addPartition(const QString& root, const QString& busPath, const QString& disk,
                  const QString& part, const QString& majmin, bool removable)
{
    // With disk "sdb" and part "sdb1" the files are .../block/sdb/removable and
    // .../block/sdb/sdb1/partition. The removable flag belongs to the disk, so code that starts
    // from the partition has to go one folder up to find it, and the bus shows in the path further
    // up.
    const QString diskDir = root + "/sys/devices/" + busPath + "/block/" + disk;
    writeFile(diskDir + "/removable", removable ? "1\n" : "0\n");
    writeFile(diskDir + "/" + part + "/partition", "1\n");
    // Two ways lead to the same partition folder: by device number, such as 8:17, and by name,
    // such as sdb1. Lookups that have just one of the two can thus be tested on the same tree.
    symlinkTo(diskDir + "/" + part, root + "/sys/dev/block/" + majmin);
    symlinkTo(diskDir + "/" + part, root + "/sys/class/block/" + part);
}

// Gives one "letter type mount point" line per drive, in list order, to compare with the rows of
// expected text. The mount point is filled in last, so a percent sign in a folder name cannot be
// taken for one of the earlier placeholders.
QStringList describe(const QList<LinuxDrives::Drive>& drives)
{
    QStringList out;
    for (const auto& d : drives)
        out << QStringLiteral("%1 %2 %3").arg(d.letter).arg(d.type).arg(d.mountPoint);
    return out;
}

// Returns the letter of the first drive with exactly this mount point, or an empty string if there
// is none. Tests use the empty result to show that a mount is not offered as a drive.
QString driveAt(const QList<LinuxDrives::Drive>& drives, const QString& mountPoint)
{
    for (const auto& d : drives) {
        if (d.mountPoint == mountPoint)
            return QString(d.letter);
    }
    return {};
}

// A statvfs that hangs until released, counting its calls.
struct Gate {
    // The mutex guards open, which the waiting queries check. The two counters are atomic because
    // the test thread reads them without the lock while queries run on other threads.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> calls{0};
    std::atomic<int> returned{0};

    // The flag is set under the mutex so that a query between its check and its sleep cannot miss
    // the wake-up. More than one query may be waiting, so they are woken together.
    void release()
    {
        { std::lock_guard<std::mutex> l(m); open = true; }
        cv.notify_all();
    }
};

// The returned function holds its own reference to the gate. A query that is still blocked after
// its LinuxDrives is gone therefore finds a live mutex and condition variable when it wakes.
LinuxDrives::StatvfsFn hangingStatvfs(std::shared_ptr<Gate> gate)
{
    return [gate](const char*, struct statvfs* out) {
        // Counted before the wait, so a test sees a query as started while it still hangs. The
        // other counter goes up after the wait, and the difference between them is the number of
        // queries still blocked.
        ++gate->calls;
        std::unique_lock<std::mutex> l(gate->m);
        // The predicate covers spurious wake-ups and also a gate that was opened earlier: later
        // queries then pass straight through.
        gate->cv.wait(l, [&] { return gate->open; });
        *out = {};
        // These fields stand for 4096 * 1000 = 4,096,000 bytes in total, 2,048,000 free and
        // 1,638,400 available. The three differ, so a mix-up of the output values shows.
        out->f_frsize = 4096;
        out->f_blocks = 1000;
        out->f_bfree = 500;
        out->f_bavail = 400;
        ++gate->returned;
        return 0;
    };
}

} // namespace

// Drives the drive list through its replaceable inputs: root folder, mount table, letter memory
// and statvfs function. Most tests build a LinuxDrives of their own, so they share just the
// read-only tree made in initTestCase(). A slot whose name ends in _data supplies the rows for the
// slot of the same name without that ending, which runs once per row. Tests that mount something
// for real skip themselves unless main() got the process into its own namespace.
class TestDrives : public QObject {
    Q_OBJECT

    QTemporaryDir tree;   // a /sys and /dev of the desktop fixture

    // Combines a fixture mount table with the shared tree. Without a memory argument each call
    // gets a new, empty one, so letters handed out in one test cannot shift those of the next. A
    // test that checks remembered letters passes its own and can then look inside it.
    LinuxDrives::Options fixtureOptions(const QString& name,
                                        std::shared_ptr<DriveLetterMemory> memory = nullptr)
    {
        LinuxDrives::Options o;
        o.root = tree.path();
        o.mountInfoPath = fixture(name);
        o.memory = memory ? memory : std::make_shared<InMemoryLetterMemory>();
        o.probeDevices = false;
        return o;
    }

private slots:
    // Qt Test runs this once before the other slots, and a failure here keeps them from running.
    // The device numbers and names have to agree with those in the fixture tables, since that is
    // how a mount is matched to a device.
    void initTestCase()
    {
        QVERIFY(tree.isValid());
        const QString r = tree.path();
        const QString nvme = "pci0000:00/0000:00:06.0/0000:02:00.0/nvme/nvme0";
        addPartition(r, nvme, "nvme0n1", "nvme0n1p1", "259:1", false);
        // addPartition() links the partition by name but not its disk, so the disk gets its link
        // here. QFile::link takes the existing path first and the new link second.
        QVERIFY(QFile::link(r + "/sys/devices/" + nvme + "/block/nvme0n1", r + "/sys/class/block/nvme0n1"));
        // Partitions 2 and 3 are written by hand because addPartition() puts the number 1 into the
        // partition file. They are linked by device number and not by name.
        writeFile(r + "/sys/devices/" + nvme + "/block/nvme0n1/nvme0n1p2/partition", "2\n");
        symlinkTo(r + "/sys/devices/" + nvme + "/block/nvme0n1/nvme0n1p2", r + "/sys/dev/block/259:2");
        writeFile(r + "/sys/devices/" + nvme + "/block/nvme0n1/nvme0n1p3/partition", "3\n");
        symlinkTo(r + "/sys/devices/" + nvme + "/block/nvme0n1/nvme0n1p3", r + "/sys/dev/block/259:3");
        // USB stick: not flagged removable, but on a USB bus
        addPartition(r, "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "sdb", "sdb1", "8:17", false);
        // card reader on the SATA bus, flagged removable
        addPartition(r, "pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0", "sdc", "sdc1", "8:33", true);
        addPartition(r, "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "sda", "sda1", "8:1", false);
        // a second stick, known to /sys only by name
        addPartition(r, "pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0/host7/target7:0:0/7:0:0:0", "sdd", "sdd1", "8:49", false);
        // Seen from dev/disk/by-uuid, "../../sdb1" is dev/sdb1 in the tree. No such node is
        // created, so the links dangle and can serve to match a device name but not to open a
        // device.
        symlinkTo("../../sdb1", r + "/dev/disk/by-uuid/1234-ABCD");
        // A udev link name writes a space as the four characters \x20. The label has to come out
        // as "USB STICK", which labelsFromUdevLinks() checks.
        symlinkTo("../../sdb1", r + "/dev/disk/by-label/USB\\x20STICK");
        symlinkTo("../../sdd1", r + "/dev/disk/by-uuid/5678-EF01");
        symlinkTo("../../nvme0n1p3", r + "/dev/disk/by-uuid/aaaa-home");
    }

    // Rows are in the order of currentDrives(). Floppies take A and B, the root filesystem takes
    // C, and the rest go from D on in table order. Expected types depend on the tree as well as on
    // the table: G and K are removable because of what it says about sdb and sdc.
    void fixtureTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        // letter, type (2 removable, 3 fixed, 4 remote, 5 CD, 6 RAM disk), mount point
        QTest::newRow("desktop") << "desktop.mountinfo" << QStringList{
            "A 2 /media/floppy", "B 2 /media/floppy2", "C 3 /", "D 3 /boot/efi", "E 3 /home",
            "F 6 /tmp", "G 2 /media/anna/USB STICK", "H 4 /mnt/share", "I 5 /media/anna/DISC_2024",
            "J 6 /mnt/ramdisk", "K 2 /media/anna/CARD", "L 4 /home/anna/server", "M 3 /data"};
        QTest::newRow("container") << "container.mountinfo" << QStringList{"C 3 /", "D 3 /scratch"};
        QTest::newRow("repeats, escapes, hidden mounts") << "repeats.mountinfo" << QStringList{
            "C 3 /", "D 3 /mnt/bk", "E 3 /mnt/tab\tand\nnewline", "F 3 /mnt/back\\slash", "G 3 /mnt/hidden"};
        QTest::newRow("btrfs subvolumes, zfs") << "btrfs.mountinfo" << QStringList{
            "C 3 /", "D 3 /home", "E 3 /mnt/pool"};
        // "/" is no mount point of a plain chroot's table; its filesystem is still C
        QTest::newRow("plain chroot") << "chroot.mountinfo" << QStringList{"C 3 /", "D 2 /media/usb"};
    }

    // Checks the same expectation three ways: the full list, the bit mask, and the lookups by
    // letter. The lookups use a root path in upper case and a bare letter in lower case, so both
    // spellings must find the drive.
    void fixtureTables()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        LinuxDrives drives(fixtureOptions(file));
        const quint32 mask = drives.GetLogicalDrives();
        QCOMPARE(describe(drives.currentDrives()), expected);
        // Bit 0 is A, bit 1 is B and so on. The container row with C and D gives 4 + 8 = 12.
        quint32 want = 0;
        for (const QString& e : expected)
            want |= 1u << (e.at(0).unicode() - 'A');
        QCOMPARE(mask, want);
        // A mount point may hold spaces, so it is everything from the third section on: "G 2
        // /media/anna/USB STICK" splits into type 2 and "/media/anna/USB STICK".
        for (const QString& e : expected) {
            const QChar l = e.at(0);
            QCOMPARE(drives.GetDriveType(QString(l) + ":\\"), e.section(' ', 1, 1).toUInt());
            QCOMPARE(drives.MountPoint(l.toLower()), e.section(' ', 2));
        }
    }

    void lettersThatAreNotDrives()
    {
        LinuxDrives drives(fixtureOptions("container.mountinfo"));
        drives.GetLogicalDrives();
        // The table has C and D. The list covers unused letters, an empty path, a digit, and "CC",
        // which starts with a drive in use but has no colon after it and must not be taken for C.
        for (const char* p : {"E:\\", "A:\\", "Z:", "", "1:\\", "CC"})
            QCOMPARE(drives.GetDriveType(p), unsigned(DRIVE_NO_ROOT_DIR));
        // A failed call has to leave the output argument as it was, so it is filled with a
        // recognisable text beforehand.
        QString name = "unchanged";
        QVERIFY(!drives.GetVolumeInformation("E:\\", name));
        QCOMPARE(name, QString("unchanged"));
        quint64 a = 0, b = 0, c = 0;
        QVERIFY(!drives.GetDiskFreeSpaceEx("E:\\", a, b, c));
        QVERIFY(drives.MountPoint('E').isEmpty());
    }

    // classifyMountInfo() gets just the bytes of the table, with no root folder to look devices up
    // in. Position 6 is G and position 10 is K, counted from 0 at A. value() yields an empty
    // string if the list is too short, so the comparison fails cleanly.
    void pureClassifierSeesNoDevices()
    {
        QFile f(fixture("desktop.mountinfo"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto list = classifyMountInfo(f.readAll());
        QStringList got;
        for (const auto& d : list)
            got << QStringLiteral("%1 %2 %3").arg(d.letter).arg(d.type).arg(d.mountPoint);
        // without /sys the USB stick and the card reader look fixed; letters do not change
        QCOMPARE(got.value(6), QString("G 3 /media/anna/USB STICK"));
        QCOMPARE(got.value(10), QString("K 3 /media/anna/CARD"));
        QCOMPARE(got.size(), 13);
    }

    void malformedTables()
    {
        const QByteArray good = "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                "29 28 8:17 / /mnt/usb rw - ext4 /dev/sdb1 rw\n";
        // The inputs range from empty text, raw 0xff bytes and fstab lines to cut-off fields, a
        // device number too large for 32 bits and a backslash at the end of a field. The explicit
        // length keeps the bytes after the embedded NUL, which a plain string would lose.
        const QList<QByteArray> bad = {
            "", "\n\n", QByteArray(300, '\xff'), QByteArray("28 1 8:2 / /\0 rw - ext4", 22),
            "/dev/sda2 / ext4 rw 0 0\n", "28 1 8:2\n", "x y z - - -\n",
            "28 1 99999999999:1 / / rw - ext4 /dev/sda2 rw\n",
            QByteArray("28 1 8:2 / /mnt/\\777\\ rw - ext4 /dev/x rw\n"),
        };
        for (const QByteArray& t : bad)
            classifyMountInfo(t);   // must not crash
        // a broken line in the middle costs that line only
        const auto list = classifyMountInfo("28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                            "garbage\n"
                                            "29 28 8:17 / /mnt/usb rw - ext4 /dev/sdb1 rw\n");
        // The table with the garbage line must give as many drives as the one without it. The last
        // check makes sure that the line after the garbage was read, not just the one before.
        QCOMPARE(list.size(), classifyMountInfo(good).size());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).mountPoint, QString("/mnt/usb"));
    }

    // A mount hidden under a later one, by the mount points that stay drives.
    void coveredMounts_data()
    {
        // In these rows the first number is the mount's id and the second its parent's id. Whether
        // a mount is covered follows from the parent id together with the folder, so rows with the
        // same folders can have different results.
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("shown");
        const QByteArray root = "20 1 8:2 / / rw - ext4 /dev/sda2 rw\n";
        // Both mounts have parent 20, the root. The second is placed on /m/h after /m/h/sub was
        // mounted, so the path to the subfolder now ends in the new filesystem and the first mount
        // cannot be reached.
        QTest::newRow("subfolder first, then its parent folder")
            << root + "30 20 0:40 / /m/h/sub rw - tmpfs sub rw\n31 20 0:41 / /m/h rw - tmpfs h rw\n"
            << QStringList{"/", "/m/h"};
        // Same two folders, but the parent of /m/h/sub is now 30, the mount on /m/h. It lies on
        // top of that one instead of under it, so both remain.
        QTest::newRow("parent folder first, the subfolder on it")
            << root + "30 20 0:41 / /m/h rw - tmpfs h rw\n31 30 0:40 / /m/h/sub rw - tmpfs sub rw\n"
            << QStringList{"/", "/m/h", "/m/h/sub"};
        // Mount 32 is a child of 30. Mount 31 covers 30, and 32 has to go with it although it is
        // not a direct neighbour of 31.
        QTest::newRow("what was mounted on a covered mount is covered too")
            << root + "30 20 0:40 / /m/h/sub rw - tmpfs sub rw\n32 30 0:42 / /m/h/sub/deep rw - tmpfs deep rw\n"
                      "31 20 0:41 / /m/h rw - tmpfs h rw\n"
            << QStringList{"/", "/m/h"};
        // "/m/ha" begins with the text "/m/h", and "/m/h/sub" begins with "/m/h/s", but neither
        // pair is folder and subfolder. The comparison has to end at a slash, or /m/h/sub would be
        // lost.
        QTest::newRow("a folder that only begins the same covers nothing")
            << root + "30 20 0:40 / /m/h/sub rw - tmpfs sub rw\n31 20 0:41 / /m/ha rw - tmpfs ha rw\n"
                      "33 20 0:43 / /m/h/s rw - tmpfs s rw\n"
            << QStringList{"/", "/m/h/sub", "/m/ha", "/m/h/s"};
        // Parent 131 has no line in this table, yet both mounts name it and are compared as
        // neighbours. The "/" in the result is added for the root filesystem without an entry of
        // its own.
        QTest::newRow("covered inside a chroot (no \"/\" in the table)")
            << QByteArray("170 131 0:40 / /a/b rw - tmpfs b rw\n171 131 0:41 / /a rw - tmpfs a rw\n")
            << QStringList{"/", "/a"};
        // Mount 40 names 41 as its parent and 41 names 40. Following parents upwards would not end
        // here, so the code has to notice the loop and keep both mounts.
        QTest::newRow("parents in a loop: left as they are")
            << root + "40 41 0:40 / /x/y rw - tmpfs y rw\n41 40 0:41 / /x rw - tmpfs x rw\n"
            << QStringList{"/", "/x/y", "/x"};
    }

    void coveredMounts()
    {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, shown);
        QStringList got;
        for (const ClassifiedDrive& d : classifyMountInfo(table))
            got << d.mountPoint;
        QCOMPARE(got, shown);
    }

    // The same on the kernel's own table: a tmpfs on a subfolder, then one on
    // its parent folder, which hides it.
    void coveredRealMount()
    {
        // Mounting needs root, and outside a private namespace it would change the table of the
        // whole machine, so the test is skipped unless the marker variable shows that the process
        // was started again inside one.
        if (!testns::inPrivateMountNamespace())
            QSKIP("needs a private mount namespace (root and unshare)");
        QTemporaryDir tmp;
        const QString h = tmp.filePath("m/h"), sub = h + "/sub";
        QVERIFY(QDir().mkpath(sub));
        // The order matters: the subfolder is mounted first, while its path can still be reached.
        // The other way round it would lie on the new filesystem and not be hidden.
        QCOMPARE(::mount("tmpfs", QFile::encodeName(sub).constData(), "tmpfs", 0, "size=1m"), 0);
        QCOMPARE(::mount("tmpfs", QFile::encodeName(h).constData(), "tmpfs", 0, "size=2m"), 0);
        LinuxDrives::Options o;
        o.memory = std::make_shared<InMemoryLetterMemory>();
        o.probeDevices = false;
        LinuxDrives drives(o);
        drives.GetLogicalDrives();
        const auto list = drives.currentDrives();
        QVERIFY(!driveAt(list, h).isEmpty());
        QVERIFY2(driveAt(list, sub).isEmpty(), qPrintable(describe(list).join(", ")));
        // Taking the upper mount away uncovers the lower one. The same object reads the table
        // again and has to bring the drive back, so being covered must not be remembered.
        QCOMPARE(::umount2(QFile::encodeName(h).constData(), MNT_DETACH), 0);
        drives.GetLogicalDrives();
        QVERIFY(!driveAt(drives.currentDrives(), sub).isEmpty());   // reachable again
        ::umount2(QFile::encodeName(sub).constData(), MNT_DETACH);
    }

    // Folder names that are not UTF-8 (here Latin-1): shown with replacement
    // characters, asked with the kernel's bytes, and two of them that read
    // alike are still two drives.
    void mountPointNotUtf8()
    {
        // Collects the paths given to statvfs. The queries run on a worker thread, so the list is
        // held by a shared pointer and read after both calls have come back with an answer.
        auto asked = std::make_shared<QList<QByteArray>>();
        LinuxDrives::Options o;
        o.root.clear();
        o.probeDevices = false;
        QTemporaryDir tmp;
        o.mountInfoPath = tmp.filePath("mountinfo");
        // Octal 351 and 350 are the bytes 0xE9 and 0xE8. In UTF-8 they would start a longer
        // sequence, but a space follows, so both decode to the same replacement character.
        writeFile(o.mountInfoPath, "20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                   "30 20 0:40 / /mnt/caf\351 rw - tmpfs a rw\n"
                                   "31 20 0:41 / /mnt/caf\350 rw - tmpfs b rw\n");
        o.statvfs = [asked](const char* path, struct statvfs* out) {
            asked->append(QByteArray(path));
            *out = {};
            out->f_frsize = 4096;
            out->f_blocks = 100;
            return 0;
        };
        LinuxDrives drives(o);
        drives.GetLogicalDrives();
        const QString shown = QStringLiteral("/mnt/caf\uFFFD");
        QCOMPARE(describe(drives.currentDrives()), QStringList({"C 3 /", "D 6 " + shown, "E 6 " + shown}));
        QString name;
        QVERIFY(drives.GetVolumeInformation("D:\\", name));
        QCOMPARE(name, shown);
        quint64 avail = 0, total = 0, free = 0;
        QVERIFY(drives.GetDiskFreeSpaceEx("D:\\", avail, total, free));
        QVERIFY(drives.GetDiskFreeSpaceEx("E:\\", avail, total, free));
        // The display text is the same for both drives, so the original bytes must be kept beside
        // it. Asking with the display text would name a folder that does not exist, and D and E
        // could not be told apart.
        QCOMPARE(*asked, QList<QByteArray>({"/mnt/caf\xe9", "/mnt/caf\xe8"}));
    }

    // The same on a real mount: its figures, not an empty drive.
    void mountPointNotUtf8RealMount()
    {
        if (!testns::inPrivateMountNamespace())
            QSKIP("needs a private mount namespace (root and unshare)");
        QTemporaryDir tmp;
        // The byte is appended after encodeName(), because a QString could not carry it unchanged
        // to the kernel.
        const QByteArray raw = QFile::encodeName(tmp.path()) + "/caf\xe9";
        QCOMPARE(::mkdir(raw.constData(), 0700), 0);
        QCOMPARE(::mount("tmpfs", raw.constData(), "tmpfs", 0, "size=3m"), 0);
        LinuxDrives::Options o;
        o.memory = std::make_shared<InMemoryLetterMemory>();
        o.probeDevices = false;
        LinuxDrives drives(o);
        drives.GetLogicalDrives();
        const QString letter = driveAt(drives.currentDrives(), tmp.path() + QStringLiteral("/caf\uFFFD"));
        QVERIFY2(!letter.isEmpty(), qPrintable(describe(drives.currentDrives()).join(", ")));
        quint64 avail = 0, total = 0, free = 0;
        QVERIFY(drives.GetDiskFreeSpaceEx(letter + ":\\", avail, total, free));
        // The mount was made with size=3m, and 3 << 20 is 3,145,728 bytes. The exact figure shows
        // that this tmpfs was measured and not the filesystem around it.
        QCOMPARE(total, 3ull << 20);
        ::umount2(raw.constData(), MNT_DETACH);
        ::rmdir(raw.constData());
    }

    // The table read line by line: each row's text against the entries it gives,
    // "id parent major:minor|root|mount point|type|source|options|network".
    void mountInfoLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("entries");
        // The kernel writes a space as \040, a tab as \011, a newline as \012 and a backslash as
        // \134. Decoding has to come after the line is split at its spaces, or "/a\040b" would
        // turn into two fields.
        QTest::newRow("escapes in every name field")
            << QByteArray("30 1 8:2 /a\\040b /mnt/x\\011y\\012z rw - ext4 /dev/a\\134b rw,subvol=/a\\040b\n")
            << QStringList{"30 1 8:2|/a b|/mnt/x\ty\nz|ext4|/dev/a\\b|rw,subvol=/a b|0"};
        // Octal 777 is 511 and does not fit in a byte, \04 has two digits, and the source ends in
        // a bare backslash. None of them is an escape, so the text stays as it is.
        QTest::newRow("backslash without a byte's three octal digits stays")
            << QByteArray("30 1 8:2 / /mnt/a\\777b\\04 rw - ext4 /dev/sda2\\ rw\n")
            << QStringList{"30 1 8:2|/|/mnt/a\\777b\\04|ext4|/dev/sda2\\|rw|0"};
        // Between the mount options and the lone "-" there may be no fields or several. The type,
        // source and options are therefore found from the separator and not by a fixed position.
        QTest::newRow("optional fields: none, several")
            << QByteArray("30 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                          "31 30 8:3 / /b rw shared:1 master:2 propagate_from:2 unbindable - xfs /dev/sda3 rw\n")
            << QStringList{"30 1 8:2|/|/|ext4|/dev/sda2|rw|0", "31 30 8:3|/|/b|xfs|/dev/sda3|rw|0"};
        // The lengths are given so that the NUL becomes part of the array. The line after it is
        // well formed, yet yields no entry.
        QTest::newRow("NUL ends the table")
            << QByteArray("30 1 8:2 / / rw - ext4 /dev/sda2 rw\n31 30 8:3 / /b rw - xfs /dev/sda3 rw\n", 37)
                   + QByteArray("\0" "31 30 8:3 / /b rw - xfs /dev/sda3 rw\n", 38)
            << QStringList{"30 1 8:2|/|/|ext4|/dev/sda2|rw|0"};
        // Here the text has the four characters \000, which decode to a NUL inside a folder name.
        // A C string would end there and name another folder, so the line is dropped while the one
        // before it stays.
        QTest::newRow("a NUL written as an escape drops its line")
            << QByteArray("30 1 8:2 / / rw - ext4 /dev/sda2 rw\n31 30 8:3 / /a\\000b rw - xfs /dev/sda3 rw\n")
            << QStringList{"30 1 8:2|/|/|ext4|/dev/sda2|rw|0"};
        QTest::newRow("CRLF, no final line end, blank and comment lines")
            << QByteArray("\n# x\n30 1 8:2 / / rw - ext4 /dev/sda2 rw\r\n\n31 30 8:3 / /b rw - xfs /dev/sda3 rw")
            << QStringList{"30 1 8:2|/|/|ext4|/dev/sda2|rw|0", "31 30 8:3|/|/b|xfs|/dev/sda3|rw|0"};
        QTest::newRow("not a mount table's: id 0, relative folder, fstab")
            << QByteArray("0 1 8:2 / /a rw - ext4 /dev/sda2 rw\n"
                          "30 1 8:2 / mnt rw - ext4 /dev/sda2 rw\n"
                          "/dev/sda2 / ext4 rw 0 0\n")
            << QStringList{};
        // Mount 40 is the one good line and stands last, which shows that reading goes on after
        // each bad one. 99999999999 is above 2,147,483,647 and must be refused, not wrapped to
        // some other id or device number.
        QTest::newRow("each malformed line costs itself only")
            << QByteArray("30 1 8:2 / / rw ext4 /dev/sda2 rw\n"            // no separator
                          "31 1 8-2 / /a rw - ext4 /dev/sda2 rw\n"
                          "32 1 8: / /b rw - ext4 /dev/sda2 rw\n"
                          "33 1 :2 / /c rw - ext4 /dev/sda2 rw\n"
                          "34 1 8:2] / /d rw - ext4 /dev/sda2 rw\n"
                          "35 1 99999999999:1 / /e rw - ext4 /dev/sda2 rw\n"
                          "36 -1 8:2 / /f rw - ext4 /dev/sda2 rw\n"
                          "x7 1 8:2 / /g rw - ext4 /dev/sda2 rw\n"
                          "99999999999 1 8:2 / /h rw - ext4 /dev/sda2 rw\n"
                          "38 1 8:2 / /i rw - ext4 /dev/sda2\n"           // no super options
                          "39 1 8:2 / /j rw\n"
                          "40 1 8:2 / /k rw - ext4 /dev/sda2 rw\n")
            << QStringList{"40 1 8:2|/|/k|ext4|/dev/sda2|rw|0"};
        // The final field is 1 for a network filesystem. "nfsd" is the trap: it begins with "nfs"
        // like "nfs3" but is a local control filesystem, so a plain test of the first letters
        // would get it wrong.
        QTest::newRow("network types, NFS and 9P of any version")
            << QByteArray("30 1 0:40 / /a rw - nfs3 srv:/x rw\n"
                          "31 1 0:41 / /b rw - 9p tag rw\n"
                          "32 1 0:42 / /c rw - fuse.sshfs u@h:/ rw\n"
                          "33 1 0:43 / /d rw - nfsd nfsd rw\n"
                          "34 1 8:2 / /e rw - ext4 /dev/sda2 rw\n")
            << QStringList{"30 1 0:40|/|/a|nfs3|srv:/x|rw|1", "31 1 0:41|/|/b|9p|tag|rw|1",
                           "32 1 0:42|/|/c|fuse.sshfs|u@h:/|rw|1", "33 1 0:43|/|/d|nfsd|nfsd|rw|0",
                           "34 1 8:2|/|/e|ext4|/dev/sda2|rw|0"};
    }

    void mountInfoLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, entries);
        QStringList got;
        // The five text fields are filled in by one arg() call, which replaces them in a single
        // pass. The last placeholder is read as number ten, not as number one followed by a zero.
        for (const MountEntry& e : parseMountInfoText(text))
            got << QStringLiteral("%1 %2 %3:%4|%5|%6|%7|%8|%9|%10")
                       .arg(e.id).arg(e.parentId).arg(e.major).arg(e.minor)
                       .arg(e.root, e.mountPoint, e.fsType, e.source, e.fsOptions)
                       .arg(int(e.network));
        QCOMPARE(got, entries);
    }

    // A table larger than one read, a file that is not there, the kernel's own.
    void mountInfoFiles()
    {
        // A line has at least 62 bytes, so the 2000 lines come to more than 120,000 bytes. Ids
        // start at 100, which makes the last one 100 + 1999 = 2099. A line lost or split where two
        // reads meet would change the count or the last entry.
        QByteArray big;
        for (int i = 0; i < 2000; ++i)
            big += QByteArray::number(100 + i) + " 1 0:" + QByteArray::number(i)
                   + " / /mnt/some\\040long\\040folder/" + QByteArray::number(i) + " rw - tmpfs tmpfs rw\n";
        QTemporaryDir tmp;
        writeFile(tmp.filePath("mountinfo"), big);
        bool ok = false;
        const QList<MountEntry> read = parseMountInfoFile(tmp.filePath("mountinfo"), &ok);
        QVERIFY(ok);
        QCOMPARE(read.size(), 2000);
        QCOMPARE(read.last().mountPoint, QString("/mnt/some long folder/1999"));
        QCOMPARE(read.last().id, 2099);

        // Set to true first, so the check after the call proves that a missing file sets it to
        // false. An empty list alone would not tell a missing table from an empty one.
        ok = true;
        QVERIFY(parseMountInfoFile(tmp.filePath("none"), &ok).isEmpty());
        QVERIFY(!ok);

        // Files under /proc report a size of 0, so a reader that trusts the size would get
        // nothing. This read has to go on until the data ends.
        QVERIFY(!parseMountInfoFile("/proc/self/mountinfo", &ok).isEmpty());
        QVERIFY(ok);
    }

    void labelsFromUdevLinks()
    {
        LinuxDrives drives(fixtureOptions("desktop.mountinfo"));
        drives.GetLogicalDrives();
        QString name;
        QVERIFY(drives.GetVolumeInformation("G:\\", name));
        QCOMPARE(name, QString("USB STICK"));
        // no label: the mount point stands for it
        QVERIFY(drives.GetVolumeInformation("E:\\", name));
        QCOMPARE(name, QString("/home"));
        QVERIFY(drives.GetVolumeInformation("H:\\", name));
        QCOMPARE(name, QString("/mnt/share"));
    }

    // Labels read from the device itself when udev has no link: a filesystem
    // image reads as its label; a device that cannot be opened has none, and
    // the label reader is not even loaded for it.
    void labelsFromTheDevice()
    {
        const QString mkfs = QStandardPaths::findExecutable("mkfs.ext4", {"/usr/sbin", "/sbin", "/usr/bin"});
        if (mkfs.isEmpty())
            QSKIP("mkfs.ext4 (e2fsprogs) is not installed");
        // Write-only even for root: stat sees a regular file, open fails.
        const QString locked = "/proc/sys/vm/compact_memory";
        // Reading is tried up front because the test relies on a file that stat shows as regular
        // but that refuses to be opened. Where the file is missing or can be read, the condition
        // cannot be set up and the test is skipped.
        const int fd = ::open(QFile::encodeName(locked).constData(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0 || !QFileInfo(locked).isFile()) {
            if (fd >= 0)
                ::close(fd);
            QSKIP("no regular file here that cannot be opened");
        }
        QTemporaryDir r;
        QDir().mkpath(r.filePath("dev"));
        // The -F option lets mkfs work on a regular file without asking, and the journal is left
        // out of an image of just 1 MiB.
        QCOMPARE(QProcess::execute(mkfs, {"-q", "-F", "-O", "^has_journal", "-L", "IMG LABEL",
                                          r.filePath("dev/img"), "1M"}),
                 0);
        symlinkTo(locked, r.filePath("dev/locked"));
        const QByteArray table = "30 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                 "31 30 8:96 / /mnt/locked rw - ext4 /dev/locked rw\n";
        // Both tables have the root and the locked device, and the second adds the image. The
        // device paths are looked up below o.root, so /dev/img means the file made above.
        writeFile(r.filePath("mountinfo"), table);
        writeFile(r.filePath("mountinfo2"), table + "32 30 8:80 / /mnt/img rw - ext4 /dev/img rw\n");
        LinuxDrives::Options o;
        o.root = r.path();
        o.mountInfoPath = r.filePath("mountinfo");

        // Objects the process has loaded so far, unloaded ones included.
        const auto loads = [] {
            // The loader's dlpi_adds counts objects added since the process started and does not
            // go down on unloading. It would thus show a library that was loaded and closed again
            // between two readings. The count is the same for every object in the walk, so the
            // callback returns 1 to stop at the first.
            unsigned long long adds = 0;
            dl_iterate_phdr([](dl_phdr_info* i, size_t, void* d) {
                *static_cast<unsigned long long*>(d) = i->dlpi_adds;
                return 1;
            }, &adds);
            return adds;
        };
        // Returns true if the mask is 0b11 << 2 = 12, that is C and D, and the drive with the
        // locked device is named by its mount point. A new LinuxDrives is built on each call, so
        // the second cannot reuse what the first object has found.
        const auto readLocked = [&] {
            LinuxDrives drives(o);
            QString name;
            return drives.GetLogicalDrives() == 0b11u << 2 && drives.GetVolumeInformation("D:\\", name)
                   && name == u"/mnt/locked";
        };
        QVERIFY(readLocked());   // what is loaded once per process, loaded here
        const auto before = loads();
        QVERIFY(readLocked());
        QCOMPARE(loads(), before);

        o.mountInfoPath = r.filePath("mountinfo2");
        LinuxDrives drives(o);
        // 0b111 << 2 is 28: C, D and the image as E. The increase in the load count afterwards
        // shows that the counter does notice the label reader, which gives the unchanged count
        // above its meaning.
        QCOMPARE(drives.GetLogicalDrives(), 0b111u << 2);
        QString name;
        QVERIFY(drives.GetVolumeInformation("E:\\", name));
        QCOMPARE(name, QString("IMG LABEL"));
        QVERIFY(loads() > before);
        // RTLD_NOLOAD returns a handle if the library is already in the process and loads nothing
        // itself. A null result means that it was unloaded again.
        void* h = ::dlopen("libblkid.so.1", RTLD_NOW | RTLD_NOLOAD);
        QVERIFY2(!h, "the label reader stays loaded after the probe");
    }

    // Replays plugging and unplugging by passing edited copies of one table to refresh(). The
    // memory counts its loads and stores, so the test also checks that letters are written when a
    // new drive appears and not on each refresh.
    void lettersComeBack()
    {
        auto memory = std::make_shared<InMemoryLetterMemory>();
        const QList<MountEntry> all = parseMountInfoFile(fixture("desktop.mountinfo"));
        QVERIFY(!all.isEmpty());
        auto without = [&](const QStringList& points) {
            QList<MountEntry> out;
            for (const auto& e : all) {
                if (!points.contains(e.mountPoint))
                    out << e;
            }
            return out;
        };
        // Device 8:49 is sdd1, the second stick in the tree. Its UUID link differs from that of
        // the first stick, so it has to count as a new drive and not as the old one at another
        // folder.
        MountEntry stick2;
        stick2.id = 90; stick2.parentId = 28; stick2.major = 8; stick2.minor = 49;
        stick2.root = "/"; stick2.mountPoint = "/media/anna/OTHER"; stick2.fsType = "vfat";
        stick2.source = "/dev/sdd1";

        LinuxDrives drives(fixtureOptions("desktop.mountinfo", memory));
        drives.refresh(all);
        const auto first = drives.currentDrives();
        QCOMPARE(driveAt(first, "/media/anna/USB STICK"), QString("G"));
        QCOMPARE(driveAt(first, "/mnt/share"), QString("H"));
        const int storesAfterFirst = memory->stores;
        QCOMPARE(storesAfterFirst, 10);   // D..M, not A, B, C
        QCOMPARE(memory->letters.value('G'), QString("UUID=1234-ABCD"));

        // stick and share gone: the others keep their letters, nothing is written
        drives.refresh(without({"/media/anna/USB STICK", "/mnt/share"}));
        // M is the last letter of the first run. With two drives gone before it, numbering afresh
        // would have moved /data to K.
        QCOMPARE(driveAt(drives.currentDrives(), "/data"), QString("M"));
        QVERIFY(driveAt(drives.currentDrives(), "/media/anna/USB STICK").isEmpty());
        QCOMPARE(memory->stores, storesAfterFirst);

        // a new stick skips the letters remembered for the absent drives
        QList<MountEntry> withNew = without({"/media/anna/USB STICK", "/mnt/share"});
        withNew << stick2;
        drives.refresh(withNew);
        // G and H are unused at this moment but still belong to the absent stick and share. D to M
        // are thus taken, and the next letter is N. One new drive means one more store.
        QCOMPARE(driveAt(drives.currentDrives(), "/media/anna/OTHER"), QString("N"));
        QCOMPARE(drives.GetDriveType("N:\\"), unsigned(DRIVE_REMOVABLE));
        QCOMPARE(memory->stores, storesAfterFirst + 1);

        // the first stick comes back under a new mount id, the share too
        QList<MountEntry> back = withNew;
        // The loop copies each entry, so the changed id does not reach the original list. A new id
        // and a place at the end of the table show that the letter follows from the drive's
        // identity and not from its id or position.
        for (auto e : all) {
            if (e.mountPoint == "/media/anna/USB STICK" || e.mountPoint == "/mnt/share") {
                e.id += 100;
                back << e;
            }
        }
        drives.refresh(back);
        QCOMPARE(driveAt(drives.currentDrives(), "/media/anna/USB STICK"), QString("G"));
        QCOMPARE(driveAt(drives.currentDrives(), "/mnt/share"), QString("H"));
        QCOMPARE(driveAt(drives.currentDrives(), "/media/anna/OTHER"), QString("N"));
        QCOMPARE(memory->stores, storesAfterFirst + 1);

        // another run of the program: the stick alone on the machine still gets G
        LinuxDrives later(fixtureOptions("desktop.mountinfo", memory));
        // A second object with the same memory stands for a new start of the program. With no
        // memory the stick would be the second drive and get D.
        QList<MountEntry> rootAndStick;
        for (const auto& e : all) {
            if (e.mountPoint == "/" || e.mountPoint == "/media/anna/USB STICK")
                rootAndStick << e;
        }
        later.refresh(rootAndStick);
        // The repeated refresh shows that the memory is not read again: one load for each of the
        // two objects makes 2.
        later.refresh(rootAndStick);
        QCOMPARE(describe(later.currentDrives()), (QStringList{"C 3 /", "G 2 /media/anna/USB STICK"}));
        QCOMPARE(memory->loads, 2);   // once per object
        QCOMPARE(memory->stores, storesAfterFirst + 1);
    }

    // A null string removes a letter, so H must be absent afterwards. The values are read through
    // a second object, which proves that they were stored outside the first. The backslash,
    // newline and tab in K must survive the trip, and the size of 2 requires that no other letters
    // were stored before the test.
    void registryKeepsLetters()
    {
        auto memory = makeRegistryLetterMemory();
        memory->store('G', "UUID=1234-ABCD");
        memory->store('H', "MOUNT=nas.local:/export/share ON /mnt/share");
        memory->store('H', QString());
        memory->store('K', "MOUNT=a\\b ON /mnt/x\ny\t");
        const auto loaded = makeRegistryLetterMemory()->load();
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.value('G'), QString("UUID=1234-ABCD"));
        QCOMPARE(loaded.value('K'), QString("MOUNT=a\\b ON /mnt/x\ny\t"));
    }

    // Runs on the real mount table with the default root and statvfs, so it can check just what
    // holds on any machine: C is "/" and fixed, its sizes are in order, and other drives have a
    // type from 2 to 6.
    void thisMachine()
    {
        LinuxDrives::Options o;
        o.memory = std::make_shared<InMemoryLetterMemory>();
        LinuxDrives drives(o);
        const quint32 mask = drives.GetLogicalDrives();
        QVERIFY(mask & (1u << 2));
        QCOMPARE(drives.MountPoint('C'), QString("/"));
        QCOMPARE(drives.GetDriveType("C:\\"), unsigned(DRIVE_FIXED));
        QString name;
        QVERIFY(drives.GetVolumeInformation("C:\\", name));
        QVERIFY(!name.isEmpty());
        quint64 avail = 0, total = 0, free = 0;
        QVERIFY(drives.GetDiskFreeSpaceEx("C:\\", avail, total, free));
        QVERIFY(total > 0);
        // Available may be below free because filesystems can keep blocks back for root.
        QVERIFY(free <= total && avail <= free);
        for (int i = 0; i < 26; ++i) {
            if (mask & (1u << i)) {
                const unsigned t = drives.GetDriveType(QString(QChar('A' + i)) + ":\\");
                QVERIFY(t >= DRIVE_REMOVABLE && t <= DRIVE_RAMDISK);
            }
        }
    }

    // The table is made up, but its mount points are real folders in a temporary directory. The
    // space query therefore gives real figures without root rights, and the label comes from an
    // image file named as the device.
    void spaceAndLabelOnRealFolders()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString mke2fs = QStandardPaths::findExecutable("mke2fs", {"/usr/sbin", "/sbin", "/usr/bin"});
        const QString image = tmp.path() + "/photos.img";
        bool haveImage = false;
        if (!mke2fs.isEmpty()) {
            QProcess p;
            p.start(mke2fs, {"-q", "-F", "-t", "ext4", "-L", "Photos 2024", image, "4M"});
            haveImage = p.waitForFinished(30000) && p.exitCode() == 0;
        }
        if (!haveImage)
            qWarning("no mke2fs: the label is not read from a filesystem here");
        QDir(tmp.path()).mkdir("disk one");
        QDir(tmp.path()).mkdir("ram");
        // A space separates fields in the table, so it has to be written as \040 just as the
        // kernel does. Left as it is, "/disk one" would be cut after "/disk".
        const QByteArray disk = QFile::encodeName(tmp.path() + "/disk one").replace(" ", "\\040");
        const QByteArray ram = QFile::encodeName(tmp.path() + "/ram");
        const QByteArray src = haveImage ? QFile::encodeName(image) : QByteArray("/dev/nonexistent-disk");
        writeFile(tmp.path() + "/mountinfo",
                  "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                  "2 1 7:3 / " + disk + " rw - ext4 " + src + " rw\n"
                  "3 1 0:77 / " + ram + " rw - tmpfs tmpfs rw\n");
        LinuxDrives::Options o;
        o.mountInfoPath = tmp.path() + "/mountinfo";
        o.memory = std::make_shared<InMemoryLetterMemory>();
        LinuxDrives drives(o);
        drives.GetLogicalDrives();
        QCOMPARE(drives.MountPoint('D'), tmp.path() + "/disk one");

        QString name;
        QVERIFY(drives.GetVolumeInformation("D:\\", name));
        // Without an image the source names no existing device, so no label can be read and the
        // mount point is used in its place. The test stays useful either way.
        QCOMPARE(name, haveImage ? QString("Photos 2024") : tmp.path() + "/disk one");
        QVERIFY(drives.GetVolumeInformation("E:\\", name));
        QCOMPARE(name, QString::fromLocal8Bit(ram));
        if (haveImage)
            QVERIFY(drives.currentDrives().at(1).identity.startsWith("UUID="));

        quint64 avail = 0, total = 0, free = 0;
        QVERIFY(drives.GetDiskFreeSpaceEx("D:\\", avail, total, free));
        struct statvfs v {};
        QCOMPARE(::statvfs(QFile::encodeName(tmp.path()).constData(), &v), 0);
        // "disk one" is a plain folder and not a mount, so it has the same total as the directory
        // around it. Free space can change between the two calls, so it is checked for its order
        // and not for an exact value.
        QCOMPARE(total, quint64(v.f_blocks) * v.f_frsize);
        QVERIFY(free <= total && avail <= free);

        QDir(tmp.path()).rmdir("ram");   // the folder is gone: a failed query, not an error
        QVERIFY(!drives.GetDiskFreeSpaceEx("E:\\", avail, total, free));
    }

    // GetLogicalDrives() is not called first here, so the space query has to read the table on its
    // own. Paths other than /scratch return -1, which must reach the caller as false.
    void spaceFromStatvfsFields()
    {
        LinuxDrives::Options o = fixtureOptions("container.mountinfo");
        o.statvfs = [](const char* path, struct statvfs* out) {
            if (QByteArray(path) != "/scratch")
                return -1;
            *out = {};
            out->f_bsize = 65536;   // ignored when the fragment size is given
            out->f_frsize = 4096;
            // The total is 3,000,000,000 * 4096 = 12,288,000,000,000 bytes, far beyond 32 bits, so
            // the product has to be formed in 64 bits. Using f_bsize in place of f_frsize would
            // give 16 times as much.
            out->f_blocks = 3'000'000'000ull;
            out->f_bfree = 1'000'000'000ull;
            out->f_bavail = 900'000'000ull;
            return 0;
        };
        LinuxDrives drives(o);
        quint64 avail = 0, total = 0, free = 0;
        QVERIFY(drives.GetDiskFreeSpaceEx("D:\\", avail, total, free));
        QCOMPARE(total, 3'000'000'000ull * 4096);
        QCOMPARE(free, 1'000'000'000ull * 4096);
        QCOMPARE(avail, 900'000'000ull * 4096);
        QVERIFY(!drives.GetDiskFreeSpaceEx("C:\\", avail, total, free));
    }

    void rootWithoutMountEntry_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("letters");
        QTest::newRow("plain chroot") << fixture("chroot.mountinfo") << "CD";
        // The file cannot be read, yet C has to exist: the root filesystem is there whatever the
        // table says.
        QTest::newRow("no table at all") << QString("/nonexistent/mountinfo") << "C";
    }

    // Measured on "/" itself, the only path known to be on that filesystem.
    void rootWithoutMountEntry()
    {
        QFETCH(QString, table);
        QFETCH(QString, letters);
        // The fixture name passed here is replaced on the next line by the path from the row, so
        // the other options stay the same for both rows.
        LinuxDrives::Options o = fixtureOptions("chroot.mountinfo");
        o.mountInfoPath = table;
        auto asked = std::make_shared<QStringList>();
        o.statvfs = [asked](const char* path, struct statvfs* out) {
            asked->append(QString::fromLocal8Bit(path));
            *out = {};
            out->f_frsize = 4096;
            out->f_blocks = 2000;
            out->f_bfree = 700;
            out->f_bavail = 600;
            return 0;
        };
        LinuxDrives drives(o);
        const quint32 mask = drives.GetLogicalDrives();
        quint32 want = 0;
        for (QChar l : letters)
            want |= 1u << (l.unicode() - 'A');
        QCOMPARE(mask, want);
        QCOMPARE(drives.GetDriveType("C:\\"), unsigned(DRIVE_FIXED));
        QCOMPARE(drives.MountPoint('C'), QString("/"));
        QString name;
        QVERIFY(drives.GetVolumeInformation("C:\\", name));
        QCOMPARE(name, QString("/"));
        quint64 avail = 0, total = 0, free = 0;
        QVERIFY(drives.GetDiskFreeSpaceEx("C:\\", avail, total, free));
        // One entry means that one query was made and that no other folder was tried before "/".
        QCOMPARE(*asked, QStringList{"/"});
        QCOMPARE(total, 2000ull * 4096);
        QCOMPARE(free, 700ull * 4096);
        QCOMPARE(avail, 600ull * 4096);
    }

    // H is a network share whose statvfs does not return until the gate opens. The caller has to
    // get a failure after the timeout instead of waiting for the answer. The 10 second limit is
    // generous, so a slow machine does not fail the test.
    void hangingShareDoesNotBlock()
    {
        auto gate = std::make_shared<Gate>();
        LinuxDrives::Options o = fixtureOptions("desktop.mountinfo");
        o.statvfs = hangingStatvfs(gate);
        LinuxDrives drives(o);
        drives.GetLogicalDrives();
        quint64 avail = 0, total = 0, free = 0;

        QElapsedTimer t;
        t.start();
        QVERIFY(!drives.GetDiskFreeSpaceEx("H:\\", avail, total, free));
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(gate->calls.load(), 1);

        // while the first query hangs, no second one is started for that mount
        QVERIFY(!drives.GetDiskFreeSpaceEx("H:\\", avail, total, free));
        QCOMPARE(gate->calls.load(), 1);
        drives.GetLogicalDrives();   // re-reading the table does not forget the hanging query
        QVERIFY(!drives.GetDiskFreeSpaceEx("H:\\", avail, total, free));
        QCOMPARE(gate->calls.load(), 1);
        // its name needs no answer from the server
        QString name;
        QVERIFY(drives.GetVolumeInformation("H:\\", name));

        gate->release();
        // First the hung query has to finish, which the returned counter shows. After that a call
        // is repeated until it succeeds, because the object may take a moment to notice that the
        // mount answers again. Now that the gate is open, new queries do not block.
        QTRY_COMPARE(gate->returned.load(), 1);
        QTRY_VERIFY(drives.GetDiskFreeSpaceEx("H:\\", avail, total, free));
        QCOMPARE(total, 1000ull * 4096);
        QCOMPARE(free, 500ull * 4096);
        QCOMPARE(avail, 400ull * 4096);
    }

    // Queries are served by a kept worker, not a thread each; a query that
    // hangs keeps its worker and the others go on with another one.
    void queriesReuseOneWorker()
    {
        auto gate = std::make_shared<Gate>();
        std::mutex m;
        QList<std::thread::id> ran;   // the thread of each query, in order
        bool heldToOne = true;        // each query's thread ran on one processor only
        QByteArray hangOn;
        LinuxDrives::Options o = fixtureOptions("desktop.mountinfo");
        o.timeout = std::chrono::milliseconds(100);
        // The function refers to locals of this test, so no query may outlive it. That is why the
        // gate is opened and H is asked again before the end. The object is declared after these
        // locals and so is destroyed before them.
        o.statvfs = [&](const char* path, struct statvfs* out) {
            {
                cpu_set_t set;
                const bool one = sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
                // This lock ends with the inner block, before the query may hang. If it were held
                // during the wait, queries on other threads would block on it too, and ranOn()
                // would as well.
                std::lock_guard<std::mutex> l(m);
                ran.append(std::this_thread::get_id());
                heldToOne = heldToOne && one;
            }
            if (QByteArray(path) == hangOn) {
                std::unique_lock<std::mutex> l(gate->m);
                gate->cv.wait(l, [&] { return gate->open; });
            }
            *out = {};
            out->f_frsize = 4096;
            out->f_blocks = 10;
            return 0;
        };
        LinuxDrives drives(o);
        drives.GetLogicalDrives();
        hangOn = QFile::encodeName(drives.MountPoint(u'H'));
        QVERIFY(!hangOn.isEmpty());
        quint64 a = 0, b = 0, c = 0;
        // Gives the distinct threads that ran queries from position "from" on. A set of size 1
        // means that one worker did all of them.
        auto ranOn = [&](int from) {
            std::lock_guard<std::mutex> l(m);
            return std::set<std::thread::id>(ran.begin() + from, ran.end());
        };

        for (int i = 0; i < 5; ++i) {
            QVERIFY(drives.GetDiskFreeSpaceEx("C:\\", a, b, c));
            QVERIFY(drives.GetDiskFreeSpaceEx("L:\\", a, b, c));
        }
        QCOMPARE(ranOn(0).size(), size_t(1));
        // The worker must not be the calling thread, since a hanging query there would block the
        // caller.
        QVERIFY(!ranOn(0).count(std::this_thread::get_id()));

        QVERIFY(!drives.GetDiskFreeSpaceEx("H:\\", a, b, c));   // hangs, keeps its worker
        const std::thread::id hung = ran.last();
        // The hung query entered its thread before it began to wait, so it is the last entry. With
        // ten queries before it, it stands at index 10, and counting the later ones starts at 11.
        const qsizetype after = ran.size();
        for (int i = 0; i < 5; ++i)
            QVERIFY(drives.GetDiskFreeSpaceEx("C:\\", a, b, c));
        const auto later = ranOn(int(after));
        QCOMPARE(later.size(), size_t(1));
        // The hung worker is still stuck in statvfs, so the following queries have to run on a
        // single new one. Five calls with one thread show that the replacement is kept as well.
        QVERIFY(!later.count(hung));

        gate->release();
        QTRY_VERIFY(drives.GetDiskFreeSpaceEx("H:\\", a, b, c));
        // Both workers were held to their caller's processor for the hand-off.
        std::lock_guard<std::mutex> l(m);
        QVERIFY(heldToOne);
    }

    // The inner block ends while two queries still hang, and the gate opens after it. A destructor
    // that waited for its workers would therefore never return. The final wait lets both queries
    // finish with the gate they still hold.
    void destroyedWhileHanging()
    {
        auto gate = std::make_shared<Gate>();
        {
            LinuxDrives::Options o = fixtureOptions("desktop.mountinfo");
            o.statvfs = hangingStatvfs(gate);
            o.timeout = std::chrono::milliseconds(100);
            LinuxDrives drives(o);
            drives.GetLogicalDrives();
            quint64 a = 0, b = 0, c = 0;
            QVERIFY(!drives.GetDiskFreeSpaceEx("H:\\", a, b, c));
            QVERIFY(!drives.GetDiskFreeSpaceEx("L:\\", a, b, c));   // another mount has its own query
            QCOMPARE(gate->calls.load(), 2);
        }
        gate->release();
        QTRY_COMPARE(gate->returned.load(), 2);
    }
};

// The namespace step comes before the application object because a successful exec replaces the
// process and starts main() again with the marker set. If it is not possible, the call returns and
// the tests that mount are skipped. The exit code is the number of failed tests.
int main(int argc, char** argv)
{
    // The tests that mount do it where nothing outside them sees it.
    testns::enterPrivateMountNamespace(argc, argv);
    QCoreApplication app(argc, argv);
    TestDrives t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_drives.moc"
