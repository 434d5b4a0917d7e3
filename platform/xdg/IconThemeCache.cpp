// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the icon theme can have an icon, told from the themes' icon caches
// (icon-theme.cache, kept up to date by the system when icons are
// installed) without starting Qt's icon loader: the loader's first look-up
// parses the whole index of each theme it visits (hicolor's alone is 55 kB),
// which is most of the cost of asking for an icon no theme has.
#include "platform/xdg/DesktopX11.h"
#include "platform/xdg/IconCacheIndex.h"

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

    // A damaged cache may have it.
    bool has(const QByteArray& name) const
    {
        return IconCacheIndex(m_data, m_size).find(name) != IconCacheIndex::Answer::No;
    }

private:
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
        const IconCacheIndex index(static_cast<const unsigned char*>(p), size_t(st.st_size));
        // Only a cache of this format that is no older than its folders
        // tells the truth about them.
        struct timespec folder {};
        std::vector<QByteArray> folders;
        bool ok = index.versionKnown() && mtimeOf(dir, &folder) && !newer(folder, st.st_mtim)
                  && index.folders(folders);
        for (const QByteArray& name : folders) {
            struct timespec sub {};
            // A folder gone since the cache was made changed the theme folder's time.
            if (mtimeOf(dir + '/' + name, &sub) && newer(sub, st.st_mtim)) {
                ok = false;
                break;
            }
        }
        if (!ok) {
            ::munmap(p, size_t(st.st_size));
            return;
        }
        m_data = static_cast<const unsigned char*>(p);
        m_size = size_t(st.st_size);
    }

    const unsigned char* m_data = nullptr;
    size_t m_size = 0;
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

struct XdgIconThemeCheck::Data {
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

XdgIconThemeCheck::XdgIconThemeCheck() : d(std::make_unique<Data>())
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // Every theme the loader may visit: the theme, the fallback theme, what
    // they inherit, and hicolor, which every theme falls back to.
    QStringList themes;
    for (const QString& t : {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")})
        if (!t.isEmpty() && !themes.contains(t))
            themes.append(t);
    // Inherits lines naming themes without end: past a real theme's few
    // parents the answer is "maybe" rather than a long look.
    constexpr qsizetype kMaxThemes = 32;
    for (qsizetype i = 0; i < themes.size() && !d->unsure; ++i) {
        if (i == kMaxThemes) {
            d->unsure = true;
            break;
        }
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

XdgIconThemeCheck::~XdgIconThemeCheck() = default;

bool XdgIconThemeCheck::MayHave(const QString& name) const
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
