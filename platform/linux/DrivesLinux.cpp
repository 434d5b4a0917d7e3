// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DrivesLinux.h"

#include "platform/common/DrivesQuery.h"
#include "platform/linux/DynLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <blkid.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>

namespace platform {

namespace {

// Index 3, letter D. In refresh, A and B go to floppy units 0 and 1 and C to the root mount; the
// passes for other mounts start here.
constexpr int kFirstFreeLetter = 'D' - 'A';

struct Space {
    bool ok = false;
    quint64 freeToCaller = 0;
    quint64 total = 0;
    quint64 totalFree = 0;
};

struct Probe {
    QString uuid;
    QString label;
};

// The device is opened first: as an ordinary user most block devices are
// not readable, and then the label reader is not even loaded. Otherwise it
// is opened for the probe and closed after it: labels are read when the
// table is, and only for devices udev has no link for.
Probe probeDevice(const QByteArray& path)
{
    Probe p;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return p;   // no permission, no medium: no label
    // Declared before the library, so the descriptor closes last on each return below.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    DynLib lib("libblkid.so.1");
    if (!lib.open())
        return p;
    const auto newProbe = DORVANE_DYNSYM(lib, blkid_new_probe);
    const auto setDevice = DORVANE_DYNSYM(lib, blkid_probe_set_device);
    const auto enable = DORVANE_DYNSYM(lib, blkid_probe_enable_superblocks);
    const auto setFlags = DORVANE_DYNSYM(lib, blkid_probe_set_superblocks_flags);
    const auto safeProbe = DORVANE_DYNSYM(lib, blkid_do_safeprobe);
    const auto lookup = DORVANE_DYNSYM(lib, blkid_probe_lookup_value);
    const auto freeProbe = DORVANE_DYNSYM(lib, blkid_free_probe);
    // A library lacking one of the functions gives an empty result before any of them is called.
    if (!newProbe || !setDevice || !enable || !setFlags || !safeProbe || !lookup || !freeProbe)
        return p;
    blkid_probe pr = newProbe();
    if (!pr)
        return p;
    if (setDevice(pr, fd, 0, 0) == 0) {
        enable(pr, 1);
        setFlags(pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
        // Zero means one clear answer. Nothing found, an ambiguous result and a read error leave
        // both fields empty.
        if (safeProbe(pr) == 0) {
            const char* v = nullptr;
            size_t n = 0;
            if (lookup(pr, "LABEL", &v, &n) == 0 && v)
                p.label = QString::fromUtf8(v).trimmed();
            if (lookup(pr, "UUID", &v, &n) == 0 && v)
                p.uuid = QString::fromLatin1(v);
        }
    }
    freeProbe(pr);   // before the descriptor closes: the probe does not own it
    return p;
}

// udev writes unsafe characters of link names as \xHH.
QString decodeLinkName(const QString& name)
{
    // Decoding works on bytes, because one UTF-8 character may span several escapes: \xc3\xa9
    // becomes two bytes and then one letter.
    QByteArray out;
    const QByteArray in = QFile::encodeName(name);
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The backslash, the x and both digits must lie inside the name. In the four bytes of
        // "\x20", i is 0 and 3 < 4 holds, so a space is appended and i ends at 4. Without valid
        // digits the backslash is copied as it is.
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

QString readLine(const QString& path)
{
    // Takes up to 4096 bytes, not strictly one line. Trimming drops the newline, so "1\n" from
    // sysfs compares equal to "1"; an unreadable file gives an empty string.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

int letterIndex(const QString& rootPath)
{
    // "d", "D:" and "D:\x" all give 3. An empty string, a first character outside A to Z, or a
    // second one other than a colon gives -1, which callers must check before indexing letters.
    if (rootPath.isEmpty())
        return -1;
    const QChar c = rootPath.at(0).toUpper();
    if (c < u'A' || c > u'Z')
        return -1;
    if (rootPath.size() > 1 && rootPath.at(1) != u':')
        return -1;
    return c.unicode() - u'A';
}

} // namespace

struct LinuxDrives::Impl {
    Options o;

    // Carried from one table read to the next under the mount's key, so known facts are not read
    // again. Copies share the slot, which lets a later query notice that an earlier one on this
    // mount still hangs.
    struct MountState {
        bool factsKnown = false;
        bool removable = false;
        QString uuid;
        QString label;
        std::shared_ptr<QuerySlot> slot = std::make_shared<QuerySlot>();
    };
    QHash<QString, MountState> mounts;          // by mount id, device, source and folder

    // The key leads from a letter to its entry in mounts.
    struct Slot {
        Drive drive;
        QString mountKey;
        bool used = false;
    };
    std::array<Slot, 26> letters;
    // Set by the first refresh. Until then the query methods read the table on demand; afterwards
    // they answer from the last one.
    bool tableRead = false;

    // Holds letters from D on, including those of drives that are not mounted now.
    QHash<QChar, QString> remembered;           // letter -> identity
    bool memoryLoaded = false;

    // Built once per table: device path -> link name.
    QHash<QString, QString> uuidLinks;
    QHash<QString, QString> labelLinks;

    bool lookups() const { return !o.root.isEmpty(); }

    // A root of "/tmp/t/" turns "/sys" into "/tmp/t/sys"; the trailing slashes go because path
    // brings its own.
    QString under(const QString& path) const
    {
        if (o.root.isEmpty() || o.root == u'/')
            return path;
        QString r = o.root;
        while (r.endsWith(u'/'))
            r.chop(1);
        return r + path;
    }

    // Follows links such as those in /dev/mapper to the real node, so that the result equals the
    // targets readLinks uses as keys. A missing file falls back to the cleaned path.
    QString deviceFile(const QString& source) const
    {
        const QFileInfo fi(under(source));
        const QString c = fi.exists() ? fi.canonicalFilePath() : QString();
        return c.isEmpty() ? QDir::cleanPath(under(source)) : c;
    }

    QHash<QString, QString> readLinks(const QString& folder) const
    {
        QHash<QString, QString> out;
        const QDir dir(under(folder));
        if (!dir.exists())
            return out;
        // The System flag is needed to list links to device nodes and dangling links.
        const auto infos = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& fi : infos) {
            if (!fi.isSymLink())
                continue;
            QString target = QDir::cleanPath(fi.symLinkTarget());
            // A dangling link keeps its cleaned target, the same fallback deviceFile uses, so the
            // two can still match.
            const QString canon = QFileInfo(target).canonicalFilePath();
            if (!canon.isEmpty())
                target = canon;
            // When several links lead to one device, the last in the listing wins.
            out.insert(target, decodeLinkName(fi.fileName()));
        }
        return out;
    }

    QString sysBlockDir(const MountEntry& e) const
    {
        // The device number is tried first, since it does not depend on how the source is written.
        // Btrfs reports an anonymous number such as 0:45 with no entry here, and then the source
        // name decides: /dev/sda1 leads to /sys/class/block/sda1.
        if (e.major || e.minor) {
            const QFileInfo fi(under(QStringLiteral("/sys/dev/block/%1:%2").arg(e.major).arg(e.minor)));
            if (fi.exists())
                return fi.canonicalFilePath();
        }
        if (!e.source.startsWith(u"/dev/"))
            return {};
        const QFileInfo fi(under(QStringLiteral("/sys/class/block/") + QFileInfo(deviceFile(e.source)).fileName()));
        return fi.exists() ? fi.canonicalFilePath() : QString();
    }

    bool removableAt(QString dir, int depth) const
    {
        // USB hard disks often report removable as 0, so a bus folder in the path counts too:
        // "/usb2/" matches, "/usbhid/" does not.
        static const QRegularExpression usbBus(QStringLiteral("/usb\\d+(/|$)"));
        // A partition has no removable file of its own; its parent folder is the whole disk.
        if (QFileInfo::exists(dir + QStringLiteral("/partition")))
            dir = QFileInfo(dir).path();
        if (readLine(dir + QStringLiteral("/removable")) == u"1")
            return true;
        // The root's own path is cut off first, so a folder named like a USB bus above the tree
        // cannot match.
        QString rel = dir;
        const QString sysRoot = under(QStringLiteral("/sys"));
        if (rel.startsWith(sysRoot))
            rel = rel.mid(sysRoot.size());
        if (usbBus.match(rel).hasMatch())
            return true;
        // Mapped devices (encrypted, LVM) sit on the disks listed as slaves.
        if (depth < 4) {
            // One removable disk underneath is enough. The start is depth 0 and depth 4 goes no
            // further, so up to four layers of slaves are followed, which also bounds the
            // recursion.
            const QDir slaves(dir + QStringLiteral("/slaves"));
            for (const QFileInfo& s : slaves.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                const QString c = s.canonicalFilePath();
                if (!c.isEmpty() && removableAt(c, depth + 1))
                    return true;
            }
        }
        return false;
    }

    static QString mountKey(const MountEntry& e)
    {
        // A mount id can be reused after an unmount, so the other parts keep a new mount from
        // inheriting old facts. Source and folder go in with one arg call, so that a "%5" inside
        // the source is not taken for a place marker.
        return QStringLiteral("%1|%2:%3|%4|%5").arg(e.id).arg(e.major).arg(e.minor).arg(e.source, e.mountPoint);
    }

    static bool probeable(const DriveMount& m)
    {
        // Sources such as "tmpfs" name no file and have nothing to read.
        return m.cls != MountClass::Remote && m.entry.source.startsWith(u'/');
    }

    // Label and UUID: udev's links cost nothing; otherwise the device is read,
    // off this thread since a failing device can block.
    void learnFacts(const DriveMount& m, MountState& st)
    {
        const MountEntry& e = m.entry;
        // Only local mounts need the sysfs walk; driveType ignores the flag for the other classes.
        st.removable = lookups() && m.cls == MountClass::Local && removableAt(sysBlockDir(e), 0);
        if (!lookups() || !probeable(m)) {
            st.factsKnown = true;
            return;
        }
        const QString dev = deviceFile(e.source);
        st.uuid = uuidLinks.value(dev);
        st.label = labelLinks.value(dev);
        // One of the two links is enough to settle the facts; the device is not read for the
        // other.
        if (!st.uuid.isEmpty() || !st.label.isEmpty() || !o.probeDevices) {
            st.factsKnown = true;
            return;
        }
        // A timeout leaves the facts open, so the next refresh or GetVolumeInformation asks again.
        st.factsKnown = probeLabel(dev, st);
    }

    // True means the matter is settled, even with no label found; false means the device gave no
    // answer in time and st is unchanged.
    bool probeLabel(const QString& dev, MountState& st)
    {
        struct stat sb {};
        const QByteArray path = QFile::encodeName(dev);
        if (::stat(path.constData(), &sb) != 0 || !(S_ISBLK(sb.st_mode) || S_ISREG(sb.st_mode)))
            return true;   // nothing to read: no label
        // The path is captured by value, so the work does not depend on this call's variables if
        // it outlasts the wait.
        const auto r = runBounded<Probe>(st.slot, [path] { return probeDevice(path); }, o.timeout);
        if (!r)
            return false;
        st.uuid = r->uuid;
        st.label = r->label;
        return true;
    }

    static unsigned driveType(const DriveMount& m, const MountState& st)
    {
        switch (m.cls) {
        case MountClass::Root: return DRIVE_FIXED;
        case MountClass::Remote: return DRIVE_REMOTE;
        case MountClass::Optical: return DRIVE_CDROM;
        case MountClass::RamDisk: return DRIVE_RAMDISK;
        case MountClass::Floppy: return DRIVE_REMOVABLE;
        case MountClass::Local: return st.removable ? DRIVE_REMOVABLE : DRIVE_FIXED;
        }
        return DRIVE_FIXED;
    }

    static QString identity(const MountEntry& e, const MountState& st)
    {
        // The folder inside the filesystem is part of the name, so two subvolumes stay apart:
        // "UUID=ab" for the top, "UUID=ab:/@home" for a subvolume. Without a UUID the name is tied
        // to source and mount point, and a drive mounted elsewhere counts as new.
        if (!st.uuid.isEmpty())
            return QStringLiteral("UUID=") + st.uuid + (e.root.isEmpty() || e.root == u'/' ? QString() : u':' + e.root);
        return QStringLiteral("MOUNT=") + e.source + QStringLiteral(" ON ") + e.mountPoint;
    }

    void loadMemory()
    {
        if (memoryLoaded)
            return;
        // Set before the null check, so the store is asked at most once in this object's life.
        memoryLoaded = true;
        if (!o.memory)
            return;
        const auto all = o.memory->load();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const QChar c = it.key().toUpper();
            // Stored entries for A to C are ignored, as are empty identities, which remember
            // writes to clear a letter.
            if (c >= QChar(u'A' + kFirstFreeLetter) && c <= u'Z' && !it.value().isEmpty())
                remembered.insert(c, it.value());
        }
    }

    void remember(QChar letter, const QString& id)
    {
        // An identity moving to a new letter gives up its old ones, in the map and in the store,
        // or a later look-up by identity could return the stale letter.
        for (auto it = remembered.begin(); it != remembered.end();) {
            if (it.value() == id && it.key() != letter) {
                if (o.memory)
                    o.memory->store(it.key(), QString());
                it = remembered.erase(it);
            } else {
                ++it;
            }
        }
        remembered.insert(letter, id);
        if (o.memory)
            o.memory->store(letter, id);
    }

    void refresh(const QList<MountEntry>& entries);
    std::function<Space()> spaceWork(int letter) const;

    // Space queries started ahead of a pass, by letter.
    struct AheadSpace {
        // The mount the query was started for; a refresh may have given the letter to another one
        // since.
        QString mountKey;
        std::unique_ptr<BoundedQuery<Space>> query;
        std::chrono::steady_clock::time_point deadline;
    };
    // Filled by PrepareDiskFreeSpace; GetDiskFreeSpaceEx takes an entry out when it uses it.
    std::array<std::unique_ptr<AheadSpace>, 26> ahead;
};

// Learns the facts of each selected mount first, then hands out letters in passes: root and
// floppies, current holders, remembered letters, new drives. Each pass sees only what the earlier
// ones left, so their order is the order of precedence.
void LinuxDrives::Impl::refresh(const QList<MountEntry>& entries)
{
    tableRead = true;
    loadMemory();
    const QList<DriveMount> selected = selectDriveMounts(entries);
    if (lookups()) {
        uuidLinks = readLinks(QStringLiteral("/dev/disk/by-uuid"));
        labelLinks = readLinks(QStringLiteral("/dev/disk/by-label"));
    }

    // Both maps are taken from the old letters before these are replaced at the end.
    QHash<QString, QChar> previous;       // identity -> letter it holds now
    QHash<QString, QChar> previousMount;  // mount -> letter it holds now
    for (const Slot& s : letters) {
        if (s.used) {
            previous.insert(s.drive.identity, s.drive.letter);
            previousMount.insert(s.mountKey, s.drive.letter);
        }
    }

    // Built afresh, so the state of mounts that are gone is dropped.
    QHash<QString, MountState> nextMounts;
    struct Pending {
        Drive drive;
        QString key;
        int floppyUnit;
        bool root;
    };
    QList<Pending> pending;
    QSet<QString> ids;
    for (const DriveMount& m : selected) {
        const QString key = mountKey(m.entry);
        // A copy of the known state, or a blank one for a new mount.
        MountState st = mounts.value(key);
        if (!st.factsKnown)
            learnFacts(m, st);
        Drive dr;
        dr.type = driveType(m, st);
        dr.mountPoint = m.entry.mountPoint;
        dr.mountPath = mountPointPath(m.entry);
        dr.source = m.entry.source;
        dr.fsType = m.entry.fsType;
        dr.label = st.label;
        dr.identity = identity(m.entry, st);
        // Identities must be unique, since letters are looked up by them. With three clones of
        // UUID ab, the first in table order keeps "UUID=ab", the next becomes "UUID=ab#2", the
        // third "UUID=ab#3".
        for (int n = 2; ids.contains(dr.identity); ++n)   // cloned filesystems share a UUID
            dr.identity = identity(m.entry, st) + u'#' + QString::number(n);
        ids.insert(dr.identity);
        nextMounts.insert(key, st);
        pending.append({ dr, key, m.cls == MountClass::Floppy ? m.floppyUnit : -1,
                         m.cls == MountClass::Root });
    }
    mounts = nextMounts;

    std::array<Slot, 26> next{};
    auto take = [&](int idx, Pending& p) {
        p.drive.letter = QChar(u'A' + idx);
        next[idx] = { p.drive, p.key, true };
    };
    // Points into pending, which must not grow or be copied from here on.
    QList<Pending*> rest;
    for (Pending& p : pending) {
        // A second root mount, or a floppy unit above 1, falls through to the ordinary letters.
        if (p.root && !next[2].used)
            take(2, p);
        else if (p.floppyUnit >= 0 && p.floppyUnit <= 1 && !next[p.floppyUnit].used)
            take(p.floppyUnit, p);
        else
            rest.append(&p);
    }
    // A mounted drive keeps its letter, a returning one gets its remembered
    // letter back, a new one takes the first letter nobody holds or remembers.
    auto keep = [&](auto letterOf) {
        QList<Pending*> left;
        for (Pending* p : rest) {
            const QChar l = letterOf(*p);
            // A null letter means no claim. The range check below also turns down A to C, so a
            // mount that held C as root does not get it back here.
            const int idx = l.isNull() ? -1 : l.unicode() - u'A';
            if (idx >= kFirstFreeLetter && idx < 26 && !next[idx].used)
                take(idx, *p);
            else
                left.append(p);
        }
        rest = left;
    };
    // The mount key is tried first, because the identity changes when a UUID is learned late. The
    // identity then catches a remount, which has a new mount id.
    keep([&](const Pending& p) {
        return previousMount.value(p.key, previous.value(p.drive.identity));
    });
    // Runs before the memory is consulted, so that a letter in use is no longer remembered for
    // some other drive.
    for (const Slot& s : next) {
        // a mount whose UUID became known only now keeps its letter under the new name
        if (s.used && s.drive.letter > u'C' && remembered.value(s.drive.letter) != s.drive.identity)
            remember(s.drive.letter, s.drive.identity);
    }
    // An identity with no entry yields a null letter and stays in rest, as does one whose
    // remembered letter is already taken.
    keep([&](const Pending& p) { return remembered.key(p.drive.identity); });
    for (Pending* p : rest) {
        int idx = -1;
        for (int i = kFirstFreeLetter; i < 26 && idx < 0; ++i) {
            if (!next[i].used && !remembered.contains(QChar(u'A' + i)))
                idx = i;
        }
        // Reached without a letter only when all free ones are remembered for absent drives. The
        // first of them is then reassigned, and remember overwrites its old owner.
        for (int i = kFirstFreeLetter; i < 26 && idx < 0; ++i) {
            if (!next[i].used)
                idx = i;
        }
        // The drives left over get no letter and do not appear in currentDrives, though their
        // state stays in mounts.
        if (idx < 0)
            break;   // more drives than letters
        take(idx, *p);
        remember(QChar(u'A' + idx), p->drive.identity);
    }
    letters = next;
}

LinuxDrives::LinuxDrives(QString root)
    : LinuxDrives([&] {
          Options o;
          o.root = std::move(root);
          return o;
      }())
{
}

LinuxDrives::LinuxDrives(Options options) : d(std::make_unique<Impl>())
{
    d->o = std::move(options);
    // Filling the default in here lets spaceWork call the function without a null check.
    if (!d->o.statvfs)
        d->o.statvfs = [](const char* path, struct statvfs* out) { return ::statvfs(path, out); };
}

LinuxDrives::~LinuxDrives() = default;

void LinuxDrives::refresh(const QList<MountEntry>& entries)
{
    d->refresh(entries);
}

QList<LinuxDrives::Drive> LinuxDrives::currentDrives() const
{
    QList<Drive> out;
    for (const auto& s : d->letters) {
        if (s.used)
            out.append(s.drive);
    }
    return out;
}

quint32 LinuxDrives::GetLogicalDrives()
{
    const QString path = !d->o.mountInfoPath.isEmpty()
                             ? d->o.mountInfoPath
                             : d->under(QStringLiteral("/proc/self/mountinfo"));
    // A failed first read still goes through refresh, which sets tableRead; after that a failure
    // leaves letters and states alone.
    bool ok = false;
    const QList<MountEntry> entries = parseMountInfoFile(path, &ok);
    // An unreadable table is a passing fault: keep the drives known so far.
    if (ok || !d->tableRead)
        d->refresh(entries);
    // Bit 0 is A: with C and D in use the mask is 4 + 8 = 12.
    quint32 mask = 0;
    for (int i = 0; i < 26; ++i) {
        if (d->letters[i].used)
            mask |= 1u << i;
    }
    return mask;
}

// Answers from the last table read, so a change of mounts shows only after GetLogicalDrives or
// refresh.
unsigned LinuxDrives::GetDriveType(const QString& rootPath)
{
    if (!d->tableRead)
        GetLogicalDrives();
    const int i = letterIndex(rootPath);
    if (i < 0 || !d->letters[i].used)
        return DRIVE_NO_ROOT_DIR;
    return d->letters[i].drive.type;
}

bool LinuxDrives::GetVolumeInformation(const QString& rootPath, QString& volumeName)
{
    if (!d->tableRead)
        GetLogicalDrives();
    const int i = letterIndex(rootPath);
    if (i < 0 || !d->letters[i].used)
        return false;
    // A reference, because a label learned below is stored in the slot for later calls.
    Impl::Slot& s = d->letters[i];
    auto st = d->mounts.find(s.mountKey);
    if (st == d->mounts.end())
        return false;
    if (!st->factsKnown) {
        // The device did not answer when the table was read: ask again, bounded.
        if (!d->probeLabel(d->deviceFile(s.drive.source), *st))
            return false;
        // The drive's identity is left as it was. The next refresh builds it from the new UUID,
        // while the mount key keeps the letter in place.
        st->factsKnown = true;
        s.drive.label = st->label;
    }
    // A drive without a label is shown by its mount point.
    volumeName = s.drive.label.isEmpty() ? s.drive.mountPoint : s.drive.label;
    return true;
}

std::function<Space()> LinuxDrives::Impl::spaceWork(int letter) const
{
    // Path and function are copied into the closure, so it holds no reference to this object and
    // stays valid if the letters change while it runs.
    return [path = letters[letter].drive.mountPath, fn = o.statvfs] {
        Space sp;
        struct statvfs v {};
        if (fn(path.constData(), &v) != 0)
            return sp;
        // Block counts are in units of f_frsize; f_bsize stands in where that is zero. With 1000
        // blocks of 4096 the total is 4096000 bytes. The casts widen before multiplying, so large
        // disks do not overflow a narrower type.
        const quint64 unit = v.f_frsize ? v.f_frsize : v.f_bsize;
        sp.ok = true;
        sp.total = quint64(v.f_blocks) * unit;
        sp.totalFree = quint64(v.f_bfree) * unit;
        // f_bavail leaves out blocks reserved for the superuser, so this can be less than
        // totalFree.
        sp.freeToCaller = quint64(v.f_bavail) * unit;
        return sp;
    };
}

// Starts the queries without waiting for them; GetDiskFreeSpaceEx collects the answers letter by
// letter.
void LinuxDrives::PrepareDiskFreeSpace(const QStringList& rootPaths)
{
    if (!d->tableRead)
        GetLogicalDrives();
    for (auto& a : d->ahead)
        a.reset();   // what the last pass left unasked
    // One deadline for all: however many hang, the pass waits once.
    const auto deadline = std::chrono::steady_clock::now() + d->o.timeout;
    for (const QString& root : rootPaths) {
        const int i = letterIndex(root);
        // Unknown roots are skipped, and so is a letter listed twice, whose first query is already
        // under way.
        if (i < 0 || !d->letters[i].used || d->ahead[i])
            continue;
        const auto st = d->mounts.constFind(d->letters[i].mountKey);
        if (st == d->mounts.constEnd())
            continue;
        auto q = BoundedQuery<Space>::start(st->slot, d->spaceWork(i));
        if (q)   // else its last query still hangs: the call fails at once
            d->ahead[i] = std::make_unique<Impl::AheadSpace>(Impl::AheadSpace{d->letters[i].mountKey, std::move(q), deadline});
    }
}

bool LinuxDrives::GetDiskFreeSpaceEx(const QString& rootPath, quint64& freeToCaller,
                                     quint64& totalBytes, quint64& totalFree)
{
    if (!d->tableRead)
        GetLogicalDrives();
    const int i = letterIndex(rootPath);
    if (i < 0 || !d->letters[i].used)
        return false;
    const auto st = d->mounts.constFind(d->letters[i].mountKey);
    if (st == d->mounts.constEnd())
        return false;
    std::optional<Space> r;
    // Moved out, so a prepared answer serves one call and the next call asks afresh.
    std::unique_ptr<Impl::AheadSpace> ahead = std::move(d->ahead[i]);
    // Started for this pass, on this same mount, and not from long ago.
    if (ahead && ahead->mountKey == d->letters[i].mountKey
        && std::chrono::steady_clock::now() < ahead->deadline + d->o.timeout) {
        // With a timeout of 1000 ms, a query prepared at 0 has its deadline at 1000 and is
        // accepted here until 2000; later its figures count as stale.
        r = ahead->query->wait(ahead->deadline);
    } else {
        ahead.reset();
        r = runBounded<Space>(st->slot, d->spaceWork(i), d->o.timeout);
    }
    // On failure the three output values are left untouched.
    if (!r || !r->ok)
        return false;
    freeToCaller = r->freeToCaller;
    totalBytes = r->total;
    totalFree = r->totalFree;
    return true;
}

QString LinuxDrives::MountPoint(QChar letter)
{
    if (!d->tableRead)
        GetLogicalDrives();
    // Lower-case letters work too; a letter not in use, or a character outside A to Z, gives an
    // empty string.
    const int i = letterIndex(QString(letter));
    return i >= 0 && d->letters[i].used ? d->letters[i].drive.mountPoint : QString();
}

QByteArray LinuxDrives::MountPointBytes(QChar letter)
{
    if (!d->tableRead)
        GetLogicalDrives();
    const int i = letterIndex(QString(letter));
    // Bytes rather than text, since a folder name that is not UTF-8 would not survive the
    // conversion.
    return i >= 0 && d->letters[i].used ? d->letters[i].drive.mountPath : QByteArray();
}

QList<ClassifiedDrive> classifyMountInfo(const QByteArray& mountInfoText)
{
    LinuxDrives::Options o;
    // With no root and no probing, nothing tells removable disks apart: local mounts come out as
    // DRIVE_FIXED, while floppies keep DRIVE_REMOVABLE. No memory is set either, so new letters
    // start at D.
    o.root.clear();
    o.probeDevices = false;
    LinuxDrives drives(o);
    // Feeding the table in directly also sets tableRead, so the system's own table is not read.
    drives.refresh(parseMountInfoText(mountInfoText));
    QList<ClassifiedDrive> out;
    for (const auto& dr : drives.currentDrives())
        out.append({ dr.letter, dr.type, dr.mountPoint });
    return out;
}

} // namespace platform
