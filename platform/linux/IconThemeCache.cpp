// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the icon theme can have an icon, told from the themes' icon caches
// (icon-theme.cache, kept up to date by the system when icons are
// installed) without starting Qt's icon loader: the loader's first look-up
// parses the whole index of each theme it visits (hicolor's alone is 55 kB),
// which is most of the cost of asking for an icon no theme has.
#include "platform/Desktop.h"

#include <QFileInfo>
#include <QIcon>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

// One theme folder's cache, mapped while the check lives.
class GtkIconCache {
public:
    explicit GtkIconCache(const QString& themeDir) { open(themeDir); }
    ~GtkIconCache()
    {
        if (m_data)
            ::munmap(const_cast<unsigned char*>(m_data), m_size);
    }
    GtkIconCache(const GtkIconCache&) = delete;
    GtkIconCache& operator=(const GtkIconCache&) = delete;

    bool valid() const { return m_data != nullptr; }

    bool has(const QByteArray& name) const
    {
        const quint32 hashOffset = read32(4);
        const quint32 buckets = read32(hashOffset);
        if (buckets == 0 || buckets > m_size / 4)
            return true;   // unreadable: assume it may
        quint32 icon = read32(hashOffset + 4 + 4 * (hash(name.constData()) % buckets));
        // A chain longer than the file has room for is a damaged one.
        for (quint32 steps = 0; icon != 0xffffffffu && steps < m_size / 12; ++steps) {
            if (icon + 12 > m_size)
                return true;
            const quint32 nameOffset = read32(icon + 4);
            if (nameOffset >= m_size)
                return true;
            const auto* s = reinterpret_cast<const char*>(m_data + nameOffset);
            const size_t room = m_size - nameOffset;
            if (::strnlen(s, room) == size_t(name.size()) && std::memcmp(s, name.constData(), size_t(name.size())) == 0)
                return true;
            icon = read32(icon);
        }
        return false;
    }

private:
    static quint32 hash(const char* p)
    {
        // The cache's own hash of icon names (over signed chars).
        quint32 h = quint32(qint32(static_cast<signed char>(*p)));
        if (h)
            for (++p; *p; ++p)
                h = (h << 5) - h + quint32(qint32(static_cast<signed char>(*p)));
        return h;
    }

    quint32 read32(quint32 at) const
    {
        if (quint64(at) + 4 > m_size)
            return 0xffffffffu;
        return quint32(m_data[at]) << 24 | quint32(m_data[at + 1]) << 16 | quint32(m_data[at + 2]) << 8
               | quint32(m_data[at + 3]);
    }
    quint16 read16(quint32 at) const
    {
        return at + 2 > m_size ? 0 : quint16(m_data[at] << 8 | m_data[at + 1]);
    }

    static bool mtimeOf(const QByteArray& path, struct timespec* out)
    {
        struct stat st {};
        if (::stat(path.constData(), &st) != 0)
            return false;
        *out = st.st_mtim;
        return true;
    }
    static bool newer(const struct timespec& a, const struct timespec& b)
    {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    }

    void open(const QString& themeDir)
    {
        const QByteArray dir = QFile::encodeName(themeDir);
        const QByteArray file = dir + "/icon-theme.cache";
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 12 || st.st_size > (64 << 20)) {
            ::close(fd);
            return;
        }
        void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (p == MAP_FAILED)
            return;
        m_data = static_cast<const unsigned char*>(p);
        m_size = quint32(st.st_size);
        // Only a cache of this format that is no older than its folders
        // tells the truth about them.
        struct timespec folder {};
        bool ok = read16(0) == 1 && read16(2) == 0 && mtimeOf(dir, &folder) && !newer(folder, st.st_mtim);
        const quint32 listOffset = read32(8);
        const quint32 count = read32(listOffset);
        ok = ok && count <= m_size / 4;
        for (quint32 i = 0; ok && i < count; ++i) {
            const quint32 at = read32(listOffset + 4 + 4 * i);
            if (at >= m_size) {
                ok = false;
                break;
            }
            const auto* s = reinterpret_cast<const char*>(m_data + at);
            const size_t len = ::strnlen(s, m_size - at);
            struct timespec sub {};
            // A folder gone since the cache was made changed the theme folder's time.
            if (mtimeOf(dir + '/' + QByteArray(s, qsizetype(len)), &sub) && newer(sub, st.st_mtim))
                ok = false;
        }
        if (!ok) {
            ::munmap(p, m_size);
            m_data = nullptr;
            m_size = 0;
        }
    }

    const unsigned char* m_data = nullptr;
    quint32 m_size = 0;
};

// The themes named in the [Icon Theme] group's Inherits line.
QStringList inheritedThemes(const QString& themeDir)
{
    QFile f(themeDir + QLatin1String("/index.theme"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inGroup = false;
    // The group comes first; its keys are a few lines.
    for (int n = 0; n < 200 && !f.atEnd(); ++n) {
        const QByteArray line = f.readLine(4096).trimmed();
        if (line.startsWith('[')) {
            if (inGroup)
                break;
            inGroup = line == "[Icon Theme]";
        } else if (inGroup && line.startsWith("Inherits")) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0 && line.left(eq).trimmed() == "Inherits") {
                QStringList out;
                for (const QByteArray& t : line.mid(eq + 1).split(','))
                    if (!t.trimmed().isEmpty())
                        out.append(QString::fromUtf8(t.trimmed()));
                return out;
            }
        }
    }
    return {};
}

} // namespace

struct IconThemeCheck::Data {
    bool unsure = false;
    std::vector<std::unique_ptr<GtkIconCache>> caches;
    QSet<QString> looseIcons;     // names of unthemed icons lying loose in the folders
    QStringList resourceFolders;  // the application's own, asked by name
};

namespace {

const char* const kIconExtensions[] = {".png", ".svg", ".svgz", ".xpm"};

// Read once: the folders hold few files, and each name asks for several.
void collectLooseIcons(const QString& folder, QSet<QString>* out)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const char* dot = std::strrchr(e->d_name, '.');
        if (!dot || dot == e->d_name)
            continue;
        for (const char* ext : kIconExtensions)
            if (std::strcmp(dot, ext) == 0)
                out->insert(QFile::decodeName(QByteArray(e->d_name, dot - e->d_name)));
    }
    ::closedir(dir);
}

} // namespace

IconThemeCheck::IconThemeCheck() : d(std::make_unique<Data>())
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // Every theme the loader may visit: the theme, the fallback theme, what
    // they inherit, and hicolor, which every theme falls back to.
    QStringList themes;
    for (const QString& t : {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")})
        if (!t.isEmpty() && !themes.contains(t))
            themes.append(t);
    for (qsizetype i = 0; i < themes.size() && !d->unsure; ++i) {
        bool indexRead = false;
        for (const QString& base : searchPaths) {
            const QString dir = base + u'/' + themes[i];
            if (base.startsWith(u':')) {
                if (QFileInfo(dir).exists())
                    d->unsure = true;   // a theme in resources has no cache
                continue;
            }
            struct stat st {};
            if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            auto cache = std::make_unique<GtkIconCache>(dir);
            if (!cache->valid()) {
                d->unsure = true;
                break;
            }
            d->caches.push_back(std::move(cache));
            // The loader reads the first index it finds.
            if (!indexRead && QFileInfo::exists(dir + QLatin1String("/index.theme"))) {
                indexRead = true;
                for (const QString& parent : inheritedThemes(dir))
                    if (!themes.contains(parent))
                        themes.append(parent);
            }
        }
    }
    if (d->unsure)
        return;
    for (const QString& folder : searchPaths + QIcon::fallbackSearchPaths()) {
        if (!folder.startsWith(u':'))
            collectLooseIcons(folder, &d->looseIcons);
        else if (QFileInfo(folder).isDir())
            d->resourceFolders.append(folder);
    }
}

IconThemeCheck::~IconThemeCheck() = default;

bool IconThemeCheck::MayHave(const QString& name) const
{
    if (d->unsure || name.isEmpty())
        return true;
    // The loader also tries the name cut at its last dashes
    // ("drive-harddisk", then "drive").
    QString candidate = name;
    for (;;) {
        const QByteArray utf8 = candidate.toUtf8();
        for (const auto& c : d->caches)
            if (c->has(utf8))
                return true;
        if (d->looseIcons.contains(candidate))
            return true;
        for (const QString& folder : d->resourceFolders)
            for (const char* ext : kIconExtensions)
                if (QFileInfo::exists(folder + u'/' + candidate + QLatin1String(ext)))
                    return true;
        const qsizetype dash = candidate.lastIndexOf(u'-');
        if (dash <= 0)
            return false;
        candidate.truncate(dash);
    }
}

} // namespace platform
