// Which settings each crossover band of the suite's dynamics module runs
// with, set the way the dynamics page sets them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ShellTestSupport.h"
#include "controller/Param.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"
#include "dsp/modules/Dynamics.h"

using namespace ShellTest;

// The page shows crossover band k (counted from 0) with the "Band k+1"
// settings and the band k+1 meters. A tone inside one band, with only that
// band's threshold below the tone's level, must come out compressed, and only
// band k+1's gain trace may show it. The single-band settings, which the page
// never shows, would compress hardest and must stay unheard.
TEST(SuiteDynamics, EachBandFollowsTheSettingsThePageShowsForIt) {
  const struct {
    unsigned numBands, band;
    double hz;
  } cases[] = {{4, 0, 150.0}, {4, 1, 1400.0}, {4, 2, 3200.0}, {4, 3, 12000.0}, {1, 0, 3200.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.numBands << " bands, band " << c.band);
    Instance i(Find("TsTavro7"), 44100.0f);
    DSP::TavroDSPSet& set = i.set();
    set.SetChainOrder({String("Dynamics")});
    auto* module = dynamic_cast<DSP::CompositeElement*>(set.GetElementPointer(String("Dynamics")));
    ASSERT_TRUE(module);
    module->SetParamValue(DSP::kUIThread, String("Num Bands"), DSP::ParamValue(c.numBands));
    ASSERT_EQ(c.numBands, module->GetEnumParamValue(DSP::kUIThread, String("Num Bands")));
    module->GetFloatController(String("Single-band Comp Threshold"))->setInOneGesture(-60.0f);
    module->GetFloatController(String("Single-band Comp Ratio"))->setInOneGesture(10.0f);
    Controller::KeyValueCoding* linked = Published(set, "Dynamics-Linked");
    ASSERT_TRUE(linked);
    const auto proxy = [&](const String& name) {
      return boost::any_cast<Controller::FloatParam*>(linked->getValueForKey(name));
    };
    for (int n = 1; n <= 4; ++n) {
      const bool own = unsigned(n) == c.band + 1;
      proxy(String("Band %1 Comp Threshold").Arg(n))->setInOneGesture(own ? -40.0f : 0.0f);
      proxy(String("Band %1 Comp Ratio").Arg(n))->setInOneGesture(4.0f);
    }

    // The page's processor: the main one of the band element.
    auto* crossover = dynamic_cast<DSP::CrossoverElementWrapper*>(
        module->GetChildren().at(String("Dynamics")).element.get());
    ASSERT_TRUE(crossover);
    auto* aux =
        dynamic_cast<DSP::AuxProcessingElementWrapper*>(crossover->GetMultibandWrapper()->GetBandElements()[0].get());
    ASSERT_TRUE(aux);
    auto* main = dynamic_cast<DSP::Dynamics::Dynamics*>(aux->GetChild(0));
    ASSERT_TRUE(main);

    const float amplitude = 0.1f;  // -20 dBFS
    double phase = 0.0, in = 0.0, out = 0.0;
    float lowest[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<float> trace;
    for (int b = 0; b < 200; ++b) {
      std::vector<std::vector<float>> audio(2, std::vector<float>(256));
      for (unsigned k = 0; k < 256; ++k, phase += 2.0 * M_PI * c.hz / 44100.0)
        audio[0][k] = audio[1][k] = amplitude * static_cast<float>(std::sin(phase));
      const bool measured = b >= 150;
      for (unsigned k = 0; k < 256 && measured; ++k) in += double(audio[0][k]) * audio[0][k];
      i.Process(audio);
      i.Pump();
      for (unsigned k = 0; k < 256 && measured; ++k) out += double(audio[0][k]) * audio[0][k];
      for (unsigned r = 0; r < 5; ++r)
        if (main->takeGainTrace(trace, r) && b >= 100)
          for (float g : trace) lowest[r] = std::min(lowest[r], g);
    }
    // -40 dB at 4:1 under a -20 dB tone: about 15 dB less in the band (the
    // neighbours' share of the tone adds or takes a few dB); the single-band
    // settings would take about 36 dB.
    const double reduction = 10.0 * std::log10(in / out);
    EXPECT_GT(reduction, 9.0);
    EXPECT_LT(reduction, 27.0);
    for (unsigned r = 0; r < 5; ++r) {
      const double traced = -20.0 * std::log10(lowest[r]);
      if (r == c.band + 1) {
        EXPECT_GT(traced, 9.0) << "record " << r;
      } else {
        EXPECT_LT(traced, 1.0) << "record " << r;
      }
    }
  }
}
