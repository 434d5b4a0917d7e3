// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Design-time registration of the gauge: puts TDefautJaugeRix on the
// Designer's widget box, group "Ma palette".
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// Joins a QObject, which Qt's plugin loader can instantiate, with the interface through which
// Designer queries a custom widget. Q_INTERFACES lets qobject_cast find that second base.
class DefautJaugeRixPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit DefautJaugeRixPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;

private:
    // Set once initialize has called the gauge's entry point and not cleared afterwards, so
    // repeated calls on this object do nothing.
    bool m_initialized = false;
};
