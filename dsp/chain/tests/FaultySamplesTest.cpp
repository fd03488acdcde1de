// Every element the registry builds, and the four vintage modules, with
// their working values (defaults, bypasses off, enables on), given a quiet
// programme in which one block carries samples no source should give
// (tests/support/FaultySamples.h), side by side with a clean element.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include "ChainTestSupport.h"
#include "RealTimeTableSupport.h"
#include "dsp/kernels/SaneSamples.h"
#include "dsp/modules/TavroTubeLimiter.h"
#include "dsp/modules/TavroVintageCompressor.h"
#include "dsp/modules/TavroVintageEQ.h"
#include "dsp/modules/TavroVintageTape.h"
#include "tests/support/FaultySamples.h"

using namespace DSP;

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 512;

typedef std::function<std::shared_ptr<Element>(ChainTest::RegistryOwner&)> Maker;

struct Module {
  std::string name;
  Maker make;
};

std::vector<Module> Modules() {
  std::vector<Module> out;
  for (const String& n : GetRegisteredElementNames()) {
    const String name = n;
    out.push_back({n.StdString(), [name](ChainTest::RegistryOwner& r) {
                     return r.registry->GetDSPConstructor(name)(kRate, kChannelConfigStereo);
                   }});
  }
  out.push_back({"Vintage Compressor", [](ChainTest::RegistryOwner& r) -> std::shared_ptr<Element> {
                   return std::make_shared<TavroVintageCompressor>(&r.host, String("Vintage Compressor"), kRate,
                                                                   kChannelConfigStereo);
                 }});
  out.push_back({"Vintage Limiter", [](ChainTest::RegistryOwner& r) -> std::shared_ptr<Element> {
                   return std::make_shared<TavroTubeLimiter>(&r.host, String("Vintage Limiter"), kRate,
                                                             kChannelConfigStereo);
                 }});
  out.push_back({"Vintage EQ", [](ChainTest::RegistryOwner& r) -> std::shared_ptr<Element> {
                   return std::make_shared<TavroVintageEQ>(&r.host, String("Vintage EQ"), kRate, kChannelConfigStereo);
                 }});
  out.push_back({"Vintage Tape", [](ChainTest::RegistryOwner& r) -> std::shared_ptr<Element> {
                   return std::make_shared<TavroVintageTape>(&r.host, String("Vintage Tape"), kRate,
                                                             kChannelConfigStereo);
                 }});
  return out;
}

const std::vector<Module>& AllModules() {
  static const std::vector<Module> modules = Modules();
  return modules;
}

typedef std::tuple<unsigned, unsigned> Case;  // module, fault

class FaultyElementSamples : public testing::TestWithParam<Case> {};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string out;
  for (char c : AllModules()[std::get<0>(info.param)].name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return TestSupport::FaultCaseName(out, std::get<1>(info.param));
}

}  // namespace

TEST_P(FaultyElementSamples, OutputRecoversAndMatchesACleanElement) {
  const Module& module = AllModules()[std::get<0>(GetParam())];
  const TestSupport::SampleFault& fault = TestSupport::SampleFaults()[std::get<1>(GetParam())];
  ChainTest::RegistryOwner owner;
  std::shared_ptr<Element> clean = module.make(owner), dirty = module.make(owner);
  ASSERT_TRUE(clean && dirty);
  for (Element* e : {clean.get(), dirty.get()}) {
    std::mt19937 rng(1);
    for (const ChainTest::Setting& s : ChainTest::PlanSettings(*e, 0, 1, rng).working) s.Apply(kUIThread);
  }

  const unsigned faultyBlock = unsigned(kRate) / kBlock;
  const unsigned blocks = faultyBlock + 1 + unsigned(3.5f * kRate) / kBlock;
  std::vector<std::vector<float>> a = TestSupport::QuietProgramme(2, size_t(blocks) * kBlock, kRate), b = a;
  TestSupport::Spoil(b, fault, size_t(faultyBlock) * kBlock, kBlock);
  // The silencing of faulty samples is a safety net: on the clean programme
  // it never acts.
  uint64_t silencedClean = 0;
  for (unsigned k = 0; k < blocks; ++k) {
    float* ca[2] = {a[0].data() + size_t(k) * kBlock, a[1].data() + size_t(k) * kBlock};
    float* cb[2] = {b[0].data() + size_t(k) * kBlock, b[1].data() + size_t(k) * kBlock};
    const uint64_t before = SilencedSampleCount();
    ASSERT_TRUE(owner.host.TryProcessBlock(*clean, kBlock, ca));
    silencedClean += SilencedSampleCount() - before;
    ASSERT_TRUE(owner.host.TryProcessBlock(*dirty, kBlock, cb));
    if (k % 8 == 0) {
      clean->UpdateUI();
      dirty->UpdateUI();
    }
  }
  EXPECT_EQ(silencedClean, 0u) << "samples silenced in the clean run";
  const size_t faultEnd = size_t(faultyBlock + 1) * kBlock + clean->GetLatency(kDSPThread);
  TestSupport::ExpectRecovery(a, b, faultEnd, kRate, module.name + " after " + fault.name);
}

INSTANTIATE_TEST_SUITE_P(Modules, FaultyElementSamples,
                         testing::Combine(testing::ValuesIn(TestSupport::IndicesOf(AllModules())),
                                          testing::ValuesIn(TestSupport::SampleFaultIndices())),
                         CaseName);
