#pragma once

#include <memory>
#include <string>
#include <zmq.hpp>

#include "Vodove/Hosting/ScanProtocol.h"

namespace Vodove {

// The scanner's side of one exchange: connects to the scan server, asks for
// one work item and reports its result over the same connection.
class ScanClient {
 public:
  // The connection identity names the process ("vodove-scanner-<pid>"), so
  // that the server can stop a scanner whose work times out.
  // `suffix` makes a second connection of the same process tell apart.
  explicit ScanClient(const std::string& endpoint, const std::string& suffix = std::string());

  // False when no work arrived within `timeoutMs`.
  bool requestWork(ScanProtocol::WorkItem& item, int timeoutMs);
  // Sends the result; true when the server recorded it within `timeoutMs`.
  bool complete(const ScanProtocol::ScanResult& result, int timeoutMs);

 private:
  bool receive(const char* command, zmq::message_t* body, int timeoutMs);

  zmq::context_t context;
  zmq::socket_t socket;
};

}  // namespace Vodove
