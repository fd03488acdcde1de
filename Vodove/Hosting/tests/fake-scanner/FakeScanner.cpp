// A scanner for the scan server's tests. What it does is chosen by the
// plug-in it is given (a TDSP identity whose path names the behaviour):
//   .../ok-*      reports state 2 with the text "fake <id>"
//   .../hang-*    writes "<pid>" to $FAKE_SCANNER_DIR/hang.<pid> and sleeps
//   .../crash-*   leaves without answering
//   .../foreign-* completes from a second connection, writes foreign.<pid>
//                 holding "recorded" or "unanswered", then leaves
//   .../quiet-*   reports state 2 with an empty text
//   .../stranger-* reports state 2 for a plug-in it was not given
//   .../noisy-*   prints a line to standard output and to standard error,
//                 naming what its standard input is, then reports state 2
// Every run that completed writes recorded.<pid> once the server answered.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <zmq.hpp>

#include "Vodove/Hosting/ScanClient.h"

namespace {

void note(const std::string& name, const std::string& text) {
  const char* dir = std::getenv("FAKE_SCANNER_DIR");
  if (!dir) return;
  std::ofstream(std::string(dir) + "/" + name + "." + std::to_string(::getpid())) << text;
}

int run(const std::string& endpoint) {
  Vodove::ScanClient client(endpoint);
  Vodove::ScanProtocol::WorkItem work;
  if (!client.requestWork(work, 20000)) return 2;
  const std::string path = work.pluginID.tdsp.path.GetPathString().StdString();
  const std::string leaf = path.substr(path.rfind('/') + 1);
  Vodove::ScanProtocol::ScanResult result;
  result.state = 2;
  result.text = String("fake " + work.pluginID.ToString().StdString());
  result.pluginID = work.pluginID;
  if (leaf.rfind("hang", 0) == 0) {
    note("hang", std::to_string(::getpid()));
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (leaf.rfind("crash", 0) == 0) std::_Exit(9);
  if (leaf.rfind("quiet", 0) == 0) result.text = String();
  if (leaf.rfind("noisy", 0) == 0) {
    char input[256] = {};
    const ssize_t n = ::readlink("/proc/self/fd/0", input, sizeof input - 1);
    std::printf("noisy scanner %d: standard output, input %s\n", int(::getpid()), n > 0 ? input : "none");
    std::fflush(stdout);
    std::fprintf(stderr, "noisy scanner %d: standard error\n", int(::getpid()));
  }
  if (leaf.rfind("stranger", 0) == 0) result.pluginID = Vodove::PluginID::makeTDSP(String("/not/asked"), 0);
  if (leaf.rfind("foreign", 0) == 0) {
    Vodove::ScanClient other(endpoint, "-other");
    note("foreign", other.complete(result, 500) ? "recorded" : "unanswered");
    return 0;
  }
  if (client.complete(result, 5000)) note("recorded", "yes");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  try {
    return run(argv[1]);
  } catch (...) {
    return 1;
  }
}
