#pragma once
// TDefautJaugeRix: one resource shown as a gauge - icon, caption, free and
// capacity texts, and a bar (solid or textured) in a sunken well with an
// optional inverted percentage. It has no window of its own and paints on its
// parent's surface.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

#include "Colors.h"
#include "rixlib_export.h"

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

public:
    explicit TDefautJaugeRix(QWidget* AOwner = nullptr);
    ~TDefautJaugeRix() override;

    QPixmap& Icone() { return FIcone; }
    const QPixmap& Icone() const { return FIcone; }
    void SetIcone(const QPixmap& icon);

    TColor CoulBarre() const { return FCoulBarre; }
    void SetCoulBarre(TColor color);

    QPixmap& Bitmap() { return FBitmap; }
    const QPixmap& Bitmap() const { return FBitmap; }
    void SetBitmap(const QPixmap& bitmap);

    int Position() const { return FPosition; }
    void SetPosition(int value);

    int Max() const { return FMax; }
    void SetMax(int value);

    bool Texture() const { return FTexture; }
    void SetTexture(bool value);

    bool Pourcentage() const { return FPourcentage; }
    void SetPourcent(bool value);

    QString Label() const { return FLabel; }
    void SetLabel(const QString& text);

    QString Capacite() const { return FCapacite; }
    void SetCapa(const QString& text);

    QString Libre() const { return FLibre; }
    void SetLibre(const QString& text);

    // Colour of the texts; the rest of the text font is font().
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor color);

    // Mouse events; an empty handler is unbound.
    std::function<void(TDefautJaugeRix* sender)> OnClick, OnDblClick;
    std::function<void(TDefautJaugeRix* sender, Qt::MouseButton button, Qt::MouseButtons shift, int x, int y)>
        OnMouseDown, OnMouseUp;
    std::function<void(TDefautJaugeRix* sender, Qt::MouseButtons shift, int x, int y)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void Paint();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void NotifyValue();
    void NotifyTexts(bool name);

    QPixmap FIcone;
    TColor FCoulBarre;
    QPixmap FBitmap;
    int FPosition;
    int FMax;
    bool FTexture;
    bool FPourcentage;
    QString FLabel;
    QString FLibre;
    QString FCapacite;
    TColor FFontColor;
    bool FClicked = false;
};

// Entry points of the gauge unit for programs that load rixlib. They carry no
// behaviour of the control; Initialize makes the gauges accessible.
extern "C" RIXLIB_EXPORT void DefautJaugeRix_Initialize();
extern "C" RIXLIB_EXPORT void DefautJaugeRix_Finalize();
