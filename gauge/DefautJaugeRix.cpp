#include "DefautJaugeRix.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit GaugeAccessible(TDefautJaugeRix* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return gauge()->Label();
        case QAccessible::Description:
            return gauge()->Libre() + QStringLiteral(" / ") + gauge()->Capacite();
        case QAccessible::Value:
            return QString::number(gauge()->Position());
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QVariant currentValue() const override { return gauge()->Position(); }
    void setCurrentValue(const QVariant&) override {} // a gauge shows, it is not edited
    QVariant maximumValue() const override { return gauge()->Max(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    TDefautJaugeRix* gauge() const { return static_cast<TDefautJaugeRix*>(widget()); }
};

QAccessibleInterface* gaugeAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TDefautJaugeRix") && object && object->isWidgetType())
        return new GaugeAccessible(static_cast<TDefautJaugeRix*>(object));
    return nullptr;
}

bool factoryInstalled = false;

void installAccessibleFactory()
{
    if (!factoryInstalled) {
        QAccessible::installFactory(gaugeAccessibleFactory);
        factoryInstalled = true;
    }
}

// Canvas-style line: from 'from' to 'to', start pixel included, end excluded.
// Only horizontal and vertical lines are needed.
void lineTo(QPainter& p, const QColor& c, QPoint& pen, QPoint to)
{
    const QPoint from = pen;
    if (from.y() == to.y() && from.x() != to.x()) {
        const int step = to.x() > from.x() ? 1 : -1;
        const int last = to.x() - step;
        p.fillRect(QRect(QPoint(qMin(from.x(), last), from.y()), QPoint(qMax(from.x(), last), from.y())), c);
    } else if (from.x() == to.x() && from.y() != to.y()) {
        const int step = to.y() > from.y() ? 1 : -1;
        const int last = to.y() - step;
        p.fillRect(QRect(QPoint(from.x(), qMin(from.y(), last)), QPoint(from.x(), qMax(from.y(), last))), c);
    }
    pen = to;
}

} // namespace

TDefautJaugeRix::TDefautJaugeRix(QWidget* AOwner)
    : QWidget(AOwner)
    , FCoulBarre(clBlue)
    , FPosition(0)
    , FMax(100)
    , FTexture(false)
    , FPourcentage(false)
    , FFontColor(clBlack)
{
    installAccessibleFactory();
    // Painted on the parent's surface: the parent's background shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAutoFillBackground(false);
    setMouseTracking(true);
    resize(110, 40);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(7);
    setFont(f);
}

TDefautJaugeRix::~TDefautJaugeRix() = default;

void TDefautJaugeRix::SetIcone(const QPixmap& icon)
{
    FIcone = icon;
    repaint();
}

void TDefautJaugeRix::SetCoulBarre(TColor color)
{
    if (color != FCoulBarre) {
        FCoulBarre = color;
        repaint();
    }
}

void TDefautJaugeRix::SetBitmap(const QPixmap& bitmap)
{
    FBitmap = bitmap;
    FTexture = FTexture && !FBitmap.isNull();
    repaint();
}

void TDefautJaugeRix::SetPosition(int value)
{
    if (value != FPosition) {
        FPosition = value >= FMax ? FMax : value;
        NotifyValue();
        repaint();
    }
}

void TDefautJaugeRix::SetMax(int value)
{
    if (value != FMax) {
        FMax = value;
        if (FPosition > FMax)
            FPosition = FMax;
        NotifyValue();
        repaint();
    }
}

void TDefautJaugeRix::SetTexture(bool value)
{
    FTexture = FBitmap.isNull() ? false : value;
    repaint();
}

void TDefautJaugeRix::SetPourcent(bool value)
{
    if (value != FPourcentage) {
        FPourcentage = value;
        repaint();
    }
}

void TDefautJaugeRix::SetLabel(const QString& text)
{
    if (text != FLabel) {
        FLabel = text;
        NotifyTexts(true);
        repaint();
    }
}

void TDefautJaugeRix::SetCapa(const QString& text)
{
    if (text != FCapacite) {
        FCapacite = text;
        NotifyTexts(false);
        repaint();
    }
}

void TDefautJaugeRix::SetLibre(const QString& text)
{
    if (text != FLibre) {
        FLibre = text;
        NotifyTexts(false);
        repaint();
    }
}

void TDefautJaugeRix::SetFontColor(TColor color)
{
    if (color != FFontColor) {
        FFontColor = color;
        update();
    }
}

void TDefautJaugeRix::NotifyValue()
{
    QAccessibleValueChangeEvent ev(this, FPosition);
    QAccessible::updateAccessibility(&ev);
}

void TDefautJaugeRix::NotifyTexts(bool name)
{
    QAccessibleEvent ev(this, name ? QAccessible::NameChanged : QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&ev);
}

void TDefautJaugeRix::paintEvent(QPaintEvent*)
{
    Paint();
}

// Max <= 0 draws frame, icon, texts and the empty well but neither bar nor
// percentage; a negative Position draws no bar (its percentage is shown).
// Products are taken in 64 bits so that no value pair can overflow.
void TDefautJaugeRix::Paint()
{
    const int W = width();
    const int H = height();
    const QPalette& pal = palette();
    const QColor shadow = ColorToQColor(clBtnShadow, pal);
    const QColor highlight = ColorToQColor(clBtnHighlight, pal);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // Etched frame: outer ring shadow top/left, inner ring the other way round.
    QPoint pen(0, H - 1);
    lineTo(p, shadow, pen, {0, 0});
    lineTo(p, shadow, pen, {W - 1, 0});
    lineTo(p, highlight, pen, {W - 1, H - 1});
    lineTo(p, highlight, pen, {0, H - 1});
    pen = {1, H - 2};
    lineTo(p, highlight, pen, {1, 1});
    lineTo(p, highlight, pen, {W - 2, 1});
    lineTo(p, shadow, pen, {W - 2, H - 2});
    lineTo(p, shadow, pen, {1, H - 2});

    if (!FIcone.isNull())
        p.drawPixmap(3, 3, FIcone);

    const QFont textFont = font();
    p.setFont(textFont);
    p.setPen(ColorToQColor(FFontColor, pal));
    p.setBrush(Qt::NoBrush);
    const QFontMetrics fm(textFont, this);
    const int ascent = fm.ascent();
    if (!FLabel.isEmpty())
        p.drawText(22, 3 + ascent, FLabel);
    if (!FLibre.isEmpty())
        p.drawText(22, 12 + ascent, FLibre);
    if (!FCapacite.isEmpty())
        p.drawText(W - 4 - fm.horizontalAdvance(FCapacite), 12 + ascent, FCapacite);

    // Sunken well around the bar.
    pen = {4, H - 4};
    lineTo(p, shadow, pen, {4, 23});
    lineTo(p, shadow, pen, {W - 5, 23});
    lineTo(p, highlight, pen, {W - 5, H - 4});
    lineTo(p, highlight, pen, {4, H - 4});

    if (FMax <= 0)
        return;

    const int L = int(qint64(W - 11) * FPosition / FMax);
    if (L > 0) {
        const QRect dest(QPoint(5, 24), QPoint(5 + L, H - 4) - QPoint(1, 1));
        if (FTexture) {
            // The left share of the texture, in proportion to the position, is
            // stretched over the bar; its last column and row are never used.
            const int sw = int(qint64(FBitmap.width() - 1) * FPosition / FMax);
            const int sh = FBitmap.height() - 1;
            if (sw > 0 && sh > 0 && dest.height() > 0)
                p.drawPixmap(dest, FBitmap, QRect(0, 0, sw, sh));
        } else if (dest.height() > 0) {
            p.fillRect(dest, ColorToQColor(FCoulBarre, pal));
        }
    }

    if (FPourcentage) {
        const QString text = QString::number(qint64(FPosition) * 100 / FMax) + QLatin1Char('%');
        // Without antialiasing the letters are pure white and invert exactly.
        QFont stripFont(textFont);
        stripFont.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics sfm(stripFont, this);
        const int bw = sfm.horizontalAdvance(text);
        const int bh = fm.height();
        if (bw > 0 && bh > 0) {
            QImage strip(bw, bh, QImage::Format_RGB32);
            strip.fill(Qt::black);
            {
                QPainter sp(&strip);
                sp.setFont(stripFont);
                sp.setPen(Qt::white);
                sp.drawText(0, sfm.ascent(), text);
            }
            const int x = (W - 10 - bw) / 2 + 5;
            const int y = (H - 32 - bh) / 2 + 26;
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.drawImage(x, y, strip);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}

void TDefautJaugeRix::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FClicked = true;
    if (OnMouseDown) {
        const QPoint pt = event->position().toPoint();
        OnMouseDown(this, event->button(), event->buttons(), pt.x(), pt.y());
    }
    event->accept();
}

void TDefautJaugeRix::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    const bool click = event->button() == Qt::LeftButton && FClicked;
    if (event->button() == Qt::LeftButton)
        FClicked = false;
    if (click && rect().contains(pt) && OnClick)
        OnClick(this);
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->buttons(), pt.x(), pt.y());
    event->accept();
}

void TDefautJaugeRix::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: a double click, then a mouse down,
    // and its release is no click.
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
    if (OnMouseDown) {
        const QPoint pt = event->position().toPoint();
        OnMouseDown(this, event->button(), event->buttons(), pt.x(), pt.y());
    }
    event->accept();
}

void TDefautJaugeRix::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove) {
        const QPoint pt = event->position().toPoint();
        OnMouseMove(this, event->buttons(), pt.x(), pt.y());
    }
    event->accept();
}

void DefautJaugeRix_Initialize()
{
    installAccessibleFactory();
}

void DefautJaugeRix_Finalize()
{
    if (factoryInstalled) {
        QAccessible::removeFactory(gaugeAccessibleFactory);
        factoryInstalled = false;
    }
}
