// SPDX-License-Identifier: GPL-3.0-or-later
// The close box with a save that fails: the error is shown while the
// program still runs, a second close meanwhile does not quit under it, and
// the program quits once the box is answered.
#include "tests/support/IsolatedHome.h"
#include "tests/support/FakeErrorBox.h"
#include "tests/support/FakePlatform.h"
#include "main/Principal.h"
#include "platform/Desktop.h"
#include "platform/posix/RegistryFile.h"
#include "settings/StoreMessages.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QtTest>

class ExitSaveTest : public QObject {
    Q_OBJECT

private slots:
    void closeBoxShowsTheFailedSave()
    {
        // A plain file where the store's folder should be: no save works.
        QDir(regfile()).removeRecursively();
        QFile blocker(regfile());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        FakeErrorBox box;
        FakePlatform fakes;
        TPrinc p;
        Princ = &p;                        // the main window quits the program
        p.FormCreate();
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QCOMPARE(box.shown, QStringList());

        bool shownWhileUp = false;
        bool stillUpAfterSecondClose = false;
        box.onShow = [&](const QString&) {
            shownWhileUp = p.isVisible();
            // The box is up: another click on the close box, or the window
            // manager asking again.
            p.close();
            stillUpAfterSecondClose = p.isVisible();
        };
        QTimer::singleShot(0, &p, [&] { p.close(); });
        QTimer guard;
        guard.setSingleShot(true);
        bool timedOut = false;
        connect(&guard, &QTimer::timeout, this, [&] {
            timedOut = true;
            QCoreApplication::exit(2);
        });
        guard.start(30000);
        // The application's loop, as in the program: the main window's
        // close quits it.
        QCoreApplication::exec();
        Princ = nullptr;

        QVERIFY(!timedOut);                 // quit once the box was answered
        // The store's message, then which file and why.
        QCOMPARE(box.shown.size(), 1);
        const QStringList lines = box.shown[0].split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Failed to set data for 'Auto launch'"));
        const settings::StoreTexts& t = settings::storeTexts();
        QCOMPARE(lines[1], t.cannotWrite.arg(platform::regfile::StorePath(), t.otherError.arg(QString::number(ENOTDIR), QString::fromLocal8Bit(std::strerror(ENOTDIR))))
                               + u' ' + t.notSaved);
        QVERIFY(shownWhileUp);
        QVERIFY(stillUpAfterSecondClose);
        QVERIFY(!p.isVisible());
        QVERIFY(p.ExitSaveFailed);
        QCOMPARE(QFileInfo(regfile()).isFile(), true);
    }

private:
    static QString regfile() { return platform::regfile::ConfigFolder(); }
};

QTEST_MAIN(ExitSaveTest)
#include "test_exit_save.moc"
