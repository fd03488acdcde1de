/*
 * Serves audio to a remote sink over ZeroMQ and presents that server as an audio device. DeviceZMQ
 * lives on the engine's side and sends text commands through a request socket; ZMQAudioSource runs
 * its loop on a server thread, answers those commands and also answers the sink's data requests.
 * The sink sets the pace: a request for blocks makes the server run the engine's callback and send
 * back what it wrote. Commands and callbacks share the server's one loop, so they never overlap.
 * StartServer has to come before Open, then Start, Stop and Close follow in that order.
 */
#include "Vodove/DeviceZMQ.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <msgpack.hpp>
#include <zmq.hpp>

#include "TsBase/Util/Clock.h"
#include "Vodove/Hosting/MessagePackLimits.h"

namespace Vodove {
namespace DriverBridge {
namespace ZMQ {

namespace {

// The server echoes the command text as the first frame of its reply, and the device compares it
// with what it sent.
const char* const kGetRate = "SOURCECONTROL_GET_SAMPLING_RATE";
const char* const kOpen = "SOURCECONTROL_OPEN";
const char* const kStart = "SOURCECONTROL_START";
const char* const kStop = "SOURCECONTROL_STOP";
const char* const kClose = "SOURCECONTROL_CLOSE";
const char* const kDie = "SOURCECONTROL_DIE";

// A payload that is not one complete MessagePack value.
struct FormatError {};

// The callback binding that travels in the open request.
struct Binding {
  // Travels as raw bytes, so both pointers mean something only inside this process, and the
  // context has to stay alive until the server has answered a close.
  Device::Callback callback;
  void* context;
};

std::string ToString(const zmq::message_t& m) { return std::string(static_cast<const char*>(m.data()), m.size()); }

// Containers in a payload nest no deeper than this; deeper ones do not decode.
constexpr size_t kMaxPayloadDepth = 8;

// Decodes the array of a payload; elements of the wrong type end the reading.
msgpack::object_handle UnpackPayload(const std::string& payload) {
  // Whatever goes wrong while decoding becomes a FormatError, the one type that Run counts as a
  // dropped message.
  if (payload.empty()) throw FormatError();
  try {
    return UnpackFromPeer(payload.data(), payload.size(), kMaxPayloadDepth);
  } catch (const std::exception&) {
    throw FormatError();
  }
}

// A value that is not an array holds no elements.
msgpack::object_array ArrayOf(const msgpack::object_handle& h) {
  // The result points into the handle's memory, so the handle must outlive it.
  if (h.get().type != msgpack::type::ARRAY) return msgpack::object_array{0, nullptr};
  return h.get().via.array;
}

bool ReadString(const msgpack::object& o, std::string& out) {
  if (o.type != msgpack::type::STR) return false;
  out.assign(o.via.str.ptr, o.via.str.size);
  return true;
}

// Floating point, or an integer: msgpack-c packs a whole-number double (a rate
// of 48000.0, a time of 12.0 s) as an integer, so sinks written with it send
// those.
bool ReadFloat(const msgpack::object& o, double& out) {
  // msgpack-c widens a decoded 32-bit float to double, so both float types are read from the same
  // f64 field.
  switch (o.type) {
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
      out = o.via.f64;
      return true;
    case msgpack::type::POSITIVE_INTEGER:
      out = double(o.via.u64);
      return true;
    case msgpack::type::NEGATIVE_INTEGER:
      out = double(o.via.i64);
      return true;
    default:
      return false;
  }
}

bool ReadCount(const msgpack::object& o, uint32_t& out) {
  // A larger number is refused instead of being cut to 32 bits, and out then keeps the value the
  // caller gave it.
  if (o.type != msgpack::type::POSITIVE_INTEGER || o.via.u64 > 0xFFFFFFFFull) return false;
  out = uint32_t(o.via.u64);
  return true;
}

// msgpack's packer into a reply string.
struct StringSink {
  std::string& out;
  void write(const char* data, size_t size) { out.append(data, size); }
};

}  // namespace

// A one-element array holding an unsigned integer in its smallest form.
std::string PackUnsignedArray(uint32_t value) {
  // For 256 the bytes are 0x91 (array of one), 0xCD, 0x01, 0x00; for 5 they are 0x91, 0x05.
  std::string out;
  StringSink sink{out};
  msgpack::packer<StringSink> pk(sink);
  pk.pack_array(1);
  pk.pack_uint32(value);
  return out;
}

// A one-element array holding a string: fixstr below 32 bytes, else 0xDA or
// 0xDB (the raw-string family; never the one-byte-length 0xD9).
std::string PackStringArray(const std::string& text) {
  // "abc" gives 0x91, 0xA3 and the three letters; a text of 40 bytes gives 0x91, 0xDA, 0x00, 0x28
  // and the text.
  std::string out;
  StringSink sink{out};
  msgpack::packer<StringSink> pk(sink);
  pk.pack_array(1);
  pk.pack_v4raw(static_cast<uint32_t>(text.size()));
  pk.pack_v4raw_body(text.data(), static_cast<uint32_t>(text.size()));
  return out;
}

// Connects the control side, whose endpoint the caller has bound, and binds the data side. The
// size limit is set before the bind because it applies to connections made afterwards. The
// endpoint is read back since a wildcard port is replaced by a real one at the bind. The scratch
// buffer is sized once for the largest channel count, so serving a request never has to grow it.
ZMQAudioSource::ZMQAudioSource(std::shared_ptr<zmq::context_t> context, const String& dataEndpoint,
                               const String& controlEndpoint, int32_t blockFrames)
    : context_(std::move(context)), dataEndpoint_(dataEndpoint), blockFrames_(blockFrames), dropped_(0) {
  controlSocket_.reset(new zmq::socket_t(*context_, zmq::socket_type::rep));
  controlSocket_->set(zmq::sockopt::linger, 0);
  controlSocket_->connect(controlEndpoint.StdString());
  dataSocket_.reset(new zmq::socket_t(*context_, zmq::socket_type::router));
  dataSocket_->set(zmq::sockopt::linger, 0);
  dataSocket_->set(zmq::sockopt::maxmsgsize, MaxMessageBytes);
  dataSocket_->bind(dataEndpoint.StdString());
  dataEndpoint_ = String(dataSocket_->get(zmq::sockopt::last_endpoint));
  scratch_.assign(size_t(MaxSinkChannels) * size_t(blockFrames_), 0.0f);
}

ZMQAudioSource::~ZMQAudioSource() = default;

const String& ZMQAudioSource::GetDataEndpoint() const { return dataEndpoint_; }

// Loops until a die command arrives or the context is terminated. Both sockets belong to the
// thread that runs this. If HandleData throws, the control socket is skipped for that round, but
// its request stays queued and the next poll reports it again.
void ZMQAudioSource::Run() {
  die_ = false;
  while (!die_) {
    try {
      zmq_pollitem_t items[2] = {{static_cast<void*>(*dataSocket_), 0, ZMQ_POLLIN, 0},
                                 {static_cast<void*>(*controlSocket_), 0, ZMQ_POLLIN, 0}};
      if (zmq_poll(items, 2, long(GetTimeout() * 1000)) < 0) {
        if (zmq_errno() == ETERM) return;
        continue;
      }
      if (items[0].revents & ZMQ_POLLIN) HandleData();
      if (items[1].revents & ZMQ_POLLIN) HandleControl();
    } catch (const zmq::error_t& e) {
      if (e.num() == ETERM) return;
    } catch (const FormatError&) {
      dropped_.fetch_add(1);
    } catch (...) {
      // Nothing leaves the server thread; the request goes unanswered.
    }
  }
}

// Receives the rest of a multipart message and throws it away.
static void DrainParts(zmq::socket_t& socket, bool more) {
  // ZeroMQ delivers a multipart message as a whole, so the remaining frames are already there and
  // the non-blocking receive finds them. Frames left behind would be taken for the start of the
  // next message.
  while (more) {
    zmq::message_t part;
    if (!socket.recv(part, zmq::recv_flags::dontwait)) return;
    more = part.more();
  }
}

// Expects the frames a request socket produces as a router sees them: identity, empty delimiter,
// command and perhaps a payload. The identity is kept because the router needs it to address the
// reply.
void ZMQAudioSource::HandleData() {
  zmq::message_t identityFrame;
  if (!dataSocket_->recv(identityFrame, zmq::recv_flags::dontwait)) return;
  if (!identityFrame.more()) return;
  zmq::message_t delimiter;
  if (!dataSocket_->recv(delimiter, zmq::recv_flags::dontwait)) return;
  if (delimiter.size() != 0 || !delimiter.more()) {
    DrainParts(*dataSocket_, delimiter.more());
    return;
  }
  zmq::message_t commandFrame, payloadFrame;
  if (!dataSocket_->recv(commandFrame, zmq::recv_flags::dontwait)) return;
  bool hasPayload = false;
  if (commandFrame.more()) {
    if (!dataSocket_->recv(payloadFrame, zmq::recv_flags::dontwait)) return;
    hasPayload = true;
    DrainParts(*dataSocket_, payloadFrame.more());
  }
  const std::string identity = ToString(identityFrame);
  const std::string command = ToString(commandFrame);
  const std::string payload = hasPayload ? ToString(payloadFrame) : std::string();
  // Any well-framed message from the current sink, even an unknown command, renews its hold on the
  // source.
  if (!sinkIdentity_.empty() && identity == sinkIdentity_) lastActivity_ = Util::GetTimeSeconds();

  bool answered = false;
  if (command == "CONNECT_REQUEST")
    answered = HandleConnect(identity, payload, hasPayload);
  else if (command == "SINK_REQUEST_AUDIO")
    answered = HandleAudio(identity, payload, hasPayload);
  // An unknown command, a connect with unusable figures or a request for too many blocks gets an
  // empty command frame, so a sink waiting for its reply is not left hanging. A FormatError skips
  // this and gets no answer.
  if (!answered) SendReply(identity, "", nullptr);
}

// Repeats the envelope of the request, identity and empty delimiter, ahead of the command. A null
// payload makes the command the last frame. Sending never waits, so a slow sink cannot hold up the
// server's loop.
bool ZMQAudioSource::SendReply(const std::string& identity, const char* command, const std::string* payload) {
  const auto more = zmq::send_flags::dontwait | zmq::send_flags::sndmore;
  if (!dataSocket_->send(zmq::buffer(identity), more)) return false;
  if (!dataSocket_->send(zmq::message_t(), more)) return false;
  if (!dataSocket_->send(zmq::buffer(command, std::strlen(command)),
                         payload ? more : zmq::send_flags::dontwait))
    return false;
  if (payload && !dataSocket_->send(zmq::buffer(*payload), zmq::send_flags::dontwait)) return false;
  return true;
}

bool ZMQAudioSource::HandleConnect(const std::string& identity, const std::string& payload, bool hasPayload) {
  const double now = Util::GetTimeSeconds();
  // One sink is served at a time. Another identity is told the current sink's name until that sink
  // has been silent for GetTimeout() seconds, after which it may take over. The current sink may
  // connect again at any moment, for instance with a new rate.
  if (!sinkIdentity_.empty() && identity != sinkIdentity_ && now < lastActivity_ + GetTimeout()) {
    std::string busy = PackStringArray(sinkName_);
    return SendReply(identity, "CONNECT_BUSY", &busy);
  }
  if (!hasPayload) throw FormatError();
  msgpack::object_handle h = UnpackPayload(payload);
  const msgpack::object_array a = ArrayOf(h);
  std::string name;
  double rate = 0;
  uint32_t channels = 0;
  // Reading stops at the first missing or mistyped element and leaves the rest at 0, which the
  // range check refuses: ["x", 48000, 2] passes, ["x", 48000] fails with 0 channels. The negated
  // rate test also turns away NaN.
  if (a.size > 0 && ReadString(a.ptr[0], name))
    if (a.size > 1 && ReadFloat(a.ptr[1], rate))
      if (a.size > 2) ReadCount(a.ptr[2], channels);
  if (channels < 1 || channels > uint32_t(MaxSinkChannels) || !(rate >= 8192.0 && rate <= 192000.0)) return false;
  std::string ok = PackUnsignedArray(uint32_t(blockFrames_));
  if (!SendReply(identity, "CONNECT_OK", &ok)) return false;
  // The sink is recorded only after CONNECT_OK went out, so a failed send leaves the previous sink
  // in place.
  sinkIdentity_ = identity;
  sinkName_ = name;
  sinkSampleRate_ = float(rate);
  sinkChannels_ = int32_t(channels);
  lastActivity_ = Util::GetTimeSeconds();
  return true;
}

bool ZMQAudioSource::HandleAudio(const std::string& identity, const std::string& payload, bool hasPayload) {
  // Reached by a sink that never connected or that has lost its place to another one.
  if (sinkIdentity_.empty() || identity != sinkIdentity_) return SendReply(identity, "SINK_RESET", nullptr);
  if (!hasPayload) throw FormatError();
  msgpack::object_handle h = UnpackPayload(payload);
  const msgpack::object_array a = ArrayOf(h);
  uint32_t blocks = 0;
  double requestTime = 0;
  if (a.size > 0 && ReadCount(a.ptr[0], blocks))
    if (a.size > 1) ReadFloat(a.ptr[1], requestTime);
  if (blocks > MaxBlocksPerRequest) return false;

  const auto more = zmq::send_flags::dontwait | zmq::send_flags::sndmore;
  if (!dataSocket_->send(zmq::buffer(identity), more)) return false;
  if (!dataSocket_->send(zmq::message_t(), more)) return false;
  // The command closes the message when no blocks are asked for; otherwise the audio frames follow
  // it in the same message.
  if (!dataSocket_->send(zmq::buffer("SINK_AUDIO", 10), blocks > 0 ? more : zmq::send_flags::dontwait))
    return false;

  const size_t frames = size_t(blockFrames_);
  const int channels = sinkChannels_;
  float* buffers[MaxSinkChannels] = {};
  // Channels lie one after another in the scratch buffer: with 512 frames per block, channel 1
  // starts at sample 512.
  for (int c = 0; c < channels; ++c) buffers[c] = scratch_.data() + size_t(c) * frames;
  for (uint32_t k = 0; k < blocks; ++k) {
    // Cleared for every block, so the sink gets full-length silence while the engine is stopped,
    // and samples the callback leaves alone do not repeat the previous block.
    std::fill(scratch_.begin(), scratch_.begin() + ptrdiff_t(size_t(channels) * frames), 0.0f);
    if (running_ && callback_) {
      const double now = Util::GetTimeSeconds();
      // Time from now until block k is due, in milliseconds. With 480 frames at 48000 Hz, block 3
      // starts 0.03 s into the request; for a request time of 12.00 and a clock at 11.99 that
      // makes about 40 ms. Blocks already late, or a NaN from the sink, add nothing to the current
      // time.
      double ahead = (double(k) * double(blockFrames_) / double(sinkSampleRate_) + requestTime - now) * 1000.0;
      // The sink's time is not trusted: a lead beyond what the wrapping
      // millisecond clock can show ahead is held there (converting it would
      // be undefined).
      const double kMaxLead = 2147483647.0;
      uint32_t timeMs = uint32_t(Util::GetTimeMs()) +
                        (ahead > 0 ? uint32_t(std::trunc(std::min(ahead, kMaxLead))) : 0u);
      callback_(callbackContext_, uint32_t(blockFrames_), nullptr, buffers, timeMs, false);
    }
    for (int c = 0; c < channels; ++c) {
      // The last channel of the last block ends the message: 2 blocks of 2 channels make four
      // audio frames, and the fourth is sent without the more flag. The frame copies its samples,
      // so the buffer is free for the next block.
      const bool last = k + 1 == blocks && c + 1 == channels;
      zmq::message_t frame(buffers[c], frames * sizeof(float));
      if (!dataSocket_->send(frame, last ? zmq::send_flags::dontwait : more)) return false;
    }
  }
  return true;
}

// Handles one command and sends one reply, as a reply socket requires before it can receive again.
// Since callbacks run from the same loop, the reply to a stop or close also tells the device that
// no callback is in progress and none will follow until a new start.
void ZMQAudioSource::HandleControl() {
  zmq::message_t request;
  if (!controlSocket_->recv(request, zmq::recv_flags::dontwait)) return;
  const std::string text = ToString(request);
  Binding binding{nullptr, nullptr};
  bool hasBinding = false;
  bool more = request.more();
  if (more) {
    zmq::message_t second;
    if (controlSocket_->recv(second, zmq::recv_flags::dontwait)) {
      more = second.more();
      // A second frame of any other size is ignored, and an open then installs a null callback,
      // which plays as silence.
      if (second.size() == sizeof(Binding)) {
        std::memcpy(&binding, second.data(), sizeof(Binding));
        hasBinding = true;
      }
    }
    DrainParts(*controlSocket_, more);
  }
  if (text == kGetRate) {
    // Eight bytes: the float rate in this machine's byte order, then a byte telling whether a sink
    // is connected, then zeros.
    char body[8] = {};
    const bool connected = !sinkIdentity_.empty();
    const float rate = connected ? sinkSampleRate_ : 0.0f;
    std::memcpy(body, &rate, sizeof(float));
    body[4] = connected ? 1 : 0;
    controlSocket_->send(zmq::buffer(text), zmq::send_flags::sndmore);
    controlSocket_->send(zmq::buffer(body, sizeof(body)), zmq::send_flags::none);
    return;
  }
  if (text == kOpen) {
    // Opening does not start audio; the sink hears silence until the start command.
    running_ = false;
    callback_ = hasBinding ? binding.callback : nullptr;
    callbackContext_ = hasBinding ? binding.context : nullptr;
  } else if (text == kStart) {
    running_ = true;
  } else if (text == kStop) {
    running_ = false;
  } else if (text == kClose) {
    running_ = false;
    callback_ = nullptr;
    callbackContext_ = nullptr;
  } else if (text == kDie) {
    die_ = true;
    running_ = false;
  }
  controlSocket_->send(zmq::buffer(text), zmq::send_flags::none);
}

// Port 0 asks the system for a free port; StartServer later stores the real endpoint here.
DeviceZMQ::DeviceZMQ(uint16_t dataPort)
    : dataEndpoint_(dataPort == 0 ? String("tcp://127.0.0.1:*")
                                  : String("tcp://127.0.0.1:%1").Arg(unsigned(dataPort))) {}

DeviceInfo DeviceZMQ::MakeDeviceInfo() {
  DeviceInfo info;
  info.driverType = DriverType::ZMQ;
  info.name = "Send via 0mq";
  info.inputChannels = 0u;
  // Marked default although it has no inputs; a search for a default input that checks the channel
  // count passes over it.
  info.isDefault = true;
  info.deviceID = 0;
  return info;
}

void DeviceZMQ::SetContext(std::shared_ptr<zmq::context_t> context) {
  // Ignored once the server exists, since its sockets live in the context it was started with.
  if (!source_) context_ = std::move(context);
}

// Does nothing when the server already runs. The control socket is bound before the source
// connects to it. The relaxed option allows a new request while an earlier reply is outstanding,
// and correlation drops that late reply instead of taking it for the new one's.
void DeviceZMQ::StartServer() {
  if (state_ != DeviceState::Closed || source_) return;
  if (!context_) context_ = std::make_shared<zmq::context_t>(1);
  std::unique_ptr<zmq::socket_t> control(new zmq::socket_t(*context_, zmq::socket_type::req));
  control->set(zmq::sockopt::linger, 0);
  control->set(zmq::sockopt::req_relaxed, 1);
  control->set(zmq::sockopt::req_correlate, 1);
  control->bind(ControlEndpoint);
  std::unique_ptr<ZMQAudioSource> source(new ZMQAudioSource(context_, dataEndpoint_, ControlEndpoint, BlockFrames));
  dataEndpoint_ = source->GetDataEndpoint();
  // The thread borrows this pointer; the destructor joins the thread before it frees the source.
  ZMQAudioSource* run = source.get();
  serverThread_ = std::thread([run]() {
    try {
      run->Run();
    } catch (...) {
    }
  });
  controlSocket_ = std::move(control);
  source_ = std::move(source);
  // Waits for an answer, so the server thread has to be running by now.
  QuerySampleRate();
}

// Walks the states down, since Close acts on an open device only, and then tells the loop to end.
// The join comes before the sockets are destroyed because Run still uses the source, and because
// the control socket's zero linger could otherwise discard the die command unsent.
DeviceZMQ::~DeviceZMQ() {
  try {
    if (state_ == DeviceState::Running || state_ == DeviceState::Stopping) Stop();
    if (state_ == DeviceState::Open) Close();
    if (source_ && controlSocket_) SendText(kDie, false);
  } catch (...) {
  }
  if (serverThread_.joinable()) serverThread_.join();
  source_.reset();
  controlSocket_.reset();
}

void DeviceZMQ::SendText(const char* text, bool more) {
  controlSocket_->send(zmq::buffer(text, std::strlen(text)), more ? zmq::send_flags::sndmore : zmq::send_flags::none);
}

// Sends a request and waits for the reply's first frame (later frames land in
// *reply only for the rate query).
bool DeviceZMQ::Exchange(const char* request, std::string* reply) {
  SendText(request, false);
  zmq::message_t first;
  if (!controlSocket_->recv(first)) return false;
  bool more = first.more();
  if (reply) *reply = ToString(first);
  // The rest of the reply is received and dropped, so that the next request starts with a clean
  // message boundary.
  while (more) {
    zmq::message_t part;
    if (!controlSocket_->recv(part)) break;
    more = part.more();
  }
  return true;
}

void DeviceZMQ::QuerySampleRate() {
  // While stopping, the reply to the stop command is still owed. A new request on the relaxed
  // socket would discard it, and the device would never learn that it has stopped.
  if (state_ == DeviceState::Stopping || !controlSocket_) return;
  try {
    SendText(kGetRate, false);
    zmq::message_t first, second;
    if (!controlSocket_->recv(first)) return;
    bool more = first.more();
    bool haveSecond = false;
    if (more && controlSocket_->recv(second)) {
      haveSecond = true;
      more = second.more();
    }
    while (more) {
      zmq::message_t part;
      if (!controlSocket_->recv(part)) break;
      more = part.more();
    }
    // A reply of the wrong form, or a socket error, leaves the last known rate as it was; a valid
    // reply without a sink clears it.
    if (ToString(first) == kGetRate && haveSecond && second.size() == 8) {
      const char* body = static_cast<const char*>(second.data());
      float rate = 0;
      std::memcpy(&rate, body, sizeof(float));
      if (body[4] != 0)
        reportedSampleRate_ = rate;
      else
        reportedSampleRate_.reset();
    }
  } catch (const zmq::error_t&) {
  }
}

// The fallback rates, input channels and buffer settings are ignored and the error text is left
// alone; the result code carries the reason.
int32_t DeviceZMQ::Open(Callback callback, void* context, float sampleRate, checked_value<float>,
                        checked_value<float>, const std::vector<uint32_t>&, const std::vector<uint32_t>& outputChannels,
                        checked_value<unsigned>, checked_value<unsigned>, checked_value<unsigned>, String&) {
  if (state_ != DeviceState::Closed) return OpenResult::NotClosed;
  if (!(sampleRate > 0)) return OpenResult::NoSampleRate;
  if (outputChannels.empty()) return OpenResult::NoOutputChannels;
  // Indices must lie within the list's own length: {0, 1} and {1, 0} pass, {0, 2} is refused
  // because 2 is not below 2.
  for (uint32_t c : outputChannels)
    if (c >= outputChannels.size()) return OpenResult::ChannelOutOfRange;
  // The server hands the callback one buffer per channel it can serve; an
  // engine with a longer list would read past them.
  if (outputChannels.size() > size_t(MaxSinkChannels)) return OpenResult::ChannelOutOfRange;
  if (!source_) return OpenResult::NoDevice;
  outputList_ = outputChannels;
  sampleRate_ = sampleRate;
  Binding binding{callback, context};
  SendText(kOpen, true);
  controlSocket_->send(zmq::buffer(&binding, sizeof(binding)), zmq::send_flags::none);
  zmq::message_t reply;
  if (!controlSocket_->recv(reply) || ToString(reply) != kOpen) return OpenResult::NoDevice;
  // Set after the server has echoed the command, so an open device is one whose callback the
  // server knows.
  state_ = DeviceState::Open;
  QuerySampleRate();
  // A connected sink's rate overrides the requested one, because the sink decides how fast blocks
  // are used up.
  if (reportedSampleRate_.valid()) sampleRate_ = *reportedSampleRate_;
  return OpenResult::Opened;
}

DeviceState DeviceZMQ::GetState() { return state_; }

uint32_t DeviceZMQ::GetOutputChannelCount() {
  // Channels are reported in the Open state alone; a running or stopping device answers 0, as a
  // closed one does.
  return state_ == DeviceState::Open ? uint32_t(outputList_.size()) : 0u;
}

String DeviceZMQ::GetOutputChannelName(uint32_t index) {
  if (state_ != DeviceState::Open || index >= outputList_.size()) return String();
  return String("Channel %1").Arg(index + 1);
}

std::vector<uint32_t> DeviceZMQ::GetDefaultOutputChannels() {
  std::vector<uint32_t> list;
  if (state_ == DeviceState::Open)
    for (uint32_t i = 0; i < outputList_.size(); ++i) list.push_back(i);
  return list;
}

uint32_t DeviceZMQ::Start() {
  if (state_ != DeviceState::Open) return StartResult::NotOpen;
  std::string reply;
  // Without the matching echo the device stays open, and Start may be tried again.
  if (Exchange(kStart, &reply) && reply == kStart) {
    state_ = DeviceState::Running;
    return StartResult::Started;
  }
  return StartResult::Refused;
}

void DeviceZMQ::RequestStop() {
  if (state_ != DeviceState::Running) return;
  try {
    SendText(kStop, false);
    // Stopping means that a reply is owed. It is set after the send, so a failed send leaves the
    // device running.
    state_ = DeviceState::Stopping;
  } catch (const zmq::error_t&) {
  }
}

// Finishes what RequestStop began. Without wait it returns at once when the reply has not come
// yet, and the state stays Stopping for a later call.
void DeviceZMQ::CollectStopReply(bool wait) {
  if (state_ != DeviceState::Stopping) return;
  zmq::message_t reply;
  if (!controlSocket_->recv(reply, wait ? zmq::recv_flags::none : zmq::recv_flags::dontwait)) return;
  DrainParts(*controlSocket_, reply.more());
  if (ToString(reply) == kStop) state_ = DeviceState::Open;
}

void DeviceZMQ::Poll() {
  // Collecting first lets the rate query go out in the same call when the stop has just completed.
  CollectStopReply(false);
  QuerySampleRate();
}

void DeviceZMQ::Stop() {
  if (state_ != DeviceState::Running && state_ != DeviceState::Stopping) return;
  // Does nothing if a stop is already under way, so the command is not sent twice; the line after
  // it then waits for the reply still owed.
  RequestStop();
  CollectStopReply(true);
}

void DeviceZMQ::Close() {
  if (state_ != DeviceState::Open) return;
  // Once this returns with a reply, the server has forgotten the callback and its context. The
  // server itself goes on and its sink stays connected, so the device can be opened again.
  Exchange(kClose, nullptr);
  state_ = DeviceState::Closed;
}

}  // namespace ZMQ
}  // namespace DriverBridge
}  // namespace Vodove
