/*
 * Speaks the scanner's half of the exchange over one ZeroMQ dealer socket: each call sends a
 * command after an empty frame and then waits in receive for the matching reply. Replies with
 * another command are dropped while waiting. Both calls share the socket, which only one thread at
 * a time may use.
 */
#include "Vodove/Hosting/ScanClient.h"

#include <unistd.h>

#include <chrono>

namespace Vodove {

ScanClient::ScanClient(const std::string& endpoint, const std::string& suffix) : socket(context, zmq::socket_type::dealer) {
  // Set before connect, because ZeroMQ applies the identity only to connections made afterwards.
  socket.set(zmq::sockopt::routing_id, "vodove-scanner-" + std::to_string(::getpid()) + suffix);
  socket.set(zmq::sockopt::linger, 1000);
  socket.connect(endpoint);
}

bool ScanClient::receive(const char* command, zmq::message_t* body, int timeoutMs) {
  // The deadline is fixed once, so that unrelated messages can't prolong the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    zmq::pollitem_t item{static_cast<void*>(socket), 0, ZMQ_POLLIN, 0};
    zmq::poll(&item, 1, left);
    if (!(item.revents & ZMQ_POLLIN)) continue;
    // [empty][command][body?]
    std::vector<zmq::message_t> frames;
    do {
      frames.emplace_back();
      if (!socket.recv(frames.back(), zmq::recv_flags::none)) return false;
    } while (frames.back().more());
    if (frames.size() < 2 || frames[0].size() != 0) continue;
    if (frames[1].to_string() != command) continue;
    if (body) {
      // A matching reply that lacks the wanted body ends the wait as a failure.
      if (frames.size() < 3) return false;
      body->copy(frames[2]);
    }
    return true;
  }
}

bool ScanClient::requestWork(ScanProtocol::WorkItem& item, int timeoutMs) {
  socket.send(zmq::message_t(), zmq::send_flags::sndmore);
  socket.send(zmq::buffer(std::string(ScanProtocol::kWorkRequest)), zmq::send_flags::none);
  zmq::message_t body;
  if (!receive(ScanProtocol::kWorkReply, &body, timeoutMs)) return false;
  try {
    // A body that can't be read is reported just like a timeout.
    item = ScanProtocol::ReadWorkItem(body.data(), body.size());
  } catch (const ScanProtocol::ReadError&) {
    return false;
  }
  return true;
}

bool ScanClient::complete(const ScanProtocol::ScanResult& result, int timeoutMs) {
  const std::vector<uint8_t> body = ScanProtocol::PackScanResult(result);
  socket.send(zmq::message_t(), zmq::send_flags::sndmore);
  socket.send(zmq::buffer(std::string(ScanProtocol::kWorkComplete)), zmq::send_flags::sndmore);
  socket.send(zmq::buffer(body), zmq::send_flags::none);
  return receive(ScanProtocol::kWorkRecorded, nullptr, timeoutMs);
}

}  // namespace Vodove
