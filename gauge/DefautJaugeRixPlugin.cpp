// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefautJaugeRixPlugin.h"

#include "DefautJaugeRix.h"

// Answers Qt Designer's queries about the gauge and creates gauges for its forms. The answers are
// fixed strings, except that initialize runs the gauge unit's entry point once and isInitialized
// reports the flag it leaves behind.
DefautJaugeRixPlugin::DefautJaugeRixPlugin(QObject* parent)
    : QObject(parent)
{
}

QString DefautJaugeRixPlugin::name() const { return QStringLiteral("TDefautJaugeRix"); }
QString DefautJaugeRixPlugin::group() const { return QStringLiteral("Ma palette"); }
QString DefautJaugeRixPlugin::toolTip() const { return QStringLiteral("Gauge with bar and texts"); }
QString DefautJaugeRixPlugin::whatsThis() const { return toolTip(); }
QString DefautJaugeRixPlugin::includeFile() const { return QStringLiteral("DefautJaugeRix.h"); }
QIcon DefautJaugeRixPlugin::icon() const { return QIcon(); }
bool DefautJaugeRixPlugin::isContainer() const { return false; }

QWidget* DefautJaugeRixPlugin::createWidget(QWidget* parent)
{
    // The parent given by Designer owns the new gauge, as with any QWidget.
    return new TDefautJaugeRix(parent);
}

bool DefautJaugeRixPlugin::isInitialized() const { return m_initialized; }

void DefautJaugeRixPlugin::initialize(QDesignerFormEditorInterface*)
{
    if (!m_initialized) {
        DefautJaugeRix_Initialize();
        m_initialized = true;
    }
}

// stdset="0" makes uic set these through setProperty(); otherwise it would generate calls to
// setCoulBarre and setMax, while the class spells its setters SetCoulBarre and SetMax.
QString DefautJaugeRixPlugin::domXml() const
{
    // The form file carries the two values whose default is not zero.
    return QStringLiteral(
        "<ui language=\"c++\">\n"
        " <widget class=\"TDefautJaugeRix\" name=\"DefautJaugeRix1\">\n"
        "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>110</width><height>40</height></rect></property>\n"
        "  <property name=\"CoulBarre\" stdset=\"0\"><UInt>16711680</UInt></property>\n"
        "  <property name=\"Max\" stdset=\"0\"><number>100</number></property>\n"
        " </widget>\n"
        "</ui>\n");
}
