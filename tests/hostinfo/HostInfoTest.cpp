// SPDX-License-Identifier: GPL-3.0-or-later
// The host's name and the address shown for it.
#include "platform/HostInfo.h"

#include <QCoreApplication>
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
};

QTEST_GUILESS_MAIN(HostInfoTest)
#include "HostInfoTest.moc"
