#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

#include "Vodove/DeviceCA.h"
#include "Vodove/NullDevice.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"

namespace {

using namespace Vodove::DriverBridge;
using CA::DeviceCA;

// PortAudio over ALSA with a configuration of our own: "tavronull" discards
// the audio, "default" writes it interleaved as raw floats to a file.
class PlatformDevice : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "tavro-devices-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
    folder_ = pattern;
    output_ = folder_ + "/out.raw";
    const std::string config = folder_ + "/alsa.conf";
    std::ofstream(config) << "pcm.tavronull { type null }\n"
                             "pcm.!default { type file slave.pcm \"tavronull\" file \""
                          << output_ << "\" format \"raw\" }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    bridge_.reset(new DriverBridge());
    bridge_->Enumerate(false);
    for (const DeviceInfo& d : bridge_->GetDeviceList()) {
      if (d.name == "tavronull") discard_ = d.deviceID;
      if (d.name == "default") file_ = d.deviceID;
    }
  }
  void TearDown() override {
    bridge_.reset();
    unsetenv("ALSA_CONFIG_PATH");
    std::remove(output_.c_str());
    std::remove((folder_ + "/alsa.conf").c_str());
    std::remove(folder_.c_str());
  }
  std::vector<float> ReadOutput() {
    std::ifstream in(output_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }

  std::string folder_, output_;
  std::unique_ptr<DriverBridge> bridge_;
  int discard_ = -1, file_ = -1;
};

thread_local bool onTestThread = false;

struct Engine {
  std::atomic<uint32_t> calls{0};
  std::atomic<uint32_t> testThreadCalls{0};
  std::atomic<uint32_t> frames{0};
  std::atomic<bool> inputsOk{true};
  std::atomic<int> heap{-1}, blocking{-1};
  bool countInside = false;
  static void Callback(void* context, uint32_t frames, const float* const* inputs, float* const* outputs, uint32_t,
                       bool) {
    auto* e = static_cast<Engine*>(context);
    e->frames = frames;
    if (!inputs || !inputs[0] || !inputs[1]) e->inputsOk = false;
    for (uint32_t i = 0; outputs && i < frames; ++i) outputs[0][i] = 0.25f;
    ++e->calls;
    if (onTestThread) ++e->testThreadCalls;
  }
};

void WaitFor(const std::function<bool()>& done, Device* poll = nullptr) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (poll) poll->Poll();
  }
}

TEST_F(PlatformDevice, EnumerationListsThePortAudioDevices) {
  ASSERT_GE(discard_, 0);
  ASSERT_GE(file_, 0);
  const auto& list = bridge_->GetDeviceList();
  ASSERT_EQ(3u, list.size());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(DriverType::CA, list[i].driverType);
    EXPECT_EQ(checked_value<unsigned>(128u), list[i].outputChannels);
    EXPECT_EQ(checked_value<unsigned>(128u), list[i].inputChannels);
  }
  EXPECT_TRUE(list[size_t(file_)].isDefault);
  EXPECT_FALSE(list[size_t(discard_)].isDefault);
  EXPECT_EQ(DriverType::Null, list[2].driverType);
  EXPECT_FALSE(list[2].isDefault) << "a platform output exists";
}

TEST_F(PlatformDevice, OpenResults) {
  ASSERT_GE(discard_, 0);
  Engine e;
  String error;
  struct Case {
    const char* what;
    int in, out;
    std::vector<uint32_t> inputs, outputs;
    checked_value<unsigned> frames;
    int32_t want;
  };
  const Case cases[] = {
      {"no device", -1, -1, {}, {0, 1}, 256u, OpenResult::NoDevice},
      {"an index beyond the list", -1, 99, {}, {0, 1}, 256u, OpenResult::NoDevice},
      {"output channel beyond the device", -1, discard_, {}, {0, 128}, 256u, OpenResult::ChannelOutOfRange},
      {"inputs without an input device", -1, discard_, {0}, {0, 1}, 256u, OpenResult::ChannelOutOfRange},
      {"no channels at all", discard_, discard_, {}, {}, 256u, OpenResult::NoOutputChannels},
      {"zero frames", -1, discard_, {}, {0, 1}, 0u, OpenResult::BufferSizeFailed},
      {"beyond the maximum", -1, discard_, {}, {0, 1}, 4096u, OpenResult::BufferSizeFailed},
      {"output only", -1, discard_, {}, {0, 1}, 256u, OpenResult::Opened},
      {"duplex", discard_, discard_, {0, 1}, {1}, {}, OpenResult::Opened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceCA d(c.in, c.out);
    EXPECT_EQ(c.want, d.Open(&Engine::Callback, &e, 48000, {}, {}, c.inputs, c.outputs, c.frames, 2u, 2u, error));
    EXPECT_EQ(c.want == 0 ? DeviceState::Open : DeviceState::Closed, d.GetState());
    if (c.want != 0) continue;
    EXPECT_EQ(48000.0f, d.GetSampleRate());
    EXPECT_EQ(c.frames.valid() ? *c.frames : 2048u, d.GetBufferSize());
    EXPECT_EQ(c.inputs, d.GetInputChannels());
    EXPECT_EQ(c.outputs, d.GetOutputChannels());
    EXPECT_EQ(128u, d.GetOutputChannelCount());
    EXPECT_STREQ("Channel 128", d.GetOutputChannelName(127).CStr());
    EXPECT_EQ(0u, d.GetOutputChannelName(128).Length());
    EXPECT_EQ(OpenResult::NotClosed, d.Open(&Engine::Callback, &e, 44100, {}, {}, {}, {0}, 256u, 2u, 2u, error));
  }
  // Rates the device refuses fall back in order, then to the device's own.
  struct RateCase {
    float rate;
    checked_value<float> f1, f2;
    float want;
  };
  const RateCase rates[] = {
      {5e6f, 96000.0f, 22050.0f, 96000},
      {5e6f, 1.0f, 22050.0f, 22050},
      {5e6f, checked_value<float>(), 32000.0f, 32000},
      {1.0f, 1.0f, 1.0f, 44100},
      {0.0f, checked_value<float>(), checked_value<float>(), 44100},
  };
  for (const RateCase& c : rates) {
    SCOPED_TRACE(c.want);
    DeviceCA d(-1, discard_);
    ASSERT_EQ(0, d.Open(&Engine::Callback, &e, c.rate, c.f1, c.f2, {}, {0, 1}, 256u, 2u, 2u, error));
    EXPECT_EQ(c.want, d.GetSampleRate());
  }

  DeviceCA d(-1, discard_);
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), d.GetDefaultOutputChannels());
  EXPECT_TRUE(d.GetDefaultInputChannels().empty()) << "no input device chosen";
  EXPECT_EQ(checked_value<float>(44100.0f), d.GetDeviceSampleRate());
  EXPECT_EQ(StartResult::NotOpen, d.Start());
}

TEST_F(PlatformDevice, RunsStopsAfterTwoCyclesAndCloses) {
  ASSERT_GE(discard_, 0);
  Engine e;
  String error;
  DeviceCA d(discard_, discard_);
  ASSERT_EQ(0, d.Open(&Engine::Callback, &e, 48000, {}, {}, {0, 1}, {0, 1}, 256u, 2u, 2u, error)) << error.CStr();
  ASSERT_EQ(StartResult::Started, d.Start());
  EXPECT_EQ(StartResult::Started, d.Start()) << "running answers 0";
  WaitFor([&] { return e.calls.load() >= 5; });
  ASSERT_GE(e.calls.load(), 5u);
  EXPECT_EQ(256u, e.frames.load());
  EXPECT_TRUE(e.inputsOk.load()) << "two input channels";
  d.Close();
  EXPECT_EQ(DeviceState::Running, d.GetState()) << "Close does nothing while running";

  d.RequestStop();
  EXPECT_TRUE(d.IsStopping());
  WaitFor([&] { return d.GetState() == DeviceState::Open; }, &d);
  ASSERT_EQ(DeviceState::Open, d.GetState());
  EXPECT_FALSE(d.IsStopping()) << "the stop is complete";
  uint32_t after = e.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(after, e.calls.load());
  d.Close();
  EXPECT_EQ(DeviceState::Closed, d.GetState());
  EXPECT_FALSE(d.GetSampleRate() > 0);

  ASSERT_EQ(0, d.Open(&Engine::Callback, &e, 44100, {}, {}, {}, {0, 1}, 512u, 2u, 2u, error));
  ASSERT_EQ(StartResult::Started, d.Start());
  d.Stop();
  EXPECT_EQ(DeviceState::Open, d.GetState()) << "Stop halts at once";
  ASSERT_EQ(StartResult::Started, d.Start());
  // Destroyed while running: stopped, then closed.
}

// Outputs left out of the output list are silent on the device.
TEST_F(PlatformDevice, UnselectedChannelsAreSilent) {
  ASSERT_GE(file_, 0);
  Engine e;
  String error;
  {
    DeviceCA d(-1, file_);
    ASSERT_EQ(0, d.Open(&Engine::Callback, &e, 48000, {}, {}, {}, {1}, 64u, 2u, 2u, error)) << error.CStr();
    ASSERT_EQ(StartResult::Started, d.Start());
    WaitFor([&] { return e.calls.load() >= 50; });
    d.Stop();
    d.Close();
  }
  std::vector<float> samples = ReadOutput();
  ASSERT_GT(samples.size(), 2u * 64u * 50u);
  size_t signal = 0, wrong = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    if (samples[i] != 0.0f) ++wrong;  // channel 0 was not selected
    if (samples[i + 1] == 0.25f)
      ++signal;
    else if (samples[i + 1] != 0.0f)
      ++wrong;
  }
  EXPECT_EQ(0u, wrong);
  EXPECT_GE(signal, 50u * 64u) << "the engine's channel 0 is the device's channel 1";
}

// The stream's thread parks inside the engine's callback, holding the device
// lock; a cycle that cannot take the lock writes zeros and skips the engine.
TEST_F(PlatformDevice, ACycleThatCannotTakeTheLockWritesZeros) {
  ASSERT_GE(discard_, 0);
  struct Parking {
    std::atomic<bool> hold{false}, inside{false};
    std::atomic<uint32_t> calls{0}, testThreadCalls{0};
    static void Callback(void* context, uint32_t, const float* const*, float* const* outputs, uint32_t, bool) {
      auto* p = static_cast<Parking*>(context);
      if (onTestThread) {
        ++p->testThreadCalls;
        outputs[0][0] = 1.0f;
        return;
      }
      ++p->calls;
      while (p->hold.load()) {
        p->inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  } parking;
  String error;
  DeviceCA d(-1, discard_);
  ASSERT_EQ(0, d.Open(&Parking::Callback, &parking, 48000, {}, {}, {}, {0, 1}, 128u, 2u, 2u, error));
  parking.hold = true;
  ASSERT_EQ(StartResult::Started, d.Start());
  WaitFor([&] { return parking.inside.load(); });
  ASSERT_TRUE(parking.inside.load());
  std::vector<float> out(2 * 128, 7.0f);
  float* outputs[2] = {out.data(), out.data() + 128};
  const uint64_t skippedBefore = d.GetSkippedBlockCount();
  onTestThread = true;
  DeviceCA::StreamCallback(nullptr, outputs, 128, nullptr, 0, &d);
  onTestThread = false;
  parking.hold = false;
  EXPECT_EQ(skippedBefore + 1, d.GetSkippedBlockCount());
  EXPECT_EQ(0u, parking.testThreadCalls.load());
  EXPECT_EQ(std::vector<float>(2 * 128, 0.0f), out);
  d.Stop();
}

// The device's own part of a cycle, called as the stream would call it; the
// stream's thread competes for the lock, so cycles run until 20 reached the
// engine from here.
TEST_F(PlatformDevice, ACycleNeitherAllocatesNorWaits) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  ASSERT_GE(discard_, 0);
  Engine e;
  String error;
  DeviceCA d(discard_, discard_);
  ASSERT_EQ(0, d.Open(&Engine::Callback, &e, 48000, {}, {}, {0, 1}, {0, 1}, 128u, 2u, 2u, error));
  ASSERT_EQ(StartResult::Started, d.Start());
  std::vector<float> in(2 * 128), out(2 * 128);
  const float* inputs[2] = {in.data(), in.data() + 128};
  float* outputs[2] = {out.data(), out.data() + 128};
  onTestThread = true;
  TestSupport::HeapCounter::Begin();
  TestSupport::LockCounter::Begin();
  for (int i = 0; i < 1000000 && e.testThreadCalls.load() < 20; ++i)
    DeviceCA::StreamCallback(inputs, outputs, 128, nullptr, 0, &d);
  auto locks = TestSupport::LockCounter::End();
  EXPECT_EQ(0u, TestSupport::HeapCounter::End());
  onTestThread = false;
  EXPECT_EQ(0u, locks.blocking);
  EXPECT_EQ(20u, e.testThreadCalls.load());
}

// The file device over the null device takes blocks as fast as they come:
// it is stopped from its callback once a few seconds of audio went through
// it far faster than they play, and says so once; the file it wrote holds a
// few seconds of audio, not the gigabytes a free run writes. A file that
// cannot grow (its size capped below those seconds) ends the stream on a
// write error, which is told as the stream's end. (The test's files are
// capped, so a device that is not stopped fails the test instead of filling
// the disk.)
TEST_F(PlatformDevice, AnUnpacedDeviceOrAnEndedStreamIsStoppedAndSaysWhy) {
  ASSERT_GE(file_, 0);
  const unsigned rate = 48000;
  const struct Case {
    size_t cap;
    const char* told;
  } cases[] = {{size_t(64) << 20, "times as fast as it plays"}, {size_t(256) << 10, "ended by itself"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    std::remove(output_.c_str());
    struct rlimit before {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    struct rlimit capped = before;
    capped.rlim_cur = c.cap;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &capped));
    Engine e;
    String error, fault;
    size_t written = 0;
    {
      DeviceCA d(-1, file_);
      ASSERT_EQ(0, d.Open(&Engine::Callback, &e, float(rate), {}, {}, {}, {0, 1}, 256u, 2u, 2u, error))
          << error.CStr();
      ASSERT_EQ(StartResult::Started, d.Start());
      // Bounded by the file's cap, not by time: an unpaced device reaches
      // it within seconds, and the stream ends there.
      for (int after = 0; after < 2000;) {
        fault = d.TakeFault();
        struct stat st {};
        written = ::stat(output_.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
        if (!fault.IsEmpty()) break;
        if (written >= c.cap) ++after;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      const uint32_t calls = e.calls.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(calls, e.calls.load()) << "the stream goes on after the fault";
      EXPECT_TRUE(d.TakeFault().IsEmpty()) << "told once";
      d.Stop();
      d.Close();
      EXPECT_EQ(DeviceState::Closed, d.GetState());
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(fault.IsEmpty()) << "the device ran on until the file reached " << written << " bytes";
    EXPECT_NE(std::string::npos, fault.StdString().find(c.told)) << fault.CStr();
    // Two channels of floats for the window's seconds, and the silence the
    // stream primes the device's buffer with (some seconds for this device).
    EXPECT_LE(written, size_t(DeviceCA::kPaceWindowSeconds) * 4 * rate * 2 * sizeof(float));
  }
}

// An ALSA configuration the audio library cannot start with (its ALSA layer
// would end the program): nothing but the null device is listed, the reason
// names what ALSA could not read, and a platform device opened all the same
// fails with that reason. Each case, then a good configuration again, which
// lists its devices as before.
TEST(PlatformDeviceRefused, AnUnusableAlsaConfigurationListsOnlyTheNullDeviceAndSaysWhy) {
  std::string pattern = testing::TempDir() + "tavro-alsa-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
  const std::string folder = pattern;
  const std::string colon = folder + "/with:colon";
  ASSERT_EQ(0, mkdir(colon.c_str(), 0700));
  const std::string empty = folder + "/empty.conf", noDefault = folder + "/nodefault.conf",
                    good = folder + "/good.conf";
  std::ofstream(empty) << "";
  std::ofstream(noDefault) << "pcm.other { type null }\n";
  std::ofstream(good) << "pcm.tavronull { type null }\npcm.!default { type plug slave.pcm \"tavronull\" }\n";
  const struct {
    std::string path;
    std::vector<std::string> named;  // what the reason names as unreadable
  } cases[] = {
      {colon, {folder + "/with\"", "\"colon\""}},
      {folder + "/missing.conf", {"\"" + folder + "/missing.conf\""}},
      {folder, {"\"" + folder + "\""}},
      {empty, {}},
      {noDefault, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(0, setenv("ALSA_CONFIG_PATH", c.path.c_str(), 1));
    DriverBridge bridge;
    bridge.Enumerate(false);
    ASSERT_EQ(1u, bridge.GetDeviceList().size());
    EXPECT_EQ(DriverType::Null, bridge.GetDeviceList()[0].driverType);
    EXPECT_TRUE(bridge.GetDeviceList()[0].isDefault);
    const std::string why = bridge.GetPlatformError().StdString();
    EXPECT_NE(why.find("defines no default device"), std::string::npos) << why;
    for (const std::string& name : c.named) EXPECT_NE(why.find(name), std::string::npos) << why;
    EXPECT_EQ(why.find(good), std::string::npos) << why;
    DeviceCA device(-1, 0);
    String error;
    EXPECT_EQ(OpenResult::DriverError, device.Open(&Engine::Callback, nullptr, 48000, {}, {}, {}, {0, 1}, 128u, 2u,
                                                   2u, error));
    EXPECT_EQ(why, error.StdString());
  }
  ASSERT_EQ(0, setenv("ALSA_CONFIG_PATH", good.c_str(), 1));
  DriverBridge bridge;
  bridge.Enumerate(false);
  EXPECT_TRUE(bridge.GetPlatformError().IsEmpty()) << bridge.GetPlatformError().StdString();
  ASSERT_EQ(3u, bridge.GetDeviceList().size());
  EXPECT_EQ(DriverType::CA, bridge.GetDeviceList()[0].driverType);
  unsetenv("ALSA_CONFIG_PATH");
  for (const std::string& f : {empty, noDefault, good, colon, folder}) std::remove(f.c_str());
}

}  // namespace
