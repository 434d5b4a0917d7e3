// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop services Qt gives on every platform: screen sizes and the
// standard error box.
#include "platform/Desktop.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

namespace platform {

QSize PrimaryScreenSize()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->size() : QSize();
}

QSize VirtualDesktopSize()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->virtualGeometry().size() : QSize();
}

namespace {

class StandardErrorBox : public ErrorBox {
public:
    void Show(const QString& text) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            return;
        }
        QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
};

ErrorBox* g_fakeBox = nullptr;

void showOne(const QString& text)
{
    static StandardErrorBox standard;
    (g_fakeBox ? static_cast<ErrorBox&>(*g_fakeBox) : standard).Show(text);
}

} // namespace

void setErrorBox(ErrorBox* fake)
{
    g_fakeBox = fake;
}

void ShowErrorBox(const QString& text)
{
    // What the store met on the way here comes first, in the order it came:
    // an exception that unwound a key being closed reaches this box after
    // the key's own report.
    for (const QString& report : TakeStoreReports())
        showOne(report);
    showOne(text);
}

} // namespace platform
