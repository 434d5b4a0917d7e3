// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog: copy-in, OK, Cancel, the preview gauge and the texts
// from the language file.
#include "main/Principal.h"
#include "platform/DataPaths.h"
#include "platform/HostInfo.h"
#include "settings/Config.h"
#include "settings/DialogRules.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QGroupBox>
#include <QScreen>
#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include <array>
#include <cstring>
#include <functional>

namespace {

// Drives the settings dialog against a main window that prepare() puts into a known state. Values
// travel from the window's settings and timers into the controls through FillFromSettings() or
// FormShow(), and back through Validation(), which the OK button also leads to. The chosen display
// mask is the exception: it stays in the dialog for the main window to pick up. Text tests put a
// language file beside the executable, and init() empties that file before each test. Modal tests
// queue their actions before ShowModal(), which returns only when the dialog closes.
constexpr TColor kBand[5] = {clRed, clYellow, clLime, clBlue, clFuchsia};

QPixmap filled(int w, int h, Qt::GlobalColor c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// A main window without its creation handler, with a few images and the
// default settings.
void prepare(TPrinc& p)
{
    // Both timers are stopped so that no tick changes the window while a test runs an event loop.
    p.StatusBarTimer->SetEnabled(false);
    p.Timer1->SetEnabled(false);
    // Three icons are enough for the preview, which shows the one at index 1. Images are added on
    // each call, so a window prepared twice holds them twice.
    for (Qt::GlobalColor c : {Qt::red, Qt::green, Qt::blue})
        p.ImageList1.Add(filled(16, 16, c));
    for (int i = 0; i < 3; ++i)
        p.ImageList2.Add(ShadingTexture(i));
    TSettings& s = p.Settings;
    // Resets the whole record first, so a second call on the same window leaves nothing of an
    // earlier case in it.
    s = DefaultSettings();
    s.ShadingEnabled = false;
    // The first four colours belong to the bands between the thresholds, lowest first; the fifth
    // is the uniform colour.
    std::copy(std::begin(kBand), std::end(kBand), s.Colors);
    s.ShadingType = 1;
    s.AutoHide = true;
    s.HidingZone = 1;
    s.UseExplorer = true;
    s.AutoLaunch = false;
    // Timer1 carries the refresh interval and Timer2 the auto-hide delay, both in milliseconds.
    // They are kept outside TSettings, so tests compare them separately.
    p.Timer1->SetInterval(15000);
    p.Timer2->SetInterval(5000);
}

bool sameSettings(const TSettings& a, const TSettings& b)
{
    // Compares the arrays by content. The timers, the stay-on-top state and GaugeReverse are not
    // part of the record and need checks of their own.
    return a.DisplayMask == b.DisplayMask && a.ShadingEnabled == b.ShadingEnabled
        && a.OneColorOnly == b.OneColorOnly && a.ShadingType == b.ShadingType
        && a.ThresholdCount == b.ThresholdCount && std::equal(a.Thresholds, a.Thresholds + 3, b.Thresholds)
        && std::equal(a.Colors, a.Colors + 5, b.Colors) && a.AutoHide == b.AutoHide
        && a.HidingZone == b.HidingZone && a.UseExplorer == b.UseExplorer && a.AutoLaunch == b.AutoLaunch;
}

// A language file beside the test executable for the life of the object;
// an empty one after it.
class LanguageFile {
public:
    // Supplies the section header, so callers pass only key lines.
    explicit LanguageFile(const QByteArray& body) { Write("[Language]\n" + body); }
    // Empties the file instead of deleting it, because without a file beside the executable the
    // shipped ones would come into play.
    ~LanguageFile() { Write(""); }
    static void Write(const QByteArray& content)
    {
        QFile f(LanguageFileName(platform::dataPaths().ExecutablePath()));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(content);
    }
    static void Copy(const QString& from)
    {
        QFile f(from);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Written as it stands, since a shipped file brings its own section header. No object
        // cleans up after this; the next init() does.
        Write(f.readAll());
    }
};

} // namespace

class TestConfig : public QObject {
    Q_OBJECT

private slots:
    // An empty file beside the executable rules over the shipped ones: the
    // dialog keeps its form's texts, whatever the machine's language.
    void init() { LanguageFile::Write(""); }
    // Only here is the file really removed, once no further test depends on its being empty.
    void cleanupTestCase() { QFile::remove(LanguageFileName(platform::dataPaths().ExecutablePath())); }

    void intervalShownAsCountAndUnit_data();
    void intervalShownAsCountAndUnit();
    void intervalWrittenFromCountAndUnit_data();
    void intervalWrittenFromCountAndUnit();
    void displayMaskNormalised_data();
    void displayMaskNormalised();
    void hiddenAudioBitsPassThrough();
    void thresholdsKeptInOrder();
    void fieldsTakeDigitsOnly();
    void typedNumbersLimitedToRange_data();
    void typedNumbersLimitedToRange();
    void previewColours_data();
    void previewColours();
    void previewFollowsTypedThresholds();
    void swatchTakesPickedColour();
    void uniformAndShadedKeepThresholdCount_data();
    void uniformAndShadedKeepThresholdCount();
    void autoHideDetails();
    void settingsRoundTrip();
    void roundTripWithoutDialog_data();
    void roundTripWithoutDialog();
    void cancelChangesNothing();
    void okAppliesAndStopsAutoHideTimer();

    void withoutLanguageFileFormTextsStay();
    void gateClosedByMark();
    void gateOpenMissingKeysShowMark();
    void closedGateKeepsEarlierTexts();
    void fileTextsArePlain();
    void oneHostLinePerShowing();
    void shippedFilesGiveEveryText_data();
    void shippedFilesGiveEveryText();
    void longTextsStayOnScreen();
    void assistiveNamesAndToggles();

    void pagesRender();
};

// ------------------------------------------------------------- refresh page

void TestConfig::intervalShownAsCountAndUnit_data()
{
    QTest::addColumn<unsigned>("ms");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("unit");
    QTest::newRow("15 s") << 15000u << 15 << "secondes";
    QTest::newRow("1 min") << 60000u << 1 << "minutes";
    QTest::newRow("1 h") << 3600000u << 1 << "heures";
    // The largest unit that fits at least once is chosen and the rest is cut off: 5,400,000 ms is
    // one hour and a half, shown as 1 hour.
    QTest::newRow("1.5 h truncated") << 5400000u << 1 << "heures";
    QTest::newRow("59 s") << 59000u << 59 << "secondes";
    QTest::newRow("90 s truncated") << 90000u << 1 << "minutes";
}

void TestConfig::intervalShownAsCountAndUnit()
{
    QFETCH(unsigned, ms);
    QFETCH(int, count);
    QFETCH(QString, unit);
    TPrinc p;
    prepare(p);
    // Set after prepare(), which would put the interval back to 15 s.
    p.Timer1->SetInterval(ms);
    TConfiguration c(&p);
    c.FillFromSettings();
    QCOMPARE(c.UpDown1->value(), count);
    QCOMPARE(c.ctrl_refresh_unit->currentText(), unit);
    // Called directly to rebuild the label, which joins the count and the unit's text.
    c.Edit1Combo1Change();
    QCOMPARE(c.ctrl_length->text(), QString::number(count) + u' ' + unit);
}

void TestConfig::intervalWrittenFromCountAndUnit_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("unit");
    QTest::addColumn<unsigned>("ms");
    // Units are indexed as seconds, minutes and hours, so 59 with index 2 is 59 * 3,600,000 =
    // 212,400,000 ms.
    QTest::newRow("59 h") << 59 << 2 << 212400000u;
    QTest::newRow("1 s") << 1 << 0 << 1000u;
    QTest::newRow("7 min") << 7 << 1 << 420000u;
    // A refresh interval of zero is not allowed; the count is raised to 1 before it is multiplied.
    QTest::newRow("0 clamps to 1 s") << 0 << 0 << 1000u;
}

void TestConfig::intervalWrittenFromCountAndUnit()
{
    QFETCH(int, count);
    QFETCH(int, unit);
    QFETCH(unsigned, ms);
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FillFromSettings();
    c.UpDown1->setValue(count);
    c.ctrl_refresh_unit->setCurrentIndex(unit);
    c.Validation();
    QCOMPARE(p.Timer1->Interval(), ms);
    // What the dialog writes comes back as the same count and unit.
    c.FillFromSettings();
    // The row with count 0 comes back as 1, since the field has already been limited.
    QCOMPARE(c.UpDown1->value(), qMax(count, 1));
    QCOMPARE(c.ctrl_refresh_unit->currentIndex(), unit);
}

// ------------------------------------------------------------ display mask

void TestConfig::displayMaskNormalised_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<quint32>("chosen");
    // The status bar is bit 8192 and hard disks are bit 8. The status bar does not count as a
    // gauge, so a mask without any gauge gains hard disks: 8192 + 8 = 8200.
    QTest::newRow("status bar only gains hard disks") << quint32(ShowStatusBar) << 8200u;
    QTest::newRow("nothing gives hard disks") << 0u << 8u;
    // Memory already is a gauge, so nothing is added: 8192 + 1 = 8193.
    QTest::newRow("status bar and memory stay") << quint32(ShowStatusBar | ShowMemory) << 8193u;
    QTest::newRow("wav only stays") << quint32(ShowWavVolume) << 256u;
}

void TestConfig::displayMaskNormalised()
{
    QFETCH(quint32, mask);
    QFETCH(quint32, chosen);
    TPrinc p;
    prepare(p);
    p.Settings.DisplayMask = mask;
    TConfiguration c(&p);
    c.FillFromSettings();
    c.Validation();
    QCOMPARE(c.ChosenDisplayMask, chosen);
    // The dialog leaves the mask itself to the main window.
    QCOMPARE(p.Settings.DisplayMask, mask);
}

void TestConfig::hiddenAudioBitsPassThrough()
{
    TPrinc p;
    prepare(p);
    // These bits must survive the dialog even where their box is hidden, or pressing OK would
    // silently switch the gauges off.
    const quint32 mask = ShowMainVolume | ShowMidiVolume | ShowCdVolume | ShowAuxVolume | ShowMicVolume | ShowBattery;
    p.Settings.DisplayMask = mask;
    p.GaugeReverse = true;
    TConfiguration c(&p);
    c.FillFromSettings();
    // isHidden() is asked instead of isVisible(), because the dialog itself is not shown here and
    // isVisible() would be false for each control.
    QVERIFY(c.ctrl_midi_vol->isHidden());
    QVERIFY(c.ctrl_gauge_reverse->isHidden());
    // A visible change made alongside shows that the carried bits are merged with the boxes, not
    // copied over them.
    c.ctrl_memory->setChecked(true);
    c.Validation();
    QCOMPARE(c.ChosenDisplayMask, mask | ShowMemory);
    QVERIFY(p.GaugeReverse);
}

// -------------------------------------------------------------- thresholds

void TestConfig::thresholdsKeptInOrder()
{
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    // Index 0 means three thresholds, 1 means two and 2 means one; 3 is uniform and 4 is shaded.
    QCOMPARE(c.ctrl_colors->ItemIndex(), 0);
    QCOMPARE(c.EditS1->value(), 20);
    QCOMPARE(c.EditS2->value(), 50);
    QCOMPARE(c.EditS3->value(), 80);

    // A lower field never passes the next higher one.
    c.EditS1->setValue(60);
    // The second threshold is still 50, so 60 is cut to 50.
    QCOMPARE(c.EditS1->value(), 50);
    c.EditS2->setValue(90);
    QCOMPARE(c.EditS2->value(), 80);
    // Lowering a higher one pulls the lower ones down with it.
    c.EditS3->setValue(10);
    QCOMPARE(c.EditS3->value(), 10);
    // The new top of 10 is passed down one field at a time: the second goes from 80 to 10, then
    // the first from 50 to 10.
    QCOMPARE(c.EditS2->value(), 10);
    QCOMPARE(c.EditS1->value(), 10);

    // Two thresholds: the third field is not compared.
    c.ctrl_colors->SetItemIndex(1);
    // The tests call the click handler themselves after setting the index, so that enabled fields,
    // swatches and preview follow the new mode.
    c.ctrl_colorsClick();
    c.EditS2->setValue(40);
    // 40 stands although the third field holds 10, because that field no longer takes part.
    QCOMPARE(c.EditS2->value(), 40);
    QVERIFY(!c.EditS3->isEnabled());
    c.EditS1->setValue(45);
    QCOMPARE(c.EditS1->value(), 40);

    c.Validation();
    // The stored number is the index of the mode, not how many thresholds there are: 1 stands for
    // two thresholds.
    QCOMPARE(p.Settings.ThresholdCount, quint8(1));
    QCOMPARE(p.Settings.Thresholds[0], quint8(40));
    QCOMPARE(p.Settings.Thresholds[1], quint8(40));
    // The third field is disabled but still written, so its number is there when three thresholds
    // are chosen again.
    QCOMPARE(p.Settings.Thresholds[2], quint8(10));

    // Stored thresholds out of order are loaded top down and come out sorted.
    p.Settings.ThresholdCount = 0;
    p.Settings.Thresholds[0] = 60;
    p.Settings.Thresholds[1] = 50;
    p.Settings.Thresholds[2] = 80;
    // The top field is filled first with 80, then the second with 50; the first, stored as 60, is
    // limited by the second and becomes 50.
    c.FillFromSettings();
    QCOMPARE(c.EditS1->value(), 50);
    QCOMPARE(c.EditS2->value(), 50);
    QCOMPARE(c.EditS3->value(), 80);
}

void TestConfig::fieldsTakeDigitsOnly()
{
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    const QList<TNumberEdit*> edits = c.findChildren<TNumberEdit*>();
    // The search goes through the whole dialog, so the hidden twin of the refresh field is counted
    // as well.
    QCOMPARE(edits.size(), 7);
    // Selecting the text first makes typing replace the old number instead of adding to it.
    c.EditO1->selectAll();
    // The sign and the letters are dropped one key at a time, and the digit between them is kept.
    QTest::keyClicks(c.EditO1, "-x7a");
    QCOMPARE(c.EditO1->text(), QString("7"));
    QTest::keyClicks(c.EditO1, "5");
    QCOMPARE(c.EditO1->value(), 75);
    c.ctrl_dynamic_refresh->setChecked(true);   // enables the hidden fields
    QVERIFY(c.Edit2->isEnabled());
    c.Edit2->selectAll();
    QTest::keyClicks(c.Edit2, "12345");
    // Three digits are the limit, so the fourth and fifth keys have no effect.
    QCOMPARE(c.Edit2->text(), QString("123"));
}

// Typed numbers beyond the range are limited to it, not dropped, and the
// field shows the limit once left.
void TestConfig::typedNumbersLimitedToRange_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::newRow("refresh count 0 gives 1") << "Edit1" << "0" << 1;
    // The refresh count runs from 1 to 59, while the auto-hide delay and the top threshold go up
    // to 100.
    QTest::newRow("refresh count 75 gives 59") << "Edit1" << "75" << 59;
    QTest::newRow("auto-hide 250 gives 100") << "EditO1" << "250" << 100;
    QTest::newRow("auto-hide 000 gives 0") << "EditO1" << "000" << 0;
    // The field keeps "123", which is still above the range and is therefore read as 100.
    QTest::newRow("a fourth digit is refused") << "EditO1" << "1234" << 100;
    QTest::newRow("top threshold 999 gives 100") << "EditS3" << "999" << 100;
}

void TestConfig::typedNumbersLimitedToRange()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, value);
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    c.show();
    auto* edit = c.findChild<TNumberEdit*>(field);
    QVERIFY(edit);
    // The field's page must be the current one, otherwise the field is not visible and cannot take
    // the keyboard focus.
    c.PageControl1->setCurrentWidget(edit->parentWidget());
    QVERIFY(edit->isEnabled());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    // The text still shows what was typed, while both ways of reading the number already give the
    // limited value.
    QCOMPARE(edit->text(), typed.left(3));
    QCOMPARE(edit->value(), value);
    QCOMPARE(edit->Number(), value);
    // OK reads the limited number even while the field still shows the typed one.
    c.Validation();
    // Each row checks the setting that its own field feeds. The unit is still seconds from the 15
    // s default, so 75 typed gives 59,000 ms.
    if (field == "Edit1")
        QCOMPARE(p.Timer1->Interval(), unsigned(value) * 1000u);
    if (field == "EditO1")
        QCOMPARE(p.Timer2->Interval(), unsigned(value) * 1000u);
    if (field == "EditS3")
        QCOMPARE(p.Settings.Thresholds[2], quint8(value));
    // Does what leaving the field does: the text is read and replaced by the limited number, so
    // "75" turns into "59".
    edit->interpretText();
    QCOMPARE(edit->text(), QString::number(value));
    c.hide();
}

// ----------------------------------------------------------------- preview

void TestConfig::previewColours_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("position");
    QTest::addColumn<TColor>("colour");
    // One percent of the slider is 2,097,152, so its end at 209,715,200 is 100 %. The thresholds
    // are 20, 50 and 80, and 100 lies in the fourth band.
    QTest::newRow("3 thresholds, full") << 0 << 209715200 << 100 << kBand[3];
    // 41,943,040 / 2,097,152 is exactly 20: a position equal to a threshold belongs to the band
    // above it.
    QTest::newRow("3 thresholds, at 20") << 0 << 41943040 << 20 << kBand[1];
    QTest::newRow("3 thresholds, 19") << 0 << 39845888 << 19 << kBand[0];
    // 79 has passed 50 but not 80, hence the third colour.
    QTest::newRow("3 thresholds, 79") << 0 << 79 * 2097152 << 79 << kBand[2];
    // With two thresholds the band from 50 upward is the last one, so a full gauge takes the third
    // colour and the fourth is not used.
    QTest::newRow("2 thresholds, full") << 1 << 209715200 << 100 << kBand[2];
    QTest::newRow("1 threshold, at 20") << 2 << 41943040 << 20 << kBand[1];
    QTest::newRow("1 threshold, 19") << 2 << 39845888 << 19 << kBand[0];
    QTest::newRow("1 threshold, full") << 2 << 209715200 << 100 << kBand[1];
    // The position plays no part in uniform mode; the fifth colour applies even below the first
    // threshold.
    QTest::newRow("uniform") << 3 << 39845888 << 19 << kBand[4];
}

void TestConfig::previewColours()
{
    QFETCH(int, mode);
    QFETCH(int, track);
    QFETCH(int, position);
    QFETCH(TColor, colour);
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    c.ctrl_colors->SetItemIndex(mode);
    c.ctrl_colorsClick();
    // Moving the slider is enough to refresh the preview; no handler is called by hand here.
    c.TrackBar1->setValue(track);
    QCOMPARE(c.Jauge_test->Position(), position);
    QVERIFY(!c.Jauge_test->Texture());
    QCOMPARE(c.Jauge_test->CoulBarre(), colour);
    // The size label must use the main window's own formatting, so that the preview reads like the
    // real gauges.
    QCOMPARE(c.Jauge_test->Libre(), p.ConvertTaille(track));
}

void TestConfig::previewFollowsTypedThresholds()
{
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    c.TrackBar1->setValue(39845888);   // 19 %
    QCOMPARE(c.Jauge_test->CoulBarre(), kBand[0]);
    c.EditS1->setValue(10);
    // The slider has not moved: lowering the threshold from 20 to 10 puts the same 19 % into the
    // second band at once.
    QCOMPARE(c.Jauge_test->CoulBarre(), kBand[1]);

    // A new swatch colour shows at the next refresh.
    c.ShapeS1->SetBrushColor(clTeal);
    // 40 % lies between the thresholds 10 and 50, so it is the second swatch that supplies the
    // colour.
    c.TrackBar1->setValue(40 * 2097152);
    QCOMPARE(c.Jauge_test->CoulBarre(), clTeal);

    // Shaded: the texture of the chosen image.
    c.ctrl_colors->SetItemIndex(4);
    c.ctrl_colorsClick();
    QVERIFY(c.Jauge_test->Texture());
    QVERIFY(c.ComboBox4->isEnabled());
    QCOMPARE(c.ComboBox4->count(), 3);
    // Comes from the stored ShadingType of 1, an index into the three textures that prepare()
    // added.
    QCOMPARE(c.ComboBox4->currentIndex(), 1);
    // Compared as images, since pixmaps have no comparison of their own.
    QCOMPARE(c.Jauge_test->Bitmap().toImage(), p.ImageList2.Get(1).toImage());
    // The preview carries the icon at index 1.
    QCOMPARE(c.Jauge_test->Icone().toImage(), p.ImageList1.Get(1).toImage());

    // Swatches and fields of the mode.
    QVERIFY(c.ShapeS0->isHidden() && c.ShapeS3->isHidden() && c.ShapeUni->isHidden());
    c.ctrl_colors->SetItemIndex(3);
    c.ctrl_colorsClick();
    QVERIFY(!c.ShapeUni->isHidden() && c.ShapeS0->isHidden());
    QVERIFY(!c.EditS1->isEnabled() && !c.ComboBox4->isEnabled());
    c.ctrl_colors->SetItemIndex(2);
    c.ctrl_colorsClick();
    // One threshold separates two colours, so two swatches are shown but only one field is
    // enabled.
    QVERIFY(!c.ShapeS0->isHidden() && !c.ShapeS1->isHidden() && c.ShapeS2->isHidden());
    QVERIFY(c.EditS1->isEnabled() && !c.EditS2->isEnabled());
}

void TestConfig::swatchTakesPickedColour()
{
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    int pickers = 0;
    // Answers the colour picker once it runs its own loop.
    auto answer = [&](bool accept) {
        // Queued before the click, because the click does not return until the picker closes; the
        // timer fires inside the picker's own loop. The flag accept is captured by value, since
        // answer() has returned by then.
        QTimer::singleShot(0, &c, [&, accept] {
            auto* d = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            // No picker is open when the click opened none; the count then stays as it was, which
            // the right-button check relies on.
            if (!d)
                return;
            ++pickers;
            // The picker must open on the swatch's present colour. It stays red for the second
            // round because the first one was refused.
            QCOMPARE(d->currentColor(), QColor(Qt::red));
            d->setCurrentColor(QColor(1, 2, 3));
            accept ? d->accept() : d->reject();
        });
    };
    answer(false);
    QTest::mouseClick(c.ShapeS0, Qt::LeftButton);
    QCOMPARE(pickers, 1);
    QCOMPARE(c.ShapeS0->BrushColor(), clRed);
    answer(true);
    QTest::mouseClick(c.ShapeS0, Qt::LeftButton);
    QCOMPARE(pickers, 2);
    // A TColor keeps red in its lowest byte, so red 1, green 2 and blue 3 become 0x030201.
    QCOMPARE(c.ShapeS0->BrushColor(), TColor(0x030201));
    // Only the left button opens the picker.
    answer(false);
    QTest::mouseClick(c.ShapeS1, Qt::RightButton);
    // Lets the queued answer run while no picker is open, so that it cannot fire later and the
    // count is final.
    QCoreApplication::processEvents();
    QCOMPARE(pickers, 2);
    c.Validation();
    QCOMPARE(p.Settings.Colors[0], TColor(0x030201));
}

void TestConfig::uniformAndShadedKeepThresholdCount_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("uniform") << 3;
    QTest::newRow("shaded") << 4;
}

void TestConfig::uniformAndShadedKeepThresholdCount()
{
    QFETCH(int, mode);
    TPrinc p;
    prepare(p);
    // Different from the default of 0, so a count overwritten by the mode's index 3 or 4 would be
    // noticed.
    p.Settings.ThresholdCount = 2;
    TConfiguration c(&p);
    c.FormShow();
    QCOMPARE(c.ctrl_colors->ItemIndex(), 2);
    c.ctrl_colors->SetItemIndex(mode);
    c.ComboBox4->setCurrentIndex(2);
    c.Validation();
    // Uniform and shaded are stored in flags of their own; the count keeps the last threshold mode
    // for the day the user goes back to it.
    QCOMPARE(p.Settings.ThresholdCount, quint8(2));
    QCOMPARE(p.Settings.OneColorOnly, mode == 3);
    QCOMPARE(p.Settings.ShadingEnabled, mode == 4);
    QCOMPARE(p.Settings.ShadingType, 2);
    // Colours and thresholds are written in every mode.
    QCOMPARE(p.Settings.Thresholds[2], quint8(80));
    QCOMPARE(p.Settings.Colors[3], kBand[3]);
    c.FormShow();
    // On reloading, the flags win over the stored count, which still says 2.
    QCOMPARE(c.ctrl_colors->ItemIndex(), mode);
}

// --------------------------------------------------------------- auto-hide

void TestConfig::autoHideDetails()
{
    TPrinc p;
    prepare(p);
    p.Settings.AutoHide = false;
    p.Settings.HidingZone = 2;
    // A whole number of seconds other than the default of 5, so the field can only show 7 if it
    // was read from the timer.
    p.Timer2->SetInterval(7000);
    TConfiguration c(&p);
    c.FormShow();
    QCOMPARE(c.UpDownO1->value(), 7);
    QCOMPARE(c.ctrl_hide_dir->currentIndex(), 2);
    // Zone and delay are loaded although their controls are disabled, so they are right as soon as
    // the box is ticked.
    QVERIFY(!c.ctrl_hide_dir->isEnabled() && !c.EditO1->isEnabled());

    // Unchecked: zone and delay stay as they were.
    c.ctrl_hide_dir->setCurrentIndex(0);
    // Changed from code, since a user could not reach the disabled field; Validation() must ignore
    // both changes.
    c.UpDownO1->setValue(9);
    c.Validation();
    QVERIFY(!p.Settings.AutoHide);
    QCOMPARE(p.Settings.HidingZone, quint8(2));
    QCOMPARE(p.Timer2->Interval(), 7000u);

    // Checked: both written, a delay of 0 included.
    c.ctrl_autohide->setChecked(true);
    QVERIFY(c.ctrl_hide_dir->isEnabled() && c.EditO1->isEnabled());
    c.ctrl_hide_dir->setCurrentIndex(3);
    c.UpDownO1->setValue(0);
    c.Validation();
    QVERIFY(p.Settings.AutoHide);
    QCOMPARE(p.Settings.HidingZone, quint8(3));
    QCOMPARE(p.Timer2->Interval(), 0u);
}

// ------------------------------------------------------------ whole dialog

void TestConfig::settingsRoundTrip()
{
    // Passing the settings through the dialog unchanged, as the rebuild
    // after a device change does, leaves them as they were.
    TPrinc p;
    prepare(p);
    p.SetFormStyleOnTop(false);
    // Adds the status bar and two audio bits to the default mask, so that more than the defaults
    // has to survive the trip.
    p.Settings.DisplayMask |= ShowStatusBar | ShowWavVolume | ShowMicVolume;
    // A copy taken before the dialog exists, so later writes to the window cannot alter the
    // reference.
    const TSettings before = p.Settings;
    TConfiguration c(&p);
    c.FillFromSettings();
    c.Validation();
    QVERIFY(sameSettings(p.Settings, before));
    QCOMPARE(c.ChosenDisplayMask, before.DisplayMask);
    QVERIFY(!p.FormStyleOnTop());
    QCOMPARE(p.Timer1->Interval(), 15000u);
    QCOMPARE(p.Timer2->Interval(), 5000u);

    c.ctrl_on_top->setChecked(true);
    // The first choice is the file manager, so selecting it must clear UseExplorer, which
    // prepare() had set.
    c.ctrl_open_mode->SetItemIndex(0);
    c.ctrl_auto_launch->setChecked(true);
    c.Validation();
    QVERIFY(p.FormStyleOnTop());
    QVERIFY(!p.Settings.UseExplorer);
    QVERIFY(p.Settings.AutoLaunch);
}

namespace {

// One row of the widget-free round trip: what goes in besides the defaults
// of prepare(), and the figures that must come out.
struct RoundTripCase {
    // May be left empty, in which case load() makes no change; calling an empty std::function
    // would throw.
    std::function<void(TSettings&)> change;
    unsigned refresh = 15000;
    unsigned visibility = 5000;
    bool reverse = false;
};

} // namespace
// Stands outside the unnamed namespace because the macro has to be used at global scope.
Q_DECLARE_METATYPE(RoundTripCase)

void TestConfig::roundTripWithoutDialog_data()
{
    QTest::addColumn<RoundTripCase>("in");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<unsigned>("refresh");
    QTest::addColumn<unsigned>("visibility");
    QTest::addColumn<QList<int>>("thresholds");
    const quint32 dflt = DefaultDisplayMask;
    const QList<int> t20 = {20, 50, 80};
    // Returns a change that sets one colour mode and three thresholds. For uniform and shaded it
    // stores a count of 1, so the mode must be read from the flags. Its values are captured by
    // copy, as the returned function outlives this call.
    auto mode = [](int k, std::array<quint8, 3> t) {
        return [k, t](TSettings& s) {
            s.ShadingEnabled = k == 4;
            s.OneColorOnly = k == 3;
            s.ThresholdCount = quint8(k < 3 ? k : 1);
            std::copy(t.begin(), t.end(), s.Thresholds);
        };
    };
    auto maskOf = [](quint32 m) { return [m](TSettings& s) { s.DisplayMask = m; }; };
    QTest::newRow("empty mask") << RoundTripCase{maskOf(0)} << quint32(ShowHardDisk) << 15000u << 5000u << t20;
    QTest::newRow("status bar only") << RoundTripCase{maskOf(ShowStatusBar)} << quint32(ShowStatusBar | ShowHardDisk)
                                     << 15000u << 5000u << t20;
    // The two bits of 0x30000 belong to no box and are dropped, while the microphone bit is kept.
    // That bit is a gauge, so hard disks are not added.
    QTest::newRow("bits no box carries") << RoundTripCase{maskOf(0x30000 | ShowMicVolume)} << quint32(ShowMicVolume)
                                         << 15000u << 5000u << t20;
    // Unlike the refresh interval, the delay may be zero.
    QTest::newRow("visibility 0 s") << RoundTripCase{{}, 15000, 0} << dflt << 15000u << 0u << t20;
    QTest::newRow("visibility 100 s") << RoundTripCase{{}, 15000, 100000} << dflt << 15000u << 100000u << t20;
    // 250 s is cut to the field's upper limit of 100 s.
    QTest::newRow("visibility over 100 s") << RoundTripCase{{}, 15000, 250000} << dflt << 15000u << 100000u << t20;
    // Whole seconds only: 5999 ms counts as 5 s and is written back as 5000.
    QTest::newRow("visibility truncated") << RoundTripCase{{}, 15000, 5999} << dflt << 15000u << 5000u << t20;
    // 90 s is shown as 1 minute, so 60,000 ms is written back; the lost half minute is the
    // expected result.
    QTest::newRow("refresh 90000 ms") << RoundTripCase{{}, 90000} << dflt << 60000u << 5000u << t20;
    // 400 ms is 0 whole seconds, which is raised to the smallest count of 1.
    QTest::newRow("refresh under 1 s") << RoundTripCase{{}, 400} << dflt << 1000u << 5000u << t20;
    QTest::newRow("refresh 0") << RoundTripCase{{}, 0} << dflt << 1000u << 5000u << t20;
    QTest::newRow("refresh 59 s") << RoundTripCase{{}, 59000} << dflt << 59000u << 5000u << t20;
    QTest::newRow("refresh 59 h") << RoundTripCase{{}, 212400000} << dflt << 212400000u << 5000u << t20;
    // 300,000,000 ms is 83 whole hours; the count is limited to 59, giving 212,400,000 ms.
    QTest::newRow("refresh 83 h") << RoundTripCase{{}, 300000000} << dflt << 212400000u << 5000u << t20;
    // Taken from the top: 80 stays, 90 is cut to 80, and 120 is cut to 80 as well.
    QTest::newRow("three thresholds pulled down") << RoundTripCase{mode(0, {120, 90, 80})} << dflt << 15000u << 5000u
                                                  << QList<int>{80, 80, 80};
    // The top value 200 becomes 100, 50 stays below it, and 60 is then pulled down to 50.
    QTest::newRow("three thresholds, top over 100") << RoundTripCase{mode(0, {60, 50, 200})} << dflt << 15000u
                                                    << 5000u << QList<int>{50, 50, 100};
    // Only the first two are compared: 60 falls to 50, while the third keeps its 10 although it is
    // lower.
    QTest::newRow("two thresholds pulled down") << RoundTripCase{mode(1, {60, 50, 10})} << dflt << 15000u << 5000u
                                                << QList<int>{50, 50, 10};
    // With a single threshold no pair is compared, so a falling sequence comes out unchanged.
    QTest::newRow("one threshold, no pull-down") << RoundTripCase{mode(2, {90, 10, 5})} << dflt << 15000u << 5000u
                                                 << QList<int>{90, 10, 5};
    QTest::newRow("uniform, no pull-down") << RoundTripCase{mode(3, {0, 100, 50})} << dflt << 15000u << 5000u
                                           << QList<int>{0, 100, 50};
    // The order is not enforced in this mode, but the range is: 255 becomes 100.
    QTest::newRow("shaded, no pull-down") << RoundTripCase{mode(4, {255, 0, 0})} << dflt << 15000u << 5000u
                                          << QList<int>{100, 0, 0};
    QTest::newRow("stored count 3 is uniform") << RoundTripCase{[](TSettings& s) { s.ThresholdCount = 3; }} << dflt
                                               << 15000u << 5000u << t20;
    // 9 is no mode index at all. What matters is that the rules and the dialog settle on the same
    // outcome.
    QTest::newRow("stored count names no mode") << RoundTripCase{[](TSettings& s) { s.ThresholdCount = 9; }} << dflt
                                                << 15000u << 5000u << t20;
    // The texture index must stay outside the list: load() runs three times here and adds three
    // textures each time, and 9 is still past the last index of nine entries.
    QTest::newRow("zone and texture outside their lists")
        << RoundTripCase{[](TSettings& s) { s.HidingZone = 7; s.ShadingType = 9; }} << dflt << 15000u << 5000u << t20;
    QTest::newRow("negative texture") << RoundTripCase{[](TSettings& s) { s.ShadingType = -1; }} << dflt << 15000u
                                      << 5000u << t20;
    // With auto-hide off the delay is not rewritten, so 250,500 ms is neither rounded to whole
    // seconds nor cut to 100 s.
    QTest::newRow("auto-hide off keeps zone and time")
        << RoundTripCase{[](TSettings& s) { s.AutoHide = false; s.HidingZone = 2; }, 15000, 250500} << dflt
        << 15000u << 250500u << t20;
    QTest::newRow("reverse") << RoundTripCase{{}, 15000, 5000, true} << dflt << 15000u << 5000u << t20;
}

void TestConfig::roundTripWithoutDialog()
{
    // The rebuild after a device change takes the settings through the
    // dialog's rules without building it: the same settings must come out
    // as from a fresh dialog and from one whose fields hold another state.
    QFETCH(RoundTripCase, in);
    QFETCH(quint32, mask);
    QFETCH(unsigned, refresh);
    QFETCH(unsigned, visibility);
    QFETCH(QList<int>, thresholds);

    TPrinc p;
    // Called before each of the three passes, because a pass writes its result into the same
    // window and would otherwise feed the next one.
    auto load = [&] {
        prepare(p);
        p.Settings.Thresholds[0] = 20;
        p.Settings.Thresholds[1] = 50;
        p.Settings.Thresholds[2] = 80;
        // Applied after the defaults so that the row's change wins; the timers follow because
        // prepare() sets them too.
        if (in.change)
            in.change(p.Settings);
        p.Timer1->SetInterval(in.refresh);
        p.Timer2->SetInterval(in.visibility);
        p.GaugeReverse = in.reverse;
    };
    struct Out {
        TSettings s;
        unsigned refresh, visibility;
        bool reverse;
        quint32 mask;
    };
    // The argument is evaluated before the body reads the window, so a round trip passed in as the
    // argument has finished when the figures are copied.
    auto result = [&](quint32 chosen) {
        return Out{p.Settings, p.Timer1->Interval(), p.Timer2->Interval(), p.GaugeReverse, chosen};
    };

    load();
    // This result is first held against the row's own figures and then serves as the reference for
    // both dialogs.
    const Out bare = result(settings::DialogRoundTrip(p));
    QCOMPARE(bare.mask, mask);
    QCOMPARE(bare.refresh, refresh);
    QCOMPARE(bare.visibility, visibility);
    QCOMPARE((QList<int>{bare.s.Thresholds[0], bare.s.Thresholds[1], bare.s.Thresholds[2]}), thresholds);
    QCOMPARE(bare.reverse, in.reverse);

    for (bool used : {false, true}) {
        TConfiguration c(&p);
        if (used) {
            // Left by an earlier showing: one threshold, fields out of order.
            p.Settings.ShadingEnabled = p.Settings.OneColorOnly = false;
            // One threshold, so 95, 3 and 40 are not put in order and the fields really hold an
            // unsorted state.
            p.Settings.ThresholdCount = 2;
            p.Settings.Thresholds[0] = 95;
            p.Settings.Thresholds[1] = 3;
            p.Settings.Thresholds[2] = 40;
            c.FillFromSettings();
            // Changes the mode without its handler and without Validation(), leaving the controls
            // at odds with the settings.
            c.ctrl_colors->SetItemIndex(4);
        }
        load();
        // Must replace each leftover. A new top threshold of 80 limited by the old fields, for
        // instance, would give a different result from the fresh dialog.
        c.FillFromSettings();
        c.Validation();
        const Out dialog = result(c.ChosenDisplayMask);
        // The message names the pass that failed, since both share this line.
        QVERIFY2(sameSettings(dialog.s, bare.s), used ? "used dialog" : "fresh dialog");
        QCOMPARE(dialog.mask, bare.mask);
        QCOMPARE(dialog.refresh, bare.refresh);
        QCOMPARE(dialog.visibility, bare.visibility);
        QCOMPARE(dialog.reverse, bare.reverse);
    }
}

void TestConfig::cancelChangesNothing()
{
    TPrinc p;
    prepare(p);
    const TSettings before = p.Settings;
    const bool onTop = p.FormStyleOnTop();
    TConfiguration c(&p);
    // Runs inside the dialog's modal loop; queued afterwards it would come too late, because
    // ShowModal() blocks until Cancel is pressed.
    QTimer::singleShot(0, &c, [&] {
        c.ctrl_colors->SetItemIndex(3);
        c.ctrl_on_top->setChecked(!onTop);
        c.ctrl_autohide->setChecked(false);
        c.EditS2->setValue(30);
        c.ShapeS0->SetBrushColor(clWhite);
        c.ctrl_status_bar->setChecked(true);
        c.UpDown1->setValue(3);
        c.ctrl_refresh_unit->setCurrentIndex(2);
        c.ctrl_cancel->click();
    });
    QCOMPARE(c.ShowModal(), int(mrCancel));
    // Covers the edits to mode, auto-hide, threshold and colour; the stay-on-top state and the two
    // timers are checked next, as they lie outside the record.
    QVERIFY(sameSettings(p.Settings, before));
    QCOMPARE(p.FormStyleOnTop(), onTop);
    QCOMPARE(p.Timer1->Interval(), 15000u);
    QCOMPARE(p.Timer2->Interval(), 5000u);

    // The close box cancels too.
    QTimer::singleShot(0, &c, [&] {
        c.EditS2->setValue(30);
        c.close();
    });
    // The same dialog is shown a second time, so its modal result must be set anew by the close
    // box and not be left from the first round.
    QCOMPARE(c.ShowModal(), int(mrCancel));
    QVERIFY(sameSettings(p.Settings, before));
}

void TestConfig::okAppliesAndStopsAutoHideTimer()
{
    TPrinc p;
    prepare(p);
    // prepare() does not start this timer, so without this line the check inside the dialog would
    // prove nothing.
    p.Timer2->SetEnabled(true);
    TConfiguration c(&p);
    bool timer2StoppedWhileShown = false;
    QTimer::singleShot(0, &c, [&] {
        // Sampled while the dialog is open: the main window must not hide itself while its
        // settings are being edited.
        timer2StoppedWhileShown = !p.Timer2->Enabled();
        c.ctrl_hide_dir->setCurrentIndex(2);
        c.ctrl_status_bar->setChecked(true);
        c.ctrl_ok->click();
    });
    QCOMPARE(c.ShowModal(), int(mrOk));
    QVERIFY(timer2StoppedWhileShown);
    QVERIFY(!c.isVisible());
    QCOMPARE(p.Settings.HidingZone, quint8(2));
    // The window's own mask still lacks the new bit here; the dialog hands its choice over
    // separately.
    QCOMPARE(c.ChosenDisplayMask, p.Settings.DisplayMask | ShowStatusBar);
    QCOMPARE(c.windowTitle(), QString("Dorvane V1.1 "));
    // The designed size, or larger where the system's font needs it.
    QVERIFY(c.width() >= 361 && c.height() >= 253);
}

// ------------------------------------------------------------------- texts

void TestConfig::withoutLanguageFileFormTextsStay()
{
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    // The fixed part ends in a space, after which the text from the language file is appended;
    // without such a text the space is the end.
    QCOMPARE(c.windowTitle(), QString("Dorvane V1.1 "));
    QCOMPARE(c.ctrl_ok->text(), QString("&OK"));
    QCOMPARE(c.ctrl_cancel->text(), QString("&Annuler"));
    QCOMPARE(c.PageControl1->tabText(0), QString("Général"));
    QCOMPARE(c.ctrl_colors->Item(4)->text(), QString("D&égradé"));
    QCOMPARE(c.ctrl_hide_dir->itemText(0), QString("à droite"));
    QVERIFY(c.ctrl_about->text().startsWith(TConfiguration::AboutNotice()));
    QVERIFY(c.ctrl_about->text().startsWith("Dorvane V1.1\n\n"));
}

void TestConfig::gateClosedByMark()
{
    // A "Settings" value that begins with "###" closes the gate, so the other keys are ignored
    // although they are valid.
    LanguageFile file("\"Settings\"=###off\n\"Ok\"=Fine\n\"Main\"=Main\n");
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    QCOMPARE(c.ctrl_ok->text(), QString("&OK"));
    QCOMPARE(c.PageControl1->tabText(0), QString("Général"));
    QCOMPARE(c.windowTitle(), QString("Dorvane V1.1 "));
}

void TestConfig::gateOpenMissingKeysShowMark()
{
    // "##" and an empty text both open the gate.
    for (const QByteArray& gate : {QByteArray("##"), QByteArray("")}) {
        // Several keys are left out on purpose, among them "minutes" and "Cancel", and "On right"
        // lacks its quotes, to show the mark where a text is missing.
        LanguageFile file("\"Settings\"=" + gate + "\n\"Main\"=Main\n\"Look & feel\"=Look\n"
                          "\"Refresh every\"=Refresh each\n\"seconds\"=seconds\n\"hours\"=hours\n"
                          "\"shading\"=Shaded\n\"Ok\"=&Fine\nOn right=Right\n");
        TPrinc p;
        prepare(p);
        // Two hours select the third unit, so a selection lost while the unit list is refilled
        // would show up below.
        p.Timer1->SetInterval(7200000);
        TConfiguration c(&p);
        c.FormShow();
        // The window title has its own key, which this file lacks, so the mark follows the fixed
        // part.
        QCOMPARE(c.windowTitle(), QString("Dorvane V1.1 ###"));
        QCOMPARE(c.PageControl1->tabText(0), QString("Main"));
        QCOMPARE(c.PageControl1->tabText(2), QString("Look"));
        QCOMPARE(c.PageControl1->tabText(4), QString("###"));
        QCOMPARE(c.ctrl_ok->text(), QString("&Fine"));
        QCOMPARE(c.ctrl_cancel->text(), QString("###"));
        QCOMPARE(c.ctrl_colors->Item(4)->text(), QString("Shaded"));   // keys ignore case
        QCOMPARE(c.ctrl_colors->Item(0)->text(), QString("###"));
        // A key without its quotes does not match.
        QCOMPARE(c.ctrl_hide_dir->count(), 4);
        QCOMPARE(c.ctrl_hide_dir->itemText(0), QString("###"));
        // The hidden refresh controls copy their twins.
        QCOMPARE(c.ctrl_refresh_every->text(), QString("Refresh each"));
        QCOMPARE(c.ctrl_refresh_every1->text(), QString("Refresh each"));
        const QStringList units = {"seconds", "###", "hours"};
        // Both boxes must be refilled in the same order, since the position in the list decides
        // the unit.
        for (QComboBox* box : {c.ctrl_refresh_unit, c.ctrl_refresh_unit1}) {
            QCOMPARE(box->count(), 3);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(box->itemText(i), units.at(i));
        }
        // The selections set after the texts apply to the new lists.
        QCOMPARE(c.ctrl_refresh_unit->currentIndex(), 2);
        QCOMPARE(c.UpDown1->value(), 2);
        // prepare() stored zone 1; the choice has to outlast the replacement of the four entries.
        QCOMPARE(c.ctrl_hide_dir->currentIndex(), 1);
        QCOMPARE(c.ctrl_length->text(), QString("2 hours"));
    }
}

void TestConfig::closedGateKeepsEarlierTexts()
{
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    {
        // Lives only to the end of the block, where the file is emptied before the next block
        // writes its own.
        LanguageFile file("\"Settings\"=on\n\"Ok\"=Fine\n");
        c.FormShow();
        QCOMPARE(c.ctrl_ok->text(), QString("Fine"));
    }
    {
        LanguageFile file("\"Ok\"=Other\n");
        c.FormShow();
        // A file without the "Settings" key closes the gate. The texts are then left alone:
        // neither "Other" nor the form's own "&OK" appears.
        QCOMPARE(c.ctrl_ok->text(), QString("Fine"));
    }
}

void TestConfig::fileTextsArePlain()
{
    LanguageFile file("\"Settings\"=on\n\"Sec.\"=<b>s</b>\n\"after\"=a &amp; b\n");
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    // A label left to judge the format itself would take the tags for markup and show a bold s
    // instead of the characters in the file.
    for (QLabel* l : {c.ctrl_sec, c.ctrl_after_n_sec, c.ctrl_about, c.ctrl_length, c.ctrl_refresh_every})
        QCOMPARE(l->textFormat(), Qt::PlainText);
    QCOMPARE(c.ctrl_sec->text(), QString("<b>s</b>"));
}

void TestConfig::oneHostLinePerShowing()
{
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    const QString first = c.ctrl_about->text();
    // The same dialog is shown again, so the text has to be built anew; appending would give a
    // second host line.
    c.FormShow();
    const QString about = c.ctrl_about->text();
    QCOMPARE(about, first);
    const QString notice = TConfiguration::AboutNotice();
    QVERIFY(about.startsWith(notice));
    const QString host = platform::HostName();
    // Without a host name no line is added, and the text is the notice alone.
    if (host.isEmpty()) {
        QCOMPARE(about, notice);
        return;
    }
    // The notice, an empty line, then one line: the host and maybe its address.
    const QString tail = about.mid(notice.size());
    QVERIFY(tail.startsWith(u'\n' + host));
    QCOMPARE(tail.count(u'\n'), 1);
    QVERIFY(about.count(QStringLiteral("@ IP: ")) <= 1);
    // Skips the line break and the host name; what is left is either nothing or the address with
    // its label.
    const QString rest = tail.mid(1 + host.size());
    if (!rest.isEmpty())
        QVERIFY(rest.startsWith(QStringLiteral("   @ IP: ")));
}

void TestConfig::shippedFilesGiveEveryText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("launch");
    QTest::addColumn<QString>("about");
    QTest::newRow("French") << "dorvane.INI" << QString("&Lancement au démarrage de la session") << "Logiciel libre sous licence GNU GPL version 3 ou ultérieure";
    QTest::newRow("English") << "dorvane.en.INI" << QString("&Start with the session") << "Free software under the GNU GPL version 3 or later";
}

// Each shipped file opens the gate and has every key the dialog reads.
void TestConfig::shippedFilesGiveEveryText()
{
    QFETCH(QString, file);
    QFETCH(QString, launch);
    QFETCH(QString, about);
    // Replaces the empty file that init() wrote, so the texts come from this one.
    LanguageFile::Copy(qEnvironmentVariable("DORVANE_BINARY_DIR") + "/share/dorvane/" + file);
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    // A phrase that differs between the two languages proves that the copied file was used and not
    // the form's built-in text.
    QCOMPARE(c.ctrl_auto_launch->text(), launch);
    QVERIFY(c.ctrl_about->text().contains(about));
    QVERIFY(!c.windowTitle().contains("###"));
    for (int i = 0; i < c.PageControl1->count(); ++i)
        QVERIFY(!c.PageControl1->tabText(i).contains("###"));
    // The search also returns hidden controls, so a key used only by a control that is not shown
    // is covered too.
    for (QAbstractButton* b : c.findChildren<QAbstractButton*>())
        QVERIFY2(!b->text().contains("###"), qPrintable(b->objectName()));
    for (QGroupBox* g : c.findChildren<QGroupBox*>())
        QVERIFY2(!g->title().contains("###"), qPrintable(g->objectName()));
    for (QLabel* l : c.findChildren<QLabel*>())
        QVERIFY2(!l->text().contains("###"), qPrintable(l->objectName()));
    for (QComboBox* box : c.findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            QVERIFY2(!box->itemText(i).contains("###"), qPrintable(box->objectName()));
}

// Long texts from the language file: the dialog and its buttons stay on
// the screen, and the whole texts stay readable in tooltips and names.
void TestConfig::longTextsStayOnScreen()
{
    // Eighty characters with a shortcut mark at the start, far wider than the controls were
    // designed for.
    const QByteArray longText = QByteArray("&Long ") + QByteArray(74, 'x');
    QByteArray body = "\"Settings\"=on\n";
    for (const char* key : {"Settings window title", "Main", "Double click Open", "File manager", "Explorer",
                            "Launch at Windows startup", "Display", "System", "Memory", "Batteries", "Drives",
                            "Floppy disks", "Hard disks", "CDs /DVDs", "Mapped network drives", "Ramdisks",
                            "Audio", "WAV volume", "Look & feel", "Colors", "3 Thresholds", "2 Thresholds",
                            "1 Threshold", "Uniform", "Shading", "Test", "Options", "Stay on top", "Autohide",
                            "On right", "On left", "On top", "On bottom", "after", "Sec.", "Status bar",
                            "Refresh", "Refresh every", "seconds", "minutes", "hours", "About", "Ok", "Cancel"})
        body += '"' + QByteArray(key) + "\"=" + longText + '\n';
    LanguageFile file(body);
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    QRect shown, okAt, cancelAt;
    // The rectangles are taken while the dialog is on screen; once ShowModal() has returned, it is
    // hidden and its place no longer tells anything.
    QTimer::singleShot(0, &c, [&] {
        shown = c.frameGeometry();
        // Converted to screen coordinates so that it can be compared with the available area of
        // the screen.
        okAt = QRect(c.ctrl_ok->mapToGlobal(QPoint(0, 0)), c.ctrl_ok->size());
        cancelAt = QRect(c.ctrl_cancel->mapToGlobal(QPoint(0, 0)), c.ctrl_cancel->size());
        c.ctrl_cancel->click();
    });
    QCOMPARE(c.ShowModal(), int(mrCancel));
    const QRect screen = c.screen()->availableGeometry();
    QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y())
                                                    .arg(shown.width()).arg(shown.height())));
    QVERIFY(screen.contains(okAt) && screen.contains(cancelAt));
    QVERIFY(!okAt.intersects(cancelAt));
    // Cut captions keep their whole text for tooltips and assistive tools.
    QVERIFY(c.ctrl_on_top->text().size() < longText.size());
    // The shortcut mark belongs to the caption only, so tooltip and spoken name leave it out.
    QCOMPARE(c.ctrl_on_top->toolTip(), QString::fromLatin1(longText).remove(u'&'));
    QCOMPARE(c.ctrl_on_top->accessibleName(), QString::fromLatin1(longText).remove(u'&'));
    // Every shown control still lies inside its page.
    for (int i = 0; i < c.PageControl1->count(); ++i) {
        QWidget* page = c.PageControl1->widget(i);
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Asks for visibility relative to the page, because the dialog is closed by now. Popup
            // windows and the inner parts of spin and combo boxes are passed over, as their owners
            // place them.
            if (!w->isVisibleTo(page) || w->window() != c.window() || w->parentWidget()->inherits("QAbstractSpinBox")
                || w->parentWidget()->inherits("QComboBox"))
                continue;
            const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
            QVERIFY2(page->rect().contains(r), qPrintable(QStringLiteral("%1 %2 %3,%4 %5x%6 in %7x%8").arg(w->metaObject()->className(), w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(page->width()).arg(page->height())));
        }
    }
    // Short texts afterwards are shown whole again.
    LanguageFile::Write("[Language]\n\"Settings\"=on\n\"Stay on top\"=Tjrs &visible\n");
    // Shown again on the same dialog, so the earlier shortening and its tooltip must be undone,
    // not just overwritten where a text is too long.
    c.FormShow();
    QCOMPARE(c.ctrl_on_top->text(), QString("Tjrs &visible"));
    QVERIFY(c.ctrl_on_top->toolTip().isEmpty());
}

void TestConfig::assistiveNamesAndToggles()
{
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    // Fields are named after the captions beside them, not their group.
    QCOMPARE(c.EditS1->accessibleName(), QString("1 Seuil"));
    QCOMPARE(c.EditS3->accessibleName(), QString("3 Seuils"));
    QCOMPARE(c.Edit1->accessibleName(), QString("Rafraichir toutes les"));
    // The field sits between two captions, and its name joins both.
    QCOMPARE(c.EditO1->accessibleName(), QString("au bout de Sec."));
    QAccessibleInterface* textures = QAccessible::queryAccessibleInterface(c.ComboBox4);
    QVERIFY(textures);
    QCOMPARE(textures->text(QAccessible::Name), QString("Dégradé"));
    // The entries are pictures, so the chosen index is given as the value to be read out.
    QCOMPARE(textures->text(QAccessible::Value), QString("1"));
    // The preview slider tells the size it stands for.
    c.TrackBar1->setValue(41943040);
    QCOMPARE(c.TrackBar1->accessibleDescription(), p.ConvertTaille(41943040));
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(c.TrackBar1);
    QVERIFY(slider);
    QCOMPARE(slider->text(QAccessible::Name), QString("Test"));
    QCOMPARE(slider->text(QAccessible::Description), p.ConvertTaille(41943040));
    // Its value reads as the preview's percentage, not the byte count.
    QVERIFY(slider->valueInterface());
    // 41,943,040 / 2,097,152 = 20, the same figure that the preview shows as its position.
    QCOMPARE(slider->valueInterface()->currentValue(), QVariant(20.0));
    QCOMPARE(slider->valueInterface()->maximumValue(), QVariant(100.0));
    QCOMPARE(slider->valueInterface()->minimumStepSize(), QVariant(1.0));

    // A toggle through the accessibility interface runs the click's handler:
    // uniform mode shows its swatch and disables the thresholds at once.
    QAccessibleInterface* uniform = QAccessible::queryAccessibleInterface(c.ctrl_colors->Item(3));
    QVERIFY(uniform && uniform->actionInterface());
    QCOMPARE(uniform->text(QAccessible::Name), QString("Uniforme"));
    // Goes through the accessible action instead of SetItemIndex(), so no test code calls the
    // click handler and the effects below must come from the toggle itself.
    uniform->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(c.ctrl_colors->ItemIndex(), 3);
    QVERIFY(!c.ShapeUni->isHidden());
    QVERIFY(!c.EditS1->isEnabled());
    QCOMPARE(c.Jauge_test->CoulBarre(), kBand[4]);
    QAccessibleInterface* autohide = QAccessible::queryAccessibleInterface(c.ctrl_autohide);
    const bool before = c.EditO1->isEnabled();
    autohide->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Compared with the earlier state rather than a fixed one, so the check holds whichever way
    // the box stood.
    QCOMPARE(c.EditO1->isEnabled(), !before);
}

// ------------------------------------------------------------------ looks

void TestConfig::pagesRender()
{
    TPrinc p;
    prepare(p);
    TConfiguration c(&p);
    c.FormShow();
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    // Pictures of the pages go into the build folder, or into the temporary folder when the
    // variable is not set.
    const QString dir = qEnvironmentVariable("DORVANE_BINARY_DIR", QDir::tempPath()) + "/dialog-shots";
    QDir().mkpath(dir);
    for (int i = 0; i < c.PageControl1->count(); ++i) {
        c.PageControl1->setCurrentIndex(i);
        // Gives the page just selected a chance to be laid out before its controls are measured
        // and the picture is taken.
        QCoreApplication::processEvents();
        QWidget* page = c.PageControl1->widget(i);
        // Every control shown lies inside its page.
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // The inner parts of spin and combo boxes are left out; the boxes themselves are still
            // measured.
            if (w->isHidden() || w->parentWidget()->inherits("QAbstractSpinBox") || w->parentWidget()->inherits("QComboBox"))
                continue;
            const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
            QVERIFY2(page->rect().contains(r), qPrintable(w->objectName() + " outside page " + page->objectName()));
        }
        QVERIFY(c.grab().save(dir + QStringLiteral("/page%1.png").arg(i)));
    }
    // The texture list, open.
    c.PageControl1->setCurrentWidget(c.ctrl_appearance_tab);
    c.ctrl_colors->SetItemIndex(4);
    // Enables the texture box, which the list opened below belongs to.
    c.ctrl_colorsClick();
    c.ComboBox4->showPopup();
    QCoreApplication::processEvents();
    // The open list lives in a window of its own, so it has to be grabbed separately from the
    // dialog.
    QWidget* popup = c.ComboBox4->view()->window();
    QVERIFY(popup->isVisible());
    QVERIFY(popup->grab().save(dir + QStringLiteral("/textures.png")));
    c.ComboBox4->hidePopup();
    c.hide();
}

QTEST_MAIN(TestConfig)
#include "test_config.moc"
