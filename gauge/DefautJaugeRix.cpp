// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefautJaugeRix.h"
#include "GaugeAccessible.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>
#include <QPointer>
#include <cmath>

using namespace rixlib;

namespace {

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

// Contrast ratio of two colours by their relative luminance (1 to 21).
double contrastRatio(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

// The gauge's state, in the order the properties are stored.
class TDefautJaugeRixPrivate
{
public:
    QPixmap Icone;
    TColor CoulBarre = clBlue;
    QPixmap Bitmap;
    int Position = 0;
    int Max = 100;
    bool Texture = false;
    bool Pourcentage = false;
    QString Label;
    QString Libre;
    QString Capacite;
    TColor FontColor = clBlack;
    bool FollowPalette = false;
    bool Clicked = false;
    TDefautJaugeRix::TNotifyEvent OnClick, OnDblClick;
    TDefautJaugeRix::TMouseEvent OnMouseDown, OnMouseUp;
    TDefautJaugeRix::TMouseMoveEvent OnMouseMove;
};

// The promise of the header: all state is behind the pointer, so the class
// keeps its size whatever a later release adds.
static_assert(sizeof(TDefautJaugeRix) == sizeof(QWidget) + sizeof(void*));

TDefautJaugeRix::TDefautJaugeRix(QWidget* AOwner)
    : QWidget(AOwner)
    , d(std::make_unique<TDefautJaugeRixPrivate>())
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

QPixmap& TDefautJaugeRix::Icone() { return d->Icone; }
const QPixmap& TDefautJaugeRix::Icone() const { return d->Icone; }
TColor TDefautJaugeRix::CoulBarre() const { return d->CoulBarre; }
QPixmap& TDefautJaugeRix::Bitmap() { return d->Bitmap; }
const QPixmap& TDefautJaugeRix::Bitmap() const { return d->Bitmap; }
int TDefautJaugeRix::Position() const { return d->Position; }
int TDefautJaugeRix::Max() const { return d->Max; }
bool TDefautJaugeRix::Texture() const { return d->Texture; }
bool TDefautJaugeRix::Pourcentage() const { return d->Pourcentage; }
QString TDefautJaugeRix::Label() const { return d->Label; }
QString TDefautJaugeRix::Capacite() const { return d->Capacite; }
QString TDefautJaugeRix::Libre() const { return d->Libre; }
TColor TDefautJaugeRix::FontColor() const { return d->FontColor; }
bool TDefautJaugeRix::FollowPalette() const { return d->FollowPalette; }
TDefautJaugeRix::TNotifyEvent& TDefautJaugeRix::OnClick() { return d->OnClick; }
TDefautJaugeRix::TNotifyEvent& TDefautJaugeRix::OnDblClick() { return d->OnDblClick; }
TDefautJaugeRix::TMouseEvent& TDefautJaugeRix::OnMouseDown() { return d->OnMouseDown; }
TDefautJaugeRix::TMouseEvent& TDefautJaugeRix::OnMouseUp() { return d->OnMouseUp; }
TDefautJaugeRix::TMouseMoveEvent& TDefautJaugeRix::OnMouseMove() { return d->OnMouseMove; }

// The paint's fixed places: texts from x = 22, the well's sides 4 pixels in,
// the bar from row 24 to 4 rows above the bottom.
QSize TDefautJaugeRix::minimumSizeHint() const
{
    const QFontMetrics fm(font(), this);
    return QSize(qMax(22 + 4, 10 + fm.horizontalAdvance(QStringLiteral("100%"))), 28 + fm.height());
}

QSize TDefautJaugeRix::sizeHint() const
{
    const QFontMetrics fm(font(), this);
    return QSize(22 + 17 * fm.averageCharWidth() + 4, 30 + fm.height()).expandedTo(minimumSizeHint());
}

// A new palette, style or font repaints the gauge, and the last two give it
// new size hints.
void TDefautJaugeRix::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        updateGeometry();
        [[fallthrough]];
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
}

void TDefautJaugeRix::SetIcone(const QPixmap& icon)
{
    d->Icone = icon;
    repaint();
}

void TDefautJaugeRix::SetCoulBarre(TColor color)
{
    if (color != d->CoulBarre) {
        d->CoulBarre = color;
        repaint();
    }
}

void TDefautJaugeRix::SetBitmap(const QPixmap& bitmap)
{
    d->Bitmap = bitmap;
    d->Texture = d->Texture && !d->Bitmap.isNull();
    repaint();
}

void TDefautJaugeRix::SetPosition(int value)
{
    if (value != d->Position) {
        d->Position = value >= d->Max ? d->Max : value;
        NotifyValue();
        repaint();
    }
}

void TDefautJaugeRix::SetMax(int value)
{
    if (value != d->Max) {
        d->Max = value;
        if (d->Position > d->Max)
            d->Position = d->Max;
        NotifyValue();
        repaint();
    }
}

void TDefautJaugeRix::SetTexture(bool value)
{
    d->Texture = d->Bitmap.isNull() ? false : value;
    repaint();
}

void TDefautJaugeRix::SetPourcent(bool value)
{
    if (value != d->Pourcentage) {
        d->Pourcentage = value;
        repaint();
    }
}

void TDefautJaugeRix::SetLabel(const QString& text)
{
    if (text != d->Label) {
        d->Label = text;
        NotifyTexts(true);
        repaint();
    }
}

void TDefautJaugeRix::SetCapa(const QString& text)
{
    if (text != d->Capacite) {
        d->Capacite = text;
        NotifyTexts(false);
        repaint();
    }
}

void TDefautJaugeRix::SetLibre(const QString& text)
{
    if (text != d->Libre) {
        d->Libre = text;
        NotifyTexts(false);
        repaint();
    }
}

void TDefautJaugeRix::SetFontColor(TColor color)
{
    if (color != d->FontColor) {
        d->FontColor = color;
        update();
    }
}

void TDefautJaugeRix::SetFollowPalette(bool on)
{
    if (on != d->FollowPalette) {
        d->FollowPalette = on;
        update();
    }
}

QColor TDefautJaugeRix::TextColor() const
{
    const QColor own = ColorToQColor(d->FontColor, palette());
    if (!d->FollowPalette)
        return own;
    // What shows behind the texts is the parent's background.
    const QWidget* back = parentWidget() ? parentWidget() : this;
    const QColor background = back->palette().color(back->backgroundRole());
    const QColor text = palette().color(QPalette::WindowText);
    return contrastRatio(text, background) > contrastRatio(own, background) ? text : own;
}

void TDefautJaugeRix::NotifyValue()
{
    GaugeValueChanged(this);
}

void TDefautJaugeRix::NotifyTexts(bool name)
{
    GaugeTextsChanged(this, name);
}

void TDefautJaugeRix::paintEvent(QPaintEvent*)
{
    Paint();
}

// Coordinates are logical pixels; on a scaled screen the painter maps them to
// device pixels, and the percentage strip is made at the device resolution.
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

    // An icon made for a scaled screen carries its ratio and keeps its
    // logical size here.
    if (!d->Icone.isNull())
        p.drawPixmap(3, 3, d->Icone);

    const QFont textFont = font();
    p.setFont(textFont);
    p.setPen(TextColor());
    p.setBrush(Qt::NoBrush);
    const QFontMetrics fm(textFont, this);
    const int ascent = fm.ascent();
    if (!d->Label.isEmpty())
        p.drawText(22, 3 + ascent, d->Label);
    if (!d->Libre.isEmpty())
        p.drawText(22, 12 + ascent, d->Libre);
    if (!d->Capacite.isEmpty())
        p.drawText(W - 4 - fm.horizontalAdvance(d->Capacite), 12 + ascent, d->Capacite);

    // Sunken well around the bar.
    pen = {4, H - 4};
    lineTo(p, shadow, pen, {4, 23});
    lineTo(p, shadow, pen, {W - 5, 23});
    lineTo(p, highlight, pen, {W - 5, H - 4});
    lineTo(p, highlight, pen, {4, H - 4});

    if (d->Max <= 0)
        return;

    const int L = int(qint64(W - 11) * d->Position / d->Max);
    if (L > 0) {
        const QRect dest(QPoint(5, 24), QPoint(5 + L, H - 4) - QPoint(1, 1));
        if (d->Texture) {
            // The left share of the texture, in proportion to the position, is
            // stretched over the bar; its last column and row are never used.
            // The share is counted in the texture's logical pixels, so a
            // texture made at a higher ratio covers the same part of it.
            const QPixmap& texture = d->Bitmap;
            const qreal ratio = texture.devicePixelRatio();
            const int tw = qRound(texture.width() / ratio);
            const int th = qRound(texture.height() / ratio);
            const int sw = int(qint64(tw - 1) * d->Position / d->Max);
            const int sh = th - 1;
            if (sw > 0 && sh > 0 && dest.height() > 0)
                p.drawPixmap(QRectF(dest), texture, QRectF(0, 0, sw * ratio, sh * ratio));
        } else if (dest.height() > 0) {
            p.fillRect(dest, ColorToQColor(d->CoulBarre, pal));
        }
    }

    if (d->Pourcentage) {
        const QString text = QString::number(qint64(d->Position) * 100 / d->Max) + QLatin1Char('%');
        // Without antialiasing the letters are pure white and invert exactly.
        QFont stripFont(textFont);
        stripFont.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics sfm(stripFont, this);
        const int bw = sfm.horizontalAdvance(text);
        const int bh = fm.height();
        if (bw > 0 && bh > 0) {
            // The strip has one pixel per device pixel: an enlarged 1x strip
            // would give blocky letters and blend at the bar's edge.
            const qreal ratio = devicePixelRatio();
            QImage strip(qCeil(bw * ratio), qCeil(bh * ratio), QImage::Format_RGB32);
            strip.setDevicePixelRatio(ratio);
            strip.fill(Qt::black);
            {
                QPainter sp(&strip);
                sp.setFont(stripFont);
                sp.setPen(Qt::white);
                sp.drawText(0, sfm.ascent(), text);
            }
            const int x = (W - 10 - bw) / 2 + 5;
            const int y = (H - 32 - bh) / 2 + 26;
            // On the device pixel grid, whatever the ratio.
            const QPointF at(qRound(x * ratio) / ratio, qRound(y * ratio) / ratio);
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.drawImage(at, strip);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}

// Each handler may free the gauge (a rebuild of the window's gauges): the
// signal after it is sent only while the gauge still exists, and the handler
// runs from a copy, since freeing the gauge frees the one it keeps.
template <class Handler, class... Args>
static void fire(const Handler& handler, Args... args)
{
    if (handler) {
        const Handler run = handler;
        run(args...);
    }
}

void TDefautJaugeRix::mousePressEvent(QMouseEvent* event)
{
    const QPointer<TDefautJaugeRix> self(this);
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        d->Clicked = true;
    fire(d->OnMouseDown, this, event->button(), event->buttons(), pt.x(), pt.y());
    if (self)
        emit mousePressed(event->button(), event->buttons(), pt);
    event->accept();
}

void TDefautJaugeRix::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointer<TDefautJaugeRix> self(this);
    const QPoint pt = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::MouseButtons buttons = event->buttons();
    const bool click = button == Qt::LeftButton && d->Clicked && rect().contains(pt);
    if (button == Qt::LeftButton)
        d->Clicked = false;
    if (click) {
        fire(d->OnClick, this);
        if (self)
            emit clicked();
    }
    if (self)
        fire(d->OnMouseUp, this, button, buttons, pt.x(), pt.y());
    if (self)
        emit mouseReleased(button, buttons, pt);
    event->accept();
}

void TDefautJaugeRix::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: a double click, then a mouse down,
    // and its release is no click.
    const QPointer<TDefautJaugeRix> self(this);
    const QPoint pt = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::MouseButtons buttons = event->buttons();
    if (button == Qt::LeftButton) {
        fire(d->OnDblClick, this);
        if (self)
            emit doubleClicked();
    }
    if (self)
        fire(d->OnMouseDown, this, button, buttons, pt.x(), pt.y());
    if (self)
        emit mousePressed(button, buttons, pt);
    event->accept();
}

void TDefautJaugeRix::mouseMoveEvent(QMouseEvent* event)
{
    const QPointer<TDefautJaugeRix> self(this);
    const QPoint pt = event->position().toPoint();
    fire(d->OnMouseMove, this, event->buttons(), pt.x(), pt.y());
    if (self)
        emit mouseMoved(event->buttons(), pt);
    event->accept();
}

void DefautJaugeRix_Initialize()
{
    installAccessibleFactory();
}

void DefautJaugeRix_Finalize()
{
    removeAccessibleFactory();
}
