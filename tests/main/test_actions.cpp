// SPDX-License-Identifier: GPL-3.0-or-later
// The right-click road through the settings dialog and the rebuild after a
// device change.
#include "tests/support/FakePlatform.h"
#include "main/Principal.h"
#include "settings/Config.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

QString StoreFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/dorvane/registry.reg");
}

QString Creation(char letter)
{
    return QStringLiteral("( ") + QChar::fromLatin1(letter) + QStringLiteral(" ) Db click > maj");
}

// Closes the next modal dialog with OK or Cancel once it is shown.
void CloseNextDialog(bool ok)
{
    QTimer::singleShot(50, [ok] {
        if (!Configuration || !Configuration->isVisible()) {
            CloseNextDialog(ok);
            return;
        }
        if (ok)
            Configuration->Validation();
        else
            Configuration->reject();
    });
}

} // namespace

class TestActions : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(StoreFile());
        fakes = new FakePlatform;
        fakes->drives.drives['A'] = {platform::DRIVE_REMOVABLE, {}, 1440 * 1024, 1024, true, {}};
        fakes->drives.drives['C'] = {};
        Princ = p = new TPrinc;
        p->FormCreate();
        Configuration = new TConfiguration(p);
        p->Settings.DisplayMask = ShowMemory | ShowFloppy | ShowHardDisk;
        p->ClearGaugeSet();
        p->BuildGaugeSet();
    }
    void cleanup()
    {
        delete Configuration;
        Configuration = nullptr;
        delete p;
        Princ = p = nullptr;
        delete fakes;
    }

    void rightClickOkRebuilds()
    {
        TJaugeRix* mem = p->GaugeList[0];
        TJaugeRix* a = p->GaugeList[1];
        p->FormDblClick(a);   // read A once: its creation label goes
        QVERIFY(a->Label() != Creation('A'));
        p->Settings.AutoHide = true;
        p->Timer2->SetEnabled(false);

        // Freed with the old set: a new gauge may take its very address.
        const QPointer<TJaugeRix> oldMem(mem);
        CloseNextDialog(true);
        mem->OnMouseDown()(mem, Qt::RightButton, Qt::RightButton, 2, 2);
        QTRY_VERIFY(!Configuration->isVisible() && p->GaugeList.size() == 3 && oldMem.isNull());
        // The set is new: A shows its creation label again, timer re-armed.
        QCOMPARE(p->GaugeList[1]->Label(), Creation('A'));
        QVERIFY(p->Timer2->Enabled());
        // The save ran before the new mask was taken.
        QVERIFY(QFile::exists(StoreFile()));
    }

    void rightClickCancelChangesNothing()
    {
        TJaugeRix* mem = p->GaugeList[0];
        p->Settings.AutoHide = true;
        p->Timer2->SetEnabled(true);
        CloseNextDialog(false);
        mem->OnMouseDown()(mem, Qt::RightButton, Qt::RightButton, 2, 2);
        QTRY_VERIFY(!Configuration->isVisible() && !p->Timer2->Enabled());
        QTest::qWait(50);
        QCOMPARE(p->GaugeList[0], mem);
        QVERIFY(!QFile::exists(StoreFile()));

        // A device change after the cancel re-arms the countdown.
        p->HandleDeviceChange();
        p->RebuildAfterDeviceChange();
        QVERIFY(p->Timer2->Enabled());
    }

    void monitorSignalRebuildsAndResumes()
    {
        // The window made its monitor from the seam's factory.
        QCOMPARE(fakes->monitors.made.size(), 1);
        FakeDeviceMonitor* monitor = fakes->monitors.made.first();
        QVERIFY(monitor);
        fakes->drives.drives['D'] = {};
        emit monitor->deviceChanged();
        QVERIFY(p->DeviceChangePending);
        const int resumes = monitor->resumes;
        p->Timer1s();
        QCOMPARE(p->GaugeList.size(), 4);
        QVERIFY(monitor->resumes > resumes);
    }

    void deviceChangeRebuildsOnce()
    {
        fakes->drives.drives['D'] = {};
        QCOMPARE(p->GaugeList.size(), 3);
        const int height = p->Height();
        // Nothing happens at once, for any number of messages.
        p->HandleDeviceChange();
        p->HandleDeviceChange();
        p->HandleDeviceChange();
        QCOMPARE(p->GaugeList.size(), 3);
        TJaugeRix* first = p->GaugeList[0];
        fakes->drives.tableReads = 0;
        p->Timer1s();
        QCOMPARE(fakes->drives.tableReads, 1);   // the check and the build share one read
        QCOMPARE(p->GaugeList.size(), 4);
        QVERIFY(p->GaugeList[0] != first);
        QCOMPARE(p->Height(), height + 32);
        QVERIFY(!p->DeviceChangePending);
        first = p->GaugeList[0];
        p->Timer1s();
        QCOMPARE(p->GaugeList[0], first);   // one rebuild only

        fakes->drives.drives.remove('D');
        p->HandleDeviceChange();
        p->Timer1s();
        QCOMPARE(p->Height(), height);
        // This road never writes the store.
        QVERIFY(!QFile::exists(StoreFile()));
    }

    void onlyChangesThatMatterRebuild_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("rebuilds");
        // A device event that changed nothing shown: another namespace's
        // mount, a backing-device uevent, a lost uevent.
        QTest::newRow("nothing changed") << 0 << false;
        QTest::newRow("a kind not shown appears") << 1 << false;
        QTest::newRow("a shown drive appears") << 2 << true;
        QTest::newRow("a shown drive's volume changes") << 3 << true;
        QTest::newRow("a drive's kind changes") << 4 << true;
        QTest::newRow("a shown drive moves") << 5 << true;
    }

    void onlyChangesThatMatterRebuild()
    {
        QFETCH(int, change);
        QFETCH(bool, rebuilds);
        fakes->drives.drives['C'].label = QStringLiteral("sys");
        p->ClearGaugeSet();
        p->BuildGaugeSet();
        const QList<TJaugeRix*> before = p->GaugeList;
        switch (change) {
        case 1: fakes->drives.drives['R'].type = platform::DRIVE_RAMDISK; break;
        case 2: fakes->drives.drives['E'] = {}; break;
        case 3: fakes->drives.drives['C'].label = QStringLiteral("data"); break;
        case 4: fakes->drives.drives['C'].type = platform::DRIVE_REMOTE; break;
        case 5: fakes->drives.drives['C'].mountPoint = QStringLiteral("/elsewhere"); break;
        }
        p->HandleDeviceChange();
        p->Timer1s();
        QVERIFY(!p->DeviceChangePending);
        QCOMPARE(p->GaugeList != before, rebuilds);
        // Once rebuilt, the same state again is no change.
        const QList<TJaugeRix*> after = p->GaugeList;
        p->HandleDeviceChange();
        p->Timer1s();
        QCOMPARE(p->GaugeList, after);
    }

    void emptyMaskBecomesHardDisks()
    {
        p->ClearGaugeSet();
        p->Settings.DisplayMask = 0;
        p->BuildGaugeSet();
        QVERIFY(p->GaugeList.isEmpty());
        p->HandleDeviceChange();
        p->RebuildAfterDeviceChange();
        QCOMPARE(p->Settings.DisplayMask, quint32(ShowHardDisk));
        QCOMPARE(p->GaugeList.size(), 1);
    }

    void rebuildWaitsForTheOpenDialog()
    {
        TJaugeRix* mem = p->GaugeList[0];
        p->StatusBarTimer->SetEnabled(false);   // the passes of this test are run by hand
        bool rebuiltWhileOpen = false;
        bool done = false;
        QTimer::singleShot(100, [&] {
            done = true;
            fakes->drives.drives['D'] = {};
            p->HandleDeviceChange();
            p->Timer1s();
            rebuiltWhileOpen = p->GaugeList.size() != 3 || !Configuration->isVisible();
            Configuration->reject();
        });
        mem->OnMouseDown()(mem, Qt::RightButton, Qt::RightButton, 2, 2);
        QTRY_VERIFY(done && !Configuration->isVisible());
        QVERIFY(!rebuiltWhileOpen);
        QVERIFY(p->DeviceChangePending);
        p->Timer1s();
        QVERIFY(!p->DeviceChangePending);
        QCOMPARE(p->GaugeList.size(), 4);
    }

private:
    FakePlatform* fakes = nullptr;
    TPrinc* p = nullptr;
};

QTEST_MAIN(TestActions)
#include "test_actions.moc"
