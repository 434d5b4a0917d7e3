// SPDX-License-Identifier: GPL-3.0-or-later
// The icon-theme.cache reader on arbitrary bytes: no crash, no read outside
// the input, and bounded answers. The input is copied to a buffer of its own
// size so that the sanitizer sees any read past it.
#include "platform/xdg/IconCacheIndex.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const IconCacheIndex index(copy.get(), size);
    index.versionKnown();
    for (const char* name : {"drive-harddisk", "drive", "folder-remote", "a", "dorvane"})
        index.find(QByteArray(name));
    std::vector<QByteArray> folders;
    if (index.folders(folders)) {
        if (folders.size() > IconCacheIndex::kMaxFolders)
            std::abort();
        for (const QByteArray& f : folders)
            if (size_t(f.size()) > IconCacheIndex::kMaxFolderName || f.contains('\0'))
                std::abort();
    }
    return 0;
}
