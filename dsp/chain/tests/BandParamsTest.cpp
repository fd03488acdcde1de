/*
 * Checks that a composite can capture, copy and apply the settings of a single band of a multiband
 * child. A small four-band element sits in a MultibandElementWrapper, and a hand-built description
 * maps its parameters to names that carry a band number. The test sets distinct values through the
 * composite and reads them back after each operation, so a value landing in the wrong band or
 * setting shows up.
 */
#include <gtest/gtest.h>

#include "ChainTestSupport.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"

using namespace DSP;
using ChainTest::TestHost;

namespace {

// Four buses with two per-band settings laid out band-fastest:
// "Threshold %1" at 0..3 and "Aux: Threshold %1" at 4..7.
class BandLayoutElement : public ElementDispatcher, public MultibandParamMapper {
 public:
  // The mapper turns a band and a setting into a parameter index that matches the slot in values_:
  // band 2 of setting 1 gives 4 + 2 = 6. Registration must be complete before
  // finishParamRegistration.
  BandLayoutElement(ElementHost* host, const String& name, ChannelConfig config, float rate)
      : ElementDispatcher(host, name, config, 0, 0, rate, 4), MultibandParamMapper(4, 0, 2) {
    for (unsigned b = 0; b < 4; ++b) {
      registerFloatParam(GetBandParamIndex(b, 0), String("Threshold %1").Arg(String::Number(b)),
                         value_range<float>(-60.0f, 0.0f), -10.0f, &values_[b]);
      registerFloatParam(GetBandParamIndex(b, 1), String("Aux: Threshold %1").Arg(String::Number(b)),
                         value_range<float>(-60.0f, 0.0f), -10.0f, &values_[4 + b]);
    }
    finishParamRegistration();
  }

 private:
  float values_[8] = {};
};

// Describes one composite parameter backed by a single child parameter, with the same range and
// default as the child registers.
FloatParamConfig Exposed(const String& id, const String& childId) {
  FloatParamConfig f;
  f.ID = id;
  f.ChildParamIDs.push_back(childId);
  f.Range = checked_value<value_range<float>>(value_range<float>(-60.0f, 0.0f));
  f.Default = -10.0f;
  return f;
}

}  // namespace

TEST(CompositeBandParams, CopyMovesOneBandsSettingsOnly) {
  TestHost host;
  ElementDescription d;
  d.Name = String("Dynamics");
  ElementDescription::Child child;
  child.Name = String("Dynamics Multiband");
  // Captures the host by reference, which holds because the host is declared before the composite
  // and outlives it.
  child.Constructor = [&host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    ElementFactory factory = [](ElementHost* h, const String& name, float r, ChannelConfig c) {
      return std::make_shared<BandLayoutElement>(h, name, c, r);
    };
    return std::make_shared<MultibandElementWrapper>(&host, String("Dynamics Multiband"), rate, config, factory,
                                                     MultibandElementWrapper::Options());
  };
  // Each pair is entered in both directions: Params leads from the exposed name to the child's,
  // ChildParamMap from the child's back to the exposed one.
  for (unsigned b = 0; b < 4; ++b) {
    const String n = String::Number(b);
    const String main = String("Band %1 Threshold").Arg(n), aux = String("Band %1 Aux Threshold").Arg(n);
    const String childMain = String("Threshold %1").Arg(n), childAux = String("Aux: Threshold %1").Arg(n);
    child.Params[main] = Exposed(main, childMain);
    child.Params[aux] = Exposed(aux, childAux);
    child.ChildParamMap[childMain] = main;
    child.ChildParamMap[childAux] = aux;
  }
  d.Children.push_back(child);
  CompositeElement composite(&host, kChannelConfigStereo, d, nullptr, 44100.0f);
  // Main and aux of band 0 differ from each other and from band 2, so a swapped setting or a wrong
  // source band cannot pass unnoticed.
  composite.SetParamValue(kUIThread, String("Band 0 Threshold"), ParamValue(-20.0f));
  composite.SetParamValue(kUIThread, String("Band 0 Aux Threshold"), ParamValue(-30.0f));
  composite.SetParamValue(kUIThread, String("Band 2 Threshold"), ParamValue(-40.0f));

  // The last argument selects the aux settings or the main ones; a size of 1 shows that the other
  // group and the other bands stay out.
  const auto main = composite.CaptureBandParams(kUIThread, 0, false);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_FLOAT_EQ(boost::get<float>(main.at(String("Band 0 Threshold"))), -20.0f);
  const auto aux = composite.CaptureBandParams(kUIThread, 0, true);
  ASSERT_EQ(aux.size(), 1u);
  EXPECT_TRUE(aux.count(String("Band 0 Aux Threshold")));

  // Copies main and aux together from band 0 to band 1. Band 3 was never set, so its default of
  // -10 reveals a stray write.
  composite.CopyBandParams(kUIThread, 0, 1);
  auto value = [&](const char* name) { return boost::get<float>(composite.GetParamValue(kUIThread, String(name))); };
  EXPECT_FLOAT_EQ(value("Band 1 Threshold"), -20.0f);
  EXPECT_FLOAT_EQ(value("Band 1 Aux Threshold"), -30.0f);
  EXPECT_FLOAT_EQ(value("Band 2 Threshold"), -40.0f);
  EXPECT_FLOAT_EQ(value("Band 3 Threshold"), -10.0f);
  EXPECT_FLOAT_EQ(value("Band 0 Threshold"), -20.0f);

  // Nothing captured for a band name that is not there changes nothing.
  composite.ApplyBandParams(kUIThread, 2, 3, main, false);
  // The captured map holds just a Band 0 entry, so source band 2 matches nothing. Band 3 gets
  // neither the captured -20 nor band 2's live -40.
  EXPECT_FLOAT_EQ(value("Band 3 Threshold"), -10.0f);
}
