#include "platform/linux/MountTable.h"

#include "platform/linux/DynLib.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <libmount.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace platform {

namespace {

// libmount is opened for each read of the table and closed after it: the
// table is read at start and on device changes only, and the library (with
// the label reader it pulls in) is not kept mapped in between.
struct MountLib {
    DynLib lib{"libmount.so.1"};
    decltype(&::mnt_new_table) newTable = nullptr;
    decltype(&::mnt_unref_table) unrefTable = nullptr;
    decltype(&::mnt_table_set_parser_errcb) setErrcb = nullptr;
    decltype(&::mnt_table_parse_file) parseFile = nullptr;
    decltype(&::mnt_table_parse_stream) parseStream = nullptr;
    decltype(&::mnt_new_iter) newIter = nullptr;
    decltype(&::mnt_free_iter) freeIter = nullptr;
    decltype(&::mnt_table_next_fs) nextFs = nullptr;
    decltype(&::mnt_fs_get_id) id = nullptr;
    decltype(&::mnt_fs_get_parent_id) parentId = nullptr;
    decltype(&::mnt_fs_get_devno) devno = nullptr;
    decltype(&::mnt_fs_get_root) root = nullptr;
    decltype(&::mnt_fs_get_target) target = nullptr;
    decltype(&::mnt_fs_get_fstype) fstype = nullptr;
    decltype(&::mnt_fs_get_source) source = nullptr;
    decltype(&::mnt_fs_get_fs_options) fsOptions = nullptr;
    decltype(&::mnt_fs_is_netfs) isNetfs = nullptr;

    bool load()
    {
        if (!lib.open())
            return false;
        newTable = DORVANE_DYNSYM(lib, mnt_new_table);
        unrefTable = DORVANE_DYNSYM(lib, mnt_unref_table);
        setErrcb = DORVANE_DYNSYM(lib, mnt_table_set_parser_errcb);
        parseFile = DORVANE_DYNSYM(lib, mnt_table_parse_file);
        parseStream = DORVANE_DYNSYM(lib, mnt_table_parse_stream);
        newIter = DORVANE_DYNSYM(lib, mnt_new_iter);
        freeIter = DORVANE_DYNSYM(lib, mnt_free_iter);
        nextFs = DORVANE_DYNSYM(lib, mnt_table_next_fs);
        id = DORVANE_DYNSYM(lib, mnt_fs_get_id);
        parentId = DORVANE_DYNSYM(lib, mnt_fs_get_parent_id);
        devno = DORVANE_DYNSYM(lib, mnt_fs_get_devno);
        root = DORVANE_DYNSYM(lib, mnt_fs_get_root);
        target = DORVANE_DYNSYM(lib, mnt_fs_get_target);
        fstype = DORVANE_DYNSYM(lib, mnt_fs_get_fstype);
        source = DORVANE_DYNSYM(lib, mnt_fs_get_source);
        fsOptions = DORVANE_DYNSYM(lib, mnt_fs_get_fs_options);
        isNetfs = DORVANE_DYNSYM(lib, mnt_fs_is_netfs);
        return newTable && unrefTable && setErrcb && parseFile && parseStream && newIter && freeIter && nextFs
               && id && parentId && devno && root && target && fstype && source && fsOptions && isNetfs;
    }
};

struct FileCloser { void operator()(FILE* f) const { std::fclose(f); } };

// A bad line costs that line only, not the whole table.
int skipBadLine(libmnt_table*, const char*, int) { return 1; }

QString text(const char* s) { return s ? QFile::decodeName(s) : QString(); }

QList<MountEntry> readTable(const MountLib& m, libmnt_table* tb)
{
    QList<MountEntry> out;
    libmnt_iter* it = m.newIter(MNT_ITER_FORWARD);
    if (!it)
        return out;
    libmnt_fs* fs = nullptr;
    while (m.nextFs(tb, it, &fs) == 0) {
        MountEntry e;
        e.id = m.id(fs);
        e.parentId = m.parentId(fs);
        const dev_t dev = m.devno(fs);
        e.major = ::major(dev);
        e.minor = ::minor(dev);
        e.root = text(m.root(fs));
        e.mountPoint = text(m.target(fs));
        e.fsType = text(m.fstype(fs));
        e.source = text(m.source(fs));
        e.fsOptions = text(m.fsOptions(fs));
        e.network = m.isNetfs(fs) != 0;
        // A table that was not mountinfo (no ids, relative targets) yields nothing.
        if (e.id <= 0 || !e.mountPoint.startsWith(u'/'))
            continue;
        out.append(e);
    }
    m.freeIter(it);
    return out;
}

// Parses with a fresh table; parse returns libmount's result.
template <typename Parse>
QList<MountEntry> withTable(Parse parse, bool* ok)
{
    MountLib m;
    if (!m.load())
        return {};
    libmnt_table* tb = m.newTable();
    if (!tb)
        return {};
    m.setErrcb(tb, skipBadLine);
    QList<MountEntry> out;
    if (parse(m, tb) == 0) {
        if (ok)
            *ok = true;
        out = readTable(m, tb);
    }
    m.unrefTable(tb);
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

} // namespace

QList<MountEntry> parseMountInfoFile(const QString& path, bool* ok)
{
    if (ok)
        *ok = false;
    const QByteArray file = QFile::encodeName(path);
    return withTable([&](const MountLib& m, libmnt_table* tb) { return m.parseFile(tb, file.constData()); }, ok);
}

QList<MountEntry> parseMountInfoText(const QByteArray& textIn)
{
    // libmount reads from a stream; a NUL would end its lines early anyway.
    QByteArray buf = textIn.left(textIn.indexOf('\0') < 0 ? textIn.size() : textIn.indexOf('\0'));
    if (buf.isEmpty())
        return {};
    std::unique_ptr<FILE, FileCloser> f(fmemopen(buf.data(), size_t(buf.size()), "r"));
    if (!f)
        return {};
    return withTable([&](const MountLib& m, libmnt_table* tb) { return m.parseStream(tb, f.get(), "mountinfo"); },
                     nullptr);
}

bool isRemoteFsType(const QString& fsType)
{
    return remoteTypes().contains(fsType);
}

QList<DriveMount> selectDriveMounts(const QList<MountEntry>& entries)
{
    // A later mount on the same folder hides the earlier one.
    QHash<QString, qsizetype> lastOnPoint;
    for (qsizetype i = 0; i < entries.size(); ++i)
        lastOnPoint.insert(entries[i].mountPoint, i);

    QList<DriveMount> out;
    QHash<QString, qsizetype> byFilesystem;   // major:minor + root -> index in out
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MountEntry& e = entries[i];
        if (lastOnPoint.value(e.mountPoint) != i)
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
