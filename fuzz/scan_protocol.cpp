// Bodies of the plug-in scan exchange from another process: read as a work
// item (the scanner's side), and sent by a scanner as its result, which the
// scan server relays to receiveResults; what comes out is recorded as the
// scan task records it, and the stored record must read back the same.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <zmq.hpp>

#include "Vodove/Hosting/PluginManager.h"
#include "Vodove/Hosting/ScanProtocol.h"
#include "Vodove/Hosting/ScanServer.h"

namespace {

using Vodove::PluginID;
using Vodove::PluginInfo;
using Vodove::PluginRecord;
namespace Scan = Vodove::ScanProtocol;

// The fuzz target is the one scanner: nothing is started.
class Server : public Vodove::ScanServer {
 public:
  Server(std::shared_ptr<zmq::context_t> context, const String& endpoint)
      : ScanServer(std::move(context), endpoint, String("Product"), String("Vendor")) {}
  bool launchScanner(const String&) override { return true; }
  double pollInterval() const override { return 0.01; }
  double workTimeout() const override { return 10.0; }
  double launchTimeout() const override { return 10.0; }
};

std::shared_ptr<zmq::context_t>& Context() {
  static std::shared_ptr<zmq::context_t> context = std::make_shared<zmq::context_t>(1);
  return context;
}

// The frames after the delimiter, or none within the time.
std::vector<std::string> Receive(zmq::socket_t& socket, int timeoutMs) {
  std::vector<std::string> frames;
  zmq::pollitem_t item{static_cast<void*>(socket), 0, ZMQ_POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    try {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (zmq::poll(&item, 1, std::max(left, std::chrono::milliseconds(0))) <= 0) return frames;
      break;
    } catch (const zmq::error_t& e) {
      // libFuzzer's timer interrupts waits.
      if (e.num() != EINTR) throw;
    }
  }
  zmq::message_t m;
  do {
    if (!socket.recv(m, zmq::recv_flags::none)) break;
    frames.push_back(m.to_string());
  } while (m.more());
  return frames;
}

void Fail(const char* what) {
  std::fprintf(stderr, "scan_protocol: %s\n", what);
  std::abort();
}

// As the scan task does with a relayed result, then the manager's stored block.
void Record(const PluginID& id, PluginInfo::State state, const checked_value<String>& text) {
  PluginRecord record;
  record.state = state;
  record.id = id;
  if (text.valid()) record.text = text.get();
  (void)Vodove::PluginRecordKeyName(record.id);
  PluginRecord back;
  if (!Vodove::DecodePluginRecord(Vodove::EncodePluginRecord(record), back)) Fail("a stored record does not read");
  if (back.state != record.state || back.id != record.id || back.text != record.text)
    Fail("a stored record reads back otherwise");
}

void Relay(const uint8_t* data, size_t size) {
  static std::atomic<unsigned> counter{0};
  const String endpoint(std::string("inproc://fuzz-scan-") + std::to_string(counter.fetch_add(1)));
  Server server(Context(), endpoint);
  if (!server.hasRouterSocket()) Fail("no router socket");
  server.addPluginToScan(PluginID::makeTDSP(String("/fuzz/plugin"), 0));
  std::thread run([&] { server.runNow(); });
  {
    zmq::socket_t scanner(*Context(), zmq::socket_type::dealer);
    scanner.set(zmq::sockopt::linger, 0);
    scanner.set(zmq::sockopt::routing_id, "vodove-scanner-0");
    scanner.connect(endpoint.StdString());
    scanner.send(zmq::message_t(), zmq::send_flags::sndmore);
    scanner.send(zmq::buffer(std::string(Scan::kWorkRequest)), zmq::send_flags::none);
    if (Receive(scanner, 10000).size() != 3) Fail("no work");
    scanner.send(zmq::message_t(), zmq::send_flags::sndmore);
    scanner.send(zmq::buffer(std::string(Scan::kWorkComplete)), zmq::send_flags::sndmore);
    scanner.send(zmq::buffer(data, size), zmq::send_flags::none);
    if (Receive(scanner, 10000).size() != 2) Fail("the result was not recorded");
  }
  run.join();
  server.receiveResults(&Record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const Scan::WorkItem item = Scan::ReadWorkItem(data, size);
    (void)item.hostVendor.StdString();
  } catch (const Scan::ReadError&) {
  }
  try {
    const Scan::ScanResult result = Scan::ReadScanResult(data, size);
    (void)result.pluginID.ToString();
  } catch (const Scan::ReadError&) {
  }
  // An empty completion is no completion: the server waits for the work's time-out.
  if (size > 0) Relay(data, size);
  return 0;
}
