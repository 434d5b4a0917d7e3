// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file parser: any input either is refused with a line and a
// message, or parses into a document that writes back to text which parses
// to the same document (nothing lost or changed by a save).
#include "platform/posix/RegistryFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace platform::regfile;

namespace {

bool same(const Document& a, const Document& b)
{
    if (a.keys.size() != b.keys.size())
        return false;
    for (qsizetype i = 0; i < a.keys.size(); ++i) {
        const Key& x = a.keys[i];
        const Key& y = b.keys[i];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (qsizetype j = 0; j < x.values.size(); ++j) {
            const Value& v = x.values[j];
            const Value& w = y.values[j];
            if (v.name != w.name || v.type != w.type
                || (v.type == Value::DWord ? v.dword != w.dword : v.text != w.text))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    Document doc;
    if (const auto err = Parse(text, doc)) {
        if (err->message.isEmpty() || err->line < 0)
            std::abort();
        return 0;
    }
    const QByteArray written = Write(doc);
    Document again;
    if (const auto err = Parse(written, again)) {
        std::fprintf(stderr, "written text refused at line %d: %s\n", err->line, qPrintable(err->message));
        std::abort();
    }
    if (!same(doc, again) || Write(again) != written)
        std::abort();
    // Every key is found again under its own path.
    for (const Key& k : doc.keys)
        if (doc.find(k.path) != &k && !doc.find(k.path))
            std::abort();
    return 0;
}
