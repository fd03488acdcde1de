// The scanner program: takes the scan server's endpoint as its one argument,
// asks for one plug-in, examines it in this process and reports the state.
// Started as "--try-ui PLUGIN-URI UI-URI" it tries a plug-in's own UI for the
// host instead (Vodove/Hosting/UIProbe.h).
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "TsBase/Util/LeakChecks.h"
#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/ScanClient.h"
#include "Vodove/Hosting/ScanOnePluginTask.h"
#include "Vodove/Hosting/UIProbe.h"

// Last: its macros (None, Status) would clash with names above.
#include <X11/Xlib.h>

namespace {

// Runs every request at once: this program's main thread is its UI thread.
class DirectInstantiator : public Vodove::PluginInstantiator {
 public:
  void requestInstantiation(Vodove::PluginInstantiatorHandler* handler) override { handler->instantiate(this); }
  void requestRelease(Vodove::PluginInstantiatorHandler* handler) override { handler->releasePlugin(); }
};

const int kWorkWaitMs = 20000;
const int kRecordWaitMs = 5000;

int run(const char* endpoint) {
  Vodove::ScanClient client{std::string(endpoint)};
  Vodove::ScanProtocol::WorkItem work;
  if (!client.requestWork(work, kWorkWaitMs)) return 2;
  // What the plug-in prints follows in the scan log under this line.
  std::printf("vodove-plugin-scanner %d: examining %s\n", int(::getpid()), work.pluginID.ToString().CStr());
  std::fflush(stdout);
  DirectInstantiator instantiator;
  Vodove::PluginRecord record;
  record.id = work.pluginID;
  Vodove::ScanOnePluginTask::Examine(record, &instantiator, work.hostVendor, work.hostProduct, work.filterPluginIDs);
  Vodove::ScanProtocol::ScanResult result;
  result.state = static_cast<int32_t>(record.state);
  result.text = record.text;
  result.pluginID = record.id;
  return client.complete(result, kRecordWaitMs) ? 0 : 3;
}

const int kTrialIdleSteps = 5;

// One line to the host.
void say(const std::string& line) {
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(Vodove::UIProbe::kVerdictDescriptor, text.data() + done, text.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
}

// The verdict for the host, then the end: nothing of this process's exit
// (leak reports, libraries' destructors) counts against the UI.
[[noreturn]] void verdict(const std::string& line) {
  say(line);
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(0);
}

// X errors are the UI's business, as they are in the host, which counts
// them: Xlib's default handler would end the process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

int tryUI(const char* pluginURI, const char* uiURI) {
  // A trial never outlives the host that waits for it, even one whose UI
  // never returns: it ends with the host, also when the host ended before
  // this line (the host's end of the verdict pipe is then gone).
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  pollfd verdictEnd{Vodove::UIProbe::kVerdictDescriptor, 0, 0};
  if (::poll(&verdictEnd, 1, 0) == 1 && (verdictEnd.revents & POLLERR)) ::_exit(0);
  // A fault of the UI ends this process by its signal, which is the
  // verdict the host reads; no core file is left behind.
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) ::signal(s, SIG_DFL);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  std::printf("vodove-plugin-scanner %d: trying the UI %s of %s\n", int(::getpid()), uiURI, pluginURI);
  std::fflush(stdout);
  std::unique_ptr<Vodove::LV2Plugin> plugin;
  for (DSP::ChannelConfig config : {DSP::kChannelConfigStereo, DSP::kChannelConfigMono}) {
    plugin = std::make_unique<Vodove::LV2Plugin>(String(pluginURI), config, false, 48000.0f);
    if (plugin->isLoaded()) break;
  }
  if (!plugin->isLoaded()) verdict("untried the plug-in does not load in the trial");
  if (plugin->getEmbeddableUI() != String(uiURI)) verdict("untried the trial finds another UI of the plug-in");
  XSetErrorHandler(&ignoreXError);
  Display* display = XOpenDisplay(nullptr);
  if (!display) verdict("untried the trial cannot open the X display");
  // The UI's parent, never shown.
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
  XSync(display, False);
  String reason;
  // From here on a fault is the UI's.
  say("making");
  const bool made = plugin->tryEmbeddedUI(parent, reason, kTrialIdleSteps);
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
  verdict(made ? std::string("made") : "refused " + reason.StdString());
}

}  // namespace

#ifdef TAVRO_LEAK_CHECKS
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return Util::kPluginHostSanitizerOptions;
}
#endif

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], Vodove::UIProbe::kTryArgument)) {
    try {
      return tryUI(argv[2], argv[3]);
    } catch (...) {
      verdict("untried the trial failed");
    }
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: vodove-plugin-scanner ENDPOINT\n"
                         "       vodove-plugin-scanner %s PLUGIN-URI UI-URI\n", Vodove::UIProbe::kTryArgument);
    return 64;
  }
  try {
    return run(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vodove-plugin-scanner: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "vodove-plugin-scanner: failed\n");
  }
  return 1;
}
