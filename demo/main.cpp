#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "DefautJaugeRix.h"
#include "Unit1.h"

int main(int argc, char* argv[])
{
    DefautJaugeRix_Initialize();
    int rc = 0;
    {
        QApplication app(argc, argv);
        try {
            TForm1 form;
            Form1 = &form;
            PlaceWindowFrame(&form, QRect(192, 107, 870, 640));
            form.show();
            rc = app.exec();
            Form1 = nullptr;
        } catch (const std::exception& e) {
            QMessageBox::critical(nullptr, QStringLiteral("gaugedemo"), QString::fromLocal8Bit(e.what()));
        }
    }
    DefautJaugeRix_Finalize();
    return rc;
}
