// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TConfiguration: the settings dialog. It edits the main window's settings
// in place through TSettingsHost: FillFromSettings copies them into the
// controls, Validation copies the controls back into the window's fields
// and timers.
#include "gauge/ColorNames.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QSpinBox>
#include <functional>

class QButtonGroup;
class QRadioButton;
class TImageList;
class TIniFile;
class TSettingsHost;

// A group box of radio buttons read and set by item index. The items are the
// radio buttons placed in the group, in the order they were created.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    int ItemIndex() const;                    // -1 when no item is checked
    void SetItemIndex(int index);             // -1 unchecks every item
    int Count() const;
    QRadioButton* Item(int index) const;
    void SetItemText(int index, const QString& text);
    std::function<void()> OnClick;            // an item clicked by the user

private:
    QButtonGroup* buttons() const;
    mutable QButtonGroup* m_buttons = nullptr;
};

// A colour swatch: a small framed rectangle filled with its colour.
class TShape : public QFrame {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr);
    TColor BrushColor() const { return m_color; }
    void SetBrushColor(TColor color);
    std::function<void(TShape* sender, Qt::MouseButton button)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TColor m_color = clWhite;
};

// An edit with its up-down: a spin box that takes any digits up to its
// length, and whose value is that number limited to its range.
class TNumberEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget* parent = nullptr);
    // The number the edit holds as typed, limited to the range; an edit
    // without digits counts 0.
    int Number() const;
    void SetMaxLength(int length);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
};

// The texture chooser: shows the texture strips of an image list instead of
// the item texts, in the list and in the box.
class TTextureComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TTextureComboBox(QWidget* parent = nullptr);
    const TImageList* Images = nullptr;
    static constexpr int ItemHeight = 12;

protected:
    void paintEvent(QPaintEvent* e) override;
};

#include "ui_Config.h"

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TConfiguration : public QDialog, public Ui::Configuration {
    Q_OBJECT
public:
    explicit TConfiguration(TSettingsHost* host, QWidget* parent = nullptr);   // runs FormCreate

    int ShowModal();            // FormShow, then the modal loop; mrOk or mrCancel
    void FormCreate();
    void FormShow();
    void FillFromSettings();
    void Validation();          // also sets the modal result to mrOk
    void Charge_int_txt();

    // Handlers
    void ctrl_colorsClick();
    void ctrl_autohideClick();
    void ShapeMouseDown(TShape* sender, Qt::MouseButton button);
    void DefinitionSeuil();
    void TrackBar1Change();
    void ComboBox4Change();
    void Edit1Combo1Change();
    void ctrl_dynamic_refreshClick();

    // The About text without the host line; its notice lines come from ini
    // when it has them.
    static QString AboutNotice(const TIniFile* ini = nullptr);

    quint32 ChosenDisplayMask = 0;

    // Each up-down is one field with its edit: the same spin box.
    TNumberEdit* UpDownS1 = nullptr;
    TNumberEdit* UpDownS2 = nullptr;
    TNumberEdit* UpDownS3 = nullptr;
    TNumberEdit* UpDownO1 = nullptr;
    TNumberEdit* UpDown1 = nullptr;
    TNumberEdit* UpDown2 = nullptr;
    TNumberEdit* UpDown3 = nullptr;

private:
    void FitToContents();
    // Cuts every caption in root wider than budget pixels with an
    // ellipsis; the whole text stays in its tooltip and accessible name. A
    // budget of 0 gives every caption back whole.
    void ElideCaptions(QWidget* root, int budget);
    void NameForAssistiveTools();
    TSettingsHost* m_host;
    struct Caption {
        QString full;
        QString shown;
    };
    QHash<QObject*, Caption> m_captions;
};

extern TConfiguration* Configuration;
// The dialog is made when first needed (a right click, a device change), not
// at start-up: until then it would only hold memory. EnsureConfiguration
// makes it through the maker the program installed and returns it; without
// a maker it returns Configuration as it is.
extern TConfiguration* (*ConfigurationMaker)();
TConfiguration* EnsureConfiguration();
