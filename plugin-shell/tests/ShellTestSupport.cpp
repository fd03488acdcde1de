#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include "tests/support/HostApplicationInfo.h"
#include <stdlib.h>

#include <filesystem>

#include "DynEq/plugin/DynEqPlugin.h"
#include "Dynamics/plugin/DynamicsPlugin.h"
#include "Equalizer/plugin/EqualizerPlugin.h"
#include "Exciter/plugin/ExciterPlugin.h"
#include "Maximizer/plugin/MaximizerPlugin.h"
#include "StereoImager/plugin/StereoImagerPlugin.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "VintageCompressor/plugin/VintageCompressorPlugin.h"
#include "VintageEQ/plugin/VintageEQPlugin.h"
#include "VintageLimiter/plugin/VintageLimiterPlugin.h"
#include "VintageTape/plugin/VintageTapePlugin.h"

namespace ShellTest {

namespace {

template <class F>
PluginFactory* As(F* (*get)()) {
  return get();
}

// The factory that the entry's descriptor and create operations look up:
// the one of the instance being made.
PluginFactory* currentFactory = nullptr;
PluginFactory* Lookup(const PluginLaunchOptions&) { return currentFactory; }

}  // namespace

const std::vector<Deliverable>& Deliverables() {
  static const std::vector<Deliverable> all = {
      {"TsTavro7Equalizer", [] { return As(&EqualizerPlugin::getPluginFactory); }, "Equalizer",
       "AutomatableParamList_EQ.txt"},
      {"TsTavro7Dynamics", [] { return As(&DynamicsPlugin::getPluginFactory); }, "Dynamics",
       "AutomatableParamList_Dynamics.txt"},
      {"TsTavro7Imager", [] { return As(&ImagerPlugin::getPluginFactory); }, "Stereo Imager",
       "AutomatableParamList_Imager.txt"},
      {"TsTavro7VintageCompressor", [] { return As(&VintageCompressorPlugin::getPluginFactory); },
       "Vintage Compressor", "AutomatableParamList_VintageCompressor.txt"},
      {"TsTavro7Maximizer", [] { return As(&MaximizerPlugin::getPluginFactory); }, "Maximizer",
       "AutomatableParamList_Maximizer.txt"},
      {"TsTavro7DynEq", [] { return As(&DynEqPlugin::getPluginFactory); }, "Dynamic EQ",
       "AutomatableParamList_DynamicEQ.txt"},
      {"TsTavro7VintageLimiter", [] { return As(&VintageLimiterPlugin::getPluginFactory); }, "Vintage Limiter",
       "AutomatableParamList_VintageLimiter.txt"},
      {"TsTavro7Exciter", [] { return As(&ExciterPlugin::getPluginFactory); }, "Exciter",
       "AutomatableParamList_Exciter.txt"},
      {"TsTavro7VintageEQ", [] { return As(&VintageEQPlugin::getPluginFactory); }, "Vintage EQ",
       "AutomatableParamList_VintageEQ.txt"},
      {"TsTavro7VintageTape", [] { return As(&VintageTapePlugin::getPluginFactory); }, "Vintage Tape",
       "AutomatableParamList_VintageTape.txt"},
      {"TsTavro7", [] { return As(&SuitePlugin::getPluginFactory); }, "", ""},
  };
  return all;
}

const Deliverable& Find(const std::string& file) {
  for (const Deliverable& d : Deliverables())
    if (d.file == file) return d;
  ADD_FAILURE() << "no deliverable " << file;
  return Deliverables().front();
}

int32_t Host::Callback(int32_t magic, uint32_t op, uint32_t, uint64_t context, void* block) {
  if (magic != kPluginInterfaceMagic) return 1;
  auto* self = reinterpret_cast<Host*>(uintptr_t(context));
  ++self->calls;
  if (op == kHostLatencyChanged && block) self->latency = *static_cast<uint32_t*>(block);
  static const char kName[] = "Tavro Shell Test";
  if (op == kHostApplicationInfo && block) TestSupport::AnswerHostApplicationInfo(block, kName);
  return 0;
}

Instance::Instance(const Deliverable& d, float sampleRate, int32_t channelConfig) : deliverable(d), rate(sampleRate) {
  PluginCreateBlock create;
  std::memset(&create, 0, sizeof create);
  create.hostCallback = &Host::Callback;
  create.hostContext = uint64_t(uintptr_t(&host));
  std::strncpy(create.resourceFolder, "/nonexistent/resources", sizeof create.resourceFolder - 1);
  create.launchOptions.hostFormat = kHostFormatVST3;
  create.instanceOut = &core;
  create.sampleRate = sampleRate;
  create.channelConfig = channelConfig;
  currentFactory = d.factory();
  EXPECT_EQ(PluginCoreDispatch(&Lookup, kPluginInterfaceMagic, 1, 1, nullptr, &create, 0), kPluginDone);
  if (!core) {
    ADD_FAILURE() << d.file << " made no instance";
    return;
  }
  PluginAudioConfigRequest config{sampleRate, uint32_t(channelConfig)};
  Call(17, 1, &config);
  Call(5, 1, nullptr);
}

Instance::~Instance() {
  if (!core) return;
  Call(6, 1, nullptr);
  PluginCoreDispatch(&Lookup, kPluginInterfaceMagic, 7, 1, core, nullptr, 0);
}

int32_t Instance::Call(uint32_t op, uint32_t slot, void* block) {
  return PluginCoreDispatch(&Lookup, kPluginInterfaceMagic, op, slot, core, block, 0);
}

std::vector<PluginParameterInfo> Instance::ParameterRecords() {
  uint32_t count = 0;
  EXPECT_EQ(Call(8, 1, &count), kPluginDone);
  std::vector<PluginParameterInfo> records(count);
  PluginListRequest list{count, {}, records.data()};
  if (count) {
    EXPECT_EQ(Call(9, 1, &list), kPluginDone);
  }
  return records;
}

std::map<std::string, uint32_t> Instance::Parameters() {
  const std::vector<PluginParameterInfo> records = ParameterRecords();
  std::map<std::string, uint32_t> out;
  for (uint32_t i = 0; i < records.size(); ++i) out[records[i].name] = i;
  return out;
}

int32_t Instance::Set(uint32_t index, float value, uint32_t slot) {
  PluginValueRequest r{index, value};
  return Call(11, slot, &r);
}

float Instance::Get(uint32_t index, uint32_t slot) {
  PluginValueRequest r{index, 0};
  EXPECT_EQ(Call(10, slot, &r), kPluginDone);
  return r.value;
}

void Instance::Process(std::vector<std::vector<float>>& audio) {
  std::vector<float*> channels;
  for (auto& c : audio) channels.push_back(c.data());
  PluginProcessBlock block{};
  block.frames = uint32_t(audio[0].size());
  block.channels = channels.data();
  EXPECT_EQ(Call(22, 0, &block), kPluginDone);
}

std::vector<uint8_t> Instance::Save() {
  PluginStateRequest size{};
  EXPECT_EQ(Call(31, 1, &size), kPluginDone);
  std::vector<uint8_t> bytes(size.data);
  PluginStateRequest write{};
  write.subOperation = 2;
  write.data = uint64_t(uintptr_t(bytes.data()));
  write.size = bytes.size();
  EXPECT_EQ(Call(31, 1, &write), kPluginDone);
  EXPECT_EQ(write.failed, 0u);
  return bytes;
}

bool Instance::Restore(const std::vector<uint8_t>& bytes, uint32_t version) {
  PluginStateRequest restore{};
  restore.subOperation = 3;
  restore.data = uint64_t(uintptr_t(bytes.data()));
  restore.size = bytes.size();
  restore.version = version;
  EXPECT_EQ(Call(31, 1, &restore), kPluginDone);
  return restore.failed == 0;
}

void Instance::Pump() {
  PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
  EXPECT_EQ(Call(39, 1, &idle), kPluginDone);
}

void Instance::SetRate(float sampleRate) {
  rate = sampleRate;
  PluginAudioConfigRequest config{sampleRate, 1};
  EXPECT_EQ(Call(17, 1, &config), kPluginDone);
}

std::vector<std::vector<float>> Noise(unsigned channels, unsigned frames, unsigned seed, float level) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> d(-level, level);
  std::vector<std::vector<float>> audio(channels, std::vector<float>(frames));
  for (auto& c : audio)
    for (float& x : c) x = d(random);
  return audio;
}

PrivateUserFolders::PrivateUserFolders() {
  char pattern[] = "/tmp/tavro-shell-test-XXXXXX";
  if (mkdtemp(pattern)) path_ = pattern;
  const char* data = getenv("XDG_DATA_HOME");
  const char* config = getenv("XDG_CONFIG_HOME");
  previousData_ = data ? data : "";
  previousConfig_ = config ? config : "";
  setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
}

PrivateUserFolders::~PrivateUserFolders() {
  setenv("XDG_DATA_HOME", previousData_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", previousConfig_.c_str(), 1);
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace ShellTest
