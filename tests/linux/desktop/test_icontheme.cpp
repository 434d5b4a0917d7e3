// SPDX-License-Identifier: GPL-3.0-or-later
// The icon-theme check agrees with Qt's icon loader: it may say "maybe" for
// an icon the loader then does not find, never "no" for one it finds; and
// it says "maybe" whenever a cache cannot be trusted.
#include "platform/xdg/DesktopX11.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QtEndian>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

void writeIcon(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::red);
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
    QCOMPARE(QProcess::execute(tool, {"-f", "-q", dir}), 0);
    QVERIFY(QFileInfo::exists(dir + "/icon-theme.cache"));
}

// Puts a folder's time well after its theme's cache, as a later install would.
void touchAfterCache(const QString& folder, const QString& cache)
{
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(cache).constData(), &st), 0);
    struct timespec t[2] = {st.st_mtim, st.st_mtim};
    t[0].tv_sec += 10;
    t[1].tv_sec += 10;
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), t, 0), 0);
}

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    qToBigEndian(v, b.data() + at);
}

// A cache of the right version whose hash table has one bucket, and whose
// folder list holds folders entries; everything past the header is a name
// with no NUL running to the end of the file.
QByteArray makeHostileCache(qsizetype size, bool loopingChain, quint32 folders)
{
    QByteArray b(size, 'a');
    put32(b, 0, 0x00010000);   // version 1.0
    put32(b, 4, 12);           // hash table
    put32(b, 8, 24);           // folder list
    put32(b, 12, 1);           // one bucket
    put32(b, 16, loopingChain ? 28 : 0xffffffffu);
    put32(b, 24, folders);
    // The icon at 28 chains to itself, its name at 40; the folder entries
    // (at 28 on) point at 40 too when read as folder offsets.
    put32(b, 28, 28);
    put32(b, 32, 40);
    put32(b, 36, 0);
    for (quint32 i = 0; i < folders && 28 + 4 * qsizetype(i) + 4 <= size; ++i)
        if (i > 2)
            put32(b, 28 + 4 * qsizetype(i), 40);
    return b;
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
        QTest::newRow("own theme, by the dash rule") << "folder-remote" << true;
        QTest::newRow("inherited theme") << "media-flash" << true;
        QTest::newRow("hicolor") << "drive-harddisk" << true;
        QTest::newRow("loose file") << "loose-icon" << true;
        QTest::newRow("nowhere") << "drive-optical" << false;
        QTest::newRow("nowhere, no dash") << "dorvane" << false;
    }

    void agreesWithTheLoader()
    {
        QFETCH(QString, name);
        QFETCH(bool, present);
        const platform::XdgIconThemeCheck check;
        QCOMPARE(check.MayHave(name), present);
        QCOMPARE(!QIcon::fromTheme(name).isNull(), present);
    }

    // An icon put in after the cache was made: the cache no longer tells.
    void staleOrMissingCacheIsNoAnswer()
    {
        QVERIFY(!platform::XdgIconThemeCheck().MayHave("drive-optical"));
        const QString late = base() + "/parent/16x16/devices/drive-optical.png";
        writeIcon(late);
        touchAfterCache(QFileInfo(late).path(), base() + "/parent/icon-theme.cache");
        QVERIFY(platform::XdgIconThemeCheck().MayHave("drive-optical"));
        QVERIFY(QFile::remove(late));
        QVERIFY(QFile::remove(base() + "/parent/icon-theme.cache"));
        QVERIFY(platform::XdgIconThemeCheck().MayHave("anything-else"));
        makeCache(base() + "/parent");
        QVERIFY(!platform::XdgIconThemeCheck().MayHave("anything-else"));
    }

    // A damaged cache: no crash, no wrong "no".
    void damagedCache()
    {
        const QString cache = base() + "/hicolor/icon-theme.cache";
        QFile f(cache);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        QVERIFY(bytes.size() > 16);
        for (qsizetype i = 4; i < bytes.size(); ++i)
            bytes[i] = char(0xff);
        f.seek(0);
        f.write(bytes);
        f.close();
        const platform::XdgIconThemeCheck check;
        QVERIFY(check.MayHave("drive-harddisk"));
        makeCache(base() + "/hicolor");
    }

    // A cache made to make the reader loop or read to the end of the file
    // at every step: 64 MB of it is answered "maybe" at once. The old reader
    // took minutes for a few MB, so the answer is waited for a generous
    // while on a thread of its own.
    void hostileCache_data()
    {
        QTest::addColumn<bool>("loopingChain");
        QTest::addColumn<quint32>("folders");
        QTest::newRow("chain looping on itself") << true << 0u;
        QTest::newRow("folder list as long as the file") << false << quint32((64 << 20) / 4 - 16);
    }

    void hostileCache()
    {
        QFETCH(bool, loopingChain);
        QFETCH(quint32, folders);
        const QString cache = base() + "/hicolor/icon-theme.cache";
        {
            QFile f(cache);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(makeHostileCache(64 << 20, loopingChain, folders)), qint64(64 << 20));
        }
        struct Result {
            std::atomic<bool> done{false};
            bool maybe = false;
        };
        auto r = std::make_shared<Result>();
        std::thread([r] {
            r->maybe = platform::XdgIconThemeCheck().MayHave("drive-optical");
            r->done = true;
        }).detach();
        QTRY_VERIFY_WITH_TIMEOUT(r->done, 60000);
        QVERIFY(r->maybe);
        makeCache(base() + "/hicolor");
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestIconTheme t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_icontheme.moc"
