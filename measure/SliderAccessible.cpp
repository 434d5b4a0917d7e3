// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/SliderAccessible.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QSlider>
#include <QVariant>

namespace {

// Gives chosen sliders an accessibility interface whose value and range are divided by a
// per-slider unit. TellValueInUnits registers the factory and stores the unit as a dynamic
// property on the slider. When Qt next asks for the slider's interface, the factory reads that
// property and builds one with it.
constexpr char kUnitProperty[] = "dorvaneAccessibleUnit";

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    SliderAccessible(QSlider* bar, int unit) : QAccessibleWidget(bar, QAccessible::Slider), m_unit(unit) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The value interface is a second base at its own address, so the void pointer must come
        // from a cast to that base.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(bar()->value() / m_unit);
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return double(bar()->value() / m_unit); }
    // Scales back up and drops any fraction: with unit 1000, 2.5 sets 2500, which then reads as 2.
    void setCurrentValue(const QVariant& v) override { bar()->setValue(int(v.toDouble() * m_unit)); }
    QVariant maximumValue() const override { return double(bar()->maximum() / m_unit); }
    QVariant minimumValue() const override { return double(bar()->minimum() / m_unit); }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    QSlider* bar() const { return static_cast<QSlider*>(widget()); }
    int m_unit;
};

QAccessibleInterface* sliderFactory(const QString& className, QObject* object)
{
    // Other sliders keep Qt's own interface.
    if (className != QLatin1String("QSlider") || !object || !object->isWidgetType())
        return nullptr;
    // An unset property converts to 0, so the test below also keeps zero out of the divisions.
    const int unit = object->property(kUnitProperty).toInt();
    return unit > 0 ? new SliderAccessible(static_cast<QSlider*>(object), unit) : nullptr;
}

} // namespace

namespace measure {

void TellValueInUnits(QSlider* bar, int unit)
{
    // The static initialiser runs once, so later calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(sliderFactory);
        return true;
    }();
    Q_UNUSED(installed);
    bar->setProperty(kUnitProperty, qMax(1, unit));
    // Qt makes a bar's interface as soon as the bar tells a change, also
    // while it is set up: give that one back, the next question makes ours.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    if (iface && !dynamic_cast<SliderAccessible*>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace measure
