// The module plug-ins' meters with no editor open: nothing reads them, so
// they measure nothing; a view subscribed to one (with the editor still
// closed) makes it measure and gets its readings.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ShellTestSupport.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/MeterResultTransport.h"

using namespace ShellTest;

namespace {

// The level meter of the set's element of that name: the element itself or
// its child of the same name.
DSP::Meter::Level::Level* LevelMeter(DSP::TavroDSPSet& set, const char* name) {
  DSP::Element* e = set.GetElementPointer(String(name));
  if (auto* level = dynamic_cast<DSP::Meter::Level::Level*>(e)) return level;
  auto* composite = dynamic_cast<DSP::CompositeElement*>(e);
  if (!composite) return nullptr;
  for (const auto& c : composite->GetChildren())
    if (auto* level = dynamic_cast<DSP::Meter::Level::Level*>(c.second.element.get())) return level;
  return nullptr;
}

}  // namespace

TEST(ModuleMeters, ClosedEditorLeavesTheLevelMetersUnreadUntilAViewSubscribes) {
  for (const char* file : {"TsTavro7Equalizer", "TsTavro7VintageCompressor", "TsTavro7Maximizer"}) {
    SCOPED_TRACE(file);
    Instance i(Find(file), 48000.0f);
    ASSERT_NE(i.core, nullptr);
    EXPECT_FALSE(i.plugin().IsEditorOpen());
    EXPECT_FALSE(i.plugin().IsMeteringEnabled());
    DSP::Meter::Level::Level* input = LevelMeter(i.set(), "Level Meter Input");
    DSP::Meter::Level::Level* output = LevelMeter(i.set(), "Level Meter Output");
    ASSERT_TRUE(input && output);
    std::vector<std::vector<float>> audio(2, std::vector<float>(512));
    auto play = [&](unsigned blocks) {
      for (unsigned b = 0; b < blocks; ++b) {
        for (unsigned k = 0; k < 512; ++k)
          audio[0][k] = audio[1][k] = 0.25f * float(std::sin(2.0 * M_PI * 1000.0 * double(b * 512 + k) / 48000.0));
        i.Process(audio);
        i.Pump();
      }
    };
    play(50);
    EXPECT_EQ(0u, input->GetMeasuredBlocks());
    EXPECT_EQ(0u, output->GetMeasuredBlocks());

    std::vector<DSP::Meter::Level::LevelResult> seen;
    auto sentry = std::make_shared<DSP::Meter::MeterSubscriberSentry>(output->GetStreamDelegate(0));
    ScopedConnection connection = output->GetStreamDelegate(0)->GetResultsSignal().connect(
        [&](DSP::Meter::MeterDSPHolder*, const std::vector<DSP::Meter::Level::LevelResult*>& results) {
          for (auto* r : results) seen.push_back(*r);
        });
    play(50);
    EXPECT_EQ(0u, input->GetMeasuredBlocks()) << "the other meter stays unread";
    EXPECT_EQ(50u, output->GetMeasuredBlocks());
    ASSERT_FALSE(seen.empty());
    // A 1 kHz sine at -12 dBFS through a module at its defaults.
    EXPECT_GT(seen.back().channels[0].peak, 0.1f);
    EXPECT_LT(seen.back().channels[0].peak, 1.0f);
    sentry.reset();
    play(10);
    EXPECT_EQ(50u, output->GetMeasuredBlocks()) << "unread again";
  }
}
