// SPDX-License-Identifier: GPL-3.0-or-later
// The table of stored settings: each row reads back the one field it writes,
// and no two rows share a value name or a place in the save.
#include "tests/support/FakePlatform.h"
#include "main/Principal.h"
#include "settings/SettingsTable.h"

#include <QSet>
#include <QtTest>

namespace {

qint32 Marked(const settings::SettingRow& r, int i)
{
    switch (r.Type) {
    case settings::SettingRow::Bool: return 1;
    case settings::SettingRow::Byte: return 100 + i;
    default: return 1000 + i;
    }
}

} // namespace

class TestSettingsTable : public QObject {
    Q_OBJECT

private slots:
    void namesAndRanksUnique()
    {
        QSet<QByteArray> names;
        QSet<int> ranks;
        const auto rows = settings::SettingRows();
        for (const settings::SettingRow& r : rows) {
            QVERIFY2(!names.contains(r.Name), r.Name);
            names.insert(r.Name);
            QVERIFY2(r.SaveRank >= 0 && r.SaveRank < int(rows.size()) && !ranks.contains(r.SaveRank), r.Name);
            ranks.insert(r.SaveRank);
        }
    }

    void eachRowReadsBackItsOwnField()
    {
        // A row whose reader and writer name different fields would save one
        // setting under another's name.
        FakePlatform fakes;
        TPrinc p;
        const auto rows = settings::SettingRows();
        for (int i = 0; i < int(rows.size()); ++i) {
            for (const settings::SettingRow& r : rows)
                r.Set(p, 0);
            rows[i].Set(p, Marked(rows[i], i));
            for (int j = 0; j < int(rows.size()); ++j)
                QVERIFY2(rows[j].Get(p) == (i == j ? Marked(rows[j], j) : 0),
                         qPrintable(QStringLiteral("%1 set, %2 read").arg(rows[i].Name, rows[j].Name)));
        }
    }

    void defaultsFromTheTable()
    {
        const TSettings s = DefaultSettings();
        QCOMPARE(s.DisplayMask, quint32(ShowMemory | ShowFloppy | ShowHardDisk | ShowNetwork | ShowCdDvd));
        QVERIFY(s.ShadingEnabled && s.AutoLaunch);
        QVERIFY(!s.OneColorOnly && !s.AutoHide && !s.UseExplorer);
        QCOMPARE(s.Thresholds[0], quint8(20));
        QCOMPARE(s.Thresholds[2], quint8(80));
        QCOMPARE(s.Colors[0], TColor(0x000000FF));
        QCOMPARE(s.Colors[4], TColor(0x00FF0000));
    }
};

QTEST_MAIN(TestSettingsTable)
#include "test_settings_table.moc"
