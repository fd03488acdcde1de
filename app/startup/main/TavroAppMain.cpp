// The standalone application's program: one application object on the
// stack, the platform's event loop, and the object's destruction when the
// loop ends.
#include <cstdio>
#include <exception>

#include "TsBase/Util/Exception.h"
#include "TsBase/Util/LeakChecks.h"
#include "app/startup/TavroApplication.h"
#include "ui/cocoa/PlatformSupport.h"

namespace {

// The application needs a window server: without one it could never be
// quit, since its command line has no switch that ends it.
bool hasDisplay() { return UI::Native::getPlatformSupport().hasWindowServer(); }

}  // namespace

#ifdef TAVRO_LEAK_CHECKS
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return Util::kLeakSuppressions;
}
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return Util::kPluginHostSanitizerOptions;
}
#endif

int main(int, char**) {
  try {
    if (!hasDisplay()) {
      std::fprintf(stderr,
                   "Tavro7App: no display to open the application's window on. Run it in an X11 session "
                   "(DISPLAY must name a reachable X server).\n");
      return 2;
    }
    TavroApplication application;
    return application.run();
  } catch (const ::Exception::Base& e) {
    std::fprintf(stderr, "Tavro7App: %s\n", e.getDescription().CStr());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Tavro7App: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Tavro7App: stopped by an unknown error\n");
  }
  return 1;
}
