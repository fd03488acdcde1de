#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/UIProbe.h"
#include "Vodove/Hosting/tests/HostingTestSupport.h"
#include "Vodove/Hosting/tests/bundles/LV2GainProbe.h"
#include "Vodove/MIDI/MIDIEvent.h"
#include "app-frame/AppLog.h"
#include "tests/support/AllocationLimit.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/InstalledLV2Bundle.h"
#include "tests/support/LockCounter.h"
#include "ui/cocoa/tests/XvfbServer.h"

#include <X11/Xlib.h>
#include <lv2/ui/ui.h>

extern char** environ;

using Vodove::LV2Plugin;
using Vodove::PluginID;

namespace {

const char* const kGain = "urn:tavro:test:lv2-gain";
const char* const kInstrument = "urn:tavro:test:lv2-instrument";
const char* const kControls = "urn:tavro:test:lv2-controls";
const char* const kBrokenUI = "urn:tavro:test:lv2-broken-ui";
const char* const kOwnUI = "urn:tavro:test:lv2-own-ui";
const char* const kCrashingUI = "urn:tavro:test:lv2-crashing-ui";

// The plug-ins are found through LV2_PATH, which names only the test bundles.
class LV2PluginTest : public ::testing::Test {
 private:
  Vodove::Test::TestLV2Path lv2Path_;
};

struct Stereo {
  explicit Stereo(uint32_t frames) : left(frames), right(frames) {
    for (uint32_t i = 0; i < frames; ++i) {
      left[i] = 0.001f * static_cast<float>(i % 500) - 0.25f;
      right[i] = -0.5f * left[i] + 0.125f;
    }
    table[0] = left.data();
    table[1] = right.data();
  }
  void Silence() {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
  }
  std::vector<float> left, right;
  float* table[2];
};

uint32_t ParameterIndex(LV2Plugin& p, const char* name) {
  for (uint32_t i = 0; i < p.getNumParameters(); ++i)
    if (p.getParameterName(i) == String(name)) return i;
  ADD_FAILURE() << "no parameter " << name;
  return 0;
}

// What the log file holds.
std::string LogText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(LV2PluginTest, GainLoadsWithItsIdentityAndParameters) {
  LV2Plugin gain(kGain, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(gain.isLoaded());
  EXPECT_EQ(gain.getFailureStage(), 0u);
  EXPECT_EQ(gain.getKind(), 5u);
  EXPECT_EQ(gain.getPluginID().ToString(), String("LV2: urn:tavro:test:lv2-gain"));
  EXPECT_EQ(gain.getName(), String("Tavro Test Gain"));
  EXPECT_EQ(gain.getLibraryPath(), String(TAVRO_TEST_LV2_GAIN_LIBRARY));
  EXPECT_FALSE(gain.isInstrument());
  uint32_t in = 0, out = 0;
  gain.getIOCounts(in, out);
  EXPECT_EQ(in, 2u);
  EXPECT_EQ(out, 2u);

  // Control inputs are the parameters; the latency output is not.
  ASSERT_EQ(gain.getNumParameters(), 2u);
  EXPECT_EQ(gain.getParameterName(0), String("Gain"));
  EXPECT_EQ(gain.getParameterName(1), String("Delay"));
  Vodove::PluginParamInfo info = gain.getParameterInfo(0);
  EXPECT_EQ(info.kind, 0u);
  EXPECT_EQ(info.minimum, 0.0f);
  EXPECT_EQ(info.maximum, 4.0f);
  EXPECT_EQ(info.defaultValue, 1.0f);
  EXPECT_EQ(gain.getParameterValue(1, 0), 1.0f);
  info = gain.getParameterInfo(2);
  EXPECT_GT(info.minimum, info.maximum);  // out of range: the empty range
  EXPECT_TRUE(gain.getParameterName(2).IsNull());
  EXPECT_EQ(gain.getLatency(0), 0u);
  checked_value<bool> editor = gain.hasEditor();
  EXPECT_TRUE(editor.valid() && *editor);
  // The generic editor: one row per parameter, in a parent of the window layer.
  int width = 0, height = 0;
  gain.getEditorSize(width, height);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  int parent = 0;
  EXPECT_FALSE(gain.openEditor(nullptr, 0, 0));
  EXPECT_TRUE(gain.openEditor(&parent, 0, 0));
  EXPECT_TRUE(gain.isEditorOpen());
  EXPECT_FALSE(gain.openEditor(&parent, 0, 0));
  gain.closeEditor();
  EXPECT_FALSE(gain.isEditorOpen());
}

// Blocks longer than the announced maximum go to the plug-in in pieces; the
// plug-in answers a longer block with NaN.
TEST_F(LV2PluginTest, AGainOfTwoDoublesTheSamples) {
  LV2Plugin gain(kGain, DSP::kChannelConfigStereo, false, 48000.0f, 256u);
  ASSERT_TRUE(gain.isLoaded());
  gain.setParameterValue(1, ParameterIndex(gain, "Gain"), 2.0f);
  const uint32_t frames = 1000;
  Stereo block(frames), original(frames);
  gain.render(frames, 2, block.table);
  for (uint32_t i = 0; i < frames; ++i) {
    ASSERT_EQ(block.left[i], 2.0f * original.left[i]) << i;
    ASSERT_EQ(block.right[i], 2.0f * original.right[i]) << i;
  }
}

// The test gain's probe, with its library kept loaded and the hook cleared.
class GainProbe {
 public:
  GainProbe() : handle_(dlopen(TAVRO_TEST_LV2_GAIN_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
    auto fn = handle_ ? reinterpret_cast<LV2GainProbeFunction>(dlsym(handle_, "tavro_test_gain_probe")) : nullptr;
    probe_ = fn ? fn() : nullptr;
    clear();
  }
  ~GainProbe() {
    clear();
    if (handle_) dlclose(handle_);
  }
  LV2GainProbe* operator->() { return probe_; }
  bool ok() const { return probe_ != nullptr; }

 private:
  void clear() {
    if (!probe_) return;
    probe_->duringRun = nullptr;
    probe_->user = nullptr;
    probe_->restoresDuringRun = 0;
  }
  void* handle_;
  LV2GainProbe* probe_ = nullptr;
};

// Values and state handed over from the UI side while the plug-in runs on the
// processing side: the plug-in's control never changes under its run, the
// value reaches it at the next block, and a state restore waits for the run to
// end (the host's plug-in lock does not cover the UI side's state calls).
TEST_F(LV2PluginTest, UISideValuesAndStateNeverChangeARunningBlock) {
  GainProbe probe;
  ASSERT_TRUE(probe.ok());
  LV2Plugin gain(kGain, DSP::kChannelConfigStereo, false, 48000.0f, 64u);
  ASSERT_TRUE(gain.isLoaded());
  std::vector<uint8_t> state;
  gain.saveState(0, state);
  const uint32_t index = ParameterIndex(gain, "Gain");

  struct During {
    LV2Plugin* plugin;
    uint32_t index;
    float seen = -1.0f;
  } during{&gain, index};
  probe->user = &during;
  probe->duringRun = [](void* user) {
    auto* d = static_cast<During*>(user);
    d->plugin->setParameterValue(DSP::kUIThread, d->index, 3.0f);
    d->seen = d->plugin->getParameterValue(DSP::kUIThread, d->index);
  };
  Stereo block(64);
  gain.render(64, 2, block.table);
  EXPECT_EQ(probe->gainBefore, 1.0f);
  EXPECT_EQ(probe->gainAfter, 1.0f);  // the port stayed as the run began
  EXPECT_EQ(during.seen, 3.0f);       // the UI side reads what it set
  probe->duringRun = nullptr;
  gain.render(64, 2, block.table);
  EXPECT_EQ(probe->gainBefore, 3.0f);  // the next block has it

  // A restore from another thread while a block runs.
  struct Restore {
    LV2Plugin* plugin;
    const std::vector<uint8_t>* state;
    LV2GainProbe* probe;
    std::thread ui;
  } restore{&gain, &state, probe.operator->(), std::thread()};
  probe->user = &restore;
  probe->duringRun = [](void* user) {
    auto* r = static_cast<Restore*>(user);
    if (r->ui.joinable()) return;
    r->ui = std::thread([r] {
      r->plugin->restoreState(DSP::kUIThread, static_cast<uint32_t>(r->state->size()), r->state->data());
    });
    // Long enough for an unguarded restore to reach the plug-in.
    for (int i = 0; i < 200 && r->probe->restoresDuringRun == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  gain.render(64, 2, block.table);
  probe->duringRun = nullptr;
  ASSERT_TRUE(restore.ui.joinable());
  restore.ui.join();
  EXPECT_EQ(probe->restoresDuringRun.load(), 0);
  EXPECT_EQ(gain.getParameterValue(DSP::kUIThread, index), 1.0f);  // restored
}

TEST_F(LV2PluginTest, LatencyIsTheLatencyPortAfterABlock) {
  LV2Plugin gain(kGain, DSP::kChannelConfigStereo, false, 44100.0f);
  ASSERT_TRUE(gain.isLoaded());
  gain.setParameterValue(1, ParameterIndex(gain, "Delay"), 37.0f);
  std::vector<float> left(128, 0.0f), right(128, 0.0f);
  left[0] = 1.0f;
  float* table[2] = {left.data(), right.data()};
  gain.render(128, 2, table);
  EXPECT_EQ(gain.getLatency(0), 37u);
  // The impulse comes out 37 frames late.
  for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(left[i], i == 37 ? 1.0f : 0.0f) << i;
}

// The latency port read after a run that changed it is a change noted for
// the host element: its next UI idle step tells the UI side's latency
// readers, and its next block the processing side's, once each. The value
// the load read is no change.
TEST_F(LV2PluginTest, ALatencyPortThatChangesReachesTheHostElementOnce) {
  Vodove::ElementHostImpl host;
  Vodove::PluginHost element(&host, DSP::kChannelConfigStereo, nullptr, nullptr, String(), 44100.0f, String());
  element.setPluginID(PluginID::makeLV2(String(kGain)), true);
  ASSERT_NE(element.getPlugin(), nullptr);
  ASSERT_TRUE(element.getPlugin()->isLoaded());
  Stereo block(64);
  element.Process(64, block.table);
  element.UpdateUI();
  element.Process(64, block.table);
  host.consumeDSPSideChange();
  const uint32_t before = host.getParamChangeCount();
  EXPECT_EQ(element.GetLatency(DSP::kUIThread), 0u);

  auto& gain = static_cast<LV2Plugin&>(*element.getPlugin());
  gain.setParameterValue(DSP::kUIThread, ParameterIndex(gain, "Delay"), 37.0f);
  element.Process(64, block.table);
  EXPECT_EQ(element.GetLatency(DSP::kDSPThread), 37u);
  EXPECT_EQ(host.getParamChangeCount(), before) << "nothing is passed on from the processing side";
  element.UpdateUI();
  EXPECT_EQ(host.getParamChangeCount(), before + 1) << "the UI idle step tells the UI side";
  EXPECT_FALSE(host.consumeDSPSideChange());
  element.Process(64, block.table);
  EXPECT_EQ(host.getParamChangeCount(), before + 2) << "the next block tells the processing side";
  EXPECT_TRUE(host.consumeDSPSideChange());
  element.Process(64, block.table);
  element.UpdateUI();
  EXPECT_EQ(host.getParamChangeCount(), before + 2) << "an unchanged port is no change";
}

// The Debian LSP compressor's gains are factors of a unit of its own,
// labelled "gain", which its editor shows in decibels: those ports say so,
// its times in milliseconds do not.
TEST(LSPCompressorPorts, GainsOfTheirOwnUnitAreFactors) {
  const TestSupport::InstalledLV2Bundle lsp("/usr/lib/lv2/lsp-plugins.lv2", "compressor_stereo.ttl");
  if (!lsp.ready()) GTEST_SKIP() << "the LSP compressor is not installed: run scripts/install-deps";
  Vodove::ElementHostImpl host;
  Vodove::PluginHost element(&host, DSP::kChannelConfigStereo, nullptr, nullptr, String(), 48000.0f, String());
  element.setPluginID(PluginID::makeLV2(String("http://lsp-plug.in/plugins/lv2/compressor_stereo")), true);
  auto* compressor = dynamic_cast<LV2Plugin*>(element.getPlugin());
  ASSERT_NE(compressor, nullptr);
  if (void* library = dlopen(compressor->getLibraryPath().CStr(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
    dlclose(library);
  std::map<std::string, bool> factors;
  for (const LV2Plugin::ControlPort& port : compressor->getControlPorts())
    if (!port.output) factors[port.symbol.StdString()] = port.gainFactor;
  ASSERT_EQ(factors.count("mk"), 1u) << "no makeup gain";
  EXPECT_TRUE(factors["mk"]) << "the makeup gain";
  ASSERT_EQ(factors.count("at"), 1u) << "no attack time";
  EXPECT_FALSE(factors["at"]) << "the attack time";
}

// The Debian LSP limiter, hosted as the application hosts it: its latency
// output follows its lookahead input. LV2_PATH names a folder that holds that
// one bundle, so nothing else installed is read.
class LSPLimiterTest : public ::testing::Test {
 protected:
  static constexpr const char* kBundle = "/usr/lib/lv2/lsp-plugins.lv2";
  static constexpr const char* kLimiter = "http://lsp-plug.in/plugins/lv2/limiter_stereo";
  static constexpr uint32_t kBlock = 256;
  // More than the longest lookahead (20 ms at 48 kHz: 960 frames) with room
  // for a fixed part.
  static constexpr uint32_t kBlocks = 12;
  // Well below the limiter's threshold (0 dBFS): it passes untouched.
  static constexpr float kLeft = 0.01f, kRight = -0.005f;

  void SetUp() override {
    if (!std::filesystem::exists(std::string(kBundle) + "/limiter_stereo.ttl"))
      GTEST_SKIP() << "the LSP limiter is not installed (" << kBundle << "): run scripts/install-deps";
    char folder[] = "/tmp/lsp-lv2-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    std::filesystem::create_directory_symlink(kBundle, folder_ / "lsp-plugins.lv2");
    lv2Path_ = std::make_unique<Vodove::Test::ScopedEnv>("LV2_PATH", folder_.string());
    element_ = std::make_unique<Vodove::PluginHost>(&host_, DSP::kChannelConfigStereo, nullptr, nullptr, String(),
                                                    48000.0f, String());
    element_->setPluginID(PluginID::makeLV2(String(kLimiter)), true);
    ASSERT_NE(element_->getPlugin(), nullptr);
    ASSERT_TRUE(element_->getPlugin()->isLoaded());
    limiter_ = dynamic_cast<LV2Plugin*>(element_->getPlugin());
    ASSERT_NE(limiter_, nullptr);
    // The library keeps what its load-time constructors allocate and frees
    // none of it when unloaded: kept loaded, that stays reachable for the
    // leak check at exit.
    if (void* library = dlopen(limiter_->getLibraryPath().CStr(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
      dlclose(library);
    for (const LV2Plugin::ControlPort& port : limiter_->getControlPorts()) {
      if (port.output) continue;
      if (port.symbol == String("lk")) lookahead_ = port.index;
      if (port.symbol == String("at")) attack_ = port.index;
    }
    ASSERT_TRUE(lookahead_.valid()) << "no lookahead input";
    ASSERT_TRUE(attack_.valid()) << "no attack input";
  }

  void TearDown() override {
    element_.reset();
    lv2Path_.reset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);  // the link, not the bundle
  }

  // A block, then the UI idle step, as the application runs them.
  void Run(Stereo& block) {
    element_->Process(kBlock, block.table);
    element_->UpdateUI();
  }

  // A silent block (the block is processed in place).
  void RunSilence(Stereo& block) {
    block.Silence();
    Run(block);
  }

  // A value set from the generic editor: the port, and the edit noted.
  void Edit(uint32_t port, float value) {
    limiter_->setPortValue(port, value);
    limiter_->setChanged(true);
  }
  void SetLookahead(float ms) { Edit(*lookahead_, ms); }

  struct Delay {
    uint32_t left = 0, right = 0;  // the frame of each channel's output peak
    float leftPeak = 0.0f, rightPeak = 0.0f;
    double rest = 0.0;  // the output's energy off the peaks, over the peaks'
  };

  // Where an impulse at frame 0 comes out, after silence that clears what the
  // plug-in holds.
  Delay MeasureDelay() {
    Stereo block(kBlock);
    for (uint32_t i = 0; i < kBlocks; ++i) RunSilence(block);
    std::vector<float> left, right;
    for (uint32_t i = 0; i < kBlocks; ++i) {
      block.Silence();
      if (i == 0) {
        block.left[0] = kLeft;
        block.right[0] = kRight;
      }
      Run(block);
      left.insert(left.end(), block.left.begin(), block.left.end());
      right.insert(right.end(), block.right.begin(), block.right.end());
    }
    auto peak = [](const std::vector<float>& x) {
      return static_cast<uint32_t>(std::max_element(x.begin(), x.end(),
                                                    [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                                   x.begin());
    };
    Delay d;
    d.left = peak(left);
    d.right = peak(right);
    d.leftPeak = left[d.left];
    d.rightPeak = right[d.right];
    double off = 0.0;
    for (size_t i = 0; i < left.size(); ++i) {
      if (i != d.left) off += double(left[i]) * left[i];
      if (i != d.right) off += double(right[i]) * right[i];
    }
    d.rest = off / (double(d.leftPeak) * d.leftPeak + double(d.rightPeak) * d.rightPeak);
    return d;
  }

  // Both sides' latency equals the delay an impulse has; that delay.
  uint32_t ExpectToldIsMeasured(const char* what) {
    const Delay d = MeasureDelay();
    const unsigned ui = element_->GetLatency(DSP::kUIThread), dsp = element_->GetLatency(DSP::kDSPThread);
    std::printf("%s: measured %u / %u frames, reported %u (UI) %u (processing)\n", what, d.left, d.right, ui, dsp);
    EXPECT_EQ(d.left, d.right) << what;
    EXPECT_NEAR(d.leftPeak, kLeft, 1e-4f) << what << ": the impulse passes untouched";
    EXPECT_NEAR(d.rightPeak, kRight, 1e-4f) << what;
    EXPECT_LT(d.rest, 1e-6) << what << ": a clean delay";
    EXPECT_EQ(ui, d.left) << what;
    EXPECT_EQ(dsp, d.left) << what;
    return d.left;
  }

  Vodove::ElementHostImpl host_;
  std::filesystem::path folder_;
  std::unique_ptr<Vodove::Test::ScopedEnv> lv2Path_;
  std::unique_ptr<Vodove::PluginHost> element_;
  LV2Plugin* limiter_ = nullptr;
  checked_value<uint32_t> lookahead_, attack_;
};

// With its defaults the latency told is the delay the audio has; a lookahead
// changed while blocks run is told to the host element's UI side by the next
// idle step and to its processing side by the next block, once each, and is
// again the delay the audio has.
TEST_F(LSPLimiterTest, ALookaheadChangedWhileRunningIsToldAsTheDelayTheAudioHas) {
  const uint32_t initial = ExpectToldIsMeasured("lookahead 5 ms (default)");
  EXPECT_GT(initial, 0u);

  SetLookahead(20.0f);
  Stereo block(kBlock);
  block.Silence();
  element_->UpdateUI();  // takes the edit
  element_->Process(kBlock, block.table);
  EXPECT_EQ(element_->GetLatency(DSP::kDSPThread), initial + 720u) << "15 ms more at 48 kHz";
  host_.consumeDSPSideChange();
  const uint32_t before = host_.getParamChangeCount();
  element_->UpdateUI();
  EXPECT_EQ(host_.getParamChangeCount(), before + 1) << "the UI idle step tells the UI side";
  EXPECT_FALSE(host_.consumeDSPSideChange());
  element_->Process(kBlock, block.table);
  EXPECT_EQ(host_.getParamChangeCount(), before + 2) << "the next block tells the processing side";
  EXPECT_TRUE(host_.consumeDSPSideChange());
  RunSilence(block);
  EXPECT_EQ(host_.getParamChangeCount(), before + 2) << "one change, one notice a side";

  EXPECT_EQ(ExpectToldIsMeasured("lookahead 20 ms"), initial + 720u);
  EXPECT_EQ(host_.getParamChangeCount(), before + 2) << "an unchanged lookahead is no change";
}

// Lookaheads up and down the range, each set while running: each is told
// to both sides, and each latency told is the delay the audio has. An edit
// that changes no latency (the attack time) gives what the edit alone is
// told; a lookahead's gives one notice a side more.
TEST_F(LSPLimiterTest, EachLookaheadIsToldAsTheDelayTheAudioHas) {
  struct Case {
    float ms;
    const char* what;
  };
  const Case cases[] = {{20.0f, "lookahead 20 ms"}, {0.1f, "lookahead 0.1 ms"}, {12.5f, "lookahead 12.5 ms"},
                        {5.0f, "lookahead 5 ms"}};
  std::map<float, uint32_t> delays;
  delays[5.0f] = ExpectToldIsMeasured("lookahead 5 ms (default)");
  uint32_t before = host_.getParamChangeCount();
  Edit(*attack_, 10.0f);
  EXPECT_EQ(ExpectToldIsMeasured("attack 10 ms"), delays[5.0f]);
  const uint32_t edit = host_.getParamChangeCount() - before;
  for (const Case& c : cases) {
    before = host_.getParamChangeCount();
    SetLookahead(c.ms);
    delays[c.ms] = ExpectToldIsMeasured(c.what);
    EXPECT_EQ(host_.getParamChangeCount() - before, edit + 2) << c.what << ": one notice a side";
  }
  EXPECT_EQ(delays[20.0f] - delays[5.0f], 720u) << "15 ms at 48 kHz";
  EXPECT_EQ(delays[12.5f] - delays[5.0f], 360u) << "7.5 ms at 48 kHz";
  EXPECT_LT(delays[0.1f], delays[5.0f]);
}

TEST_F(LV2PluginTest, StateRoundTripsThroughTheStateInterface) {
  LV2Plugin a(kGain, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(a.isLoaded());
  a.setParameterValue(1, 0, 2.5f);
  a.setParameterValue(1, 1, 12.0f);
  Stereo block(3000);
  a.render(3000, 2, block.table);  // the plug-in keeps the frames it rendered
  std::vector<uint8_t> saved;
  a.saveState(1, saved);
  ASSERT_FALSE(saved.empty());

  LV2Plugin b(kGain, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(b.isLoaded());
  std::vector<uint8_t> fresh;
  b.saveState(1, fresh);
  EXPECT_NE(fresh, saved);
  ASSERT_TRUE(b.restoreState(1, static_cast<uint32_t>(saved.size()), saved.data()));
  EXPECT_EQ(b.getParameterValue(1, 0), 2.5f);
  EXPECT_EQ(b.getParameterValue(1, 1), 12.0f);
  std::vector<uint8_t> again;
  b.saveState(1, again);
  EXPECT_EQ(again, saved);  // the plug-in's own properties came back too
  Stereo small(64);
  b.render(64, 2, small.table);
  EXPECT_EQ(b.getLatency(0), 12u);
  EXPECT_TRUE(b.restoreState(1, 0, nullptr));
}

TEST_F(LV2PluginTest, AMalformedStateChangesNothing) {
  LV2Plugin a(kGain, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(a.isLoaded());
  a.setParameterValue(1, 0, 3.0f);
  std::vector<uint8_t> good;
  a.saveState(1, good);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)});
  cases.push_back({"cut in the ports", std::vector<uint8_t>(good.begin(), good.begin() + 14)});
  std::vector<uint8_t> magic = good;
  magic[0] ^= 0xFF;
  cases.push_back({"wrong magic", magic});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"trailing byte", longer});
  std::vector<uint8_t> huge = good;
  huge[12] = 0xFF;  // the first symbol's length
  huge[13] = 0xFF;
  cases.push_back({"length beyond the end", huge});

  for (const Case& c : cases) {
    LV2Plugin b(kGain, DSP::kChannelConfigStereo, false, 48000.0f);
    ASSERT_TRUE(b.isLoaded());
    EXPECT_FALSE(b.restoreState(1, static_cast<uint32_t>(c.bytes.size()), c.bytes.data())) << c.what;
    EXPECT_EQ(b.getParameterValue(1, 0), 1.0f) << c.what;
  }
}

TEST_F(LV2PluginTest, FailureStagesAndTheTrialLoadsChannelSwitch) {
  LV2Plugin missing("urn:tavro:test:none", DSP::kChannelConfigStereo, false, 48000.0f);
  EXPECT_FALSE(missing.isLoaded());
  EXPECT_EQ(missing.getFailureStage(), 1u);
  EXPECT_FALSE(missing.hasEditor().valid());

  LV2Plugin mono(kGain, DSP::kChannelConfigMono, false, 48000.0f);
  EXPECT_FALSE(mono.isLoaded());
  EXPECT_EQ(mono.getFailureStage(), 2u);

  LV2Plugin trial(kGain, DSP::kChannelConfigMono, true, 48000.0f);
  EXPECT_TRUE(trial.isLoaded());
  EXPECT_EQ(trial.getNumChannels(), 2u);
  // A trial load is not prepared for processing.
  Stereo block(16), original(16);
  trial.render(16, 2, block.table);
  EXPECT_EQ(block.left, original.left);
}

// A plug-in whose extra inputs are keys (marked lv2:isSideChain, or unmarked
// beyond the main pair) loads in a stereo chain with its keys silent: each
// output is its main input plus the keys, so the block comes back unchanged.
// A chain it cannot serve is refused with the reason, which the log holds.
TEST_F(LV2PluginTest, SideChainInputsAreGivenSilence) {
  TestSupport::ScopedEnv folder("LV2_PATH", TAVRO_TEST_LV2_SIDECHAIN_FOLDER);
  char logFolder[] = "/tmp/lv2-sidechain-log-XXXXXX";
  ASSERT_NE(mkdtemp(logFolder), nullptr);
  const std::string logPath = std::string(logFolder) + "/log.txt";
  ASSERT_TRUE(AppLog::openAt(logPath, false));
  struct Case {
    const char* uri;
    uint32_t inputs;
    const char* silent;
  } cases[] = {
      {"urn:tavro:test:lv2-sidechain", 3, "Tavro Test Side Chain: its side-chain inputs (Key) are given silence"},
      {"urn:tavro:test:lv2-sidechain-unmarked", 4,
       "Tavro Test Unmarked Keys: its side-chain inputs (Key L, Key R) are given silence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    LV2Plugin plugin(c.uri, DSP::kChannelConfigStereo, false, 48000.0f, 64u);
    ASSERT_TRUE(plugin.isLoaded()) << plugin.getFailureReason().StdString();
    EXPECT_TRUE(plugin.getFailureReason().IsEmpty());
    uint32_t in = 0, out = 0;
    plugin.getIOCounts(in, out);
    EXPECT_EQ(in, c.inputs);
    EXPECT_EQ(out, 2u);
    // Longer than a plug-in block, so that every chunk's keys are silenced.
    Stereo block(200), original(200);
    plugin.render(200, 2, block.table);
    EXPECT_EQ(block.left, original.left);
    EXPECT_EQ(block.right, original.right);
    EXPECT_NE(LogText(logPath).find(c.silent), std::string::npos) << LogText(logPath);

    LV2Plugin mono(c.uri, DSP::kChannelConfigMono, false, 48000.0f);
    EXPECT_FALSE(mono.isLoaded());
    EXPECT_EQ(mono.getFailureStage(), 2u);
    EXPECT_NE(mono.getFailureReason().StdString().find("channels in the chain: 1)"), std::string::npos)
        << mono.getFailureReason().StdString();
    EXPECT_NE(LogText(logPath).find(mono.getName().StdString() + ": not loaded: " +
                                    mono.getFailureReason().StdString()),
              std::string::npos)
        << LogText(logPath);
  }
  // A plug-in no bundle describes says so too; a trial load writes nothing.
  LV2Plugin missing("urn:tavro:test:none", DSP::kChannelConfigStereo, false, 48000.0f);
  EXPECT_NE(LogText(logPath).find("urn:tavro:test:none: not loaded: no installed bundle describes it"),
            std::string::npos)
      << LogText(logPath);
  LV2Plugin tried("urn:tavro:test:tried", DSP::kChannelConfigStereo, true, 48000.0f);
  EXPECT_EQ(LogText(logPath).find("urn:tavro:test:tried"), std::string::npos);

  // The element that hosts it keeps the reason for the chain's box; a trial
  // load keeps none.
  Vodove::ElementHostImpl elementHost;
  Vodove::Test::NowInstantiator now;
  Vodove::PluginHost host(&elementHost, DSP::kChannelConfigMono, nullptr, &now, "Vendor", 48000.0f, "Product");
  host.setPluginID(PluginID::makeLV2("urn:tavro:test:lv2-sidechain"), true);
  EXPECT_EQ(host.getPlugin(), nullptr);
  EXPECT_NE(host.getLoadFailureReason().StdString().find("channels in the chain: 1)"), std::string::npos)
      << host.getLoadFailureReason().StdString();
  host.setPluginID(PluginID::makeLV2("urn:tavro:test:none"), false);
  EXPECT_TRUE(host.getLoadFailureReason().IsEmpty()) << host.getLoadFailureReason().StdString();
}

TEST_F(LV2PluginTest, RenderWithAnotherChannelCountLeavesTheBuffers) {
  LV2Plugin gain(kGain, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(gain.isLoaded());
  gain.setParameterValue(1, 0, 2.0f);
  Stereo block(32), original(32);
  gain.render(32, 1, block.table);
  EXPECT_EQ(block.left, original.left);
  float* withNull[2] = {block.left.data(), nullptr};
  gain.render(32, 2, withNull);
  EXPECT_EQ(block.left, original.left);
}

TEST_F(LV2PluginTest, TheInstrumentPlaysANoteFromItsFrame) {
  LV2Plugin synth(kInstrument, DSP::kChannelConfigStereo, false, 48000.0f, 64u);
  ASSERT_TRUE(synth.isLoaded());
  EXPECT_TRUE(synth.isInstrument());
  uint32_t in = 9, out = 9;
  synth.getIOCounts(in, out);
  EXPECT_EQ(in, 0u);
  EXPECT_EQ(out, 2u);

  Vodove::MIDIEvent on;
  on.time = 100.0 / 48.0;  // frame 100, in the second piece of 64
  on.status = 0x90;
  on.channel = 3;
  on.data1 = 60;
  on.data2 = 127;
  synth.sendMIDIEvents(1, &on);
  std::vector<float> left(256, 9.0f), right(256, 9.0f);
  float* table[2] = {left.data(), right.data()};
  synth.render(256, 2, table);
  for (uint32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(left[i], i < 100 ? 0.0f : 1.0f) << i;
    ASSERT_EQ(right[i], left[i]) << i;
  }
  // Events are used once.
  synth.render(256, 2, table);
  EXPECT_EQ(left[0], 1.0f);
  EXPECT_EQ(synth.getDroppedMIDIEvents(), 0u);
}

TEST_F(LV2PluginTest, RenderingDoesNotTouchTheHeap) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  LV2Plugin gain(kGain, DSP::kChannelConfigStereo, false, 48000.0f, 512u);
  LV2Plugin synth(kInstrument, DSP::kChannelConfigStereo, false, 48000.0f, 512u);
  ASSERT_TRUE(gain.isLoaded() && synth.isLoaded());
  Stereo block(2048);
  unsigned calls = 1;
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  TestSupport::LockCounts locks;
  std::thread audio([&] {
    Vodove::MIDIEvent note;
    note.status = 0x90;
    note.data1 = 64;
    note.data2 = 90;
    TestSupport::HeapCounter::Begin();
    TestSupport::LockCounter::Begin();
    for (int i = 0; i < 20; ++i) {
      gain.render(2048, 2, block.table);
      synth.sendMIDIEvents(1, &note);
      synth.render(2048, 2, block.table);
      gain.reset();
    }
    locks = TestSupport::LockCounter::End();
    calls = TestSupport::HeapCounter::End();
  });
  audio.join();
  EXPECT_EQ(calls, 0u);
  EXPECT_EQ(locks.blocking, 0u);  // the run gate is only ever tried there
}

// The bundles of the editor tests.
struct EditorLV2Path : Vodove::Test::ScopedEnv {
  EditorLV2Path() : ScopedEnv("LV2_PATH", TAVRO_TEST_LV2_EDITOR_FOLDER) {}
};

// The generic editor's source: every control port with what its
// description says of it.
TEST_F(LV2PluginTest, ControlPortsCarryKindRangeAndUnit) {
  EditorLV2Path editors;
  LV2Plugin plugin(kControls, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  EXPECT_TRUE(plugin.getEmbeddableUI().IsEmpty());
  struct Row {
    const char* symbol;
    uint32_t index;
    bool output, toggled, integer, enumeration, logarithmic;
    const char* unit;
    float minimum, maximum, defaultValue;
  };
  const Row rows[] = {
      {"level", 0, false, false, false, false, false, "dB", -24.0f, 12.0f, 0.0f},
      {"frequency", 1, false, false, false, false, true, "Hz", 20.0f, 20000.0f, 1000.0f},
      {"bypass", 2, false, true, false, false, false, "", 0.0f, 1.0f, 0.0f},
      {"mode", 3, false, false, true, true, false, "", 0.0f, 2.0f, 0.0f},
      {"steps", 4, false, false, true, false, false, "", 0.0f, 8.0f, 2.0f},
      {"applied", 5, true, false, false, false, false, "dB", -24.0f, 12.0f, -24.0f},
  };
  const std::vector<LV2Plugin::ControlPort> ports = plugin.getControlPorts();
  ASSERT_EQ(ports.size(), std::size(rows));
  for (size_t i = 0; i < ports.size(); ++i) {
    SCOPED_TRACE(rows[i].symbol);
    const LV2Plugin::ControlPort& p = ports[i];
    EXPECT_EQ(p.symbol, String(rows[i].symbol));
    EXPECT_EQ(p.index, rows[i].index);
    EXPECT_EQ(p.output, rows[i].output);
    EXPECT_EQ(p.toggled, rows[i].toggled);
    EXPECT_EQ(p.integer, rows[i].integer);
    EXPECT_EQ(p.enumeration, rows[i].enumeration);
    EXPECT_EQ(p.logarithmic, rows[i].logarithmic);
    EXPECT_EQ(p.unit, String(rows[i].unit));
    EXPECT_EQ(p.minimum, rows[i].minimum);
    EXPECT_EQ(p.maximum, rows[i].maximum);
    EXPECT_EQ(p.defaultValue, rows[i].defaultValue);
    if (!p.output) {
      EXPECT_EQ(plugin.getParameterLabel(static_cast<uint32_t>(i)), String(rows[i].unit));
    }
  }
  // The choices in the order of their values, whatever order the store keeps.
  const std::vector<std::pair<float, String>> choices = {{0.0f, String("Soft")}, {1.0f, String("Firm")},
                                                         {2.0f, String("Hard")}};
  EXPECT_EQ(ports[3].scalePoints, choices);

  // Inputs are set from any thread; the output reads what the last block
  // wrote; other ports read 0 and take nothing.
  plugin.setPortValue(0, -6.0f);
  EXPECT_EQ(plugin.getPortValue(0), -6.0f);
  EXPECT_EQ(plugin.getParameterValue(1, 0), -6.0f);
  EXPECT_EQ(plugin.getPortValue(5), 0.0f);
  Stereo block(64);
  plugin.render(64, 2, block.table);
  EXPECT_EQ(plugin.getPortValue(5), -6.0f);
  EXPECT_NEAR(block.left[10] / (0.001f * 10 - 0.25f), std::pow(10.0f, -6.0f / 20.0f), 1e-5f);
  plugin.setPortValue(5, 3.0f);
  plugin.setPortValue(6, 3.0f);
  plugin.setPortValue(99, 3.0f);
  EXPECT_EQ(plugin.getPortValue(5), -6.0f);
  EXPECT_EQ(plugin.getPortValue(6), 0.0f);
  EXPECT_EQ(plugin.getPortValue(99), 0.0f);
}

// A value written to a control input is held to the port's range before a
// block takes it, and counted; NaN is refused and counted, the value before
// stays. The level's range is -24 to 12 dB, the frequency's 20 Hz to 20 kHz.
TEST_F(LV2PluginTest, WrittenControlValuesAreHeldToThePortsRange) {
  EditorLV2Path editors;
  LV2Plugin plugin(kControls, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  const float inf = std::numeric_limits<float>::infinity();
  struct Write {
    uint32_t port;
    float value;
    float taken;
    bool held;
  };
  const Write writes[] = {
      {0, -6.0f, -6.0f, false},         {0, std::nanf(""), -6.0f, true}, {0, inf, 12.0f, true},
      {0, -inf, -24.0f, true},          {0, 1e30f, 12.0f, true},         {0, -1e30f, -24.0f, true},
      {0, 2147483648.0f, 12.0f, true},  {0, 0.0f, 0.0f, false},          {0, 12.0f, 12.0f, false},
      {1, 0.0f, 20.0f, true},           {1, 1e30f, 20000.0f, true},      {1, 440.0f, 440.0f, false},
      {4, -1.0f, 0.0f, true},           {2, 2.0f, 1.0f, true},
  };
  uint32_t held = 0;
  Stereo block(64);
  for (const Write& w : writes) {
    SCOPED_TRACE(testing::Message() << "port " << w.port << " written " << w.value);
    plugin.setPortValue(w.port, w.value);
    held += w.held ? 1u : 0u;
    EXPECT_EQ(plugin.getPortValue(w.port), w.taken);
    EXPECT_EQ(plugin.getHeldWrites(), held);
    if (w.port != 0) continue;
    // What the block ran with: the level it applied, as its output reports.
    plugin.render(64, 2, block.table);
    EXPECT_EQ(plugin.getPortValue(5), w.taken);
  }
}

// A UI whose library is missing never opens: the reason is answered and
// logged, and nothing is left open.
TEST_F(LV2PluginTest, AUIWithoutItsLibraryDoesNotOpenAndSaysWhy) {
  EditorLV2Path editors;
  char folder[] = "/tmp/lv2ui-log-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string logPath = std::string(folder) + "/log.txt";
  ASSERT_TRUE(AppLog::openAt(logPath, false));
  LV2Plugin plugin(kBrokenUI, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  EXPECT_EQ(plugin.getEmbeddableUI(), String("urn:tavro:test:lv2-broken-ui#ui"));
  // The trial load of a scan looks for no UI.
  LV2Plugin scanned(kBrokenUI, DSP::kChannelConfigStereo, true, 48000.0f);
  EXPECT_TRUE(scanned.getEmbeddableUI().IsEmpty());
  String reason;
  EXPECT_FALSE(plugin.openEmbeddedUI(0x1234, reason));
  const std::string missing = std::string(TAVRO_TEST_LV2_BROKENUI_BUNDLE) + "/tavro-test-broken-ui-ui.so";
  EXPECT_NE(reason.StdString().find(missing + " is missing"), std::string::npos) << reason.StdString();
  EXPECT_FALSE(plugin.isEmbeddedUIOpen());
  EXPECT_EQ(plugin.getEmbeddedUIWindow(), 0u);
  EXPECT_FALSE(plugin.idleEmbeddedUI());
  std::ifstream in(logPath);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Tavro Test Broken UI: its own UI urn:tavro:test:lv2-broken-ui#ui does not open: its library " +
                            missing + " is missing"),
            std::string::npos)
      << text.str();
  // A plug-in without a UI answers so.
  LV2Plugin plain(kControls, DSP::kChannelConfigStereo, false, 48000.0f);
  EXPECT_FALSE(plain.openEmbeddedUI(0x1234, reason));
  EXPECT_EQ(reason, String("the plug-in has no UI that embeds in an X11 window"));
}

// The own-UI bundle's UI in a parent window on an X server of the test's
// own; what the UI is sent is read back from its events file.
class OwnUITest : public LV2PluginTest {
 protected:
  void SetUp() override {
    if (xvfb_test::XvfbServer::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<xvfb_test::XvfbServer>();
    ASSERT_TRUE(server_->isRunning());
    display_ = std::make_unique<Vodove::Test::ScopedEnv>("DISPLAY", server_->display());
    char folder[] = "/tmp/lv2ui-events-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    events_ = std::make_unique<Vodove::Test::ScopedEnv>("TAVRO_TEST_UI_EVENTS", folder_ + "/events.txt");
    x_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(x_, nullptr);
    parent_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(x_, parent_);
    XSync(x_, False);
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
    if (!folder_.empty()) {
      std::remove((folder_ + "/events.txt").c_str());
      rmdir(folder_.c_str());
    }
  }
  // The values the UI was sent for a port since the last call, in order.
  std::vector<std::string> sent(uint32_t port) {
    std::ifstream in(folder_ + "/events.txt");
    std::vector<std::string> out;
    std::string line;
    size_t n = 0;
    while (std::getline(in, line))
      if (n++ >= read_ && line.rfind(std::to_string(port) + " ", 0) == 0) out.push_back(line.substr(line.find(' ') + 1));
    read_ = n;
    return out;
  }
  // Every port's values since the last call.
  std::map<uint32_t, std::vector<std::string>> sentToAll() {
    std::ifstream in(folder_ + "/events.txt");
    std::map<uint32_t, std::vector<std::string>> out;
    std::string line;
    size_t n = 0;
    while (std::getline(in, line))
      if (n++ >= read_) out[static_cast<uint32_t>(std::stoul(line))].push_back(line.substr(line.find(' ') + 1));
    read_ = n;
    return out;
  }

  Vodove::Test::ScopedEnv editors_{"LV2_PATH", TAVRO_TEST_LV2_EDITOR_FOLDER};
  std::unique_ptr<xvfb_test::XvfbServer> server_;
  std::unique_ptr<Vodove::Test::ScopedEnv> display_, events_;
  std::string folder_;
  Display* x_ = nullptr;
  Window parent_ = 0;
  size_t read_ = 0;
};

// The UI writes NaN, infinities, 1e30 and a value in range to the level
// port (-24 to 12 dB): each is held to the range before a block takes it,
// or refused, and counted; the UI is told the value taken.
TEST_F(OwnUITest, ValuesTheUIWritesAreHeldToThePortsRangeAndShownBack) {
  LV2Plugin plugin(kOwnUI, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  ASSERT_FALSE(plugin.getEmbeddableUI().IsEmpty());
  plugin.setPortValue(0, -6.0f);
  String reason;
  ASSERT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
  EXPECT_EQ(sent(0), std::vector<std::string>{"-6"});
  struct Write {
    const char* what;
    float taken;
  };
  // In the order of the UI's table, which the steps port's value picks.
  const Write writes[] = {{"NaN", -6.0f},   {"+Inf", 12.0f},  {"-Inf", -24.0f},
                          {"1e30", 12.0f},  {"-1e30", -24.0f}, {"6", 6.0f}};
  std::vector<uint32_t> writtenPorts;
  plugin.setUIWriteCallback([&](uint32_t port, float, float) { writtenPorts.push_back(port); });
  Stereo block(64);
  size_t reported = 0;
  for (size_t i = 0; i < std::size(writes); ++i) {
    SCOPED_TRACE(writes[i].what);
    const float before = plugin.getPortValue(0);
    plugin.setPortValue(4, static_cast<float>(i + 1));
    ASSERT_TRUE(plugin.idleEmbeddedUI());  // the UI is sent the steps and writes
    EXPECT_EQ(plugin.getPortValue(0), writes[i].taken);
    EXPECT_EQ(plugin.getHeldWrites(), std::min<uint32_t>(static_cast<uint32_t>(i) + 1, 5u));
    plugin.render(64, 2, block.table);
    EXPECT_EQ(plugin.getPortValue(5), writes[i].taken) << "the level the block applied";
    // A value taken as written is not sent back; a held or refused one is.
    ASSERT_TRUE(plugin.idleEmbeddedUI());
    const std::vector<std::string> shown = sent(0);
    if (i == std::size(writes) - 1) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(std::stof(shown[0]), writes[i].taken);
    }
    // A change the host takes is reported once, a refused write never.
    EXPECT_EQ(writtenPorts.size(), reported + (writes[i].taken != before ? 1u : 0u));
    reported = writtenPorts.size();
  }
  plugin.closeEmbeddedUI();
}

// Atom messages both ways between the plug-in and its own UI. The
// plug-in's report output (the level it applied, each block) reaches the UI
// at its idle step, only while it is open, and its count output, which the
// UI does not name among its notifications, never; what the ring cannot
// hold is dropped and counted. A trim message the UI sends changes the
// level of the next block; messages that do not fit the port or lie about
// their size are dropped and counted. Messages flowing both ways while
// blocks run on another thread touch neither the heap nor a lock there.
TEST_F(OwnUITest, AtomMessagesPassBothWaysBetweenThePluginAndItsUI) {
  LV2Plugin plugin(kOwnUI, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  const uint32_t kTrimmed = 0, kSteps = 4, kApplied = 5, kReport = 11, kCount = 12;
  plugin.setPortValue(kTrimmed, -6.0f);
  Stereo block(16);
  // With the UI shut nothing is copied, so nothing can be dropped.
  for (int i = 0; i < 4000; ++i) plugin.render(16, 2, block.table);
  EXPECT_EQ(plugin.getDroppedMessagesToUI(), 0u);
  String reason;
  ASSERT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
  ASSERT_TRUE(plugin.idleEmbeddedUI());
  EXPECT_EQ(sent(kReport), std::vector<std::string>{}) << "a report from before the UI opened";

  Stereo one(16);
  plugin.render(16, 2, one.table);
  ASSERT_TRUE(plugin.idleEmbeddedUI());
  std::map<uint32_t, std::vector<std::string>> seen = sentToAll();
  EXPECT_EQ(seen[kReport], std::vector<std::string>{"-6"});
  EXPECT_EQ(seen.count(kCount), 0u) << "an output the UI does not listen to";

  // The UI's trim message (-3.5 dB) is taken by the next block.
  plugin.setPortValue(kSteps, 7.0f);
  ASSERT_TRUE(plugin.idleEmbeddedUI());
  EXPECT_EQ(plugin.getPortValue(kApplied), -6.0f);
  Stereo trimmed(16);
  plugin.render(16, 2, trimmed.table);
  EXPECT_EQ(plugin.getPortValue(kApplied), -9.5f);
  const Stereo input(16);
  EXPECT_NEAR(trimmed.left[3], input.left[3] * std::pow(10.0f, -9.5f / 20.0f), 1e-6f);
  ASSERT_TRUE(plugin.idleEmbeddedUI());
  EXPECT_EQ(sent(kReport), std::vector<std::string>{"-9.5"});
  EXPECT_EQ(plugin.getDroppedMessagesFromUI(), 0u);

  // More blocks than the ring holds reports of, with no idle step between.
  const uint32_t kBlocks = 4000;
  for (uint32_t i = 0; i < kBlocks; ++i) plugin.render(16, 2, block.table);
  ASSERT_TRUE(plugin.idleEmbeddedUI());
  const std::vector<std::string> reports = sent(kReport);
  EXPECT_GT(reports.size(), 1000u);
  EXPECT_GT(plugin.getDroppedMessagesToUI(), 0u);
  EXPECT_EQ(reports.size() + plugin.getDroppedMessagesToUI(), kBlocks);
  EXPECT_EQ(std::count(reports.begin(), reports.end(), "-9.5"), static_cast<long>(reports.size()));
  ASSERT_TRUE(plugin.idleEmbeddedUI());
  EXPECT_TRUE(sent(kReport).empty());

  // Too large for the port, and a size that is not the atom's.
  plugin.setPortValue(kSteps, 8.0f);
  ASSERT_TRUE(plugin.idleEmbeddedUI());
  EXPECT_EQ(plugin.getDroppedMessagesFromUI(), 2u);
  plugin.render(16, 2, block.table);
  EXPECT_EQ(plugin.getPortValue(kApplied), -9.5f);
  ASSERT_TRUE(plugin.idleEmbeddedUI());
  EXPECT_EQ(sent(kReport), std::vector<std::string>{"-9.5"});

  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  const uint32_t droppedBefore = plugin.getDroppedMessagesToUI();
  std::atomic<bool> done{false};
  unsigned calls = 1;
  TestSupport::LockCounts locks;
  std::thread audio([&] {
    Stereo buffers(64);
    TestSupport::HeapCounter::Begin();
    TestSupport::LockCounter::Begin();
    for (int i = 0; i < 400; ++i) plugin.render(64, 2, buffers.table);
    locks = TestSupport::LockCounter::End();
    calls = TestSupport::HeapCounter::End();
    done = true;
  });
  size_t received = 0;
  for (int step = 0; !done.load(); ++step) {
    plugin.setPortValue(kSteps, step % 2 ? 7.0f : 6.0f);
    ASSERT_TRUE(plugin.idleEmbeddedUI());
    received += sent(kReport).size();
  }
  audio.join();
  ASSERT_TRUE(plugin.idleEmbeddedUI());
  received += sent(kReport).size();
  EXPECT_EQ(calls, 0u);
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_EQ(received + (plugin.getDroppedMessagesToUI() - droppedBefore), 400u);
  EXPECT_EQ(plugin.getDroppedMessagesFromUI(), 2u);
  plugin.closeEmbeddedUI();
}

// Messages between a plug-in and its own editor that were dropped are told
// in the log as the editor closes, once per opening and with that opening's
// counts: none when nothing was dropped, and a plug-in removed with its
// editor open still tells them.
TEST_F(OwnUITest, DroppedEditorMessagesAreLoggedOncePerOpening) {
  const std::string logPath = folder_ + "/log.txt";
  ASSERT_TRUE(AppLog::openAt(logPath, false));
  const uint32_t kSteps = 4;
  const std::string name = "Tavro Test Own UI";
  const std::string toLine = " to the editor of " + name + " were dropped";
  const std::string fromLine = " from the editor of " + name + " were dropped";
  const auto count = [&](const std::string& what) {
    const std::string text = LogText(logPath);
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  {
    LV2Plugin plugin(kOwnUI, DSP::kChannelConfigStereo, false, 48000.0f);
    ASSERT_TRUE(plugin.isLoaded());
    ASSERT_EQ(plugin.getName().StdString(), name);
    Stereo block(16);
    const struct {
      uint32_t blocks;     // run with no idle step between: beyond the ring, reports are dropped
      bool badMessages;    // the UI writes two messages the port cannot take
    } openings[] = {{4000, true}, {10, false}, {4000, false}};
    size_t toLines = 0, fromLines = 0;
    for (const auto& o : openings) {
      SCOPED_TRACE(testing::Message() << o.blocks << " blocks, bad messages " << o.badMessages);
      const uint32_t toBefore = plugin.getDroppedMessagesToUI(), fromBefore = plugin.getDroppedMessagesFromUI();
      String reason;
      ASSERT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
      ASSERT_TRUE(plugin.idleEmbeddedUI());
      for (uint32_t i = 0; i < o.blocks; ++i) plugin.render(16, 2, block.table);
      if (o.badMessages) {
        plugin.setPortValue(kSteps, 8.0f);
        ASSERT_TRUE(plugin.idleEmbeddedUI());
      }
      ASSERT_TRUE(plugin.idleEmbeddedUI());
      const uint32_t to = plugin.getDroppedMessagesToUI() - toBefore;
      const uint32_t from = plugin.getDroppedMessagesFromUI() - fromBefore;
      EXPECT_EQ(to > 0, o.blocks > 1000);
      EXPECT_EQ(from, o.badMessages ? 2u : 0u);
      EXPECT_EQ(count(toLine), toLines) << "told before the editor closed";
      plugin.closeEmbeddedUI();
      toLines += to ? 1 : 0;
      fromLines += from ? 1 : 0;
      EXPECT_EQ(count(toLine), toLines) << LogText(logPath);
      EXPECT_EQ(count(fromLine), fromLines) << LogText(logPath);
      if (to) {
        EXPECT_NE(LogText(logPath).find(std::to_string(to) + " messages" + toLine), std::string::npos)
            << LogText(logPath);
      }
      if (from) {
        EXPECT_NE(LogText(logPath).find("2 messages" + fromLine), std::string::npos) << LogText(logPath);
      }
      plugin.closeEmbeddedUI();
      EXPECT_EQ(count(toLine), toLines) << "a second close tells nothing";
    }
    // Removed with its editor open, after drops.
    String reason;
    ASSERT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
    ASSERT_TRUE(plugin.idleEmbeddedUI());
    for (uint32_t i = 0; i < 4000; ++i) plugin.render(16, 2, block.table);
    EXPECT_EQ(count(toLine), toLines);
  }
  EXPECT_EQ(count(toLine), 3u) << LogText(logPath);
  std::remove(logPath.c_str());
}

// The rings of messages between a plug-in and its own UI cost nothing until
// the UI first opens: a plug-in with atom ports and no UI of its own never
// holds any, one with its own UI holds them from its first opening on, the
// same rings at the next.
TEST_F(OwnUITest, MessageRingsAreHeldOnlyOnceTheUIHasOpened) {
  const struct {
    const char* uri;
    bool ownUI;
  } cases[] = {{kControls, false}, {kOwnUI, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    LV2Plugin plugin(c.uri, DSP::kChannelConfigStereo, false, 48000.0f);
    ASSERT_TRUE(plugin.isLoaded());
    Stereo block(16);
    for (int i = 0; i < 10; ++i) plugin.render(16, 2, block.table);
    EXPECT_EQ(plugin.getMessageRingBytes(), 0u) << "held while no UI was open";
    size_t held = 0;
    for (int opening = 0; opening < 2; ++opening) {
      String reason;
      ASSERT_EQ(plugin.openEmbeddedUI(parent_, reason), c.ownUI) << reason.StdString();
      for (int i = 0; i < 10; ++i) plugin.render(16, 2, block.table);
      if (!c.ownUI) {
        EXPECT_EQ(plugin.getMessageRingBytes(), 0u);
        continue;
      }
      ASSERT_TRUE(plugin.idleEmbeddedUI());
      if (opening == 0) held = plugin.getMessageRingBytes();
      EXPECT_GT(held, 0u);
      EXPECT_EQ(plugin.getMessageRingBytes(), held);
      plugin.closeEmbeddedUI();
    }
  }
}

// A UI that asks the plug-in for an answer as it is made, while blocks run:
// the answer of a block run before the UI's host returns reaches the UI at
// its first idle step, at each opening, and nothing of the blocks run while
// it was shut does.
LV2Plugin* gAsked = nullptr;
static void RunABlockWhileTheUIIsMade() {
  Stereo block(16);
  gAsked->render(16, 2, block.table);
}

TEST_F(OwnUITest, AnAnswerToWhatTheUIAsksAsItIsMadeReachesIt) {
  LV2Plugin plugin(kOwnUI, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  const uint32_t kLevel = 0, kReport = 11;
  plugin.setPortValue(kLevel, -2.0f);
  gAsked = &plugin;
  char hook[64];
  std::snprintf(hook, sizeof hook, "%ld %p", static_cast<long>(::getpid()),
                reinterpret_cast<void*>(&RunABlockWhileTheUIIsMade));
  Vodove::Test::ScopedEnv ask("TAVRO_TEST_UI_ASK", hook);
  Stereo block(16);
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    for (int i = 0; i < 3; ++i) plugin.render(16, 2, block.table);
    String reason;
    ASSERT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
    ASSERT_TRUE(plugin.idleEmbeddedUI());
    EXPECT_EQ(sent(kReport), (std::vector<std::string>{"-2", "42"}));
    plugin.render(16, 2, block.table);
    ASSERT_TRUE(plugin.idleEmbeddedUI());
    EXPECT_EQ(sent(kReport), std::vector<std::string>{"-2"}) << "the answer is given once";
    plugin.closeEmbeddedUI();
  }
  EXPECT_EQ(plugin.getDroppedMessagesToUI(), 0u);
  EXPECT_EQ(plugin.getDroppedMessagesFromUI(), 0u);
  gAsked = nullptr;
}

// A UI that looks up its ports' symbols while memory has run out: the host
// answers each without taking memory, "no such port" for a symbol it lacks.
std::unique_ptr<TestSupport::AllocationLimit> gLookupLimit;
static void RefuseAllMemory(int on) {
  if (on)
    gLookupLimit = std::make_unique<TestSupport::AllocationLimit>(1);
  else
    gLookupLimit.reset();
}

TEST_F(OwnUITest, PortSymbolsAreLookedUpWithoutMemory) {
  ASSERT_TRUE(TestSupport::AllocationLimit::active());
  LV2Plugin plugin(kOwnUI, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  char hook[64];
  std::snprintf(hook, sizeof hook, "%ld %p", static_cast<long>(::getpid()), reinterpret_cast<void*>(&RefuseAllMemory));
  Vodove::Test::ScopedEnv lookup("TAVRO_TEST_UI_PORT_INDEX", hook);
  String reason;
  ASSERT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
  std::ifstream in(folder_ + "/events.txt");
  std::vector<std::string> answers;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("index ", 0) == 0) answers.push_back(line);
  EXPECT_EQ(answers, (std::vector<std::string>{"index level 0", "index no_such_port " +
                                                                     std::to_string(LV2UI_INVALID_PORT_INDEX)}));
  plugin.closeEmbeddedUI();
}

// A UI that never asks for a size (no ui:resize request): the plug-in
// reports none, and its editor keeps the generic editor's size, neither
// empty nor larger than a screen.
TEST_F(OwnUITest, AUIThatAsksNoSizeLeavesTheEditorAtTheGenericSize) {
  LV2Plugin plugin(kOwnUI, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  String reason;
  ASSERT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
  EXPECT_NE(plugin.getEmbeddedUIWindow(), 0u);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(plugin.idleEmbeddedUI());
  int w = -1, h = -1;
  EXPECT_FALSE(plugin.getEmbeddedUISize(w, h));
  plugin.getEditorSize(w, h);
  EXPECT_EQ(w, 420);
  EXPECT_EQ(h, 40 + 28 * 6);
  plugin.closeEmbeddedUI();
  EXPECT_FALSE(plugin.isEmbeddedUIOpen());
}

// The descriptors this process has open.
size_t OpenDescriptors() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n - 1;  // the listing's own
}

// Children of this process that run the scanner program, zombies included.
std::vector<int> TrialChildPids() {
  std::vector<int> pids;
  DIR* d = opendir("/proc");
  if (!d) return pids;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    std::getline(in, stat);
    // pid (comm) state ppid ...
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long parent = 0;
    rest >> state >> parent;
    if (parent == long(getpid()) && stat.find("(vodove-plugin-s") != std::string::npos)
      pids.push_back(std::atoi(e->d_name));
  }
  closedir(d);
  return pids;
}

int TrialChildren() { return static_cast<int>(TrialChildPids().size()); }

// Kills the trial children still there after `seconds`, so that a wait for
// one that never ends fails the test instead of hanging it; counts them.
class TrialWatchdog {
 public:
  explicit TrialWatchdog(double seconds)
      : thread_([this, seconds] {
          const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
          while (!stop_.load()) {
            if (std::chrono::steady_clock::now() >= end) {
              for (int pid : TrialChildPids())
                if (::kill(pid, SIGKILL) == 0) ++killed_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  ~TrialWatchdog() { stop(); }
  // Ends the watch; the children it had to kill.
  unsigned stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return killed_.load();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<unsigned> killed_{0};
  std::thread thread_;
};

// Whether the process is gone (or only a zombie) within a second.
bool WaitGone(int pid) {
  for (int i = 0; i < 100; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The log of the application opened in a folder of the test's own, and the
// trial's settings put back when the test ends.
class UITrialTest : public OwnUITest {
 protected:
  void SetUp() override {
    OwnUITest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    logPath_ = folder_ + "/log.txt";
    ASSERT_TRUE(AppLog::openAt(logPath_, false));
    Vodove::UIProbe::forget();
  }
  void TearDown() override {
    Vodove::UIProbe::setTimeout(5.0);
    Vodove::UIProbe::setProgram(std::string());
    Vodove::UIProbe::forget();
    if (!logPath_.empty()) std::remove(logPath_.c_str());
    OwnUITest::TearDown();
  }
  std::string logPath_;
};

// A UI that crashes, aborts, ends its process or hangs while it is made:
// its trial in a child process says so, it is never made here (this
// process lives on), the reason is answered and logged, and the verdict is
// kept: the next open starts no second trial. No child, zombie or
// descriptor is left, and the audio thread, rendering all the while, never
// touches the heap or waits for a lock.
TEST_F(UITrialTest, AUIThatFailsWhileItIsMadeDoesNotOpenAndSaysWhy) {
  struct Case {
    const char* fault;  // TAVRO_TEST_UI_FAULT; unset when null
    double timeout;     // the trial's bound
    const char* reason;
  } cases[] = {
      {nullptr, 5.0, "it crashed while it was made (signal 11)"},
      {"abort", 5.0, "it crashed while it was made (signal 6)"},
      {"exit", 5.0, "it ended its process while it was made (exit status 3)"},
      {"hang", 2.0, "it was not made within 2 s"},
      {"helper", 2.0, "it was not made within 2 s"},
      // Out of the group its trial made for it: killed all the same.
      {"leave", 2.0, "it was not made within 2 s"},
  };
  const std::string helperFile = folder_ + "/helper.txt";
  Vodove::Test::ScopedEnv helperEnv("TAVRO_TEST_UI_HELPER", helperFile);
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault ? c.fault : "segv");
    std::unique_ptr<Vodove::Test::ScopedEnv> fault;
    if (c.fault) fault = std::make_unique<Vodove::Test::ScopedEnv>("TAVRO_TEST_UI_FAULT", c.fault);
    Vodove::UIProbe::forget();
    Vodove::UIProbe::setTimeout(c.timeout);
    LV2Plugin plugin(kCrashingUI, DSP::kChannelConfigStereo, false, 48000.0f, 512u);
    ASSERT_TRUE(plugin.isLoaded());
    ASSERT_EQ(plugin.getEmbeddableUI(), String("urn:tavro:test:lv2-crashing-ui#ui"));
    const size_t descriptors = OpenDescriptors();
    const unsigned trials = Vodove::UIProbe::trialsStarted();

    std::atomic<bool> opening{true};
    unsigned calls = 1;
    TestSupport::LockCounts locks;
    Stereo block(512);
    std::thread audio([&] {
      TestSupport::HeapCounter::Begin();
      TestSupport::LockCounter::Begin();
      while (opening.load()) plugin.render(512, 2, block.table);
      locks = TestSupport::LockCounter::End();
      calls = TestSupport::HeapCounter::End();
    });
    String first, second;
    TrialWatchdog watchdog(30.0);
    const bool openedFirst = plugin.openEmbeddedUI(parent_, first);
    const bool openedSecond = plugin.openEmbeddedUI(parent_, second);
    EXPECT_EQ(watchdog.stop(), 0u) << "the trial waited for a child it never ended";
    opening = false;
    audio.join();

    EXPECT_FALSE(openedFirst);
    EXPECT_EQ(first.StdString(), c.reason);
    EXPECT_FALSE(openedSecond);
    EXPECT_EQ(second.StdString(), c.reason);
    EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + 1) << "one trial, its verdict kept";
    EXPECT_FALSE(plugin.isEmbeddedUIOpen());
    EXPECT_EQ(plugin.getEmbeddedUIWindow(), 0u);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(TrialChildren(), 0);
    if (c.fault && std::string(c.fault) == "helper") {
      // The process the UI started went with the child.
      std::ifstream in(helperFile);
      int helper = 0;
      ASSERT_TRUE(in >> helper) << "the UI started no helper";
      ASSERT_GT(helper, 0);
      EXPECT_TRUE(WaitGone(helper)) << "the UI's helper " << helper << " outlived its trial";
      std::remove(helperFile.c_str());
    }
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(locks.blocking, 0u);
    EXPECT_NE(LogText(logPath_).find(std::string("Tavro Test Crashing UI: its own UI urn:tavro:test:lv2-crashing-ui#ui "
                                                 "does not open: ") +
                                     c.reason + "; the generic editor shows instead"),
              std::string::npos)
        << LogText(logPath_);
  }
}

// A working UI opens after its trial, which it passes once: the trial sent
// it no value (the host's value is the first it is sent here), what the
// child printed went to the plug-in scan log, the log says it was tried,
// and opening it again tries it no more.
TEST_F(UITrialTest, AWorkingUIOpensAfterOneQuietTrial) {
  const std::string scanLog = AppLog::pluginScanLogPath();
  ASSERT_FALSE(scanLog.empty());
  std::error_code made;
  std::filesystem::create_directories(AppLog::folder(), made);
  ASSERT_FALSE(made) << made.message();
  std::remove(scanLog.c_str());
  LV2Plugin plugin(kOwnUI, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  plugin.setPortValue(0, -6.0f);
  const unsigned trials = Vodove::UIProbe::trialsStarted();
  const size_t descriptors = OpenDescriptors();
  String reason;
  ASSERT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
  EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + 1);
  EXPECT_EQ(sent(0), std::vector<std::string>{"-6"});
  EXPECT_NE(LogText(logPath_).find("Tavro Test Own UI: its own UI urn:tavro:test:lv2-own-ui#ui was tried in a child "
                                   "process in "),
            std::string::npos)
      << LogText(logPath_);
  EXPECT_EQ(TrialChildren(), 0);
  EXPECT_NE(LogText(scanLog).find(": trying the UI urn:tavro:test:lv2-own-ui#ui of urn:tavro:test:lv2-own-ui"),
            std::string::npos)
      << LogText(scanLog);
  plugin.closeEmbeddedUI();
  ASSERT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
  EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + 1);
  plugin.closeEmbeddedUI();
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Without a trial program the UI is made here untried, as before there was
// one, and the log says so; without a display it is not made at all.
TEST_F(UITrialTest, WithoutTheTrialProgramTheUIIsMadeUntriedWithoutADisplayNotAtAll) {
  struct Case {
    const char* what;
    std::string program;  // empty: the one beside this program
    bool display;
    unsigned children;    // started
    bool opens;
    std::string reason;  // answered when it does not open
    std::string logged;
  } cases[] = {
      {"no program", "/nonexistent/vodove-plugin-scanner", true, 0, true, "",
       "Tavro Test Own UI: its own UI urn:tavro:test:lv2-own-ui#ui is made in this process untried: the UI trial "
       "program /nonexistent/vodove-plugin-scanner is missing"},
      // A program that knows no trial ends before it makes the UI: that
      // says nothing of the UI.
      {"no trial program", "/bin/true", true, 1, true, "",
       "Tavro Test Own UI: its own UI urn:tavro:test:lv2-own-ui#ui is made in this process untried: the UI trial "
       "program /bin/true ended before it made the UI (exit status 0)"},
      {"no display", "", false, 0, false, "there is no X display to make it on (DISPLAY is not set)",
       "Tavro Test Own UI: its own UI urn:tavro:test:lv2-own-ui#ui does not open: there is no X display to make it on "
       "(DISPLAY is not set); the generic editor shows instead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vodove::UIProbe::forget();
    Vodove::UIProbe::setProgram(c.program);
    std::unique_ptr<Vodove::Test::ScopedEnv> display;
    if (!c.display) {
      display = std::make_unique<Vodove::Test::ScopedEnv>("DISPLAY", "");
      unsetenv("DISPLAY");
    }
    LV2Plugin plugin(kOwnUI, DSP::kChannelConfigStereo, false, 48000.0f);
    ASSERT_TRUE(plugin.isLoaded());
    const unsigned trials = Vodove::UIProbe::trialsStarted();
    String reason;
    EXPECT_EQ(plugin.openEmbeddedUI(parent_, reason), c.opens);
    if (!c.opens) {
      EXPECT_EQ(reason.StdString(), c.reason);
    }
    EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + c.children);
    EXPECT_NE(LogText(logPath_).find(c.logged), std::string::npos) << LogText(logPath_);
    plugin.closeEmbeddedUI();
  }
}

// An outcome that says nothing of the UI is not kept: once the display,
// the program or the child's start is back, the next opening tries the UI
// and keeps that verdict.
TEST_F(UITrialTest, AnOutcomeThatSaysNothingOfTheUIIsTriedAgainAtTheNextOpening) {
  struct Case {
    const char* what;
    const char* program;  // for the first opening; empty: the one beside this program
    bool display;         // for the first opening
    bool plugins;         // for the first opening: the child finds the plug-in
    bool opensFirst;
    unsigned childrenFirst;
    const char* logged;  // why, after the first opening
  } cases[] = {
      {"no display", "", false, true, false, 0, "does not open: there is no X display"},
      {"no program", "/nonexistent/vodove-plugin-scanner", true, true, true, 0,
       "untried: the UI trial program /nonexistent/vodove-plugin-scanner is missing"},
      {"a child that fails before it makes the UI", "/bin/false", true, true, true, 1,
       "untried: the UI trial program /bin/false ended before it made the UI (exit status 1)"},
      {"a child that does not find the plug-in", "", true, false, true, 1,
       "untried: the plug-in does not load in the trial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vodove::UIProbe::forget();
    LV2Plugin plugin(kOwnUI, DSP::kChannelConfigStereo, false, 48000.0f);
    ASSERT_TRUE(plugin.isLoaded());
    unsigned trials = Vodove::UIProbe::trialsStarted();
    String reason;
    {
      Vodove::UIProbe::setProgram(c.program);
      std::unique_ptr<Vodove::Test::ScopedEnv> display, plugins;
      if (!c.display) {
        display = std::make_unique<Vodove::Test::ScopedEnv>("DISPLAY", "");
        unsetenv("DISPLAY");
      }
      if (!c.plugins) plugins = std::make_unique<Vodove::Test::ScopedEnv>("LV2_PATH", folder_);
      EXPECT_EQ(plugin.openEmbeddedUI(parent_, reason), c.opensFirst) << reason.StdString();
      EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + c.childrenFirst);
      EXPECT_NE(LogText(logPath_).find(c.logged), std::string::npos) << LogText(logPath_);
      plugin.closeEmbeddedUI();
    }
    Vodove::UIProbe::setProgram(std::string());
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening == 0 ? "the cause is gone" : "opened again");
      trials = Vodove::UIProbe::trialsStarted();
      EXPECT_TRUE(plugin.openEmbeddedUI(parent_, reason)) << reason.StdString();
      EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + (opening == 0 ? 1u : 0u));
      plugin.closeEmbeddedUI();
    }
    EXPECT_EQ(TrialChildren(), 0);
  }
}

// What the trial's child inherits of this process: no descriptor past its
// own 0 to 3 (not one left open across exec), no blocked or ignored
// signal, and a process group of its own.
TEST_F(UITrialTest, TheTrialInheritsNoDescriptorNoBlockedOrIgnoredSignal) {
  const std::string report = folder_ + "/inherited.txt";
  const int leaked = ::fcntl(STDERR_FILENO, F_DUPFD, 200);  // open across exec
  ASSERT_GE(leaked, 200);
  Vodove::Test::ScopedEnv fault("TAVRO_TEST_UI_FAULT", "report");
  Vodove::Test::ScopedEnv reportEnv("TAVRO_TEST_UI_REPORT", report);
  Vodove::Test::ScopedEnv descriptorEnv("TAVRO_TEST_UI_DESCRIPTOR", std::to_string(leaked));
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &ignore, &previous), 0);
  LV2Plugin plugin(kCrashingUI, DSP::kChannelConfigStereo, false, 48000.0f);
  String reason;
  const bool opened = plugin.isLoaded() && plugin.openEmbeddedUI(parent_, reason);
  sigaction(SIGUSR2, &previous, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(leaked);
  EXPECT_FALSE(opened);
  EXPECT_EQ(reason.StdString(), "it crashed while it was made (signal 11)");

  std::map<std::string, std::string> seen;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream value(line.substr(colon + 1));
    std::string word;
    value >> word;
    seen[line.substr(0, colon)] = word;
  }
  ASSERT_EQ(seen.size(), 4u) << "the UI wrote no report of what it inherited";
  const unsigned long long blockedBits = std::stoull(seen["SigBlk"], nullptr, 16);
  const unsigned long long ignoredBits = std::stoull(seen["SigIgn"], nullptr, 16);
  EXPECT_EQ(blockedBits & (1ull << (SIGUSR1 - 1)), 0u) << "a signal blocked here is blocked in the trial";
  EXPECT_EQ(ignoredBits & (1ull << (SIGUSR2 - 1)), 0u) << "a signal ignored here is ignored in the trial";
  EXPECT_EQ(seen["Descriptor"], "0") << "descriptor " << leaked << " reached the trial";
  EXPECT_EQ(seen["Leader"], "1") << "the trial has no process group of its own";
  std::remove(report.c_str());
}

// The UI's time is its own: a trial program slow to reach the UI (here it
// waits 1.2 s before it starts) leaves the UI its whole bound, so that a
// UI that takes 1.5 s to refuse is not held to have hung.
TEST_F(UITrialTest, ASlowStartOfTheTrialCountsNotAgainstTheUI) {
  const std::string wrapper = folder_ + "/slow-trial";
  {
    std::ofstream out(wrapper);
    out << "#!/bin/sh\nsleep 1.2\nexec \"" << Vodove::UIProbe::program() << "\" \"$@\"\n";
  }
  ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
  Vodove::Test::ScopedEnv fault("TAVRO_TEST_UI_FAULT", "slow");
  Vodove::UIProbe::setProgram(wrapper);
  Vodove::UIProbe::setTimeout(2.0);
  LV2Plugin plugin(kCrashingUI, DSP::kChannelConfigStereo, false, 48000.0f);
  ASSERT_TRUE(plugin.isLoaded());
  const unsigned trials = Vodove::UIProbe::trialsStarted();
  String reason;
  EXPECT_FALSE(plugin.openEmbeddedUI(parent_, reason));
  EXPECT_EQ(reason.StdString().rfind("it refused to be made", 0), 0u) << reason.StdString();
  EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + 1);
  EXPECT_EQ(TrialChildren(), 0);
  std::remove(wrapper.c_str());
}

// A trial whose host ends while the UI hangs ends with it: the host here
// is a shell that starts the trial program, and is killed once the UI is
// being made.
TEST_F(UITrialTest, ATrialEndsWithTheHostThatWaitsForIt) {
  const std::string program = Vodove::UIProbe::program();
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  const std::string said = folder_ + "/said.txt", trialFile = folder_ + "/trial.txt";
  Vodove::Test::ScopedEnv fault("TAVRO_TEST_UI_FAULT", "hang");
  std::string script = "\"$0\" --try-ui \"$1\" \"$2\" 3>\"$3\" >/dev/null 2>&1 & echo $! >\"$4\"; wait";
  std::string shell = "/bin/sh", dashC = "-c", plugin = kCrashingUI, ui = std::string(kCrashingUI) + "#ui";
  std::string programArg = program, saidArg = said, trialArg = trialFile;
  char* argv[] = {&shell[0], &dashC[0], &script[0], &programArg[0], &plugin[0], &ui[0], &saidArg[0], &trialArg[0],
                  nullptr};
  pid_t host = 0;
  ASSERT_EQ(posix_spawn(&host, shell.c_str(), nullptr, nullptr, argv, environ), 0);
  int trial = 0;
  bool making = false;
  for (int i = 0; i < 2000 && !making; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    making = LogText(said).find("making\n") != std::string::npos;
  }
  {
    std::ifstream in(trialFile);
    in >> trial;
  }
  kill(host, SIGKILL);
  int status = 0;
  while (waitpid(host, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_GT(trial, 0) << "the shell did not start the trial";
  EXPECT_TRUE(making) << "the trial did not begin to make the UI";
  const bool gone = WaitGone(trial);
  if (!gone) kill(trial, SIGKILL);
  EXPECT_TRUE(gone) << "the trial " << trial << " outlived its host";
  std::remove(said.c_str());
  std::remove(trialFile.c_str());
}

// Signals that keep interrupting the wait for the child (an interval timer's,
// with a handler that does not restart calls) change no verdict: a crashing
// UI is still refused, a working one still opens after its trial.
TEST_F(UITrialTest, SignalsThatInterruptTheWaitChangeNoVerdict) {
  struct sigaction quiet {}, before {};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGALRM, &quiet, &before), 0);
  const itimerval every{{0, 2000}, {0, 2000}}, off{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
  struct Case {
    const char* uri;
    bool opens;
    const char* reason;
  } cases[] = {
      {kCrashingUI, false, "it crashed while it was made (signal 11)"},
      {kOwnUI, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    LV2Plugin plugin(c.uri, DSP::kChannelConfigStereo, false, 48000.0f);
    ASSERT_TRUE(plugin.isLoaded());
    const unsigned trials = Vodove::UIProbe::trialsStarted();
    String reason;
    EXPECT_EQ(plugin.openEmbeddedUI(parent_, reason), c.opens) << reason.StdString();
    EXPECT_EQ(reason.StdString(), c.reason);
    EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + 1);
    EXPECT_EQ(TrialChildren(), 0);
    plugin.closeEmbeddedUI();
  }
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
}

}  // namespace
