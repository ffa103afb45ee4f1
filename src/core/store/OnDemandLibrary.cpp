/*
 * Opens the library once on the first lookup, even across threads, then resolves each symbol by
 * name; a failed open or a missing symbol ends the program with the loader's message.
 */
#include "core/store/OnDemandLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace velmar {

void *OnDemandLibrary::find(const char *name)
{
    std::call_once(m_opening, [this] {
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            m_openError = dlerror();
    });
    if (!m_handle)
        qFatal("cannot open %s: %s", m_soname, m_openError.c_str());
    void *own = dlsym(m_handle, name);
    if (!own)
        qFatal("%s has no %s", m_soname, name);
    return own;
}

} // namespace velmar
