// The scanner program: takes the scan server's endpoint as its one argument,
// asks for one plug-in, examines it in this process and reports the state.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/ScanClient.h"
#include "Vodove/Hosting/ScanOnePluginTask.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vodove-plugin-scanner ENDPOINT\n");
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
