#pragma once

#include <dlfcn.h>

namespace quorlin::platform {

// Opens a module whose symbols must resolve among its own dependencies before the program's
// (RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND); null on failure, with the reason in dlerror(). Such a
// module is never closed.
//
// AddressSanitizer's dlopen refuses RTLD_DEEPBIND, since a module bound that way may reach the C
// library's allocator past the sanitizer's. The modules of a sanitizer build link the sanitizer's
// runtime first, so their allocations stay the sanitizer's: that build calls the C library's
// dlopen itself. Any thread.
inline void *openPrivateModule(const char *path)
{
    constexpr int flags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#if defined(__SANITIZE_ADDRESS__)
    using Open = void *(*)(const char *, int);
    static const Open libcOpen = [] {
        void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        return libc ? reinterpret_cast<Open>(dlsym(libc, "dlopen")) : nullptr;
    }();
    if (libcOpen)
        return libcOpen(path, flags);
#endif
    return dlopen(path, flags);
}

} // namespace quorlin::platform
