// SPDX-License-Identifier: GPL-3.0-or-later
// The host's name and the address shown for it.
#include "platform/HostInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <arpa/inet.h>
#include <QTest>

class HostInfoTest : public QObject {
    Q_OBJECT

private slots:
    void hostName()
    {
        QVERIFY(!platform::HostName().isEmpty());
    }

    // Whatever the resolver does with the name, the answer is a readable,
    // non-loopback IPv4 address or nothing, and the call comes back.
    void addressIsUsable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("this host") << platform::HostName() << 1000;
        QTest::newRow("localhost") << "localhost" << 1000;
        QTest::newRow("unknown name") << "no-such-host.invalid" << 300;
        QTest::newRow("no name") << "" << 300;
        QTest::newRow("no time at all") << platform::HostName() << 0;
    }

    void addressIsUsable()
    {
        QFETCH(QString, name);
        QFETCH(int, timeoutMs);
        const QString address = platform::HostIPv4(name, timeoutMs);
        if (address.isEmpty())
            return;
        in_addr parsed{};
        QVERIFY2(::inet_pton(AF_INET, address.toLatin1().constData(), &parsed) == 1, qPrintable(address));
        QVERIFY2((ntohl(parsed.s_addr) >> 24) != 127, qPrintable(address));
        char back[INET_ADDRSTRLEN] = {};
        QVERIFY(::inet_ntop(AF_INET, &parsed, back, sizeof back));
        QCOMPARE(QString::fromLatin1(back), address);   // plain dotted decimal
    }

    // Lookups that are given up on do not each leave a thread behind: they
    // share one kept worker.
    void lookupsShareOneThread()
    {
        const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
        if (!QDir(QStringLiteral("/proc/self/task")).exists())
            QSKIP("no /proc/self/task to count the threads");
        platform::HostIPv4(platform::HostName(), 1000);   // the worker is up
        const qsizetype before = threads();
        for (int i = 0; i < 50; ++i)
            platform::HostIPv4(QStringLiteral("host-%1.invalid").arg(i), 0);
        QVERIFY2(threads() <= before, qPrintable(QString::number(threads() - before) + " more threads"));
    }
};

QTEST_GUILESS_MAIN(HostInfoTest)
#include "HostInfoTest.moc"
