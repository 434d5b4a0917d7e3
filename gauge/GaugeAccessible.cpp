// SPDX-License-Identifier: GPL-3.0-or-later
#include "GaugeAccessible.h"
#include "DefautJaugeRix.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPointer>
#include <QWindow>

namespace {

// Presents a gauge to assistive tools as a progress bar with four static text children. Once
// installed, the factory creates a GaugeAccessible for a gauge, which registers one
// GaugeTextAccessible per Part value and keeps the ids; the enum value is both child index and
// reading order. Texts and rectangles are computed from the gauge at each query, so no copy has to
// be kept in step. The two functions at the end only announce that something changed, and the tool
// then asks again.
enum Part { CaptionPart, FreePart, CapacityPart, PercentPart, PartCount };

QString percentText(const TDefautJaugeRix* g)
{
    // Without a positive maximum there is no percentage, and the division below would fail on
    // zero.
    if (g->Max() <= 0)
        return QString();
    // Widened before multiplying: a position of 30,000,000 times 100 is past the range of int. The
    // division truncates, so 2 of 3 gives 66%.
    return QString::number(qint64(g->Position()) * 100 / g->Max()) + QLatin1Char('%');
}

QString partText(const TDefautJaugeRix* g, int part)
{
    switch (part) {
    case CaptionPart: return g->Label();
    case FreePart: return g->Libre();
    case CapacityPart: return g->Capacite();
    case PercentPart: return g->Pourcentage() ? percentText(g) : QString();
    default: return QString();
    }
}

// Where Paint puts the text, in the gauge's coordinates, cut to the gauge.
QRect partRect(const TDefautJaugeRix* g, int part)
{
    const QString text = partText(g, part);
    if (text.isEmpty())
        return QRect();
    // Passing the gauge makes the metrics follow its own resolution.
    const QFontMetrics fm(g->font(), g);
    const int w = fm.horizontalAdvance(text), h = fm.height();
    const int W = g->width(), H = g->height();
    QRect r;
    switch (part) {
    case CaptionPart: r = QRect(22, 3, w, h); break;
    case FreePart: r = QRect(22, 12, w, h); break;
    // Right-aligned, ending 4 pixels before the edge: a 30 pixel text in a 110 pixel gauge starts
    // at x = 76.
    case CapacityPart: r = QRect(W - 4 - w, 12, w, h); break;
    // Centred in the area inset 5 pixels at each side and starting at y = 26, with height H - 32.
    // In a 110 x 40 gauge, a text of 20 x 12 lands at x = 45, y = 24; a text higher than the area
    // starts above it.
    case PercentPart: r = QRect((W - 10 - w) / 2 + 5, (H - 32 - h) / 2 + 26, w, h); break;
    default: break;
    }
    // A text wholly outside the gauge ends up empty here, which rect() and state() below treat as
    // not shown.
    return r & g->rect();
}

class GaugeTextAccessible : public QAccessibleInterface
{
public:
    GaugeTextAccessible(TDefautJaugeRix* gauge, int part) : m_gauge(gauge), m_part(part) {}

    bool isValid() const override { return !m_gauge.isNull(); }
    // The text is painted, not a QObject of its own; tools reach the gauge through parent().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        // Null as long as the top-level widget has no native window.
        return m_gauge ? m_gauge->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return m_gauge ? QAccessible::queryAccessibleInterface(m_gauge.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return m_gauge && t == QAccessible::Name ? partText(m_gauge, m_part) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_gauge)
            return QRect();
        const QRect r = partRect(m_gauge, m_part);
        // Accessibility works in screen coordinates, while partRect gives the gauge's own.
        return r.isEmpty() ? QRect() : QRect(m_gauge->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // The null test has to come first, since the other two use the gauge.
        s.invisible = !m_gauge || !m_gauge->isVisible() || partRect(m_gauge, m_part).isEmpty();
        return s;
    }

private:
    // Becomes null when the gauge is destroyed, so an interface that outlives it turns invalid
    // instead of dangling.
    QPointer<TDefautJaugeRix> m_gauge;
    int m_part;
};

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit GaugeAccessible(TDefautJaugeRix* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar)
    {
        // Owned by Qt's cache of interfaces from here on, given back with
        // this one.
        for (int i = 0; i < PartCount; ++i)
            m_parts[i] = QAccessible::registerAccessibleInterface(new GaugeTextAccessible(gauge, i));
    }
    ~GaugeAccessible() override
    {
        for (QAccessible::Id id : m_parts)
            QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast matters: the value interface is the second base, so its address differs from
        // that of this object, and a void pointer carries no type to correct it later.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return PartCount; }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < PartCount ? QAccessible::accessibleInterface(m_parts[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        for (int i = 0; i < PartCount; ++i)
            if (QAccessible::accessibleInterface(m_parts[i]) == c)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // x and y are screen coordinates, like rect(). Where texts overlap, the lower index wins:
        // with a font 15 pixels high the caption covers rows 3 to 17 and the free text starts at
        // 12, so a shared point gives the caption.
        for (int i = 0; i < PartCount; ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            // As it reads: the caption, then the free amount and the capacity.
            QStringList parts;
            for (int i : {CaptionPart, FreePart, CapacityPart}) {
                // Blank texts are skipped so that no stray comma is read: "Disk", an empty free
                // text and "80 GB" give "Disk, 80 GB".
                const QString s = partText(gauge(), i).trimmed();
                if (!s.isEmpty())
                    parts << s;
            }
            return parts.join(QStringLiteral(", "));
        }
        case QAccessible::Description:
            return widget()->accessibleDescription();
        case QAccessible::Value:
            // Given even when Pourcentage is off; only the percentage child depends on that
            // switch.
            return percentText(gauge());
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // Doubles, as the accessibility bus carries them: a bridge that passes
    // an integer on unchanged has it read as a tiny double, and a screen
    // reader then writes hundreds of decimals.
    QVariant currentValue() const override { return double(gauge()->Position()); }
    void setCurrentValue(const QVariant&) override {} // a gauge shows, it is not edited
    QVariant maximumValue() const override { return double(gauge()->Max()); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    // The cast holds because the constructor accepts nothing but a gauge.
    TDefautJaugeRix* gauge() const { return static_cast<TDefautJaugeRix*>(widget()); }
    QAccessible::Id m_parts[PartCount] = {};
};

QAccessibleInterface* gaugeAccessibleFactory(const QString& className, QObject* object)
{
    // Qt retries with the names of the base classes, so a class derived from the gauge is matched
    // here too.
    if (className == QLatin1String("TDefautJaugeRix") && object && object->isWidgetType())
        return new GaugeAccessible(static_cast<TDefautJaugeRix*>(object));
    // Null lets Qt go on to other factories.
    return nullptr;
}

// Keeps installing and removing paired, so repeated calls of either are harmless.
bool factoryInstalled = false;

void nameChanged(QAccessibleInterface* iface)
{
    if (!iface)
        return;
    QAccessibleEvent ev(iface, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&ev);
}

} // namespace

void installAccessibleFactory()
{
    if (!factoryInstalled) {
        QAccessible::installFactory(gaugeAccessibleFactory);
        factoryInstalled = true;
    }
}

void removeAccessibleFactory()
{
    if (factoryInstalled) {
        QAccessible::removeFactory(gaugeAccessibleFactory);
        factoryInstalled = false;
    }
}

void GaugeValueChanged(TDefautJaugeRix* gauge)
{
    if (gauge->hasFocus()) {
        QAccessibleValueChangeEvent ev(gauge, gauge->Position());
        QAccessible::updateAccessibility(&ev);
    }
    // Stops before the query below, which would otherwise build the gauge's interface and its
    // children with no tool listening.
    if (!QAccessible::isActive())
        return;
    // The percentage text follows the value; a screen reader reads a
    // text's name only when asked for it, so telling it costs no speech.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(gauge))
        nameChanged(iface->child(PercentPart));
}

void GaugeTextsChanged(TDefautJaugeRix* gauge, bool caption)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(gauge);
    if (!iface)
        return;
    // A screen reader speaks a new name of the object it is on only.
    nameChanged(iface);
    // Only the children whose text may have changed are told: the caption alone, or both amounts.
    if (caption) {
        nameChanged(iface->child(CaptionPart));
    } else {
        nameChanged(iface->child(FreePart));
        nameChanged(iface->child(CapacityPart));
    }
}
