// SPDX-License-Identifier: GPL-3.0-or-later
// The floor the footprint is measured against: what the toolkit costs for a
// tool window of Dorvane's size whose one label changes every second, and
// nothing else.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowFlags(Qt::Tool);
    label.setWindowTitle(QStringLiteral("floor"));
    label.resize(125, 87);
    int n = 0;
    label.setText(QString::number(n));
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label, [&] { label.setText(QString::number(++n)); });
    timer.start(1000);
    label.show();
    return app.exec();
}
