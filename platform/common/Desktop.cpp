// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop services Qt gives on every platform: screen sizes and the
// standard error box, which goes quiet once no one can answer it.
#include "platform/Desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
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

bool g_boxesEnded = false;

void toStderr(const QString& text)
{
    std::fprintf(stderr, "dorvane: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

class StandardErrorBox : public ErrorBox {
public:
    void Show(const QString& text) override
    {
        if (g_boxesEnded || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
            toStderr(text);
            return;
        }
        QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        // Closed because no one will answer it: the text is not lost.
        if (g_boxesEnded)
            toStderr(text);
    }
};

ErrorBox* g_fakeBox = nullptr;

} // namespace

void setErrorBox(ErrorBox* fake)
{
    g_fakeBox = fake;
}

void ShowErrorBox(const QString& text)
{
    static StandardErrorBox standard;
    if (g_boxesEnded) {
        toStderr(text);
        return;
    }
    (g_fakeBox ? static_cast<ErrorBox&>(*g_fakeBox) : standard).Show(text);
}

void EndErrorBoxes()
{
    g_boxesEnded = true;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Every box and dialog that is up, the error box among them, ends its
    // own loop; the code that showed it goes on as after a refusal.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
}

} // namespace platform
