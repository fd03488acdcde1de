#pragma once

// Mesa unloads its driver when the display that loaded it closes; what the
// driver keeps for the process would then be reported as leaks from an
// unknown module, and its destructors would talk to a closed connection. One
// more reference keeps it loaded, and that memory reachable, until the
// process ends.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace TestSupport {

inline void keepGlDriversLoaded() {
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void*) -> int {
        const char* name = info->dlpi_name;
        const size_t n = name ? std::strlen(name) : 0;
        if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0) dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        return 0;
      },
      nullptr);
}

}  // namespace TestSupport
