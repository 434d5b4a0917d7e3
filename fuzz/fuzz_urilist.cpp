// SPDX-License-Identifier: GPL-3.0-or-later
// The dropped text/uri-list: whatever the bytes, only usable local paths.
#include "main/DropList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray list(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList files = LocalFilesFromUriList(list);
    qsizetype lines = list.count('\n') + 1;
    if (files.size() > lines)
        std::abort();
    for (const QString& f : files) {
        if (f.isEmpty() || f.contains(QChar(0)))
            std::abort();
        if (!f.startsWith(u'/'))
            std::abort();   // a relative path would name a file of our own folder
    }
    return 0;
}
