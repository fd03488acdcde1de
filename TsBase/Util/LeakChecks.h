#pragma once

// Whether this build runs the leak checker (TAVRO_LEAK_CHECKS), and its
// suppressions, one list for every program that runs with it. The checker
// asks the program for them through __lsan_default_suppressions, never a
// module it loads, so each program that needs them defines that function
// itself, returning this list:
//
//   #ifdef TAVRO_LEAK_CHECKS
//   extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
//     return Util::kLeakSuppressions;
//   }
//   #endif

// gcc names AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TAVRO_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRO_LEAK_CHECKS 1
#endif
#endif

namespace Util {

// Mesa's off-screen driver keeps the buffers of OSMesaMakeCurrent until the
// process ends. Not leaks of ours.
inline constexpr const char kOffscreenLeakSuppressions[] = "leak:libOSMesa.so\n";

// Programs that host a plug-in's own UI also pass over the software GLX
// driver's buffers: the UI's libraries stay loaded after it is closed. Only
// those: elsewhere a GLX context of ours left undestroyed is reported.
inline constexpr const char kLeakSuppressions[] = "leak:libOSMesa.so\nleak:swrast_dri.so\n";

}  // namespace Util
