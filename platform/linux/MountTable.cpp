// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/MountTable.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Parsed here rather than through libmount: the table is one line per mount
// in a fixed format, and loading that library (with the label and security
// libraries it pulls in) for each read made most of the drive table's
// start-up time.

bool blank(char c) { return c == ' '; }
bool octal(char c) { return c >= '0' && c <= '7'; }

// The next blank-separated field of [p, end).
bool nextField(char*& p, char* end, char*& b, char*& e)
{
    while (p < end && blank(*p))
        ++p;
    if (p == end)
        return false;
    b = p;
    while (p < end && !blank(*p))
        ++p;
    e = p;
    return true;
}

// Decimal digits only, at most max.
bool number(const char* b, const char* e, quint32 max, quint32& out)
{
    if (b == e)
        return false;
    quint64 v = 0;
    for (const char* c = b; c < e; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        v = v * 10 + quint64(*c - '0');
        if (v > max)
            return false;
    }
    out = quint32(v);
    return true;
}

// The kernel writes blank, tab, newline and backslash in names as \ooo.
// Decoded in place (the text only shrinks); a backslash not followed by a
// byte's three octal digits stays as it is. A NUL cannot be part of a name:
// such a field makes the line bad.
bool unescape(char* b, char*& e)
{
    char* w = b;
    for (const char* r = b; r < e;) {
        if (*r == '\\' && e - r >= 4 && r[1] >= '0' && r[1] <= '3' && octal(r[2]) && octal(r[3])) {
            const char c = char(((r[1] - '0') << 6) | ((r[2] - '0') << 3) | (r[3] - '0'));
            if (c == '\0')
                return false;
            *w++ = c;
            r += 4;
        } else {
            *w++ = *r++;
        }
    }
    e = w;
    return true;
}

// Qt 6 takes file names on Linux as UTF-8: this decodes as QFile::decodeName
// does, with one allocation where decodeName makes two.
QString text(const char* b, const char* e)
{
    static const QString slash = QStringLiteral("/");   // most roots: shared, not allocated per line
    if (e - b == 1 && *b == '/')
        return slash;
    return QString::fromUtf8(b, qsizetype(e - b));
}

// Network filesystems beyond the remote list, as libmount counted them: every
// NFS and 9P flavour (nfs3, 9p2000...). nfsd is the NFS server's control
// folder, not a share.
bool networkFsType(const QString& t)
{
    return isRemoteFsType(t) || (t.startsWith(u"nfs") && t != u"nfsd") || t.startsWith(u"9p");
}

// One line: id parent major:minor root mount-point options [optional...] - type source super-options
bool parseLine(char* p, char* end, MountEntry& out)
{
    char* b[9];
    char* e[9];
    for (int i = 0; i < 6; ++i) {
        if (!nextField(p, end, b[i], e[i]))
            return false;
    }
    quint32 id = 0, parent = 0, major = 0, minor = 0;
    char* colon = std::find(b[2], e[2], ':');
    if (!number(b[0], e[0], INT_MAX, id) || !number(b[1], e[1], INT_MAX, parent) || colon == e[2]
        || !number(b[2], colon, UINT_MAX, major) || !number(colon + 1, e[2], UINT_MAX, minor))
        return false;
    // Optional fields (shared:N, master:N ...) up to the lone "-".
    char* fb;
    char* fe;
    do {
        if (!nextField(p, end, fb, fe))
            return false;
    } while (!(fe - fb == 1 && *fb == '-'));
    for (int i = 6; i < 9; ++i) {
        if (!nextField(p, end, b[i], e[i]))
            return false;
    }
    for (int i : { 3, 4, 6, 7, 8 }) {
        if (!unescape(b[i], e[i]))
            return false;
    }
    out.id = int(id);
    out.parentId = int(parent);
    out.major = major;
    out.minor = minor;
    out.root = text(b[3], e[3]);
    out.mountPoint = text(b[4], e[4]);
    if (!QByteArrayView(b[4], e[4]).isValidUtf8())
        out.mountPointBytes = QByteArray(b[4], qsizetype(e[4] - b[4]));
    out.fsType = text(b[6], e[6]);
    out.source = text(b[7], e[7]);
    out.fsOptions = text(b[8], e[8]);
    out.network = networkFsType(out.fsType);
    return true;
}

// Parses [data, data + size) in place: the escapes are decoded over the text.
QList<MountEntry> parseInPlace(char* data, qsizetype size)
{
    char* end = std::find(data, data + size, '\0');   // a NUL ends the table
    QList<MountEntry> out;
    out.reserve(std::count(data, end, '\n') + 1);
    for (char* line = data; line < end;) {
        char* eol = std::find(line, end, '\n');
        char* last = eol;
        if (last > line && last[-1] == '\r')
            --last;
        MountEntry e;
        // A bad line costs that line only; a table that is not mountinfo (no
        // ids, relative targets) yields nothing.
        if (parseLine(line, last, e) && e.id > 0 && e.mountPoint.startsWith(u'/'))
            out.append(std::move(e));
        line = eol + 1;
    }
    return out;
}

const QSet<QString>& pseudoTypes()
{
    static const QSet<QString> s = {
        "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "mqueue", "tracefs",
        "debugfs", "securityfs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs",
        "autofs", "binfmt_misc", "nsfs", "efivarfs", "rpc_pipefs", "nfsd", "selinuxfs",
        "smackfs", "apparmorfs", "devfs", "usbfs", "sockfs", "pipefs", "anon_inodefs",
        "cpuset", "rootfs", "none", "ramfs_internal", "binder", "overlay", "overlayfs",
        "aufs", "squashfs", "erofs", "cramfs", "fuse.gvfsd-fuse", "fuse.portal",
        "fuse.lxcfs", "fuse.snapfuse", "fuse.squashfuse", "fuse.appimage", "fuse.fuse-overlayfs",
        "zonefs", "virtiofs_internal", "nsfs", "kernfs", "functionfs", "gadgetfs", "xenfs",
        "vboxsf_internal", "ipathfs", "qibfs", "oprofilefs", "spufs", "openpromfs",
    };
    return s;
}

const QSet<QString>& remoteTypes()
{
    static const QSet<QString> s = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "ncp", "sshfs", "fuse.sshfs",
        "9p", "afs", "openafs", "ceph", "fuse.ceph", "glusterfs", "fuse.glusterfs",
        "davfs", "fuse.davfs", "fuse.davfs2", "coda", "lustre", "gpfs", "beegfs",
        "fuse.s3fs", "fuse.rclone", "fuse.curlftpfs", "fuse.gcsfuse", "fuse.juicefs",
        "fuse.moosefs", "fuse.mfs", "fuse.cephfs", "fuse.smbnetfs", "fuse.httpfs",
        "vboxsf", "vmhgfs", "fuse.vmhgfs-fuse", "prl_fs", "virtiofs", "orangefs", "pvfs2",
    };
    return s;
}

// Filesystems that live on a local device even when the table shows no
// block device number (btrfs and zfs use anonymous numbers).
const QSet<QString>& localTypesWithoutDevice()
{
    static const QSet<QString> s = { "btrfs", "zfs", "bcachefs" };
    return s;
}

bool underFolder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// System areas: kernel and runtime folders, container and snap stores.
bool systemArea(const QString& mp)
{
    if (underFolder(mp, "/run/media"))
        return false;
    for (const char* f : { "/proc", "/sys", "/dev", "/run", "/var/run", "/var/lock",
                           "/var/lib/docker", "/var/lib/containers", "/var/lib/kubelet",
                           "/var/lib/lxcfs", "/var/lib/snapd", "/snap" }) {
        if (underFolder(mp, QString::fromLatin1(f)))
            return true;
    }
    return false;
}

QString optionValue(const QString& options, const QString& name)
{
    for (const QString& o : options.split(u',')) {
        if (o.startsWith(name + u'='))
            return o.mid(name.size() + 1);
    }
    return {};
}

// The mounted folder is the whole filesystem (a btrfs subvolume counts as one).
bool wholeFilesystem(const MountEntry& e)
{
    if (e.root.isEmpty() || e.root == u'/')
        return true;
    if (e.fsType == u"btrfs") {
        const QString sub = optionValue(e.fsOptions, "subvol");
        return !sub.isEmpty() && sub == e.root;
    }
    return false;
}

QString deviceName(const QString& source)
{
    return source.startsWith(u"/dev/") ? source.section(u'/', -1) : QString();
}

int floppyUnit(const MountEntry& e)
{
    static const QRegularExpression re(QStringLiteral("^fd(\\d+)"));
    const auto m = re.match(deviceName(e.source));
    if (m.hasMatch())
        return m.captured(1).toInt();
    if (e.major == 2)   // the floppy block major: unit in the low two bits, controller in bit 7
        return int((e.minor & 3u) | ((e.minor & 0x80u) >> 5));
    return -1;
}

bool opticalMount(const MountEntry& e)
{
    static const QRegularExpression re(QStringLiteral("^(sr|scd)\\d+$"));
    return e.fsType == u"iso9660" || e.fsType == u"udf" || e.major == 11
           || re.match(deviceName(e.source)).hasMatch();
}

bool ramBlockDevice(const QString& source)
{
    static const QRegularExpression re(QStringLiteral("^(zram|ram|pmem)\\d+$"));
    return re.match(deviceName(source)).hasMatch();
}

// A folder's key: its name, or for a name that is not UTF-8 its bytes, set
// apart by a NUL no name holds.
QString pointKey(const MountEntry& e)
{
    return e.mountPointBytes.isEmpty() ? e.mountPoint : u'\0' + QString::fromLatin1(e.mountPointBytes);
}

// Mounts that are not reachable at their folder: each folder of the path is
// followed as the kernel follows it, from the namespace's root into the last
// mount made on that folder of the mount it is in. A mount on a parent
// folder made after one on a subfolder covers it (the subfolder is then the
// covering filesystem's), and so does a later mount on the same folder. The
// outermost mounts hang under a parent the table does not show (the one of
// "/", or a chroot's), which stands for the root here.
std::vector<bool> unreachableMounts(const QList<MountEntry>& entries)
{
    std::vector<bool> hidden(size_t(entries.size()), false);
    QHash<int, qsizetype> byId;
    // By the kernel's bytes: two names that are not UTF-8 may read alike.
    std::vector<QByteArray> paths;
    paths.reserve(size_t(entries.size()));
    QHash<std::pair<int, QByteArray>, qsizetype> childAt;   // (parent id, folder) -> last mount there
    for (qsizetype i = 0; i < entries.size(); ++i) {
        paths.push_back(mountPointPath(entries[i]));
        byId.insert(entries[i].id, i);
        childAt.insert({entries[i].parentId, paths.back()}, i);
    }
    // Tables are a few hundred lines; the walks are bounded for any other.
    constexpr int kMaxDepth = 256;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray& path = paths[size_t(i)];
        qsizetype outer = i;
        int depth = 0;
        for (auto up = byId.constFind(entries[i].parentId); up != byId.constEnd() && depth < kMaxDepth;
             up = byId.constFind(entries[outer].parentId), ++depth)
            outer = *up;
        if (depth == kMaxDepth)
            continue;   // parents in a loop: no root to start from
        int at = entries[outer].parentId;   // the mount the walk is in, by id
        qsizetype atIndex = -1;
        int steps = 0;
        for (qsizetype end = 0;;) {
            const QByteArray folder = end == 0 ? QByteArray("/") : path.left(end);
            for (auto c = childAt.constFind({at, folder}); c != childAt.constEnd() && *c != atIndex && steps < kMaxDepth;
                 c = childAt.constFind({at, folder}), ++steps) {
                atIndex = *c;
                at = entries[atIndex].id;
            }
            if (end >= path.size())
                break;
            const qsizetype next = path.indexOf('/', end + 1);
            end = next < 0 ? path.size() : next;
        }
        hidden[size_t(i)] = atIndex != i && steps < kMaxDepth;
    }
    return hidden;
}

} // namespace

QList<MountEntry> parseMountInfoFile(const QString& path, bool* ok)
{
    if (ok)
        *ok = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // A /proc file has no size: read until the end, growing the buffer.
    QByteArray buf(16 * 1024, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == buf.size())
            buf.resize(buf.size() * 2);
        const ssize_t n = ::read(fd, buf.data() + used, size_t(buf.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return {};
        }
        if (n == 0)
            break;
        used += n;
    }
    ::close(fd);
    if (ok)
        *ok = true;
    return parseInPlace(buf.data(), used);
}

QList<MountEntry> parseMountInfoText(const QByteArray& text)
{
    QByteArray buf(text.constData(), text.size());   // a copy to decode in
    return parseInPlace(buf.data(), buf.size());
}

bool isRemoteFsType(const QString& fsType)
{
    return remoteTypes().contains(fsType);
}

QByteArray mountPointPath(const MountEntry& e)
{
    return e.mountPointBytes.isEmpty() ? e.mountPoint.toUtf8() : e.mountPointBytes;
}

QList<DriveMount> selectDriveMounts(const QList<MountEntry>& entries)
{
    // A later mount on the same folder hides the earlier one.
    QHash<QString, qsizetype> lastOnPoint;
    for (qsizetype i = 0; i < entries.size(); ++i)
        lastOnPoint.insert(pointKey(entries[i]), i);

    const std::vector<bool> unreachable = unreachableMounts(entries);

    QList<DriveMount> out;
    QHash<QString, qsizetype> byFilesystem;   // major:minor + root -> index in out
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MountEntry& e = entries[i];
        if (lastOnPoint.value(pointKey(e)) != i || unreachable[size_t(i)])
            continue;
        DriveMount d;
        d.entry = e;
        const QString& t = e.fsType;
        if (e.mountPoint == u'/') {
            d.cls = MountClass::Root;
        } else {
            if (systemArea(e.mountPoint) || !wholeFilesystem(e))
                continue;
            if (t == u"tmpfs" || t == u"ramfs") {
                d.cls = MountClass::RamDisk;
            } else if (isRemoteFsType(t) || e.network) {
                d.cls = MountClass::Remote;
            } else if (pseudoTypes().contains(t) || t.startsWith(u"fuse.") || t == u"fuse") {
                continue;   // other user-space filesystems are views, not drives
            } else if (!e.source.startsWith(u"/dev/") && e.major == 0
                       && !localTypesWithoutDevice().contains(t)) {
                continue;
            } else if ((d.floppyUnit = floppyUnit(e)) >= 0) {
                d.cls = MountClass::Floppy;
            } else if (opticalMount(e)) {
                d.cls = MountClass::Optical;
            } else if (ramBlockDevice(e.source)) {
                d.cls = MountClass::RamDisk;
            } else {
                d.cls = MountClass::Local;
            }
        }

        // One filesystem mounted on several folders: keep the shortest folder, the first on a tie.
        const QString fsKey = (e.major || e.minor)
                                  ? QStringLiteral("%1:%2 %3").arg(e.major).arg(e.minor).arg(e.root)
                                  : e.source + u' ' + e.fsType + u' ' + e.root;
        const auto seen = byFilesystem.constFind(fsKey);
        if (seen != byFilesystem.constEnd()) {
            DriveMount& kept = out[*seen];
            if (kept.cls != MountClass::Root
                && (d.cls == MountClass::Root || e.mountPoint.size() < kept.entry.mountPoint.size()))
                kept = d;
            continue;
        }
        byFilesystem.insert(fsKey, out.size());
        out.append(d);
    }
    // In a plain chroot or some containers "/" is no mount point of this
    // table, yet the filesystem holding it is there and statvfs("/") answers.
    const bool haveRoot = std::any_of(out.cbegin(), out.cend(),
                                      [](const DriveMount& m) { return m.cls == MountClass::Root; });
    if (!haveRoot) {
        DriveMount d;
        d.entry.root = d.entry.mountPoint = QStringLiteral("/");
        d.cls = MountClass::Root;
        out.prepend(d);
    }
    return out;
}

} // namespace platform
