// SPDX-License-Identifier: GPL-3.0-or-later
// The icon-theme check agrees with Qt's icon loader: it may say "maybe" for
// an icon the loader then does not find, never "no" for one it finds; and
// it says "maybe" whenever a cache cannot be trusted.
#include "platform/Desktop.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Builds a small tree of icon themes in a temporary folder, points Qt's icon loader at it, and
// compares the loader's answers with those of IconThemeCheck. The helpers write icons, theme index
// files and caches. Icons must be written before the caches, because a folder newer than its
// theme's cache makes that cache count as stale. The tests share the tree, so one that spoils a
// cache builds it again before it ends.
void writeIcon(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::red);
    // A failed check here leaves only this helper; the failure is recorded and the caller goes on.
    QVERIFY(img.save(path, "PNG"));
}

void writeTheme(const QString& dir, const QByteArray& inherits)
{
    QDir().mkpath(dir);
    QFile f(dir + "/index.theme");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Icon Theme]\nName=" + QFileInfo(dir).fileName().toUtf8() + "\n");
    if (!inherits.isEmpty())
        f.write("Inherits=" + inherits + "\n");
    f.write("Directories=16x16/devices,16x16/places\n\n"
            "[16x16/devices]\nSize=16\nType=Fixed\n\n"
            "[16x16/places]\nSize=16\nType=Fixed\n");
}

void makeCache(const QString& dir)
{
    const QString tool = QStandardPaths::findExecutable("gtk-update-icon-cache");
    QVERIFY2(!tool.isEmpty(), "gtk-update-icon-cache is needed (scripts/deps.sh test installs it)");
    // The -f option rebuilds the cache even where one seems up to date, which the tests need after
    // they have damaged or outdated it. The tool looks for index.theme, so writeTheme comes first.
    QCOMPARE(QProcess::execute(tool, {"-f", "-q", dir}), 0);
    QVERIFY(QFileInfo::exists(dir + "/icon-theme.cache"));
}

// Puts a folder's time well after its theme's cache, as a later install would.
void touchAfterCache(const QString& folder, const QString& cache)
{
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(cache).constData(), &st), 0);
    // Starts from the cache's own time, not the clock, so the folder is 10 s newer even if both
    // were written within the same moment.
    struct timespec t[2] = {st.st_mtim, st.st_mtim};
    t[0].tv_sec += 10;
    t[1].tv_sec += 10;
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), t, 0), 0);
}

} // namespace

class TestIconTheme : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString base() const { return m_root.path() + "/icons"; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // child inherits parent; hicolor is what every theme falls back to.
        writeTheme(base() + "/child", "parent");
        writeTheme(base() + "/parent", "");
        writeTheme(base() + "/hicolor", "");
        writeIcon(base() + "/child/16x16/places/folder.png");
        writeIcon(base() + "/parent/16x16/devices/media-flash.png");
        writeIcon(base() + "/hicolor/16x16/devices/drive-harddisk.png");
        // Belongs to no theme; it can be found only through the fallback search path set below.
        writeIcon(m_root.path() + "/pixmaps/loose-icon.png");
        for (const char* t : {"child", "parent", "hicolor"})
            makeCache(base() + '/' + t);
        QIcon::setThemeSearchPaths({base()});
        QIcon::setFallbackSearchPaths({m_root.path() + "/pixmaps"});
        QIcon::setThemeName("child");
        QIcon::setFallbackThemeName("hicolor");
    }

    void agreesWithTheLoader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("present");
        // Only folder.png exists: the name is shortened at its dash from "folder-remote" to
        // "folder".
        QTest::newRow("own theme, by the dash rule") << "folder-remote" << true;
        QTest::newRow("inherited theme") << "media-flash" << true;
        QTest::newRow("hicolor") << "drive-harddisk" << true;
        QTest::newRow("loose file") << "loose-icon" << true;
        // Shortening gives "drive", which does not exist either, so the dash rule must not turn
        // drive-harddisk into a match.
        QTest::newRow("nowhere") << "drive-optical" << false;
        QTest::newRow("nowhere, no dash") << "dorvane" << false;
    }

    void agreesWithTheLoader()
    {
        QFETCH(QString, name);
        QFETCH(bool, present);
        const platform::IconThemeCheck check;
        // The two agree exactly here because the caches are fresh; with a doubtful cache the check
        // may say yes where the loader finds nothing.
        QCOMPARE(check.MayHave(name), present);
        QCOMPARE(!QIcon::fromTheme(name).isNull(), present);
    }

    // An icon put in after the cache was made: the cache no longer tells.
    void staleOrMissingCacheIsNoAnswer()
    {
        QVERIFY(!platform::IconThemeCheck().MayHave("drive-optical"));
        const QString late = base() + "/parent/16x16/devices/drive-optical.png";
        writeIcon(late);
        touchAfterCache(QFileInfo(late).path(), base() + "/parent/icon-theme.cache");
        QVERIFY(platform::IconThemeCheck().MayHave("drive-optical"));
        QVERIFY(QFile::remove(late));
        // With one theme's cache gone, even a name that no theme holds gets a "maybe".
        QVERIFY(QFile::remove(base() + "/parent/icon-theme.cache"));
        QVERIFY(platform::IconThemeCheck().MayHave("anything-else"));
        // Restores the tree for the tests that follow and shows that a fresh cache brings the "no"
        // back.
        makeCache(base() + "/parent");
        QVERIFY(!platform::IconThemeCheck().MayHave("anything-else"));
    }

    // A damaged cache: no crash, no wrong "no".
    void damagedCache()
    {
        const QString cache = base() + "/hicolor/icon-theme.cache";
        QFile f(cache);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        QVERIFY(bytes.size() > 16);
        // The first four bytes stay as they were, so the damage begins after the file's opening
        // and offsets read later point far outside it.
        for (qsizetype i = 4; i < bytes.size(); ++i)
            bytes[i] = char(0xff);
        // readAll() left the position at the end; without this the damaged bytes would be appended
        // after the good ones.
        f.seek(0);
        f.write(bytes);
        f.close();
        const platform::IconThemeCheck check;
        // The icon does exist in this theme, so a "no" read out of the damaged cache would be
        // wrong.
        QVERIFY(check.MayHave("drive-harddisk"));
        makeCache(base() + "/hicolor");
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestIconTheme t;
    // qExec returns the number of failed tests, so the exit code is zero only when they passed.
    return QTest::qExec(&t, argc, argv);
}

#include "test_icontheme.moc"
