/*
 * Runs the socket device's server against real ZeroMQ sockets, with the tests playing the sink at
 * the other end. A Sink packs a request, sends it and waits for the reply, and the server answers
 * on its own, calling the engine for audio once the device is started. Because the test thread is
 * blocked in Receive meanwhile, the engine's callback runs on another thread and its results are
 * atomics. News from the server, such as a sink's rate or a finished stop, is read after Poll. A
 * sink that stays silent for two seconds can be replaced by another, which is why some tests
 * sleep.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <cstring>
#include <thread>

#include <msgpack.hpp>
#include <zmq.hpp>

#include "TsBase/Util/Clock.h"
#include "Vodove/DeviceZMQ.h"
#include "Vodove/DevicePool.h"

namespace {

using namespace Vodove::DriverBridge;
using ZMQ::DeviceZMQ;

// A sink as an outside program writes it: a DEALER socket that puts the
// empty delimiter first, payloads packed by msgpack-c.
class Sink {
 public:
  Sink(zmq::context_t& context, const String& endpoint) : socket_(context, zmq::socket_type::dealer) {
    // With no linger, messages that were never delivered are dropped on close, so ending the
    // context does not wait for them.
    socket_.set(zmq::sockopt::linger, 0);
    socket_.connect(endpoint.StdString());
  }
  // A null payload and an empty one differ on the wire: null sends the command as the last frame,
  // an empty string adds a third frame of no bytes. Both are tested.
  void Send(const std::string& command, const std::string* payload = nullptr) {
    // A DEALER socket adds no delimiter by itself, so the empty frame is sent by hand.
    socket_.send(zmq::message_t(), zmq::send_flags::sndmore);
    socket_.send(zmq::buffer(command), payload ? zmq::send_flags::sndmore : zmq::send_flags::none);
    if (payload) socket_.send(zmq::buffer(*payload), zmq::send_flags::none);
  }
  // The frames after the delimiter; empty when nothing came within the time.
  std::vector<std::string> Receive(int timeoutMs = 3000) {
    std::vector<std::string> frames;
    socket_.set(zmq::sockopt::rcvtimeo, timeoutMs);
    zmq::message_t m;
    // recv gives an empty result when the timeout runs out, which here means that no reply came.
    if (!socket_.recv(m)) return frames;
    EXPECT_EQ(0u, m.size()) << "the reply starts with the empty delimiter";
    // more() speaks of the frame received last, so the delimiter decides whether the loop starts
    // and each later frame whether it goes on.
    while (m.more()) {
      if (!socket_.recv(m)) break;
      frames.emplace_back(static_cast<const char*>(m.data()), m.size());
    }
    return frames;
  }
  std::vector<std::string> Connect(const std::string& name, double rate, uint32_t channels) {
    std::string p = Pack([&](msgpack::packer<msgpack::sbuffer>& pk, msgpack::sbuffer& buf) {
      pk.pack_array(3);
      pk.pack(name);
      PackFloat64(buf, rate);
      pk.pack(channels);
    });
    Send("CONNECT_REQUEST", &p);
    return Receive();
  }
  // The request time is the present, so the block is asked for without any lead. A request for 0
  // blocks still counts as a sign of life.
  std::vector<std::string> RequestAudio(uint32_t blocks) {
    std::string p = Pack([&](msgpack::packer<msgpack::sbuffer>& pk, msgpack::sbuffer& buf) {
      pk.pack_array(2);
      pk.pack(blocks);
      PackFloat64(buf, Util::GetTimeSeconds());
    });
    Send("SINK_REQUEST_AUDIO", &p);
    return Receive();
  }
  // msgpack-c packs integral floats as integers; a sink sends real floats.
  static void PackFloat64(msgpack::sbuffer& buffer, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char out[9] = {char(0xCB)};
    // msgpack wants the most significant byte first after the marker 0xCB, so the shifts run from
    // 56 down to 0 on any host. 48000.0 goes out as CB 40 E7 70 and five zero bytes.
    for (int i = 0; i < 8; ++i) out[1 + i] = char(bits >> (56 - 8 * i));
    buffer.write(out, sizeof out);
  }
  static void PackFloat32(msgpack::sbuffer& buffer, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // 0xCA marks a 32-bit float. ConnectRepliesAndLimits sends its rates this way, so both float
    // widths reach the server.
    char out[5] = {char(0xCA)};
    for (int i = 0; i < 4; ++i) out[1 + i] = char(bits >> (24 - 8 * i));
    buffer.write(out, sizeof out);
  }
  template <typename F>
  static std::string Pack(F f) {
    // The callback gets the packer and the buffer because hand-made floats bypass the packer. Both
    // append to the same buffer, so the order of the calls is the order of the bytes.
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> pk(buffer);
    f(pk, buffer);
    // The length is passed along because packed data may contain zero bytes.
    return std::string(buffer.data(), buffer.size());
  }

 private:
  zmq::socket_t socket_;
};

// One frame without content: the server did answer. An empty vector from Receive means that it did
// not, and the tests keep the two apart.
const std::vector<std::string> kEmptyReply{std::string()};

// The device gets port 0, and sinks connect to the endpoint it reports, so StartServer has to come
// before NewSink. Declare sinks after the Server: they are then destroyed first, and closing the
// context would block on a socket still open.
struct Server {
  DeviceZMQ device{0};
  zmq::context_t context;
  Server() { device.StartServer(); }
  Sink NewSink() { return Sink(context, device.GetDataEndpoint()); }
};

TEST(SocketDevice, ConnectRepliesAndLimits) {
  Server server;
  EXPECT_FALSE(server.device.GetReportedSampleRate().valid()) << "no sink yet";
  Sink sink = server.NewSink();
  auto ok = sink.Connect("Meter", 48000, 2);
  ASSERT_EQ(2u, ok.size());
  EXPECT_EQ("CONNECT_OK", ok[0]);
  // An array of one 16-bit number, 0x0800 or 2048: the frames in a block. The explicit length
  // keeps the final zero byte.
  EXPECT_EQ(std::string("\x91\xCD\x08\x00", 4), ok[1]);
  server.device.Poll();
  EXPECT_EQ(checked_value<float>(48000.0f), server.device.GetReportedSampleRate());

  struct Case {
    const char* what;
    std::string payload;
    bool accepted;
  };
  // Sends the rate as a 32-bit float or, with asFloat false, as an integer, so the limits are
  // checked in both forms.
  auto connect = [](double rate, uint32_t channels, bool asFloat = true) {
    return Sink::Pack([&](msgpack::packer<msgpack::sbuffer>& pk, msgpack::sbuffer& buf) {
      pk.pack_array(3);
      pk.pack(std::string("Meter"));
      if (asFloat)
        Sink::PackFloat32(buf, float(rate));
      else
        pk.pack(int(rate));
      pk.pack(channels);
    });
  };
  // Channels run from 1 to 24 and rates from 8192 to 192000 Hz, both ends included. Requests that
  // are valid msgpack but break a rule get the empty reply, unlike the undecodable ones further
  // down, which get none.
  const Case cases[] = {
      {"0 channels", connect(48000, 0), false},
      {"25 channels", connect(48000, 25), false},
      {"8191 Hz", connect(8191, 2), false},
      {"192001 Hz", connect(192001, 2), false},
      {"an integer rate, as msgpack-c packs 48000.0", connect(48000, 2, false), true},
      {"an integer rate of 8191 Hz", connect(8191, 2, false), false},
      {"an integer rate of 192001 Hz", connect(192001, 2, false), false},
      {"24 channels at 192000 Hz", connect(192000, 24), true},
      {"1 channel at 8192 Hz", connect(8192, 1), true},
      {"a name that is no string",
       Sink::Pack([](msgpack::packer<msgpack::sbuffer>& pk, msgpack::sbuffer& buf) {
         pk.pack_array(3);
         pk.pack(7);
         Sink::PackFloat64(buf, 48000);
         pk.pack(2);
       }),
       false},
      {"no array", Sink::Pack([](msgpack::packer<msgpack::sbuffer>& pk, msgpack::sbuffer& buf) {
         (void)buf;
         pk.pack(std::string("Meter"));
       }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same sink connects over and over: being connected already does not make the server busy
    // for it.
    sink.Send("CONNECT_REQUEST", &c.payload);
    auto reply = sink.Receive();
    if (c.accepted) {
      ASSERT_EQ(2u, reply.size());
      EXPECT_EQ("CONNECT_OK", reply[0]);
    } else {
      EXPECT_EQ(kEmptyReply, reply);
    }
  }
  server.device.Poll();
  // 8192 comes from the 1 channel case. The two refused requests after it left the rate as it was.
  EXPECT_EQ(checked_value<float>(8192.0f), server.device.GetReportedSampleRate()) << "the last accepted connect";

  sink.Send("HELLO");
  EXPECT_EQ(kEmptyReply, sink.Receive()) << "an unknown command";

  // Payloads that do not decode are dropped without a reply; serving goes on.
  // An array header of 2^32 - 1 elements alone must not make the server
  // reserve them (128 GiB).
  const std::string broken[] = {std::string(), std::string("\xc1", 1), std::string("\x93\xa5Met", 5),
                                std::string("\xdd\xff\xff\xff\xff", 5), std::string("\xdf\xff\xff\xff\xff", 5)};
  // In order: no bytes, a byte msgpack never uses, an array of three whose five-byte name stops
  // after three, and array and map headers that promise 2^32 - 1 elements.
  for (const std::string& p : broken) {
    sink.Send("CONNECT_REQUEST", &p);
    // Silence is the expected result, so the wait is short; the default of 3 s would be spent in
    // full on each payload.
    EXPECT_TRUE(sink.Receive(200).empty());
  }
  sink.Send("CONNECT_REQUEST");
  EXPECT_TRUE(sink.Receive(200).empty()) << "no payload at all";
  std::string huge(100 * 1024, 'x');
  // A socket of its own, so that whatever happens to this connection, the first sink can still
  // prove below that the server goes on.
  Sink big = server.NewSink();
  big.Send("CONNECT_REQUEST", &huge);
  EXPECT_TRUE(big.Receive(300).empty()) << "a message beyond 64 KiB is refused";
  // at(0) throws if no reply came, which fails the test where [0] would read past the end.
  EXPECT_EQ("CONNECT_OK", sink.Connect("After", 44100, 2).at(0)) << "the server still serves";
}

TEST(SocketDevice, SecondSinkIsBusyThenTakesOver) {
  Server server;
  Sink first = server.NewSink(), second = server.NewSink();
  const std::string longName = "The first sink, with a name of forty bytes";
  ASSERT_EQ(42u, longName.size());
  ASSERT_EQ("CONNECT_OK", first.Connect(longName, 44100, 2).at(0));
  auto busy = second.Connect("Second", 48000, 2);
  ASSERT_EQ(2u, busy.size());
  EXPECT_EQ("CONNECT_BUSY", busy[0]);
  // 0xDA starts a string with a 16-bit length, and 0x002A is the 42 asserted above. The busy reply
  // tells the second sink who holds the device.
  EXPECT_EQ(std::string("\x91\xDA\x00\x2A", 4) + longName, busy[1]);
  EXPECT_EQ("SINK_RESET", second.RequestAudio(1).at(0)) << "a stranger's audio request";

  // Timeline: the first sink connects at 0 s and reports at 1.0 s. At 2.2 s it has been silent for
  // 1.2 s, so it keeps its place though its connect is older than 2 s. At 3.2 s the silence is 2.2
  // s and the second sink gets in; its own refused attempt did not prolong the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_EQ("SINK_AUDIO", first.RequestAudio(0).at(0)) << "the first sink keeps itself alive";
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ("CONNECT_BUSY", second.Connect("Second", 48000, 2).at(0)) << "1.2 s since its last message";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  auto ok = second.Connect("Second", 48000, 2);
  EXPECT_EQ("CONNECT_OK", ok.at(0)) << "after 2.0 s of silence";
  EXPECT_EQ("SINK_RESET", first.RequestAudio(1).at(0));
  server.device.Poll();
  EXPECT_EQ(checked_value<float>(48000.0f), server.device.GetReportedSampleRate());
}

// Each sample tells which call and which channel wrote it: call 3 fills channel 0 with 30 and
// channel 1 with 31. A channel the sink does not take arrives as a null pointer and must be
// skipped.
struct Engine {
  std::atomic<int> calls{0};
  std::atomic<bool> secondWasNull{false};
  static void Callback(void* context, uint32_t frames, const float* const* inputs, float* const* outputs, uint32_t,
                       bool flag) {
    auto* e = static_cast<Engine*>(context);
    EXPECT_EQ(nullptr, inputs);
    EXPECT_FALSE(flag);
    int n = ++e->calls;
    for (int c = 0; c < 2; ++c) {
      if (!outputs[c]) {
        e->secondWasNull = true;
        continue;
      }
      for (uint32_t i = 0; i < frames; ++i) outputs[c][i] = float(n * 10 + c);
    }
  }
};

float FirstSample(const std::string& frame) {
  float v;
  // Copied rather than cast, since a string's bytes need not be aligned for a float.
  std::memcpy(&v, frame.data(), sizeof v);
  return v;
}

// An empty frame passes and up to three trailing bytes are ignored, so the frame size needs a
// check of its own.
bool AllEqual(const std::string& frame, float value) {
  for (size_t i = 0; i + 4 <= frame.size(); i += 4)
    if (FirstSample(frame.substr(i, 4)) != value) return false;
  return true;
}

TEST(SocketDevice, AudioBlocksBeforeAndAfterStart) {
  Server server;
  Sink stranger = server.NewSink();
  EXPECT_EQ(std::vector<std::string>{"SINK_RESET"}, stranger.RequestAudio(2));

  Sink sink = server.NewSink();
  ASSERT_EQ("CONNECT_OK", sink.Connect("Stereo", 48000, 2).at(0));
  EXPECT_EQ(std::vector<std::string>{"SINK_AUDIO"}, sink.RequestAudio(0));
  auto silent = sink.RequestAudio(3);
  // The command, then one frame per block and channel: 1 + 3 * 2 = 7. Each holds 2048 floats,
  // hence 8192 bytes.
  ASSERT_EQ(7u, silent.size());
  EXPECT_EQ("SINK_AUDIO", silent[0]);
  for (size_t i = 1; i < 7; ++i) {
    EXPECT_EQ(8192u, silent[i].size());
    EXPECT_TRUE(AllEqual(silent[i], 0.0f)) << "silent before START";
  }
  EXPECT_EQ(kEmptyReply, sink.RequestAudio(65)) << "more than 64 blocks";
  // 64 is still allowed: 1 + 64 * 2 = 129 frames.
  EXPECT_EQ(129u, sink.RequestAudio(64).size());

  Engine engine;
  String error;
  ASSERT_EQ(0, server.device.Open(&Engine::Callback, &engine, 44100, {}, {}, {}, {0, 1}, 512u, 2u, 2u, error));
  EXPECT_EQ(48000.0f, server.device.GetSampleRate()) << "the connected sink's rate";
  // The engine is not called for this block either: the first block after Start holds 10, which is
  // call 1.
  EXPECT_TRUE(AllEqual(sink.RequestAudio(1).at(1), 0.0f)) << "open but not started";
  ASSERT_EQ(0u, server.device.Start());
  auto audio = sink.RequestAudio(3);
  ASSERT_EQ(7u, audio.size());
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(k * 2 + c);
      // Blocks follow one another, each with its channels side by side: block 2, channel 1 is
      // frame 1 + 2 * 2 + 1 = 6 and holds 31.
      EXPECT_TRUE(AllEqual(audio[size_t(1 + k * 2 + c)], float((k + 1) * 10 + c))) << "block by block, channel by channel";
    }
  EXPECT_EQ(3, engine.calls.load());
  EXPECT_FALSE(engine.secondWasNull.load());

  server.device.RequestStop();
  EXPECT_EQ(DeviceState::Stopping, server.device.GetState());
  // The state leaves Stopping when Poll finds the server's answer, so waiting without Poll would
  // not end it. The loop gives up after about half a second.
  for (int i = 0; i < 100 && server.device.GetState() != DeviceState::Open; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.device.Poll();
  }
  ASSERT_EQ(DeviceState::Open, server.device.GetState());
  EXPECT_TRUE(AllEqual(sink.RequestAudio(1).at(2), 0.0f)) << "silent after the stop";
  EXPECT_EQ(3, engine.calls.load());

  // A mono sink gets only its channel; the engine's second buffer is null.
  Sink mono = server.NewSink();
  // The stereo sink is still connected; more than 2 s without a message from it are needed before
  // another may take over.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  ASSERT_EQ("CONNECT_OK", mono.Connect("Mono", 44100, 1).at(0));
  ASSERT_EQ(0u, server.device.Start());
  auto one = mono.RequestAudio(2);
  ASSERT_EQ(3u, one.size());
  // The engine's count goes on from 3, so these are calls 4 and 5. With one channel the reply is 1
  // + 2 * 1 = 3 frames.
  EXPECT_TRUE(AllEqual(one[1], 40.0f));
  EXPECT_TRUE(AllEqual(one[2], 50.0f));
  EXPECT_TRUE(engine.secondWasNull.load());
}

// A sink written with msgpack-c packs its doubles with pack(double), which
// turns whole numbers into integers: its rate and its request time still count.
TEST(SocketDevice, SinkPackingWithMsgpackC) {
  // Keeps the time handed to the engine for its latest block and leaves the samples alone; this
  // test is about times.
  struct Timing {
    static void Callback(void* context, uint32_t, const float* const*, float* const* outputs, uint32_t timeMs, bool) {
      static_cast<std::atomic<uint32_t>*>(context)->store(timeMs);
      (void)outputs;
    }
  };
  Server server;
  Sink sink = server.NewSink();
  std::string connect = Sink::Pack([](msgpack::packer<msgpack::sbuffer>& pk, msgpack::sbuffer&) {
    pk.pack_array(3);
    pk.pack(std::string("Recorder"));
    pk.pack(48000.0);
    pk.pack(2u);
  });
  // Byte 10 is where the rate begins: one byte for the array, one for the string's header and
  // eight for "Recorder". 0xCD announces a 16-bit integer.
  ASSERT_EQ(char(0xCD), connect[10]) << "msgpack-c sends 48000.0 as an integer";
  sink.Send("CONNECT_REQUEST", &connect);
  auto ok = sink.Receive();
  ASSERT_EQ(2u, ok.size());
  EXPECT_EQ("CONNECT_OK", ok[0]);
  server.device.Poll();
  EXPECT_EQ(checked_value<float>(48000.0f), server.device.GetReportedSampleRate());

  std::atomic<uint32_t> heard{0};
  String error;
  ASSERT_EQ(0, server.device.Open(&Timing::Callback, &heard, 44100, {}, {}, {}, {0, 1}, {}, 2u, 2u, error));
  EXPECT_EQ(48000.0f, server.device.GetSampleRate());
  ASSERT_EQ(0u, server.device.Start());
  // A whole-number request time 10 to 11 s ahead: the block is heard that much later.
  const double ahead = std::floor(Util::GetTimeSeconds()) + 11.0;
  std::string request = Sink::Pack([&](msgpack::packer<msgpack::sbuffer>& pk, msgpack::sbuffer&) {
    pk.pack_array(2);
    pk.pack(1u);
    pk.pack(ahead);
  });
  sink.Send("SINK_REQUEST_AUDIO", &request);
  const uint32_t before = uint32_t(Util::GetTimeMs());
  ASSERT_EQ(3u, sink.Receive().size());
  // Subtracting unsigned values and then reading the result as signed stays right when the
  // millisecond clock wraps between the two.
  const int32_t lead = int32_t(heard.load() - before);
  // The nominal lead is 10 to 11 s, with room for delays on both sides. A request time that was
  // ignored would give a lead near 0.
  EXPECT_GE(lead, 9000) << "the whole-number request time was read";
  EXPECT_LE(lead, 11500);

  // Request times no clock reaches are held at the furthest lead the
  // wrapping millisecond time can show; a NaN adds nothing.
  struct Far {
    const char* what;
    double time;
    int64_t atLeast, atMost;
  };
  // The furthest lead is 2^31 - 1 = 2147483647 ms. The bounds leave 3647 ms below and 1000 ms
  // above it, because the server and the test read the clock at slightly different moments.
  const Far far[] = {{"1e300 s", 1e300, 2147480000, 2147484647},
                     {"infinity", HUGE_VAL, 2147480000, 2147484647},
                     {"NaN", std::nan(""), -500, 500}};
  for (const Far& f : far) {
    SCOPED_TRACE(f.what);
    std::string p = Sink::Pack([&](msgpack::packer<msgpack::sbuffer>&, msgpack::sbuffer& buf) {
      // An array of two whose first element is 1 block, written by hand. The time follows as a
      // true float, since pack(double) might turn it into something else.
      buf.write("\x92\x01", 2);
      Sink::PackFloat64(buf, f.time);
    });
    sink.Send("SINK_REQUEST_AUDIO", &p);
    const uint32_t sent = uint32_t(Util::GetTimeMs());
    ASSERT_EQ(3u, sink.Receive().size());
    // The lead modulo 2^32, a few milliseconds early read as negative.
    int64_t got = int64_t(uint32_t(heard.load() - sent));
    // A block timed 3 ms before sent reads as 4294967293, which becomes -3 here. Reading the
    // difference as int32_t, as above, would not do: a lead slightly over 2^31 - 1 would turn
    // negative.
    if (got > int64_t(0xFFFFFFFFu) - 1000) got -= int64_t(1) << 32;
    EXPECT_GE(got, f.atLeast);
    EXPECT_LE(got, f.atMost);
  }
}

TEST(SocketDevice, OpenResultsAndStates) {
  Server server;
  DeviceZMQ& d = server.device;
  Engine engine;
  String error;
  auto open = [&](float rate, std::vector<uint32_t> outputs) {
    return d.Open(&Engine::Callback, &engine, rate, {}, {}, {}, outputs, {}, 2u, 2u, error);
  };
  // Channel 1 alone is refused, though {1, 0} opens further down: an index has to lie below the
  // number of channels listed.
  EXPECT_EQ(OpenResult::ChannelOutOfRange, open(44100, {1}));
  EXPECT_EQ(OpenResult::NoOutputChannels, open(44100, {}));
  // With no sink connected, a rate of 0 and no fallback rates, there is nothing to take a rate
  // from.
  EXPECT_EQ(OpenResult::NoSampleRate, open(0, {0, 1}));
  std::vector<uint32_t> many(ZMQ::MaxSinkChannels + 1);
  for (uint32_t i = 0; i < many.size(); ++i) many[i] = i;
  EXPECT_EQ(OpenResult::ChannelOutOfRange, open(44100, many)) << "channel 24: beyond the 24 the server serves";
  // A failed Open leaves the device Closed, so it can be tried again without a Close.
  EXPECT_EQ(DeviceState::Closed, d.GetState());
  EXPECT_EQ(StartResult::NotOpen, d.Start());
  EXPECT_EQ(0u, d.GetOutputChannelCount());
  EXPECT_TRUE(d.GetDefaultOutputChannels().empty());

  ASSERT_EQ(OpenResult::Opened, open(44100, {1, 0}));
  EXPECT_EQ(44100.0f, d.GetSampleRate()) << "no sink: the requested rate";
  // No frame count was given, and the device settles on its block of 2048 frames.
  EXPECT_EQ(2048u, d.GetBufferSize());
  EXPECT_EQ(OpenResult::NotClosed, open(44100, {0, 1}));
  EXPECT_EQ(2u, d.GetOutputChannelCount());
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), d.GetDefaultOutputChannels());
  EXPECT_STREQ("Channel 2", d.GetOutputChannelName(1).CStr());
  EXPECT_EQ(0u, d.GetOutputChannelName(2).Length()) << "no third channel";
  // The chosen channels come back in the order they were asked for, whereas the default ones are
  // in ascending order.
  EXPECT_EQ((std::vector<uint32_t>{1, 0}), d.GetOutputChannels());

  ASSERT_EQ(StartResult::Started, d.Start());
  EXPECT_EQ(StartResult::NotOpen, d.Start()) << "the socket device answers 1 while running";
  // The channel count is 2 while Open but 0 when Closed, and 0 again while Running.
  EXPECT_EQ(0u, d.GetOutputChannelCount());
  d.Close();
  EXPECT_EQ(DeviceState::Running, d.GetState()) << "closes only from Open";
  d.Stop();
  EXPECT_EQ(DeviceState::Open, d.GetState());
  // A second Stop on a device that is merely Open changes nothing, and Close still works after it.
  d.Stop();
  d.Close();
  EXPECT_EQ(DeviceState::Closed, d.GetState());

  // Dropping index 24 leaves 0 to 23, exactly the most the server serves.
  many.pop_back();
  ASSERT_EQ(OpenResult::Opened, open(44100, many)) << "24 channels";
  EXPECT_EQ(24u, d.GetOutputChannelCount());
  d.Close();

  ASSERT_EQ(OpenResult::Opened, open(44100, {0, 1}));
  ASSERT_EQ(StartResult::Started, d.Start());
  d.RequestStop();
  EXPECT_TRUE(d.IsStopping());
  // Destroyed while stopping: the stop reply is collected, then the server ends.
}

TEST(SocketDevice, PortInUseReachesTheCaller) {
  // Has to live to the end of the test, since it is what keeps the port occupied.
  Server taken;
  std::string endpoint = taken.device.GetDataEndpoint().StdString();
  uint16_t port = uint16_t(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));

  std::unique_ptr<DriverBridge> bridge(new DriverBridge([](std::vector<DeviceInfo>&) {}));
  EXPECT_EQ(ZMQ::DefaultDataPort, bridge->GetSocketDevicePort());
  // Set before the bridge moves into the pool, which passes it on when the socket device is
  // created.
  bridge->SetSocketDevicePort(port);
  Vodove::DevicePool pool(nullptr, true, false, true, std::move(bridge));
  // Puts a working device in place first, so the check after the failure shows that it was given
  // up before the new one was made.
  pool.CreateDevice(DriverType::Null, 0, 0);
  ASSERT_NE(nullptr, pool.GetDevice());
  // The bind error passes through CreateDevice as an exception; it is not turned into a null
  // device without a word.
  try {
    pool.CreateDevice(DriverType::ZMQ, 0, 0);
    FAIL() << "the bind must fail";
  } catch (const zmq::error_t& e) {
    EXPECT_EQ(EADDRINUSE, e.num());
  }
  EXPECT_EQ(nullptr, pool.GetDevice()) << "the old device is gone and none is in use";

  EXPECT_STREQ("tcp://127.0.0.1:26264", DeviceZMQ().GetDataEndpoint().CStr()) << "the default port, unbound";
}

}  // namespace
