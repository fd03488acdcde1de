// An X11 UI for the controls plug-in that fails in its instantiate, as
// TAVRO_TEST_UI_FAULT says: raises SIGSEGV (unset or "segv"), aborts
// ("abort"), ends its process with status 3 ("exit") or never returns
// ("hang"; "helper" first starts a process that never ends either and
// writes its id to the file TAVRO_TEST_UI_HELPER names; "leave" first
// moves its process into its parent's process group) or takes 1.5 s and
// refuses ("slow"), or writes what its process inherited to the file
// TAVRO_TEST_UI_REPORT names and crashes ("report": its blocked and
// ignored signals as /proc shows them, whether descriptor
// TAVRO_TEST_UI_DESCRIPTOR is open, whether it leads its process group).

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef CRASHING_UI_PLUGIN_URI
#define CRASHING_UI_PLUGIN_URI "urn:tavro:test:lv2-crashing-ui"
#endif

namespace {

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function,
                         LV2UI_Controller, LV2UI_Widget*, const LV2_Feature* const*) {
  const char* fault = std::getenv("TAVRO_TEST_UI_FAULT");
  if (fault && !std::strcmp(fault, "abort")) std::abort();
  if (fault && !std::strcmp(fault, "exit")) ::_exit(3);
  if (fault && !std::strcmp(fault, "helper")) {
    const pid_t helper = ::fork();
    if (helper == 0)
      for (;;) ::pause();
    if (const char* path = std::getenv("TAVRO_TEST_UI_HELPER"))
      if (FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%d\n", static_cast<int>(helper));
        std::fclose(out);
      }
  }
  if (fault && !std::strcmp(fault, "report")) {
    const char* path = std::getenv("TAVRO_TEST_UI_REPORT");
    const char* descriptor = std::getenv("TAVRO_TEST_UI_DESCRIPTOR");
    if (FILE* out = path ? std::fopen(path, "w") : nullptr) {
      if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
          if (!std::strncmp(line, "SigBlk:", 7) || !std::strncmp(line, "SigIgn:", 7)) std::fputs(line, out);
        std::fclose(status);
      }
      const int fd = descriptor ? std::atoi(descriptor) : -1;
      std::fprintf(out, "Descriptor: %d\n", fd >= 0 && ::fcntl(fd, F_GETFD) != -1 ? 1 : 0);
      std::fprintf(out, "Leader: %d\n", ::getpgid(0) == ::getpid() ? 1 : 0);
      std::fclose(out);
    }
  }
  if (fault && !std::strcmp(fault, "slow")) {
    ::usleep(1500000);
    return nullptr;
  }
  if (fault && !std::strcmp(fault, "leave")) ::setpgid(0, ::getpgid(::getppid()));
  if (fault && (!std::strcmp(fault, "hang") || !std::strcmp(fault, "helper") || !std::strcmp(fault, "leave")))
    for (;;) ::pause();
  ::raise(SIGSEGV);
  return nullptr;
}

void Cleanup(LV2UI_Handle) {}

void PortEvent(LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}

const void* ExtensionData(const char*) { return nullptr; }

const LV2UI_Descriptor kDescriptor = {CRASHING_UI_PLUGIN_URI "#ui", Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
