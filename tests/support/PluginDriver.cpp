#include "tests/support/PluginDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tests/support/HostApplicationInfo.h"

namespace TestSupport {

namespace {
// The metering plug-in's earlier edition of the entry calls with this magic
// and numbers the product line's host operations 15 to 19 as 13 to 17.
constexpr int32_t kMeteringEditionMagic = 1061;
}  // namespace

int32_t PluginHostSide::Callback(int32_t magic, uint32_t op, uint32_t, uint64_t context, void* block) {
  auto* self = reinterpret_cast<PluginHostSide*>(uintptr_t(context));
  if (magic == kMeteringEditionMagic) {
    if (op >= 13 && op <= 17) op += 2;
  } else if (magic != kPluginInterfaceMagic) {
    ++self->refused;
    return 1;
  }
  ++self->calls;
  if (op == kHostLatencyChanged && block) self->latency = *static_cast<uint32_t*>(block);
  if (op == kHostCrashGuardCreate && block) static_cast<PluginCrashGuardRequest*>(block)->guard = self->guardAnswer;
  if ((op == kHostCrashGuardArm || op == kHostCrashGuardDisarm) && block) {
    self->lastGuardId = *static_cast<uint32_t*>(block);
    ++(op == kHostCrashGuardArm ? self->guardArms : self->guardDisarms);
  }
  static const char kName[] = "Tavro Test Host";
  if (op == kHostApplicationInfo && block) AnswerHostApplicationInfo(block, kName);
  return 0;
}

bool PluginDriver::Create(const std::string& what, float sampleRate, int32_t channelConfig, const char* launchText) {
  rate = sampleRate;
  this->what = what;
  PluginCreateBlock create;
  std::memset(&create, 0, sizeof create);
  create.hostCallback = &PluginHostSide::Callback;
  create.hostContext = uint64_t(uintptr_t(&host));
  std::strncpy(create.resourceFolder, "/nonexistent/resources", sizeof create.resourceFolder - 1);
  std::strncpy(create.launchOptions.text, launchText, sizeof create.launchOptions.text - 1);
  create.launchOptions.hostFormat = kHostFormatVST3;
  create.instanceOut = &core;
  create.sampleRate = sampleRate;
  create.channelConfig = channelConfig;
  const int32_t status = Entry(1, 1, nullptr, &create);
  if (status != kPluginDone || !core) {
    ADD_FAILURE() << what << " made no instance (status " << status << ")";
    core = nullptr;
    return false;
  }
  PluginAudioConfigRequest config{sampleRate, uint32_t(channelConfig)};
  Call(17, 1, &config);
  Call(5, 1, nullptr);
  return true;
}

void PluginDriver::Destroy() {
  if (!core) return;
  Call(6, 1, nullptr);
  Entry(7, 1, core, nullptr);
  core = nullptr;
}

std::vector<PluginParameterInfo> PluginDriver::ParameterRecords() {
  uint32_t count = 0;
  EXPECT_EQ(Call(8, 1, &count), kPluginDone);
  std::vector<PluginParameterInfo> records(count);
  PluginListRequest list{count, {}, records.data()};
  if (count) {
    EXPECT_EQ(Call(9, 1, &list), kPluginDone);
  }
  return records;
}

std::map<std::string, uint32_t> PluginDriver::Parameters() {
  const std::vector<PluginParameterInfo> records = ParameterRecords();
  std::map<std::string, uint32_t> out;
  for (uint32_t i = 0; i < records.size(); ++i) out[records[i].name] = i;
  return out;
}

uint32_t PluginDriver::Index(const std::string& name) {
  const auto params = Parameters();
  auto it = params.find(name);
  if (it == params.end()) {
    ADD_FAILURE() << "no host parameter \"" << name << "\" in " << what;
    return 0xFFFFFFFFu;
  }
  return it->second;
}

int32_t PluginDriver::Set(uint32_t index, float value, uint32_t slot) {
  PluginValueRequest r{index, value};
  return Call(11, slot, &r);
}

float PluginDriver::Get(uint32_t index, uint32_t slot) {
  PluginValueRequest r{index, 0};
  EXPECT_EQ(Call(10, slot, &r), kPluginDone);
  return r.value;
}

void PluginDriver::Process(PluginAudio& audio, unsigned block) {
  const size_t frames = audio[0].size();
  if (block == 0) block = unsigned(std::max<size_t>(frames, 1));
  for (size_t at = 0; at < frames; at += block) {
    std::vector<float*> channels;
    for (auto& c : audio) channels.push_back(c.data() + at);
    PluginProcessBlock b{};
    b.frames = uint32_t(std::min<size_t>(block, frames - at));
    b.channels = channels.data();
    b.transport = blockTransport;
    const int32_t status = Call(22, 0, &b);
    EXPECT_EQ(status, kPluginDone) << "the block at frame " << at;
    if (status != kPluginDone) return;
  }
}

std::vector<uint8_t> PluginDriver::Save() {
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

bool PluginDriver::Restore(const std::vector<uint8_t>& bytes, uint32_t version) {
  PluginStateRequest restore{};
  restore.subOperation = 3;
  restore.data = uint64_t(uintptr_t(bytes.data()));
  restore.size = bytes.size();
  restore.version = version;
  EXPECT_EQ(Call(31, 1, &restore), kPluginDone);
  return restore.failed == 0;
}

bool PluginDriver::RestoreChunk(uint32_t identifier, uint32_t version, uint32_t byteCount,
                                const std::vector<uint8_t>& bytes, uint32_t size) {
  // The chunk lies in a buffer of exactly its stated size, so that reading
  // past it is a fault the sanitizer sees.
  std::vector<uint8_t> chunk(12 + bytes.size());
  std::memcpy(chunk.data(), &identifier, 4);
  std::memcpy(chunk.data() + 4, &version, 4);
  std::memcpy(chunk.data() + 8, &byteCount, 4);
  if (!bytes.empty()) std::memcpy(chunk.data() + 12, bytes.data(), bytes.size());
  PluginStateChunkRequest request{};
  request.word = size;
  request.chunk = reinterpret_cast<const PluginStateChunk*>(chunk.data());
  EXPECT_EQ(Call(32, 1, &request), kPluginDone);
  return request.failed == 0;
}

uint32_t PluginDriver::Latency() {
  uint32_t latency = 0xFFFFFFFFu;
  EXPECT_EQ(Call(18, 0, &latency), kPluginDone);
  return latency;
}

void PluginDriver::Pump() {
  PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
  EXPECT_EQ(Call(39, 1, &idle), kPluginDone);
}

void PluginDriver::SetRate(float sampleRate) {
  rate = sampleRate;
  PluginAudioConfigRequest config{sampleRate, 1};
  EXPECT_EQ(Call(17, 1, &config), kPluginDone);
}

PluginAudio Noise(unsigned channels, unsigned frames, unsigned seed, float level) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> d(-level, level);
  PluginAudio audio(channels, std::vector<float>(frames));
  for (auto& c : audio)
    for (float& x : c) x = d(random);
  return audio;
}

}  // namespace TestSupport
