// Requests of a sink to the socket device's server, from another process:
// connects and audio requests with fuzzed payloads, served while the engine's
// callback is bound and running, then the rate the device would report.
//
// Input: requests, each one byte (bits 0-1: connect, audio, an unknown
// command, a connect; bit 2: a payload follows), for a payload two bytes of
// length (big-endian) and that many bytes (what is left, when fewer).

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <zmq.hpp>

#include "Vodove/DeviceZMQ.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace ZMQ = Vodove::DriverBridge::ZMQ;

constexpr int kMaxRequests = 16;

std::shared_ptr<zmq::context_t>& Context() {
  static std::shared_ptr<zmq::context_t> context = std::make_shared<zmq::context_t>(1);
  return context;
}

void Fail(const char* what) {
  std::fprintf(stderr, "socket_device: %s\n", what);
  std::abort();
}

// The engine's side: every block it is asked for is written in full.
struct Engine {
  std::atomic<unsigned> calls{0};
  static void Callback(void* context, uint32_t frames, const float* const*, float* const* outputs, uint32_t,
                       bool) {
    auto* engine = static_cast<Engine*>(context);
    ++engine->calls;
    if (frames != uint32_t(ZMQ::BlockFrames)) Fail("a block of another size");
    if (!outputs[0]) Fail("no first channel");
    for (int c = 0; c < ZMQ::MaxSinkChannels && outputs[c]; ++c)
      for (uint32_t i = 0; i < frames; ++i) outputs[c][i] = 0.25f;
  }
};

// A blocking receive that libFuzzer's timer may interrupt.
bool ReceiveRetrying(zmq::socket_t& socket, zmq::message_t& m) {
  for (;;) {
    try {
      return socket.recv(m, zmq::recv_flags::none).has_value();
    } catch (const zmq::error_t& e) {
      if (e.num() != EINTR) throw;
    }
  }
}

// The control requests as the device sends them; the binding travels as the
// callback and its context.
struct Binding {
  Vodove::DriverBridge::Device::Callback callback;
  void* context;
};

std::string Exchange(zmq::socket_t& control, const std::string& request, const Binding* binding,
                     std::string* second = nullptr) {
  control.send(zmq::buffer(request), binding ? zmq::send_flags::sndmore : zmq::send_flags::none);
  if (binding) control.send(zmq::buffer(binding, sizeof *binding), zmq::send_flags::none);
  zmq::message_t reply;
  if (!ReceiveRetrying(control, reply)) Fail("no control reply");
  const std::string first = reply.to_string();
  bool more = reply.more();
  while (more) {
    zmq::message_t part;
    if (!ReceiveRetrying(control, part)) break;
    if (second) *second = part.to_string();
    more = part.more();
  }
  return first;
}

// Waits for the server's reply (drained) or its count of undecodable requests to grow.
void Await(zmq::socket_t& sink, const ZMQ::ZMQAudioSource& source, uint64_t dropped) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    zmq::pollitem_t item{static_cast<void*>(sink), 0, ZMQ_POLLIN, 0};
    int ready = 0;
    try {
      ready = zmq::poll(&item, 1, std::chrono::milliseconds(1));
    } catch (const zmq::error_t& e) {
      // libFuzzer's timer interrupts waits.
      if (e.num() != EINTR) throw;
    }
    if (ready > 0) {
      zmq::message_t m;
      do {
        if (!sink.recv(m, zmq::recv_flags::none)) return;
      } while (m.more());
      return;
    }
    if (source.GetDroppedRequestCount() != dropped) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::atomic<unsigned> counter{0};
  const std::string n = std::to_string(counter.fetch_add(1));
  const std::string dataEndpoint = "inproc://fuzz-device-data-" + n;
  const std::string controlEndpoint = "inproc://fuzz-device-control-" + n;

  zmq::socket_t control(*Context(), zmq::socket_type::req);
  control.set(zmq::sockopt::linger, 0);
  control.bind(controlEndpoint);
  ZMQ::ZMQAudioSource source(Context(), String(dataEndpoint), String(controlEndpoint), ZMQ::BlockFrames);
  std::thread server([&] { source.Run(); });

  Engine engine;
  const Binding binding{&Engine::Callback, &engine};
  if (Exchange(control, "SOURCECONTROL_OPEN", &binding) != "SOURCECONTROL_OPEN") Fail("not opened");
  if (Exchange(control, "SOURCECONTROL_START", nullptr) != "SOURCECONTROL_START") Fail("not started");

  {
    zmq::socket_t sink(*Context(), zmq::socket_type::dealer);
    sink.set(zmq::sockopt::linger, 0);
    sink.set(zmq::sockopt::routing_id, "fuzz-sink");
    sink.connect(dataEndpoint);
    FuzzSupport::Bytes in(data, size);
    for (int r = 0; r < kMaxRequests && in.size() > 0; ++r) {
      const uint8_t kind = in.Take();
      static const char* const kCommands[] = {"CONNECT_REQUEST", "SINK_REQUEST_AUDIO", "HELLO", "CONNECT_REQUEST"};
      const std::string command = kCommands[kind & 3];
      const bool hasPayload = (kind & 4) != 0;
      std::string payload;
      if (hasPayload) {
        size_t length = size_t(in.Take()) << 8;
        length |= in.Take();
        length = std::min(length, in.size());
        payload.assign(reinterpret_cast<const char*>(in.data()), length);
        for (size_t i = 0; i < length; ++i) in.Take();
      }
      const uint64_t dropped = source.GetDroppedRequestCount();
      sink.send(zmq::message_t(), zmq::send_flags::sndmore);
      sink.send(zmq::buffer(command), hasPayload ? zmq::send_flags::sndmore : zmq::send_flags::none);
      if (hasPayload) sink.send(zmq::buffer(payload), zmq::send_flags::none);
      Await(sink, source, dropped);
    }
  }

  // The rate the device would take from a connected sink.
  std::string body;
  if (Exchange(control, "SOURCECONTROL_GET_SAMPLING_RATE", nullptr, &body) != "SOURCECONTROL_GET_SAMPLING_RATE")
    Fail("no rate reply");
  if (body.size() != 8) Fail("a rate reply of another size");
  float rate = 0;
  std::memcpy(&rate, body.data(), sizeof rate);
  if (body[4] != 0 && !(rate >= 8192.0f && rate <= 192000.0f)) Fail("a connected sink's rate out of range");

  Exchange(control, "SOURCECONTROL_DIE", nullptr);
  server.join();
  return 0;
}
