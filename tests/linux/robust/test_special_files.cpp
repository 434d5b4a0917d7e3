// SPDX-License-Identifier: GPL-3.0-or-later
// A FIFO (or a link to one) where a plain file is expected: the store, the
// language file and the autostart entry read as unreadable files, and the
// copy engine refuses a source swapped for one; none of them blocks.
#include "tests/support/IsolatedHome.h"
#include "tests/support/StoreReports.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"
#include "platform/CopyProblem.h"
#include "platform/xdg/FileCopy.h"
#include "platform/posix/RegistryFile.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using filecopy::CopyEngine;
using filecopy::CopyResult;
using filecopy::CopyUi;

namespace {

const QString kKey = QStringLiteral("\\Software\\Velmora_Danet\\Kiblor");
const QString kRun = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

bool makeFifo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs fn on a thread. When it has not returned after a generous while, it
// is blocked on the FIFO: a writer is opened to let it go, and false tells
// the test so.
bool returnsWithoutWriter(const QString& fifo, const std::function<void()>& fn)
{
    auto done = std::async(std::launch::async, fn);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
        return true;
    const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (w >= 0)
        ::close(w);
    done.wait();
    return false;
}

// Answers "replace", after putting a FIFO where the source was.
class SwappingUi : public CopyUi {
public:
    QString source;
    QList<platform::CopyProblem> errors;
    Answer askReplace(const QString&, const QString&) override
    {
        makeFifo(source);
        return Answer::Replace;
    }
    void showError(const platform::CopyProblem& problem) override { errors << problem; }
    void progress(quint64, quint64, const QString&) override {}
    bool cancelled() override { return false; }
};

} // namespace

class SpecialFilesTest : public QObject {
    Q_OBJECT

    StoreReports m_store;
    QStringList& m_boxes = m_store.boxes;

    QList<platform::StoreProblem>& reports() { return m_store.problems(); }

private slots:
    void init()
    {
        QDir(regfile::ConfigFolder()).removeRecursively();
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart")).removeRecursively();
        m_store.reset();
    }

    void store_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << false;
        QTest::newRow("link to a FIFO") << true;
    }

    void store()
    {
        // Handled as an unparsable store: reported, defaults. The FIFO
        // itself is moved aside; behind a link, the link stays for the save.
        QFETCH(bool, throughLink);
        const QString fifo = throughLink ? regfile::ConfigFolder() + QStringLiteral("/pipe") : regfile::StorePath();
        QVERIFY(makeFifo(fifo));
        if (throughLink)
            QVERIFY(QFile::link(fifo, regfile::StorePath()));
        bool opened = true;
        QVERIFY(returnsWithoutWriter(fifo, [&] {
            TRegistry reg;
            opened = reg.OpenKey(kKey, false);
        }));
        QVERIFY(!opened);
        QCOMPARE(reports().size(), 1);
        QCOMPARE(reports()[0].what, platform::StoreProblem::Damaged);
        QCOMPARE(reports()[0].syntax, platform::StoreProblem::NotAFile);
        QCOMPARE(QDir(regfile::ConfigFolder()).entryList({QStringLiteral("registry.reg.bad-*")}, QDir::System | QDir::Files).size(),
                 throughLink ? 0 : 1);
        QCOMPARE(QFileInfo(regfile::StorePath()).isSymLink(), throughLink);
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, true));
            reg.WriteInteger(QStringLiteral("Left"), 7);
        }
        QVERIFY(QFileInfo(regfile::StorePath()).isFile());
        QCOMPARE(QFileInfo(regfile::StorePath()).isSymLink(), throughLink);
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        QCOMPARE(reg.ReadInteger(QStringLiteral("Left")), 7);
    }

    void languageFile()
    {
        QTemporaryDir tmp;
        const QString fifo = tmp.filePath(QStringLiteral("dorvane.INI"));
        QVERIFY(makeFifo(fifo));
        QString text;
        QVERIFY(returnsWithoutWriter(fifo, [&] {
            text = TIniFile(fifo).ReadString(QStringLiteral("Language"), QStringLiteral("\"Memory\""), QStringLiteral("DEFAULT"));
        }));
        QCOMPARE(text, QStringLiteral("DEFAULT"));
        QVERIFY(reports().isEmpty());
    }

    void autostartEntry()
    {
        const QString fifo = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/dorvane.desktop");
        QVERIFY(makeFifo(fifo));
        QString program = QStringLiteral("unset");
        QVERIFY(returnsWithoutWriter(fifo, [&] {
            TRegistry run;
            run.OpenKey(kRun, false);
            program = run.ReadString(QStringLiteral("Dorvane.exe"));
            run.WriteString(QStringLiteral("Dorvane.exe"), QStringLiteral("/opt/Dorvane.exe"));
        }));
        QCOMPARE(program, QString());
        QVERIFY(QFileInfo(fifo).isFile());
        TRegistry run;
        QVERIFY(run.OpenKey(kRun, false));
        QCOMPARE(run.ReadString(QStringLiteral("Dorvane.exe")), QStringLiteral("/opt/Dorvane.exe"));
    }

    void copySourceSwappedForAFifo()
    {
        // The engine looks at the source, asks about the file already at
        // the target, and only then opens the source: a FIFO put there in
        // between is passed over, not waited on.
        QTemporaryDir tmp;
        const QString src = tmp.filePath(QStringLiteral("file.txt"));
        const QString dst = tmp.filePath(QStringLiteral("drive"));
        QVERIFY(QDir().mkpath(dst));
        for (const QString& p : {src, dst + QStringLiteral("/file.txt")}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        SwappingUi ui;
        ui.source = src;
        CopyResult result = CopyResult::Done;
        QVERIFY(returnsWithoutWriter(src, [&] {
            CopyEngine engine(ui);
            result = engine.run({src}, dst);
        }));
        QCOMPARE(result, CopyResult::Done);   // passed over, named at the end
        QCOMPARE(ui.errors.size(), 1);
        QCOMPARE(ui.errors[0].what, platform::CopyProblem::SpecialFile);
        QCOMPARE(ui.errors[0].file, src);
        QFile kept(dst + QStringLiteral("/file.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
    }
};

QTEST_MAIN(SpecialFilesTest)
#include "test_special_files.moc"
