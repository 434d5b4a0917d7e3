// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TDefautJaugeRix: one resource shown as a gauge - icon, caption, free and
// capacity texts, and a bar (solid or textured) in a sunken well with an
// optional inverted percentage. It has no window of its own and paints on its
// parent's surface.
//
// The library keeps its binary interface across releases: the gauge's state
// lives behind a private pointer, so a later release can add to it without
// changing the size or layout of this class.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "Colors.h"
#include "rixlib_export.h"

class TDefautJaugeRixPrivate;

class RIXLIB_EXPORT TDefautJaugeRix : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPixmap Icone READ Icone WRITE SetIcone)
    Q_PROPERTY(uint CoulBarre READ CoulBarre WRITE SetCoulBarre)
    Q_PROPERTY(QPixmap Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(bool Texture READ Texture WRITE SetTexture)
    Q_PROPERTY(bool Pourcentage READ Pourcentage WRITE SetPourcent)
    Q_PROPERTY(QString Label READ Label WRITE SetLabel)
    Q_PROPERTY(QString Capacite READ Capacite WRITE SetCapa)
    Q_PROPERTY(QString Libre READ Libre WRITE SetLibre)
    Q_PROPERTY(uint FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(bool FollowPalette READ FollowPalette WRITE SetFollowPalette)

public:
    explicit TDefautJaugeRix(QWidget* AOwner = nullptr);
    ~TDefautJaugeRix() override;

    // The owned icon and bitmap may be filled in place; that shows at the
    // next paint.
    QPixmap& Icone();
    const QPixmap& Icone() const;
    void SetIcone(const QPixmap& icon);

    rixlib::TColor CoulBarre() const;
    void SetCoulBarre(rixlib::TColor color);

    QPixmap& Bitmap();
    const QPixmap& Bitmap() const;
    void SetBitmap(const QPixmap& bitmap);

    int Position() const;
    void SetPosition(int value);

    int Max() const;
    void SetMax(int value);

    bool Texture() const;
    void SetTexture(bool value);

    bool Pourcentage() const;
    void SetPourcent(bool value);

    QString Label() const;
    void SetLabel(const QString& text);

    QString Capacite() const;
    void SetCapa(const QString& text);

    QString Libre() const;
    void SetLibre(const QString& text);

    // Colour of the texts (clBlack by default); the rest of the text font is
    // font().
    rixlib::TColor FontColor() const;
    void SetFontColor(rixlib::TColor color);

    // Off by default. When on, the texts take the palette's WindowText colour
    // wherever it reads better than FontColor on the background the palette
    // gives (a dark theme); elsewhere FontColor stays.
    bool FollowPalette() const;
    void SetFollowPalette(bool on);

    // The colour the texts are drawn in with the current palette.
    QColor TextColor() const;

    // From the font: the smallest size shows the well with the percentage
    // text on a bar one line high; the preferred one gives the bar a pixel
    // above and below that line and room after the icon for a caption of
    // about 17 average characters. The constructor's size stays 110 x 40.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Mouse events; an empty handler is unbound. Each handler runs before the
    // signal of the same event. The handlers are kept behind the private
    // pointer and assigned through their accessor:
    //   gauge->OnClick() = [](TDefautJaugeRix* sender) { ... };
    using TNotifyEvent = std::function<void(TDefautJaugeRix* sender)>;
    using TMouseEvent =
        std::function<void(TDefautJaugeRix* sender, Qt::MouseButton button, Qt::MouseButtons shift, int x, int y)>;
    using TMouseMoveEvent = std::function<void(TDefautJaugeRix* sender, Qt::MouseButtons shift, int x, int y)>;
    TNotifyEvent& OnClick();
    TNotifyEvent& OnDblClick();
    TMouseEvent& OnMouseDown();
    TMouseEvent& OnMouseUp();
    TMouseMoveEvent& OnMouseMove();

signals:
    void clicked();
    void doubleClicked();
    void mousePressed(Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint& pos);
    void mouseReleased(Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint& pos);
    void mouseMoved(Qt::MouseButtons buttons, const QPoint& pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void Paint();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    RIXLIB_NO_EXPORT void NotifyValue();
    RIXLIB_NO_EXPORT void NotifyTexts(bool name);

    const std::unique_ptr<TDefautJaugeRixPrivate> d;
};

// Entry points of the gauge unit for programs that load rixlib. They carry no
// behaviour of the control; Initialize makes the gauges accessible.
extern "C" RIXLIB_EXPORT void DefautJaugeRix_Initialize();
extern "C" RIXLIB_EXPORT void DefautJaugeRix_Finalize();
