// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg/IconCacheIndex.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr quint32 kNone = 0xffffffffu;

// The cache's own hash of icon names (over signed chars).
quint32 hashName(const QByteArray& name)
{
    const char* p = name.constData();
    quint32 h = quint32(qint32(static_cast<signed char>(*p)));
    if (h)
        for (++p; *p; ++p)
            h = (h << 5) - h + quint32(qint32(static_cast<signed char>(*p)));
    return h;
}

} // namespace

quint32 IconCacheIndex::read32(size_t at) const
{
    if (at > m_size || m_size - at < 4)
        return kNone;
    return quint32(m_data[at]) << 24 | quint32(m_data[at + 1]) << 16 | quint32(m_data[at + 2]) << 8
           | quint32(m_data[at + 3]);
}

quint16 IconCacheIndex::read16(size_t at) const
{
    if (at > m_size || m_size - at < 2)
        return 0xffff;
    return quint16(m_data[at] << 8 | m_data[at + 1]);
}

bool IconCacheIndex::text(size_t at, size_t max, QByteArray& out) const
{
    if (at >= m_size)
        return false;
    const size_t room = std::min(m_size - at, max + 1);
    const void* nul = std::memchr(m_data + at, 0, room);
    if (!nul)
        return false;
    out = QByteArray(reinterpret_cast<const char*>(m_data + at),
                     qsizetype(static_cast<const unsigned char*>(nul) - (m_data + at)));
    return true;
}

bool IconCacheIndex::versionKnown() const
{
    return m_size >= 12 && read16(0) == 1 && read16(2) == 0;
}

IconCacheIndex::Answer IconCacheIndex::find(const QByteArray& name) const
{
    if (name.isEmpty() || name.contains('\0'))
        return Answer::Unsure;
    const quint32 hashOffset = read32(4);
    const quint32 buckets = read32(hashOffset);
    if (buckets == 0 || buckets == kNone || size_t(hashOffset) + 4 + 4 * size_t(buckets) > m_size)
        return Answer::Unsure;   // no table, or one that does not fit in the file
    quint32 icon = read32(size_t(hashOffset) + 4 + 4 * size_t(hashName(name) % buckets));
    const size_t n = size_t(name.size());
    // A name is compared over its own length and the NUL after it: a text
    // that runs on to the end of the file costs no more than a short one.
    for (unsigned steps = 0; icon != kNone; ++steps) {
        if (steps == kMaxChain || icon > m_size || m_size - icon < 12)
            return Answer::Unsure;   // a loop, or a chain that leaves the file
        const quint32 nameOffset = read32(size_t(icon) + 4);
        if (nameOffset >= m_size)
            return Answer::Unsure;
        if (m_size - nameOffset > n && std::memcmp(m_data + nameOffset, name.constData(), n) == 0
            && m_data[nameOffset + n] == 0)
            return Answer::Yes;
        icon = read32(icon);
    }
    return Answer::No;
}

bool IconCacheIndex::folders(std::vector<QByteArray>& out) const
{
    out.clear();
    const quint32 listOffset = read32(8);
    const quint32 count = read32(listOffset);
    if (count == kNone || count > kMaxFolders)
        return false;
    out.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QByteArray name;
        if (!text(read32(size_t(listOffset) + 4 + 4 * size_t(i)), kMaxFolderName, name))
            return false;
        out.push_back(std::move(name));
    }
    return true;
}

} // namespace platform
