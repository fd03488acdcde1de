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

// The sanitizer runtime's options for programs that load plug-ins, their UIs
// and the libraries those bring, each program giving them through
// __asan_default_options as it gives the suppressions above.
// intercept_tls_get_addr=0: this runtime takes a dynamic TLS block of a
// dlopen'ed library that starts 16 bytes past a page for an old glibc's,
// reads its range from the heap bytes before it, and the leak check at exit
// then dies reading that range ("Tracer caught signal 11"), at random, as
// the heap falls. The blocks stay reachable through each thread's vector of
// them, which is scanned: nothing they hold is reported lost.
inline constexpr const char kPluginHostSanitizerOptions[] = "intercept_tls_get_addr=0";

}  // namespace Util
