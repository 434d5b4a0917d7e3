// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shared library opened when first needed instead of at start-up, with
// its functions typed from the library's own header:
//   auto open = DORVANE_DYNSYM(lib, snd_mixer_open);
#include <dlfcn.h>

namespace platform {

class DynLib {
public:
    explicit DynLib(const char* soname) : m_soname(soname) {}
    ~DynLib() { close(); }
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    bool open()
    {
        if (!m_handle && !m_failed) {
            m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
            m_failed = !m_handle;
        }
        return m_handle;
    }
    // Unmaps the library; its functions are not to be called afterwards.
    void close()
    {
        if (m_handle)
            ::dlclose(m_handle);
        m_handle = nullptr;
    }
    void* symbol(const char* name) const { return m_handle ? ::dlsym(m_handle, name) : nullptr; }

private:
    const char* m_soname;
    void* m_handle = nullptr;
    bool m_failed = false;
};

} // namespace platform

#define DORVANE_DYNSYM(lib, name) reinterpret_cast<decltype(&::name)>((lib).symbol(#name))
