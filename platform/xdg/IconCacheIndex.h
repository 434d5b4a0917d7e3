// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of a theme folder's icon-theme.cache, read without trusting
// them: every look-up costs a bounded number of steps, whatever the file
// holds, and a cache that cannot be read to the end of a question answers
// "unsure". Nothing here touches a file.
#include <QByteArray>

#include <cstddef>
#include <vector>

namespace platform {

class IconCacheIndex {
public:
    // Beyond these a cache is taken as damaged. Real themes have chains of
    // a dozen icons and a few hundred folders at most.
    static constexpr unsigned kMaxChain = 256;
    static constexpr unsigned kMaxFolders = 1024;
    static constexpr size_t kMaxFolderName = 256;

    IconCacheIndex(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}

    // Version 1.0, the only one there is.
    bool versionKnown() const;

    enum class Answer { No, Yes, Unsure };
    Answer find(const QByteArray& name) const;

    // The theme's folders as the cache lists them; false when the list is
    // damaged or longer than kMaxFolders.
    bool folders(std::vector<QByteArray>& out) const;

private:
    quint32 read32(size_t at) const;
    quint16 read16(size_t at) const;
    // The NUL-ended text at offset, at most max bytes before the NUL.
    bool text(size_t at, size_t max, QByteArray& out) const;

    const unsigned char* m_data;
    size_t m_size;
};

} // namespace platform
