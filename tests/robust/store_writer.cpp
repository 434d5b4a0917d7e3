// SPDX-License-Identifier: GPL-3.0-or-later
// Saves the settings in a loop, alternating between two complete sets of
// values, until killed. Prints "ready" once the first save is on disk.
#include "platform/Registry.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
constexpr int kValues = 24;
constexpr const char* kKey = "\\Software\\Velmora_Danet\\Kiblor";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (unsigned round = 0;; ++round) {
        const qint32 base = (round % 2) ? 2000 : 1000;
        {
            platform::TRegistry reg;
            if (!reg.OpenKey(QString::fromLatin1(kKey), true))
                return 2;
            for (int i = 0; i < kValues; ++i)
                reg.WriteInteger(QStringLiteral("Value%1").arg(i), base + i);
            reg.WriteString(QStringLiteral("Set"), QString::number(base));
            reg.CloseKey();
        }
        if (round == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
