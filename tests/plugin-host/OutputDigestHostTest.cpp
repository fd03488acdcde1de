// Output bits through the entry: the equalizer and the dynamic EQ, set up as
// a host sets them, in blocks of changing length through a bypass and back
// and a change of engine, against digests recorded from their output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HostSupport.h"

using namespace HostTest;

namespace {

struct Step {
  std::string name;
  float value;
  std::string label;  // an item of an enum, by its label, when not empty
};

// Applies the steps from the UI slot; a name or label the plug-in lacks fails.
void Apply(TestSupport::PluginDriver& d, const std::vector<Step>& steps) {
  const std::vector<PluginParameterInfo> records = d.ParameterRecords();
  for (const Step& s : steps) {
    auto it = std::find_if(records.begin(), records.end(),
                           [&s](const PluginParameterInfo& r) { return s.name == r.name; });
    ASSERT_NE(it, records.end()) << "no parameter \"" << s.name << "\"";
    float value = s.value;
    if (!s.label.empty()) {
      std::vector<std::string> labels(1);
      for (const char* p = it->labels; *p; ++p) {
        if (*p == '\n' || *p == ';' || *p == '|' || *p == '\t') labels.emplace_back();
        else labels.back() += *p;
      }
      const auto k = std::find(labels.begin(), labels.end(), s.label);
      ASSERT_NE(k, labels.end()) << "no item \"" << s.label << "\" of \"" << s.name << "\"";
      value = float(k - labels.begin());
    }
    EXPECT_EQ(d.Set(uint32_t(it - records.begin()), value), kPluginDone) << s.name;
  }
}

uint64_t Fold(const TestSupport::PluginAudio& audio, uint64_t h) {
  for (const auto& c : audio)
    for (float x : c) {
      uint32_t bits;
      std::memcpy(&bits, &x, 4);
      for (int k = 0; k < 4; ++k) h = (h ^ ((bits >> (8 * k)) & 0xffu)) * 1099511628211ull;
    }
  return h;
}

// Segments of noise, each after its settings, in blocks of changing length;
// the digest of the whole output with the latency reported after each.
uint64_t Digest(const std::string& deliverable, const std::vector<std::vector<Step>>& segments) {
  auto d = Make(deliverable, 48000.0f);
  uint64_t h = 1469598103934665603ull;
  const unsigned blocks[] = {512, 100, 1, 333, 480, 1024};
  unsigned seed = 11;
  for (const auto& steps : segments) {
    Apply(*d, steps);
    for (unsigned b : blocks) {
      TestSupport::PluginAudio audio = Noise(2 * b + 7, seed++, 0.5f);
      d->Process(audio, b);
      h = Fold(audio, h);
      h = (h ^ d->Latency()) * 1099511628211ull;
    }
  }
  return h;
}

std::vector<Step> EightBells() {
  const float frequencies[8] = {60, 150, 400, 1000, 2500, 5000, 9000, 14000};
  const float gains[8] = {3, -2, 2, -3, 2.5f, -1.5f, 2, -2};
  std::vector<Step> s;
  for (unsigned b = 0; b < 8; ++b) {
    const std::string band = "EQ Band " + std::to_string(b + 1) + " ";
    s.push_back({band + "Enable", 1, ""});
    s.push_back({band + "Shape", 0, "Bell"});
    s.push_back({band + "Frequency", frequencies[b], ""});
    s.push_back({band + "Gain", gains[b], ""});
    s.push_back({band + "Q", 1.0f, ""});
  }
  return s;
}

struct Row {
  const char* name;
  const char* deliverable;
  std::vector<std::vector<Step>> segments;
  // The digests recorded (in the unoptimised build, on a processor with
  // AVX-512).
  std::vector<uint64_t> digests;
};

// The kernels' AVX-512 variants or the baseline, which the digests hold for;
// a processor with AVX2 but not AVX-512 runs others.
bool RunsARecordedVariant() {
  __builtin_cpu_init();
  const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return wide || !avx2;
}

}  // namespace

TEST(OutputDigestHost, EqualizerAndDynamicEqKeepTheirBits) {
  const std::vector<Step> dynEqOne = {{"DynEQ Band 1 Enable", 1, ""},
                                      {"DynEQ Band 1 Frequency", 1000, ""},
                                      {"DynEQ Band 1 Gain", -6, ""}};
  const std::vector<Row> rows = {
      {"eight bells, bypassed and back", "TsTavro7Equalizer",
       {EightBells(), {{"EQ Bypass", 1, ""}}, {}, {{"EQ Bypass", 0, ""}}, {}},
       {0x79808287ff296476ull}},
      {"one dynamic band, bypassed and back, then the other engine", "TsTavro7DynEq",
       {dynEqOne, {{"DynEQ Bypass", 1, ""}}, {}, {{"DynEQ Bypass", 0, ""}}, {{"DynEQ Filter Mode", 1, ""}}, {}},
       {0x2166d371be895ac7ull}},
  };
  if (!RunsARecordedVariant()) GTEST_SKIP() << "no digest recorded for this processor's kernel variants";
  for (const Row& row : rows) {
    const uint64_t digest = Digest(row.deliverable, row.segments);
    EXPECT_NE(std::find(row.digests.begin(), row.digests.end(), digest), row.digests.end())
        << row.name << ": digest 0x" << std::hex << digest;
  }
}

// Every deliverable through its global bypass and back, with settled
// stretches of several blocks between the switches (the bypass settled dry,
// then the processing settled wet), against digests recorded from its output
// as it was before settled blocks skipped their dry copy. The vintage
// compressor's solve fuses its multiply-adds in an optimised build, which
// gives its output a second digest.
TEST(OutputDigestHost, EveryDeliverableKeepsItsBitsThroughSettledBypassStretches) {
  const std::vector<std::vector<Step>> segments = {
      {}, {{"Global Bypass", 1, ""}}, {}, {}, {{"Global Bypass", 0, ""}}, {}, {}, {{"Global Bypass", 1, ""}}, {}};
  const std::vector<std::pair<std::string, std::vector<uint64_t>>> rows = {
      {"TsTavro7Equalizer", {0x1be5bb8b02108e6cull}},
      {"TsTavro7Dynamics", {0xa4cfb6da18536f76ull}},
      {"TsTavro7Imager", {0x9c95731c43a83193ull}},
      {"TsTavro7VintageCompressor", {0x1400d63ece918b20ull, 0x4bd6e40ac9559f84ull}},
      {"TsTavro7Maximizer", {0xb337835163d2327aull}},
      {"TsTavro7DynEq", {0x8644db12624d2dd0ull}},
      {"TsTavro7VintageLimiter", {0x165a838358de163eull}},
      {"TsTavro7Exciter", {0x9851e479745499c0ull}},
      {"TsTavro7VintageEQ", {0x63406bf944885cb2ull}},
      {"TsTavro7VintageTape", {0x85a59dacd3ac9d6dull}},
      {"TsTavro7", {0x38ac849f5a2dd3f1ull}},
  };
  if (!RunsARecordedVariant()) GTEST_SKIP() << "no digest recorded for this processor's kernel variants";
  const std::vector<std::string> names = DeliverableNames();
  for (const std::string& name : names) {
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&name](const auto& r) { return r.first == name; });
    const uint64_t digest = Digest(name, segments);
    if (it == rows.end()) {
      ADD_FAILURE() << name << ": no digest recorded";
      continue;
    }
    EXPECT_NE(std::find(it->second.begin(), it->second.end(), digest), it->second.end())
        << name << ": digest 0x" << std::hex << digest;
  }
}
