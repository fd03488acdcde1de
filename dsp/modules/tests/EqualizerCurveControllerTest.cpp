/*
 * Checks that the curve controller describes the filter the equalizer is running and hands out the
 * right parameters for each band. A small element tree and a matching key-value tree stand in for
 * the module and its panel; the controller is given both, with a path index that selects the main
 * (0) or aux (1) equalizer. Tests then change the equalizer's parameters and ask the controller
 * again, since a description is a snapshot returned by value. A second test pins the per-shape
 * text, step and gain rules.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/CurveControllers.h"
#include "dsp/modules/EqualizerElement.h"

using DSP::EqualizerCanopy;
using DSP::kUIThread;

namespace {

// A bare container element. It makes AttachElement callable from outside and can register the two
// bypass switches, whose storage is its own members; registration has to be finished in either
// case.
class Holder : public DSP::ElementDispatcher {
 public:
  Holder(DSP::ElementHost* host, const char* name, bool switches)
      : ElementDispatcher(host, String(name), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    if (switches) {
      registerBoolParam(0, String("Bypass Main"), false, &main_);
      registerBoolParam(1, String("Bypass Aux"), false, &aux_);
    }
    finishParamRegistration();
  }
  void attach(DSP::ElementImpl* e) { AttachElement(e); }

 private:
  bool main_ = false, aux_ = false;
};

// The module, its paths' equalizers and the panel's key-value tree.
struct EqWorld {
  EqWorld()
      : host(8192),
        module(&host, "Equalizer", true),
        first(&host, "First", false),
        paths(&host, "Paths", false),
        main(&host, 48000.0f, DSP::kChannelConfigStereo, 8, &designs, nullptr),
        aux(&host, 48000.0f, DSP::kChannelConfigStereo, 8, &designs, nullptr) {
    // The equalizers sit two levels down, under the second child of the module, with main attached
    // before aux.
    module.attach(&first);
    module.attach(&paths);
    paths.attach(&main);
    paths.attach(&aux);
    for (unsigned p = 0; p < 2; ++p) {
      EqualizerCanopy& eq = p ? aux : main;
      // Both paths share one flat map, so the prefix keeps their equal names apart: band index 2
      // gives "Band 3 Gain" for main and "Aux: Band 3 Gain" for aux.
      const String prefix = p ? String("Aux: ") : String();
      for (unsigned b = 0; b < 8; ++b) {
        for (const char* kind : {"Frequency", "Gain", "Q", "Phase"}) {
          const String name = String("Band %1 %2").Arg(b + 1).Arg(String(kind));
          linked[prefix + name] = eq.GetFloatController(name);
        }
        linked[prefix + String("Band %1 Shape").Arg(b + 1)] = eq.GetEnumController(String("Band %1 Shape").Arg(b + 1));
        linked[prefix + String("Band %1 Enable").Arg(b + 1)] = eq.GetBoolController(String("Band %1 Enable").Arg(b + 1));
      }
    }
    equalizerDsp[String("EQ Mode")] = main.GetEnumController(String("EQ Mode"));
    controller[String("Equalizer-Linked")] = static_cast<Controller::KeyValueCoding*>(&linked);
    dsp[String("Equalizer")] = static_cast<Controller::KeyValueCoding*>(&equalizerDsp);
    root[String("controller")] = static_cast<Controller::KeyValueCoding*>(&controller);
    root[String("dsp")] = static_cast<Controller::KeyValueCoding*>(&dsp);
  }
  // The elements take pointers to host and designs, so those two come first. The maps point at one
  // another and at the equalizers' controllers, so an EqWorld must stay where it was built.
  ModulesTest::TestHost host;
  DSP::IIRDesignSet designs;
  Holder module, first, paths;
  EqualizerCanopy main, aux;
  Controller::KeyValueCodingMap linked, controller, equalizerDsp, dsp, root;
};

}  // namespace

TEST(EqualizerCurveController, FollowsModeAndMatching) {
  EqWorld w;
  Controller::EqualizerFilterCurveController c(&w.module, nullptr, &w.root, 0);
  ASSERT_EQ(c.getBandCount(), 8u);
  EXPECT_EQ(c.getBypassParam(), w.module.GetBoolController(String("Bypass Main")));
  // With one band enabled, the whole curve must equal that band's own coefficients, which is what
  // the comparison below relies on.
  w.main.SetBoolParam(kUIThread, w.main.paramIndex(0, EqualizerCanopy::kEnable), true);
  w.main.SetFloatParam(kUIThread, w.main.paramIndex(0, EqualizerCanopy::kGain), 6.0f);

  Controller::FilterCurveDescription d = c.getCurveDescription();
  EXPECT_EQ(d.mode, Controller::FilterCurveDescription::IIR);
  EXPECT_EQ(d.iir.coefficients, w.main.iir().getBandDisplayCoefficients(0)) << "only the enabled band";
  EXPECT_EQ(c.getBandController(0)->getFilterDescription().mode, Controller::FilterCurveDescription::IIR);

  w.main.SetBoolParam(kUIThread, EqualizerCanopy::kMatching, true);
  EXPECT_EQ(c.getCurveDescription().mode, Controller::FilterCurveDescription::Both);

  // Matching stays on from the step above, so this shows that the digital mode takes precedence:
  // the description goes from Both to FIR and drops its IIR coefficients.
  w.main.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, 1);
  d = c.getCurveDescription();
  EXPECT_EQ(d.mode, Controller::FilterCurveDescription::FIR) << "digital even while matching";
  EXPECT_TRUE(d.iir.coefficients.empty());
  const Controller::FilterCurveDescription band = c.getBandController(0)->getFilterDescription();
  EXPECT_EQ(band.mode, Controller::FilterCurveDescription::FIR);
  EXPECT_TRUE(band.iir.coefficients.empty());
  EXPECT_EQ(band.firTaps, w.main.fir().getBandDisplayTaps(0));

  EXPECT_TRUE(c.isBandNeutral(3)) << "a disabled band";
  // The cast is unchecked and relies on the curve controller making its bands of this type.
  auto* band0 = static_cast<Controller::EqualizerFilterCurveBandController*>(c.getBandController(0));
  Controller::FloatParam* rawQ = w.main.GetFloatController(String("Band 1 Q"));
  EXPECT_NE(band0->getQParam(), rawQ) << "the Q as the band's shape shows it";
  EXPECT_EQ(band0->getBand()->getRawQ(), rawQ);
  EXPECT_EQ(band0->getPhaseParam(), w.main.GetFloatController(String("Band 1 Phase")));
  Controller::EqualizerFilterCurveController auxCurve(&w.module, nullptr, &w.root, 1);
  EXPECT_EQ(auxCurve.getBandController(2)->getGainParam(), w.aux.GetFloatController(String("Band 3 Gain")));
}

TEST(EqualizerCurveController, ShapeTables) {
  using C = Controller::EqualizerFilterCurveController;
  // Shapes 5, 1, 9 and 0 cover the three labels. Slope 24 prints whole, 0.7 and 1.0 print two
  // decimals, and 2.5 prints one.
  struct Case {
    unsigned shape;
    float q;
    const char* text;
  } cases[] = {{5, 24, "Slope: 24"}, {1, 0.5f, "Slope: 0.50"}, {9, 0.3f, "Cut: 0.30"},
               {0, 0.7f, "Q: 0.70"},  {0, 2.5f, "Q: 2.5"},      {13, 1.0f, "Q: 1.00"}};
  for (const Case& c : cases) EXPECT_EQ(C::qTextForShape(c.shape, c.q).StdString(), c.text) << c.shape;
  EXPECT_EQ(C::shapeAbbreviation(12).StdString(), "BXT");
  EXPECT_EQ(C::shapeAbbreviation(16).StdString(), "BS");
  EqWorld w;
  C curve(&w.module, nullptr, &w.root, 0);
  for (unsigned s = 0; s < 17; ++s) {
    // Shapes 5 and 6 show their Q as a slope in much larger numbers than a raw Q, and they step 20
    // times as far.
    EXPECT_EQ(curve.getQStepFactor(s), s == 5 || s == 6 ? 20.0f : 1.0f) << s;
    EXPECT_EQ(curve.shapeHasNoGain(s), s >= 3 && s <= 8) << s;
  }
  EXPECT_TRUE(curve.shapeHasNoQ(11));
  EXPECT_FALSE(curve.shapeHasNoQ(9));
}
