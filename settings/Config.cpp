// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Config.h"
#include "measure/SliderAccessible.h"
#include "settings/DialogRules.h"

#include "measure/ImageList.h"
#include "settings/Product.h"
#include "settings/SettingsHost.h"
#include "measure/BarColors.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QColorDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTabBar>

#include <algorithm>
#include <array>

// Runs the settings dialog: fills its controls from the host's settings, previews colours and
// thresholds on a sample gauge, and writes the choices back on OK. ShowModal calls FormShow, which
// sizes and fills the form and brings dependent controls in line, then waits in exec. The index of
// ctrl_colors is the state most handlers share: it decides which swatches and thresholds count.
// Validation carries the controls to the host's record and closes the dialog, while Cancel closes
// it without that step. The small control classes come first and report through callbacks the form
// sets.
TConfiguration* Configuration = nullptr;
TConfiguration* (*ConfigurationMaker)() = nullptr;

// Makes the dialog on the first call and returns the same one afterwards. The result is null while
// no maker has been set, so callers must allow for that.
TConfiguration* EnsureConfiguration()
{
    if (!Configuration && ConfigurationMaker)
        Configuration = ConfigurationMaker();
    return Configuration;
}

namespace {

constexpr int kTrackBytesPerPercent = 2097152;   // 200 Mo over 100 %

// Draws an image-list strip in place of the item text.
class TTextureDelegate : public QStyledItemDelegate {
public:
    // The combo box is also the delegate's parent, so the pointer kept here stays good for as long
    // as the delegate lives.
    TTextureDelegate(TTextureComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row is painted in the base colour whether selected or not. The row number doubles as
        // the image number, so items must stay in the order of the image list.
        const QRect r = option.rect;
        painter->fillRect(r, option.palette.brush(QPalette::Base));
        if (m_combo->Images) {
            const QPixmap strip = m_combo->Images->Get(index.row());
            // The strip starts just above the middle: in a row 16 pixels high with its top at 0,
            // it is drawn from y = 7.
            painter->drawPixmap(r.left(), r.top() + r.height() / 2 - 1, strip);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), TTextureComboBox::ItemHeight);
    }

private:
    TTextureComboBox* m_combo;
};

// Assistive tools on Linux name a combo box after its current item; the
// texture chooser's items are bare numbers, so it tells its caption as its
// name and the number as its value.
class TTextureComboAccessible : public QAccessibleWidget {
public:
    explicit TTextureComboAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        if (t == QAccessible::Value)
            return static_cast<const QComboBox*>(widget())->currentText();
        return QAccessibleWidget::text(t);
    }
};

// Qt asks the installed factories in turn; a null answer leaves other widgets to the next one or
// to Qt's own.
QAccessibleInterface* textureComboAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TTextureComboBox") && object && object->isWidgetType())
        return new TTextureComboAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

// ------------------------------------------------------------- small controls

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {}

QButtonGroup* TRadioGroup::buttons() const
{
    // The form creates the items after the group; gather them on first use.
    if (!m_buttons) {
        // The group is built inside a const getter but needs a non-const parent, hence the cast.
        auto* self = const_cast<TRadioGroup*>(this);
        m_buttons = new QButtonGroup(self);
        int id = 0;
        // Ids follow the order of the child list, so the first button made gets 0. Buttons added
        // to the box after this first call are not picked up.
        for (QRadioButton* b : findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            m_buttons->addButton(b, id++);
        // On the change of item, however it came: a click, the keyboard,
        // an assistive tool's toggle, or the program setting the index.
        QObject::connect(m_buttons, &QButtonGroup::idToggled, self, [self](int, bool checked) {
            // A change of item toggles two buttons, the old one off and the new one on. Taking the
            // second alone runs OnClick once per change, and clearing the choice runs nothing.
            // OnClick is read at that moment, so it may be set after the group is built.
            if (checked && self->OnClick)
                self->OnClick();
        });
    }
    return m_buttons;
}

// Gives -1 when no item is checked.
int TRadioGroup::ItemIndex() const
{
    return buttons()->checkedId();
}

// An index without a button, such as -1, clears the choice. Choosing the item that is already
// checked toggles nothing and so does not run OnClick.
void TRadioGroup::SetItemIndex(int index)
{
    QButtonGroup* g = buttons();
    if (QAbstractButton* b = g->button(index)) {
        b->setChecked(true);
        return;
    }
    if (QAbstractButton* b = g->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for that one step and then put back.
        g->setExclusive(false);
        b->setChecked(false);
        g->setExclusive(true);
    }
}

int TRadioGroup::Count() const
{
    return int(buttons()->buttons().size());
}

// Null when the index has no button. The cast holds because buttons() puts nothing but radio
// buttons in the group.
QRadioButton* TRadioGroup::Item(int index) const
{
    return static_cast<QRadioButton*>(buttons()->button(index));
}

void TRadioGroup::SetItemText(int index, const QString& text)
{
    if (QRadioButton* b = Item(index))
        b->setText(text);
}

TShape::TShape(QWidget* parent) : QFrame(parent)
{
    setFixedSize(45, 10);
    setCursor(Qt::PointingHandCursor);
}

void TShape::SetBrushColor(TColor color)
{
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(ColorToQColor(m_color, palette()));
    // The one-pixel outline falls one pixel beyond the rectangle's width and height. Taking one
    // off each, 45 by 10 becomes 44 by 9 and the right and bottom edges stay inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Any mouse button is passed on; the receiver picks the ones it wants.
void TShape::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(this, e->button());
}

TNumberEdit::TNumberEdit(QWidget* parent) : QSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    lineEdit()->setMaxLength(3);
}

// Reads the text as it stands, even in the middle of typing. With a range of 0 to 100, "150"
// counts as 100. An empty field counts as 0, unlike in valueFromText, which keeps the last value.
int TNumberEdit::Number() const
{
    bool ok = false;
    const int n = lineEdit()->text().toInt(&ok);
    return ok ? qBound(minimum(), n, maximum()) : 0;
}

void TNumberEdit::SetMaxLength(int length)
{
    lineEdit()->setMaxLength(length);
}

// A minus sign or a blank is refused at once. An empty text is Intermediate, so the field can be
// cleared before a new number is typed.
QValidator::State TNumberEdit::validate(QString& input, int&) const
{
    // Any digits the edit can hold: a number out of range is limited, not
    // refused, as the up-down does with it.
    for (QChar c : input)
        if (c < u'0' || c > u'9')
            return QValidator::Invalid;
    if (input.size() > lineEdit()->maxLength())
        return QValidator::Invalid;
    return input.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
}

// Since validate lets numbers out of range through, this is where they are brought back into it. A
// text that is no number leaves the value as it was.
int TNumberEdit::valueFromText(const QString& text) const
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? qBound(minimum(), n, maximum()) : value();
}

// Matters for a field left empty, which validate does not call acceptable: the last value comes
// back into it.
void TNumberEdit::fixup(QString& input) const
{
    // Leaving the field shows the number it stands for.
    input = QString::number(valueFromText(input));
}

TTextureComboBox::TTextureComboBox(QWidget* parent) : QComboBox(parent)
{
    // A static, so the factory is installed once with the first texture box, however many are made
    // later.
    static const bool installed = (QAccessible::installFactory(textureComboAccessible), true);
    (void)installed;
    setItemDelegate(new TTextureDelegate(this));
}

void TTextureComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style draws just the frame and the arrow; the item's number must not show up behind the
    // strip.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    p.fillRect(field, palette().brush(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base));
    // With no list set, or with nothing chosen, the field stays blank.
    if (Images && currentIndex() >= 0) {
        p.save();
        // Keeps a strip wider than the field from running over the arrow. The save and restore
        // around it undo both the clip and the fading of a disabled box.
        p.setClipRect(field);
        if (!isEnabled())
            p.setOpacity(0.4);
        p.drawPixmap(field.left(), field.top() + field.height() / 2 - 1, Images->Get(currentIndex()));
        p.restore();
    }
}

// ------------------------------------------------------------------ the form

namespace {

// The display page's check boxes and the DisplayMask bit each one carries,
// read by both FillFromSettings and Validation. The hidden ones pass their
// bits through unchanged.
const struct {
    // A pointer to a member of the form class, not to a widget: this->*box finds the check box of
    // the form at hand. A new row is therefore filled and saved without touching either loop.
    QCheckBox* Ui::Configuration::* box;
    quint32 bit;
} DisplayBoxes[] = {
    {&Ui::Configuration::ctrl_memory, ShowMemory},         {&Ui::Configuration::ctrl_batteries, ShowBattery},
    {&Ui::Configuration::ctrl_floppy, ShowFloppy},         {&Ui::Configuration::ctrl_hdd, ShowHardDisk},
    {&Ui::Configuration::ctrl_network, ShowNetwork},       {&Ui::Configuration::ctrl_cd, ShowCdDvd},
    {&Ui::Configuration::ctrl_ramdisk, ShowRamDisk},       {&Ui::Configuration::ctrl_main_vol, ShowMainVolume},
    {&Ui::Configuration::ctrl_wav_vol, ShowWavVolume},     {&Ui::Configuration::ctrl_midi_vol, ShowMidiVolume},
    {&Ui::Configuration::ctrl_cd_vol, ShowCdVolume},       {&Ui::Configuration::ctrl_aux_vol, ShowAuxVolume},
    {&Ui::Configuration::ctrl_mic_vol, ShowMicVolume},     {&Ui::Configuration::ctrl_status_bar, ShowStatusBar},
};

} // namespace

// The host is used while the form is being built and by later handlers, so it must be ready before
// the dialog and outlive it. The widgets come from setupUi, which has to run before anything here
// touches them.
TConfiguration::TConfiguration(TSettingsHost* host, QWidget* parent)
    : QDialog(parent), m_host(host)
{
    setupUi(this);
    // Before anything asks for its interface: read as the preview's percentage.
    measure::TellValueInUnits(TrackBar1, kTrackBytesPerPercent);
    FormCreate();
}

// Runs once, from the constructor. Starting values are set before the signals are connected, so
// setting them runs no handler that relies on a filled form.
void TConfiguration::FormCreate()
{
    // CustomizeWindowHint drops the default decorations, leaving the ones listed here: a title,
    // the system menu and a close button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(ProductCaption) + u' ');

    // These are second names for the same widgets: setting UpDownS1 changes the text of EditS1 and
    // runs what is connected to it.
    UpDownS1 = EditS1;
    UpDownS2 = EditS2;
    UpDownS3 = EditS3;
    UpDownO1 = EditO1;
    UpDown1 = Edit1;
    UpDown2 = Edit2;
    UpDown3 = Edit3;
    // Digits only, three at most, in every edit of the form.
    for (TNumberEdit* e : findChildren<TNumberEdit*>())
        e->SetMaxLength(3);
    // By default a label guesses whether its text is markup; a caption holding a "<" must show as
    // written.
    for (QLabel* l : findChildren<QLabel*>())
        l->setTextFormat(Qt::PlainText);

    // Controls that exist for their settings or texts but are never shown.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ctrl_gauge_reverse, ctrl_main_vol, ctrl_midi_vol, ctrl_aux_vol, ctrl_cd_vol, ctrl_mic_vol,
             ctrl_dynamic_refresh, ctrl_refresh_every1, Edit2, ctrl_refresh_unit1, ctrl_refresh_space_variation,
             Edit3, ComboBox3, ctrl_every, ctrl_length})
        w->hide();

    // The swatch column keeps its places whichever swatches the mode shows.
    for (QWidget* w : std::initializer_list<QWidget*>{ShapeS0, ShapeS1, ShapeS2, ShapeS3, ShapeUni}) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
    }
    // Starting colours; FillFromSettings replaces them with the stored ones at each showing.
    ShapeS3->SetBrushColor(clBlue);
    ShapeS2->SetBrushColor(clLime);
    ShapeS1->SetBrushColor(clYellow);
    ShapeS0->SetBrushColor(clRed);
    ShapeUni->SetBrushColor(clRed);

    // The preview gauge as designed.
    QFont small = font();
    small.setPointSize(6);
    Jauge_test->setFont(small);
    Jauge_test->SetFontColor(clBlack);
    Jauge_test->SetFollowPalette(true);   // readable on a dark theme too
    Jauge_test->SetCoulBarre(clBlue);
    Jauge_test->SetBitmap(ShadingTexture(0));
    Jauge_test->SetMax(100);
    Jauge_test->SetPosition(100);
    Jauge_test->SetTexture(true);
    Jauge_test->SetPourcent(true);
    Jauge_test->SetLabel(QStringLiteral("( C ) Utils"));
    Jauge_test->SetCapa(QStringLiteral("200 Mo"));
    Jauge_test->SetLibre(QStringLiteral("200 Mo"));

    // The box keeps the address of the host's list, not a copy, and reads it whenever it paints.
    ComboBox4->Images = &m_host->Textures();

    // Without the designed face the system's reads better than the
    // resolver's nearest substitute.
    QFont about = font();
    if (QFontDatabase::hasFamily(QStringLiteral("Comic Sans MS")))
        about.setFamily(QStringLiteral("Comic Sans MS"));
    about.setPointSize(9);
    ctrl_about->setFont(about);

    ctrl_colors->SetItemIndex(0);
    ctrl_open_mode->SetItemIndex(0);
    ctrl_hide_dir->setCurrentIndex(0);
    ctrl_refresh_unit->setCurrentIndex(0);
    ctrl_refresh_unit1->setCurrentIndex(0);
    ComboBox3->setCurrentIndex(0);
    PageControl1->setCurrentWidget(ctrl_appearance_tab);

    // Otherwise Enter would press Cancel while it has the focus.
    ctrl_cancel->setAutoDefault(false);
    ctrl_ok->setDefault(true);
    connect(ctrl_cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ctrl_ok, &QPushButton::clicked, this, [this] { Validation(); });

    ctrl_colors->OnClick = [this] { ctrl_colorsClick(); };
    connect(ctrl_autohide, &QCheckBox::toggled, this, [this] { ctrl_autohideClick(); });
    for (TShape* s : {ShapeS0, ShapeS1, ShapeS2, ShapeS3, ShapeUni})
        s->OnMouseDown = [this](TShape* sender, Qt::MouseButton b) { ShapeMouseDown(sender, b); };
    // textChanged follows typing and also comes when setValue alters the shown number.
    // DefinitionSeuil relies on the second case to pass a change from one field down to the next.
    for (TNumberEdit* e : {EditS1, EditS2, EditS3})
        connect(e, &QSpinBox::textChanged, this, [this] { DefinitionSeuil(); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    // activated comes from the user's choice and not from setCurrentIndex, so code that sets the
    // index has to call ComboBox4Change itself.
    connect(ComboBox4, &QComboBox::activated, this, [this] { ComboBox4Change(); });
    connect(Edit1, &QSpinBox::textChanged, this, [this] { Edit1Combo1Change(); });
    connect(ctrl_refresh_unit, &QComboBox::currentIndexChanged, this, [this] { Edit1Combo1Change(); });
    connect(ctrl_dynamic_refresh, &QCheckBox::toggled, this, [this] { ctrl_dynamic_refreshClick(); });

    FitToContents();
}

namespace {

// Falls back to the primary screen, then to a fixed size, so that the layout has something to work
// with even when no screen is known.
QRect availableScreen(const QWidget* w)
{
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Room kept for the window manager's frame around the dialog.
constexpr int kFrameRoom = 48;

// Removes an "&" that is not followed by another: "&Colors" gives "Colors", and "A && B" gives "A
// & B", since the first of the pair stays and the second goes.
QString plainCaption(QString text)
{
    static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
    return text.remove(mnemonic);
}

} // namespace

// Cuts the captions of buttons, group boxes and labels under root to budget pixels; a budget of 0
// puts the whole texts back. Both the whole and the shown text are remembered for each widget, so
// a later cut starts from the whole text and cuts do not add up.
void TConfiguration::ElideCaptions(QWidget* root, int budget)
{
    auto caption = [this](QObject* o, const QString& current) -> Caption& {
        // If the widget still shows the text of the last cut, the whole text on record stands. Any
        // other text must have been set from outside and takes its place.
        Caption& c = m_captions[o];
        // A text set since the last cut is the new whole text.
        if (current != c.shown)
            c.full = current;
        return c;
    };
    auto cut = [budget](const QFontMetrics& fm, const QString& full) {
        // Measured without the mnemonic marks, which take no room on the screen.
        if (budget <= 0 || fm.horizontalAdvance(plainCaption(full)) <= budget)
            return full;
        return fm.elidedText(full, Qt::ElideRight, budget, Qt::TextShowMnemonic);
    };
    auto tip = [](QWidget* w, const QString& full, const QString& shown) {
        // A tool tip appears just where something was cut off, and goes away again when the text
        // fits. The accessible name carries the whole text in both cases.
        w->setToolTip(shown == full ? QString() : plainCaption(full));
        w->setAccessibleName(plainCaption(full));
    };
    // findChildren leaves out root itself, so a button passed as root, as the OK button is, has to
    // be added by hand.
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    if (auto* b = qobject_cast<QAbstractButton*>(root))
        buttons << b;
    for (QAbstractButton* b : buttons) {
        if (b->inherits("QToolButton"))
            continue;   // the tab bar's scroll arrows
        Caption& c = caption(b, b->text());
        c.shown = cut(b->fontMetrics(), c.full);
        b->setText(c.shown);
        tip(b, c.full, c.shown);
    }
    for (QGroupBox* g : root->findChildren<QGroupBox*>()) {
        Caption& c = caption(g, g->title());
        c.shown = cut(g->fontMetrics(), c.full);
        g->setTitle(c.shown);
        tip(g, c.full, c.shown);
    }
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l == ctrl_about)
            continue;   // wraps
        Caption& c = caption(l, l->text());
        c.shown = cut(l->fontMetrics(), c.full);
        l->setText(c.shown);
        tip(l, c.full, c.shown);
    }
}

void TConfiguration::FitToContents()
{
    // The designed size, grown where the system's font or the language
    // file's texts need more room, but never beyond the screen: captions
    // that do not fit are cut, and the tabs scroll.
    constexpr int kPagesW = 361, kPagesH = 217, kGap = 5, kButtonW = 160, kButtonH = 30;
    const QRect screen = availableScreen(this);
    const int maxW = qMax(kPagesW, screen.width() - kFrameRoom);
    const int maxH = qMax(kPagesH + kGap + kButtonH + 1, screen.height() - kFrameRoom);
    // The style and font must be applied before sizes are asked for.
    PageControl1->ensurePolished();
    PageControl1->tabBar()->setElideMode(Qt::ElideRight);
    PageControl1->tabBar()->setUsesScrollButtons(true);
    // Undoes the cuts of an earlier showing before anything is measured. The accessible names set
    // next are taken from these captions and would otherwise be cut too.
    ElideCaptions(this, 0);
    NameForAssistiveTools();
    // Sizes measured afresh: layouts keep what they found for the old texts.
    for (QLayout* l : PageControl1->findChildren<QLayout*>())
        l->invalidate();
    // Each page on its own: a page of two columns cuts more than one of one.
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget* page = PageControl1->widget(i);
        if (page->minimumSizeHint().width() <= maxW)
            continue;
        for (QComboBox* box : page->findChildren<QComboBox*>()) {
            // By default a box may ask for the width of its longest item; now it asks for about
            // eight characters, which often saves the captions from deeper cuts.
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(8);
        }
        // The budget shrinks by a fifth each round, for example 1000, 800, 640, until the page
        // fits or the budget is down to 24 pixels. The layouts must be invalidated each time, or
        // the page would report its old width.
        for (int budget = maxW; budget > 24 && page->minimumSizeHint().width() > maxW; budget = budget * 4 / 5) {
            ElideCaptions(page, budget);
            for (QLayout* l : page->findChildren<QLayout*>())
                l->invalidate();
        }
    }
    // The buttons have a fixed width; 16 of their 160 pixels are left for the space around the
    // text.
    ElideCaptions(ctrl_ok, kButtonW - 16);
    ElideCaptions(ctrl_cancel, kButtonW - 16);
    const QSize need = PageControl1->minimumSizeHint();
    const int tabs = qMin(PageControl1->tabBar()->sizeHint().width() + 2, maxW);
    // The widest of the designed width, the pages and the tab bar wins, up to the limit: 361, 420
    // and 380 give 420.
    const int w = qMin(std::max({kPagesW, need.width(), tabs}), maxW);
    // The button row comes off the limit first: of 720 pixels, 684 remain for the pages.
    const int h = qMin(std::max(kPagesH, need.height()), maxH - kGap - kButtonH - 1);
    PageControl1->setGeometry(0, 0, w, h);
    ctrl_cancel->setGeometry(0, h + kGap, kButtonW, kButtonH);
    ctrl_ok->setGeometry(w - kButtonW, h + kGap, kButtonW, kButtonH);
    // At the designed size the height is 217 + 5 + 30 + 1 = 253. The size is fixed against the
    // user, but set anew at each showing because the texts may have changed.
    setFixedSize(w, h + kGap + kButtonH + 1);
}

void TConfiguration::NameForAssistiveTools()
{
    // Fields whose caption is not their own text take the caption that
    // stands beside them; without this, the tools name them after their
    // group box or their current item.
    auto name = [](QWidget* w, const QString& caption) { w->setAccessibleName(plainCaption(caption)); };
    // The pairs run in opposite directions: item 2 uses one threshold, which is the first, while
    // item 0 is the one that brings in the third. The lines here take it that the group has at
    // least five items, as a missing one is not checked for.
    name(EditS1, ctrl_colors->Item(2)->text());
    name(EditS2, ctrl_colors->Item(1)->text());
    name(EditS3, ctrl_colors->Item(0)->text());
    for (QWidget* w : {static_cast<QWidget*>(EditS1), static_cast<QWidget*>(EditS2), static_cast<QWidget*>(EditS3)})
        w->setAccessibleDescription(QStringLiteral("%"));
    name(ComboBox4, ctrl_colors->Item(4)->text());
    TShape* const swatches[] = {ShapeS0, ShapeS1, ShapeS2, ShapeS3};
    // Swatches have no caption of their own, so they get the group's title and a number from 1 to
    // 4.
    for (int i = 0; i < 4; ++i)
        swatches[i]->setAccessibleName(plainCaption(ctrl_colors->title()) + u' ' + QString::number(i + 1));
    name(ShapeUni, ctrl_colors->Item(3)->text());
    name(ctrl_hide_dir, ctrl_autohide->text());
    name(EditO1, ctrl_after_n_sec->text().trimmed() + u' ' + ctrl_sec->text());
    name(Edit1, ctrl_refresh_every->text());
    name(ctrl_refresh_unit, ctrl_refresh_every->text());
    name(Edit2, ctrl_refresh_space_variation->text());
    name(Edit3, ctrl_every->text());
    name(TrackBar1, ctrl_test->title());
    // TrackBar1Change renews this description whenever the slider moves.
    TrackBar1->setAccessibleDescription(Jauge_test->Libre());
}

int TConfiguration::ShowModal()
{
    FormShow();
    // The client is centred, not the frame: the frame is known only once
    // the dialog has been up, so placing the frame put the first showing
    // elsewhere than the later ones. Wholly on the screen, with room for a
    // frame above.
    const QRect screen = availableScreen(this);
    QPoint at = screen.center() - rect().center();
    // The outer qMax keeps the upper limit from falling below the lower one when the dialog is
    // wider than the screen; the left edge then stays in view.
    at.setX(qBound(screen.left(), at.x(), qMax(screen.left(), screen.right() - width())));
    // Up to 24 pixels are kept free above, but no more than half of what is left over: a dialog
    // 760 high on a screen of 768 gets 4.
    at.setY(qBound(screen.top() + qMin(kFrameRoom / 2, qMax(0, screen.height() - height()) / 2), at.y(),
                   qMax(screen.top(), screen.bottom() - height())));
    setGeometry(QRect(at, size()));
    // Closing the window by its title bar gives neither button's code; whatever is not mrOk counts
    // as cancelled.
    return exec() == mrOk ? mrOk : mrCancel;
}

// Runs before each showing. The handlers at the end are called by hand because a control set to
// the value it already has sends no signal, and the enabled states and the preview would then be
// left as they were.
void TConfiguration::FormShow()
{
    m_host->StopAutoHide();
    Charge_int_txt();
    FitToContents();
    FillFromSettings();
    ctrl_colorsClick();
    ctrl_autohideClick();
    Edit1Combo1Change();
    ctrl_dynamic_refreshClick();
}

void TConfiguration::FillFromSettings()
{
    const TSettings& s = m_host->SettingsRecord();

    ComboBox4->clear();
    for (int i = 0; i < m_host->Textures().Count(); ++i)
        ComboBox4->addItem(QString::number(i));
    // A stored number without a texture selects nothing, and Validation then leaves the stored
    // number alone.
    ComboBox4->setCurrentIndex(s.ShadingType >= 0 && s.ShadingType < ComboBox4->count() ? s.ShadingType : -1);
    ComboBox4Change();

    Jauge_test->Icone() = m_host->GaugeIcon(1);
    // The icon was assigned through a reference, so the gauge has to be told to repaint.
    Jauge_test->update();

    const int mode = settings::ColorModeOf(s);
    // Must come before the thresholds: DefinitionSeuil reads the mode from this group when the
    // fields change.
    ctrl_colors->SetItemIndex(mode);

    ctrl_on_top->setChecked(m_host->FormStyleOnTop());

    ctrl_autohide->setChecked(s.AutoHide);
    // A zone beyond the list shows as no choice and, like the texture, survives an OK.
    ctrl_hide_dir->setCurrentIndex(s.HidingZone < ctrl_hide_dir->count() ? s.HidingZone : -1);
    UpDownO1->setValue(settings::VisibilitySecondsOf(m_host->VisibilityTime()));

    for (const auto& [box, bit] : DisplayBoxes)
        (this->*box)->setChecked(s.DisplayMask & bit);
    ctrl_gauge_reverse->setChecked(m_host->GaugeReversed());

    ShapeS0->SetBrushColor(s.Colors[0]);
    ShapeS1->SetBrushColor(s.Colors[1]);
    ShapeS2->SetBrushColor(s.Colors[2]);
    ctrl_open_mode->SetItemIndex(s.UseExplorer ? 1 : 0);
    ctrl_auto_launch->setChecked(s.AutoLaunch);

    // Top down, already in the order the fields keep: whatever the fields
    // held before, no pull-down is left to run.
    const std::array<int, 3> t = settings::ThresholdsAsShown(mode, s.Thresholds);
    // The order matters with all three in use. Going from 10, 20, 30 to 50, 60, 70 with the lowest
    // first, 50 would be pulled down to 20 and 60 to 30. From the top down, each field finds its
    // upper neighbour already set.
    UpDownS3->setValue(t[2]);
    UpDownS2->setValue(t[1]);
    UpDownS1->setValue(t[0]);

    ShapeS3->SetBrushColor(s.Colors[3]);
    ShapeUni->SetBrushColor(s.Colors[4]);

    const settings::RefreshField refresh = settings::RefreshFieldOf(m_host->RefreshInterval());
    UpDown1->setValue(refresh.Count);
    ctrl_refresh_unit->setCurrentIndex(refresh.Unit);
}

// Run by the OK button. Settings whose control has no valid choice keep their stored value.
void TConfiguration::Validation()
{
    TSettings& s = m_host->SettingsRecord();

    settings::TakeColorMode(s, ctrl_colors->ItemIndex());

    m_host->SetFormStyleOnTop(ctrl_on_top->isChecked());

    s.AutoHide = ctrl_autohide->isChecked();
    // With hiding switched off, the stored zone and time are left as they were, so edits made to
    // them before it was switched off are dropped.
    if (s.AutoHide) {
        if (ctrl_hide_dir->currentIndex() >= 0)
            s.HidingZone = quint8(ctrl_hide_dir->currentIndex());
        // The field holds seconds and the host takes thousandths: 5 becomes 5000.
        m_host->SetVisibilityTime(unsigned(UpDownO1->value()) * 1000u);
    }

    quint32 mask = 0;
    for (const auto& [box, bit] : DisplayBoxes)
        if ((this->*box)->isChecked())
            mask |= bit;
    // The mask goes to ChosenDisplayMask; the record's own DisplayMask is not written here.
    ChosenDisplayMask = settings::ChosenDisplayMaskOf(mask);
    m_host->SetGaugeReversed(ctrl_gauge_reverse->isChecked());

    // Colours and thresholds are saved in every mode, including those the mode hides or disables,
    // so they are there again when the user switches back.
    s.Colors[0] = ShapeS0->BrushColor();
    // The cast keeps the low eight bits, so the maximum of these fields must stay below 256.
    s.Thresholds[0] = quint8(UpDownS1->value());
    s.Colors[1] = ShapeS1->BrushColor();
    s.Thresholds[1] = quint8(UpDownS2->value());
    s.Colors[2] = ShapeS2->BrushColor();
    s.Thresholds[2] = quint8(UpDownS3->value());
    s.Colors[3] = ShapeS3->BrushColor();
    s.Colors[4] = ShapeUni->BrushColor();

    s.UseExplorer = ctrl_open_mode->ItemIndex() == 1;
    s.AutoLaunch = ctrl_auto_launch->isChecked();

    if (ComboBox4->currentIndex() >= 0)
        s.ShadingType = ComboBox4->currentIndex();

    const int unit = ctrl_refresh_unit->currentIndex();
    if (unit >= 0 && unit < 3)
        m_host->SetRefreshInterval(settings::RefreshIntervalOf(UpDown1->value(), unit));

    // Comes last: it ends exec, and by then the record has to be complete.
    done(mrOk);
}

void TConfiguration::ctrl_colorsClick()
{
    const int k = ctrl_colors->ItemIndex();
    // Modes 0, 1 and 2 use three, two and one thresholds, and one more colour than thresholds.
    // Mode 3 has the single colour ShapeUni and mode 4 the texture.
    const bool s3 = k == 0, s2 = k < 2, s1 = k < 3;
    ShapeS3->setVisible(s3);
    ShapeS2->setVisible(s2);
    ShapeS1->setVisible(s1);
    ShapeS0->setVisible(s1);
    ShapeUni->setVisible(k == 3);
    ComboBox4->setEnabled(k == 4);

    EditS1->setEnabled(s1);
    LabelPS1->setEnabled(s1);
    EditS2->setEnabled(s2);
    LabelPS2->setEnabled(s2);
    EditS3->setEnabled(s3);
    LabelPS3->setEnabled(s3);

    TrackBar1Change();
    // A mode with more thresholds may bring back fields that were not held in order while they
    // were out of use.
    DefinitionSeuil();
}

void TConfiguration::ctrl_autohideClick()
{
    // Only the enabled state changes; the values stay for when hiding is switched on again.
    const bool on = ctrl_autohide->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ctrl_hide_dir, ctrl_after_n_sec, EditO1, ctrl_sec})
        w->setEnabled(on);
}

void TConfiguration::ShapeMouseDown(TShape* sender, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !sender)
        return;
    const QColor chosen = QColorDialog::getColor(ColorToQColor(sender->BrushColor(), sender->palette()), this);
    // The colour is invalid when the user cancels the chooser, and the swatch then keeps its own.
    if (chosen.isValid())
        sender->SetBrushColor(QColorToColor(chosen));
}

void TConfiguration::DefinitionSeuil()
{
    TrackBar1Change();
    const int k = ctrl_colors->ItemIndex();
    // Modes 0 and 1 are the ones with more than one threshold, so elsewhere there is no order to
    // keep.
    if (k != 0 && k != 1)
        return;
    // With 40, 60, 80 in mode 0, setting the third to 30 sets the second to 30; that change runs
    // this method again and sets the first to 30. Values are only ever lowered, so the calls come
    // to an end.
    const int s1 = EditS1->Number(), s2 = EditS2->Number(), s3 = EditS3->Number();
    // A lower threshold is pulled down to the next higher one; the change
    // of the edit runs this again.
    if (s2 < s1)
        EditS1->setValue(s2);
    if (k == 0 && s3 < s2)
        EditS2->setValue(s3);
}

void TConfiguration::TrackBar1Change()
{
    // Whole percent, rounded down: 104857600 bytes give 50.
    const int pos = TrackBar1->value() / kTrackBytesPerPercent;
    Jauge_test->SetPosition(pos);
    Jauge_test->SetLibre(m_host->ConvertTaille(TrackBar1->value()));
    // The slider's number is bytes; assistive tools read the size as shown.
    TrackBar1->setAccessibleDescription(Jauge_test->Libre());

    const int k = ctrl_colors->ItemIndex();
    if (k == 4) {
        Jauge_test->SetTexture(true);
        return;
    }
    // The texture must be off for a plain colour, since it stays on from mode 4 or from the way
    // the gauge was set up.
    Jauge_test->SetTexture(false);
    if (k == 3) {
        Jauge_test->SetCoulBarre(ShapeUni->BrushColor());
        return;
    }
    // Modes 0, 1, 2 give 3, 2, 1 thresholds in use; with no mode chosen there are none.
    const int inUse = k >= 0 && k < 3 ? 3 - k : 0;
    const int thresholds[3] = {EditS1->Number(), EditS2->Number(), EditS3->Number()};
    const TShape* bands[4] = {ShapeS0, ShapeS1, ShapeS2, ShapeS3};
    const int band = BandColorIndex(pos, inUse, thresholds);
    // The bound keeps the index within the four swatches, whose order in the array matches the
    // order of the stored colours.
    Jauge_test->SetCoulBarre(bands[qBound(0, band, 3)]->BrushColor());
}

void TConfiguration::ComboBox4Change()
{
    // A copy, so the gauge never shares the list's image.
    const QPixmap texture = m_host->Textures().Get(ComboBox4->currentIndex()).copy();
    Jauge_test->SetBitmap(texture);
    // The box paints the strip itself and has to be redrawn to show the new one.
    ComboBox4->update();
}

void TConfiguration::Edit1Combo1Change()
{
    ctrl_length->setText(Edit1->text() + u' ' + ctrl_refresh_unit->currentText());
}

void TConfiguration::ctrl_dynamic_refreshClick()
{
    // FormCreate hides this box and the controls listed below, so their state is kept consistent
    // without being seen.
    const bool on = ctrl_dynamic_refresh->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             ctrl_refresh_every1, Edit2, ctrl_refresh_unit1, ctrl_refresh_space_variation, Edit3, ComboBox3,
             ctrl_every, ctrl_length})
        w->setEnabled(on);
}
