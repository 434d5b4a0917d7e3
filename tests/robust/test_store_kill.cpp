// SPDX-License-Identifier: GPL-3.0-or-later
// A process saving the settings is killed with SIGKILL at random moments.
// After every kill the store must parse and hold one whole set of values,
// the old or the new one, never a mix or a torn file.
// DORVANE_ROBUST_FULL=1 runs 1000 rounds instead of the quick 50.
#include "platform/posix/RegistryFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <thread>

using namespace platform;

namespace {
constexpr int kValues = 24;
const QString kKey = QStringLiteral("Software\\Velmora_Danet\\Kiblor");
}

class StoreKillTest : public QObject {
    Q_OBJECT

private slots:
    void killedSavesLeaveOneWholeSet()
    {
        const int rounds = qEnvironmentVariableIntValue("DORVANE_ROBUST_FULL") ? 1000 : 50;
        QFile::remove(regfile::StorePath());
        QRandomGenerator rng(QRandomGenerator::global()->generate());
        int sawFirst = 0, sawSecond = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/robust_store_writer"), {});
            QVERIFY2(writer.waitForStarted(10000), qPrintable(writer.errorString()));
            // Wait for the first complete save, then let it run a random while.
            while (!writer.canReadLine() && writer.state() == QProcess::Running)
                writer.waitForReadyRead(100);
            QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
            std::this_thread::sleep_for(std::chrono::microseconds(rng.bounded(30000)));
            QVERIFY(::kill(pid_t(writer.processId()), SIGKILL) == 0);
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            QFile f(regfile::StorePath());
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("round %1").arg(round)));
            regfile::Document doc;
            const auto err = regfile::Parse(f.readAll(), doc);
            QVERIFY2(!err, qPrintable(QStringLiteral("round %1: line %2: %3").arg(round).arg(err ? err->line : 0)
                                          .arg(err ? err->message : QString())));
            const regfile::Key* key = doc.find(kKey);
            QVERIFY2(key, qPrintable(QStringLiteral("round %1: key missing").arg(round)));
            const regfile::Value* set = key->find(QStringLiteral("Set"));
            QVERIFY(set && set->type == regfile::Value::String);
            const qint32 base = set->text.toInt();
            QVERIFY2(base == 1000 || base == 2000, qPrintable(set->text));
            (base == 1000 ? sawFirst : sawSecond)++;
            for (int i = 0; i < kValues; ++i) {
                const regfile::Value* v = key->find(QStringLiteral("Value%1").arg(i));
                QVERIFY2(v && v->type == regfile::Value::DWord && qint32(v->dword) == base + i,
                         qPrintable(QStringLiteral("round %1: Value%2 not of set %3").arg(round).arg(i).arg(base)));
            }
            QVERIFY(QDir(regfile::ConfigFolder()).entryList({QStringLiteral("registry.reg.bad*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
        }
        qInfo("%d rounds: %d ended on the first set, %d on the second", rounds, sawFirst, sawSecond);
        // A kill between write and rename leaves a temporary beside the store;
        // it is never read, only counted here.
        const QStringList left = QDir(regfile::ConfigFolder()).entryList({regfile::TemporaryPrefix(regfile::StorePath()) + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
        qInfo("%lld temporaries left by the kills", qlonglong(left.size()));
    }
};

QTEST_GUILESS_MAIN(StoreKillTest)
#include "test_store_kill.moc"
