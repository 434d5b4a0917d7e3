// The real executable: one instance only, and a signal closes it like its
// close box, saving the settings.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <csignal>

namespace {

QString Dorvane()
{
    return qEnvironmentVariable("DORVANE_BINARY_DIR") + QStringLiteral("/bin/dorvane");
}

QString StoreFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/dorvane/registry.reg");
}

void Start(QProcess& p, const QStringList& args = {})
{
    if (p.processChannelMode() == QProcess::SeparateChannels)
        p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(Dorvane(), args);
    QVERIFY(p.waitForStarted());
}

// The process handles SIGTERM: its window and settings are up by then.
bool CatchesSigterm(const QProcess& p)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(p.processId()));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

class TestProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFile::exists(Dorvane()))
            QSKIP("dorvane is not built");
    }

    void secondStartEndsAtOnce()
    {
        // No command line is read: Qt's own options would send the first
        // to a display that does not exist, and make the second talk.
        const QStringList args{"-platform", "xcb", "-display", "nowhere:99", "--help", "-v"};
        QProcess first;
        Start(first, args);
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(first), 30000);
        QCOMPARE(first.state(), QProcess::Running);
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        Start(second, args);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAll(), QByteArray());   // silent
        QCOMPARE(first.state(), QProcess::Running);
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
    }

    void signalsSaveTheSettings_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalsSaveTheSettings()
    {
        QFETCH(int, sig);
        QDir().mkpath(QFileInfo(StoreFile()).path());
        {
            QFile f(StoreFile());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                    "\"Left\"=dword:0000004d\n\"Top\"=dword:00000037\n\"Display drives\"=dword:00002009\n");
        }
        QProcess p;
        Start(p);
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(p), 30000);
        ::kill(pid_t(p.processId()), sig);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QFile f(StoreFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Every value is written back, the place where the window stood.
        QVERIFY(text.contains("\"Left\"=dword:0000004d"));
        QVERIFY(text.contains("\"Top\"=dword:00000037"));
        QVERIFY(text.contains("\"Display drives\"=dword:00002009"));
        QVERIFY(text.contains("\"Auto launch\"=dword:00000001"));
        QVERIFY(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/dorvane.desktop")));
    }
};

QTEST_GUILESS_MAIN(TestProcess)
#include "test_process.moc"
