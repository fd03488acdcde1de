/*
 * Checks the controllers between the dynamic EQ processors and their user interface: curve
 * drawing, alternate solo, meters and band selection. World joins a main and an aux processor on
 * one host with a selection map, and the controllers read parameters through that map. FixedBand
 * and FixedCurve stand in for real bands, so the shared curve code runs on known coefficients.
 * Meter values enter on the processing side through the delegates and reach listeners when
 * UpdateUI runs, so a test feeds samples, updates twice and then looks at the results.
 */
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "controller/ParamMemory.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/AltSoloController.h"
#include "dsp/modules/CurveControllers.h"
#include "dsp/modules/DynEqController.h"
#include "dsp/modules/DynEqMeterDelegates.h"
#include "dsp/modules/DynamicEQ.h"

using DSP::Shared::DynamicEQ::DynamicEQ;
using ModulesTest::Buffers;
using ModulesTest::TestHost;

namespace {
const double kPi = 3.14159265358979323846;

// A module element with the switches and alternate-solo parameters the
// dynamic EQ controllers read.
class TestModule : public DSP::ElementDispatcher {
 public:
  // The member initialisers run before this body, so each variable already holds its default when
  // its address is registered. The variables live as long as the element that points to them.
  TestModule(DSP::ElementHost* host, float fs)
      : ElementDispatcher(host, String("Dynamic EQ"), DSP::kChannelConfigStereo, 0, 0, fs, 1) {
    registerBoolParam(0, String("Solo"), false, &solo_);
    registerBoolParam(1, String("Bypass"), false, &bypass_);
    registerBoolParam(2, String("Alt Solo Active"), false, &active_);
    registerFloatParam(3, String("Alt Solo Freq"), value_range<float>(20.0f, 20000.0f), 200.0f, &freq_);
    registerFloatParam(4, String("Alt Solo Gain"), value_range<float>(-30.0f, 15.0f), 0.0f, &gain_);
    registerFloatParam(5, String("Alt Solo Q"), value_range<float>(0.2f, 12.0f), 3.0f, &q_);
    registerBoolParam(6, String("Musical Units"), false, &musical_);
    finishParamRegistration();
  }

 private:
  bool solo_ = false, bypass_ = false, active_ = false, musical_ = false;
  float freq_ = 200, gain_ = 0, q_ = 3;
};

// The inner element: the main and aux processors as attached elements 0 and 1.
class TestWrapper : public DSP::ElementDispatcher {
 public:
  // The attach order gives main index 0 and aux index 1, the same numbers the controller tests
  // pass when they ask for a processor's delegates. The elements are passed as plain pointers to
  // World's members.
  TestWrapper(DSP::ElementHost* host, float fs, DSP::ElementImpl* main, DSP::ElementImpl* aux)
      : ElementDispatcher(host, String("Dynamic EQ"), DSP::kChannelConfigStereo, 0, 0, fs, 1) {
    finishParamRegistration();
    AttachElement(main);
    AttachElement(aux);
  }
};

// The processors, the module and an aux-selection map over them.
struct World {
  explicit World(float fs = 44100.0f)
      : main(&host, fs, DSP::kChannelConfigStereo, 6),
        aux(&host, fs, DSP::kChannelConfigStereo, 6),
        wrapper(&host, fs, &main, &aux),
        module(std::make_shared<TestModule>(&host, fs)) {
    // The pointer is cast to its interface type first because boost::any_cast matches the exact
    // stored type: a value held as EnumParamMemory* would not come back as an EnumParam*.
    selection[String("ui_selected_mode")] = static_cast<Controller::EnumParam*>(&mode);
    for (const auto& entry : main.GetParamMap()) {
      const String& name = entry.first;
      // The parameter map's variant index tells the kind: 0 is float, 1 is bool and anything else
      // is treated as an enum. The map is filled from main alone, so each parameter name starts
      // out on main's controller.
      switch (entry.second.which()) {
        case 0:
          selection[name] = main.GetFloatController(name);
          break;
        case 1:
          selection[name] = main.GetBoolController(name);
          break;
        default:
          selection[name] = main.GetEnumController(name);
          break;
      }
    }
  }
  // Declaration order matters. The host comes first because the constructors of the processors,
  // wrapper and module take its address, and the wrapper follows the two processors it attaches.
  // Destruction runs in reverse, so the host goes last.
  TestHost host;
  DynamicEQ main, aux;
  TestWrapper wrapper;
  std::shared_ptr<TestModule> module;
  // Index 0 selects Main and 1 selects Aux. It starts at 0, so main is the shown processor until a
  // test changes it.
  Controller::EnumParamMemory mode{0u, std::vector<String>{String("Main"), String("Aux")}};
  Controller::KeyValueCodingMap selection;
};

// A band that hands out a fixed description.
class FixedBand : public Controller::FilterCurveBandController {
 public:
  FixedBand(std::vector<double> coefficients, bool enabled, Controller::FilterCurveDescription::Mode mode)
      : enable_(enabled), mode_(mode) {
    description_.iir = DSP::IIRCoefficients(std::move(coefficients));
  }
  Controller::FloatParam* getFrequencyParam() override { return &frequency; }
  Controller::FloatParam* getGainParam() override { return &gain; }
  // With no Q and no shape parameter here, a reset of this band can be followed through the logs
  // of frequency and gain alone.
  Controller::FloatParam* getQParam() override { return nullptr; }
  Controller::BoolParam* getEnableParam() override { return &enable_; }
  Controller::EnumParam* getShapeParam() override { return nullptr; }
  bool hasNode() override { return true; }
  String getQText(float) override { return String(); }
  // Returns a copy with the mode filled in, so the stored description keeps just its coefficients.
  Controller::FilterCurveDescription getFilterDescription() override {
    Controller::FilterCurveDescription d = description_;
    d.mode = mode_;
    return d;
  }

  // A parameter that records the order of gesture and set calls, so a test can compare the whole
  // sequence.
  struct Logged : Controller::FloatParamMemory {
    using FloatParamMemory::FloatParamMemory;
    // Neither gesture override calls the base class, so they leave the grabbed flag alone. A test
    // that needs an open gesture sets the flag by hand.
    void beginGrab() override { log.push_back("begin"); }
    void endGrab() override { log.push_back("end"); }
    void set(const float& v) override {
      log.push_back("set");
      FloatParamMemory::set(v);
    }
    std::vector<std::string> log;
  };
  Logged frequency{String("Hz"), 500.0f, value_range<float>(20.0f, 20000.0f)};
  Logged gain{String("dB"), 3.0f, value_range<float>(-30.0f, 15.0f)};

 private:
  Controller::BoolParamMemory enable_;
  Controller::FilterCurveDescription::Mode mode_;
  Controller::FilterCurveDescription description_;
};

class FixedCurve : public Controller::FilterCurveController {
 public:
  unsigned getBandCount() override { return unsigned(bands.size()); }
  // The curve keeps ownership of the band and the caller gets a plain pointer. The index is not
  // checked, so it must be below getBandCount().
  Controller::FilterCurveBandController* getBandController(unsigned i) override { return bands[i].get(); }
  std::vector<std::unique_ptr<FixedBand>> bands;
};

// Level in dB at frequency f of a second-order section given as three numerator and then three
// denominator coefficients. The variable z holds the delay term, e to the power -j2πf/fs, so the
// coefficients multiply rising powers of it. The section 1, 0, 0, 1, 0, 0 gives 0 dB at every
// frequency.
double sectionDb(const double* s, double f, double fs) {
  const std::complex<double> z = std::polar(1.0, -2 * kPi * f / fs);
  return 20 * std::log10(std::abs((s[0] + s[1] * z + s[2] * z * z) / (s[3] + s[4] * z + s[5] * z * z)));
}
}  // namespace

// A larger Q pulls the handle inward: the smallest Q sits at distance 50 and the largest at 10.
TEST(FilterCurveController, QHandleMapping) {
  FixedBand band({}, true, Controller::FilterCurveDescription::IIR);
  const Controller::FilterCurveBandController::HandleRange range(10, 50);
  const value_range<float> q(0.1f, 40.0f);
  EXPECT_EQ(band.qToHandleDistance(range, q, 0.1f), 50);
  EXPECT_EQ(band.qToHandleDistance(range, q, 40.0f), 10);
  // A quarter of the way up the Q range moves the handle half its travel: 50 - 40 * sqrt(0.25) =
  // 30. A linear mapping would give 40.
  EXPECT_EQ(band.qToHandleDistance(range, q, 0.1f + 39.9f / 4), 30);
  EXPECT_FLOAT_EQ(band.handleDistanceToQ(50, range, q), 0.1f);
  EXPECT_FLOAT_EQ(band.handleDistanceToQ(10, range, q), 40.0f);
  EXPECT_FLOAT_EQ(band.handleDistanceToQ(4, range, q), 40.0f) << "clamped";
  EXPECT_FLOAT_EQ(band.handleDistanceToQ(90, range, q), 0.1f) << "beyond the far end is the smallest Q";
  // Going from distance to Q and back may land one step off, which leaves room for rounding.
  for (int d = 10; d <= 50; d += 5)
    EXPECT_NEAR(band.qToHandleDistance(range, q, band.handleDistanceToQ(d, range, q)), d, 1) << d;
}

TEST(FilterCurveController, CompositeJoinsEnabledIirBands) {
  using Mode = Controller::FilterCurveDescription;
  FixedCurve curve;
  EXPECT_TRUE(curve.getCurveDescription().iir.valid) << "no band: valid and flat";
  EXPECT_TRUE(curve.getCurveDescription().iir.coefficients.empty());
  // Four coefficients are a first-order section, two for the numerator and two for the
  // denominator. Alone it keeps that form, without padding to six.
  curve.bands.emplace_back(new FixedBand({1, 0.5, 1, -0.2}, true, Mode::IIR));
  EXPECT_EQ(curve.getCurveDescription().iir.coefficients.size(), 4u);
  curve.bands.emplace_back(new FixedBand({1, 2, 3, 4, 5, 6}, true, Mode::IIR));
  curve.bands.emplace_back(new FixedBand({9, 9, 9, 9, 9, 9}, false, Mode::IIR));
  curve.bands.emplace_back(new FixedBand({7, 7, 7, 7, 7, 7}, true, Mode::FIR));
  curve.bands.emplace_back(new FixedBand({2, -1, 1, 0.3}, true, Mode::Both));
  const Controller::FilterCurveDescription d = curve.getCurveDescription();
  EXPECT_EQ(d.mode, Mode::IIR);
  // The full section comes first although its band was added second. The two first-order sections
  // are multiplied into one: (1 + 0.5z)(2 - z) gives 2, 0, -0.5 and (1 - 0.2z)(1 + 0.3z) gives 1,
  // 0.1, -0.06. The disabled band's nines and the FIR band's sevens are absent, while the band
  // with mode Both takes part.
  const std::vector<double> expected = {1, 2, 3, 4, 5, 6, 2, 0.5 * 2 - 1, -0.5, 1, -0.2 + 0.3, -0.06};
  ASSERT_EQ(d.iir.coefficients.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(d.iir.coefficients[i], expected[i], 1e-12) << i;
}

TEST(FilterCurveController, ResetKeepsAnOpenGesture) {
  FixedBand band({}, true, Controller::FilterCurveDescription::IIR);
  band.frequency.set(1000.0f);
  band.gain.set(-5.0f);
  // The two set calls above were logged as well, so the logs must be emptied before the exact
  // comparison below.
  band.frequency.log.clear();
  band.gain.log.clear();
  band.frequency.grabbed = true;  // the user holds it
  band.resetToDefaults();
  // A held parameter is set inside the gesture already open, since an extra begin and end would
  // close the user's own. The gain is not held, so its reset brings a complete gesture.
  EXPECT_EQ(band.frequency.log, std::vector<std::string>{"set"});
  EXPECT_EQ(band.gain.log, (std::vector<std::string>{"begin", "set", "end"}));
  EXPECT_FLOAT_EQ(band.frequency.get(), 500.0f);
  EXPECT_FLOAT_EQ(band.gain.get(), 3.0f);
}

TEST(AltSoloController, SectionPeaksAtTheRegionWithItsGain) {
  TestHost host;
  TestModule module(&host, 44100.0f);
  Controller::AltSoloElementController alt(&module);
  EXPECT_EQ(alt.getFreqParam(), alt.getFreqParam()) << "the element keeps its controllers";
  alt.getFreqParam()->set(1000.0f);
  std::array<double, 6> s = alt.getFilterSection();
  // The gain parameter still has its default of 0 dB, so the peak reads 0 dB, and an octave to
  // either side must lie more than 3 dB lower.
  EXPECT_NEAR(sectionDb(s.data(), 1000, 44100), 0.0, 1e-9);
  EXPECT_LT(sectionDb(s.data(), 500, 44100), -3.0);
  EXPECT_LT(sectionDb(s.data(), 2000, 44100), -3.0);
  alt.getGainParam()->set(15.0f);
  const std::array<double, 6> boosted = alt.getFilterSection();
  // 15 dB is a factor of 10^(15/20) = 5.623413. It scales the numerator alone, and the denominator
  // must stay equal to the bit.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(boosted[i], s[i] * 5.623413, 1e-5);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(boosted[i], s[i]);

  TestModule slow(&host, 32000.0f);
  Controller::AltSoloElementController above(&slow);
  above.getFreqParam()->set(20000.0f);
  above.getGainParam()->set(-6.0f);
  // At 32 kHz the highest representable frequency is 16 kHz, so a region at 20 kHz cannot be built
  // as a filter. The section becomes a plain gain of 10^(-6/20), about 0.501, with no frequency
  // dependence.
  const std::array<double, 6> id = above.getFilterSection();
  EXPECT_NEAR(id[0], std::pow(10.0, -6.0 / 20.0), 1e-6);
  EXPECT_EQ(id[1], 0.0);
  EXPECT_EQ(id[3], 1.0);
  EXPECT_EQ(id[4], 0.0);
}

TEST(DynEqMeterDelegates, DecimatesFollowsAndAverages) {
  TestHost host;
  // At 1 kHz one sample lasts one millisecond, so the hold and release times below can be read
  // directly as sample counts.
  DynamicEQ eq(&host, 1000.0f, DSP::kChannelConfigMono, 2);
  Controller::DynamicEQMeterDelegate d(&eq, String("Dynamic EQ Meter Delegate"));
  // Stream indices count from 0, but the names shown to the user count bands from 1.
  EXPECT_EQ(d.gainStream(1)->GetName().StdString(), "Dynamic EQ Meter Delegate Gain Band 2");
  EXPECT_EQ(d.peakHoldStream(0)->GetName().StdString(), "Dynamic EQ Meter Delegate Gain Peak Hold Band 1");
  EXPECT_EQ(d.levelStream(0)->GetName().StdString(), "Dynamic EQ Meter Delegate Level Band 1");
  host.Reserve(1 << 16);

  std::vector<float> values(200, 1.0f);
  // Inactive streams ignore values without counting them.
  d.onAppliedGain(0, values.data(), 30, &host);
  // The stream has no listener yet. Had these 30 values been counted, the 49 further down would
  // pass 50 and post too early.
  EXPECT_EQ(d.gainStream(0)->sampleCounter, 0u);

  Controller::MeterUIDelegate gainUI(d.gainStream(0));
  Controller::MeterUIDelegate holdUI(d.peakHoldStream(0));
  Controller::MeterUIDelegate otherHold(d.peakHoldStream(1));
  std::vector<float> emitted, held;
  gainUI.valueChanged.connect([&](float g) { emitted.push_back(g); });
  std::vector<DSP::Meter::SingleValueResult> heldResults;
  ScopedConnection heldConnection = d.peakHoldStream(0)->GetResultsSignal().connect(
      [&](DSP::Meter::MeterDSPHolder*, const std::vector<DSP::Meter::SingleValueResult*>& batch) {
        // Results are copied, so the later checks do not depend on how long the delivered pointers
        // stay valid.
        for (auto* r : batch) heldResults.push_back(*r);
      });
  unsigned delivered = 0;
  ScopedConnection gainConnection = d.gainStream(0)->GetResultsSignal().connect(
      [&](DSP::Meter::MeterDSPHolder*, const std::vector<DSP::Meter::SingleValueResult*>& batch) {
        delivered += unsigned(batch.size());
      });
  // The idle host runs the shuttle directly: two UI passes carry what was posted.
  auto pump = [&]() {
    // The count restarts here, so the returned number covers the deliveries of this pump alone and
    // not those of earlier ones.
    delivered = 0;
    eq.UpdateUI();
    eq.UpdateUI();
    return delivered;
  };

  d.onAppliedGain(0, values.data(), 49, &host);
  EXPECT_EQ(pump(), 0u) << "49 samples post nothing";
  values[0] = 0.5f;  // one dip, then unity
  d.onAppliedGain(0, values.data(), 1, &host);
  EXPECT_EQ(pump(), 1u) << "the 50th sample posts";
  ASSERT_EQ(emitted.size(), 1u);
  // The posted gain is the 50th sample itself. A mean over the 50 samples would read (49 + 0.5) /
  // 50 = 0.99.
  EXPECT_FLOAT_EQ(emitted[0], 0.5f);
  values[0] = 1.0f;
  // Hold 600 samples at 1 kHz, then release toward 1 with 300 ms.
  for (int k = 0; k < 40; ++k) d.onAppliedGain(0, values.data(), 100, &host);
  pump();
  ASSERT_FALSE(heldResults.empty());
  EXPECT_FLOAT_EQ(heldResults[0].value, 0.5f);
  EXPECT_EQ(heldResults[0].count, 50u);
  // Results stand for samples 50, 100, ...: the dip was at sample 50.
  size_t lastHeld = 0;
  for (size_t i = 0; i < heldResults.size(); ++i)
    if (heldResults[i].value == 0.5f) lastHeld = i;
  // Result i stands for sample 50 * (i + 1), so index 11 is sample 600. The hold started at sample
  // 50 ends at 650, which is index 12 and the first result above 0.5.
  EXPECT_EQ(lastHeld, 11u) << "held for 600 samples";
  EXPECT_GT(heldResults[12].value, 0.5f);
  EXPECT_LT(heldResults[12].value, 1.0f);
  // With 300 ms as the time constant, the distance 0.5 * exp(-t / 300) drops below 0.001 after
  // about 1864 samples, well within the 3400 that follow the hold. The exact comparison needs the
  // final snap, because an exponential would merely come close to 1.
  EXPECT_EQ(heldResults.back().value, 1.0f) << "snapped to 1 within 0.001";
  // All scratch memory taken from the host while metering must have been given back.
  EXPECT_EQ(host.GetProcessingMemoryUsed(), 0u);
}

// Every 50th sample the stream has counted is posted, whatever the blocks,
// also where its count passes 2^32.
TEST(DynEqMeterDelegates, PostsEachDecimationsLastSampleAcrossBlocks) {
  // The last start wraps the 32-bit counter after 121 samples. Posting goes by the counter's value
  // and not by distance: 4294967200 and 4294967250 post, then the wrapped 0 just 46 samples later,
  // and then 50 again.
  for (uint32_t start : {0u, 37u, 4294967295u - 120u}) {
    TestHost host;
    DynamicEQ eq(&host, 1000.0f, DSP::kChannelConfigMono, 1);
    Controller::DynamicEQMeterDelegate d(&eq, String("M"));
    host.Reserve(1 << 16);
    Controller::MeterUIDelegate ui(d.gainStream(0));
    std::vector<float> posted, expected;
    ScopedConnection connection = d.gainStream(0)->GetResultsSignal().connect(
        [&](DSP::Meter::MeterDSPHolder*, const std::vector<DSP::Meter::SingleValueResult*>& batch) {
          for (auto* r : batch) posted.push_back(r->value);
        });
    d.gainStream(0)->sampleCounter = start;
    // This reference counter has the same 32-bit width as the stream's, so both wrap at the same
    // sample.
    uint32_t counter = start;
    float sample = 0.0f;
    for (unsigned n : {1u, 49u, 50u, 7u, 100u, 0u, 333u, 64u}) {
      // One spare element keeps data() pointing at real storage for the block of 0 samples as
      // well.
      std::vector<float> v(n + 1);
      for (unsigned i = 0; i < n; ++i) {
        // The values form a ramp that runs on across the blocks, so each posted value names the
        // exact sample it came from.
        v[i] = sample++;
        if (++counter % 50 == 0) expected.push_back(v[i]);
      }
      d.onAppliedGain(0, v.data(), n, &host);
      eq.UpdateUI();
      eq.UpdateUI();
    }
    EXPECT_EQ(posted, expected) << "from " << start;
    EXPECT_EQ(d.gainStream(0)->sampleCounter, counter) << "from " << start;
  }
}

TEST(DynEqMeterDelegates, BatchMeanIsTakenInDecibels) {
  struct Probe : Controller::MeterUIDelegate {
    using MeterUIDelegate::MeterUIDelegate;
  };
  TestHost host;
  DynamicEQ eq(&host, 1000.0f, DSP::kChannelConfigMono, 1);
  Controller::DynamicEQMeterDelegate d(&eq, String("M"));
  Probe ui(d.gainStream(0));
  std::vector<float> out;
  ui.valueChanged.connect([&](float g) { out.push_back(g); });
  DSP::Meter::SingleValueResult a, b, z;
  a.value = 0.5f, a.count = 50, b.value = 1.0f, b.count = 50, z.value = 0.0f, z.count = 50;
  // 0.5 is -6.02 dB and 1.0 is 0 dB. Their mean of -3.01 dB is a gain of 0.7071, whereas averaging
  // the gains themselves would give 0.75.
  ui.onResults({&a, &b});
  ui.onResults({});
  ui.onResults({&z, &z});
  ASSERT_EQ(out.size(), 2u) << "an empty batch emits nothing";
  EXPECT_NEAR(out[0], 0.70711f, 1e-5);
  // Zero has no finite level in dB, so it counts as -400 dB. The mean of two zeros is then
  // 10^(-400/20) = 1e-20.
  EXPECT_LE(out[1], 1e-20f) << "-400 dB";
}

TEST(DynamicEQCurveController, AppliedGainDrawsTheCompositeOnly) {
  World w;
  Controller::DynamicEQFilterCurveController curve(w.module.get(), &w.wrapper, &w.selection, nullptr);
  ASSERT_EQ(curve.getBandCount(), 6u);
  int changes = 0;
  curve.curveChanged.connect([&]() { ++changes; });
  w.main.GetFloatController(String("Band 1 Gain"))->set(-6.0f);
  // With the other five bands off, the composite below is band 1 alone. Index b counts from 0 and
  // the parameter names from 1, hence b + 1.
  for (unsigned b = 1; b < 6; ++b) w.main.GetBoolController(String("Band %1 Enable").Arg(b + 1))->set(false);

  // Until a delivery the composite shows the band at 0 dB.
  EXPECT_NEAR(sectionDb(curve.getCurveDescription().iir.coefficients.data(), 1000, 44100), 0.0, 1e-9);
  curve.setBandAppliedGain(0, 0.5f);
  curve.setBandAppliedGain(0, 0.5f);
  // Both deliveries carry the same 0.5, so an unchanged value is not held back. The listener was
  // connected before the gain and enable settings were changed, so the count of 2 also shows that
  // those changes did not emit here.
  EXPECT_EQ(changes, 2) << "every delivery emits";
  // An applied gain of 0.5 is -6.0206 dB, while the gain setting is exactly -6 dB. The tolerance
  // of 0.001 is tight enough to tell which of the two a description was drawn from.
  EXPECT_NEAR(sectionDb(curve.getCurveDescription().iir.coefficients.data(), 1000, 44100), -6.0206, 1e-3);
  const Controller::FilterCurveDescription own = curve.getBandController(0)->getFilterDescription();
  EXPECT_NEAR(sectionDb(own.iir.coefficients.data(), 1000, 44100), -6.0, 1e-3) << "the gain setting";
  curve.setBandAppliedGain(0, 0.0f);
  // A gain of zero is reported as the floor of -400 dB instead of minus infinity.
  EXPECT_FLOAT_EQ(curve.getBandAppliedGainDb(0), -400.0f);

  EXPECT_TRUE(curve.getShapeAbbreviation(6).IsEmpty());
  EXPECT_EQ(curve.getShapeAbbreviation(2).StdString(), "BS");
  EXPECT_TRUE(curve.shapeHasNoQ(7));
  EXPECT_FALSE(curve.shapeHasNoQ(5));
  EXPECT_FALSE(curve.isBandNeutral(0));
  EXPECT_TRUE(curve.isBandNeutral(1)) << "disabled at 0 dB";
  EXPECT_EQ(curve.getBypassParam(), w.module->GetBoolController(String("Bypass")));
  // Both Q texts show two significant digits: 0.7 becomes 0.70 and 2.5 stays 2.5.
  EXPECT_EQ(curve.getQTextForShape(0, 0.7f).StdString(), "Q: 0.70");
  EXPECT_EQ(curve.getBandController(0)->getQText(2.5f).StdString(), "Q: 2.5");
  // The dynamics mark follows the expansion switch.
  Controller::EnumParam* marks = curve.getBandController(0)->getDynamicsModeParam();
  // The pointer is fetched once and read again after the switch changes, so the parameter must
  // follow the switch live.
  EXPECT_EQ(marks->get(), 0u);
  w.main.GetBoolController(String("Band 1 Expansion Mode"))->set(true);
  EXPECT_EQ(marks->get(), 1u);
}

TEST(DynamicEQCurveController, BandResetLeavesEnableAndShape) {
  World w;
  Controller::DynamicEQFilterCurveController curve(w.module.get(), &w.wrapper, &w.selection, nullptr);
  auto f = [&](const char* name) { return w.main.GetFloatController(String(name)); };
  f("Band 2 Frequency")->set(3000.0f);
  f("Band 2 Soft Knee")->set(4.0f);
  f("Band 2 Auto Release Scale")->set(3.0f);
  w.main.GetBoolController(String("Band 2 Enable"))->set(false);
  w.main.GetEnumController(String("Band 2 Shape"))->set(5);
  // Index 1 is the band named Band 2. The reset also covers the dynamics settings that the curve
  // does not draw, such as the knee and the release scale, and still leaves the band disabled with
  // shape 5.
  curve.getBandController(1)->resetToDefaults();
  EXPECT_FLOAT_EQ(f("Band 2 Frequency")->get(), 1000.0f);
  EXPECT_FLOAT_EQ(f("Band 2 Soft Knee")->get(), 0.0f);
  EXPECT_FLOAT_EQ(f("Band 2 Auto Release Scale")->get(), 1.0f);
  EXPECT_FALSE(w.main.GetBoolController(String("Band 2 Enable"))->get());
  EXPECT_EQ(w.main.GetEnumController(String("Band 2 Shape"))->get(), 5u);
}

TEST(DynamicEQController, KeysAndMeterTree) {
  World w;
  Controller::DynamicEQController c(w.module, &w.wrapper, w.module.get(), &w.selection);
  EXPECT_EQ(c.getAllKeys().size(), 5u);
  EXPECT_EQ(boost::any_cast<Controller::BoolParam*>(c.getValueForKey(String("Solo"))),
            w.module->GetBoolController(String("Solo")));
  // An unknown key gives an empty value, not an exception, and callers have to test for that
  // before casting.
  EXPECT_TRUE(c.getValueForKey(String("absent")).empty());
  // The cast names the interface type because a pointer stored under its concrete type would make
  // any_cast throw.
  EXPECT_NE(boost::any_cast<Controller::EQCurveController*>(c.getValueForKey(String("filter_curve_controller"))),
            nullptr);
  EXPECT_NE(boost::any_cast<Controller::AltSoloController*>(c.getValueForKey(String("alt_solo_controller"))),
            nullptr);
  auto stream = [&](const char* path) { return c.getValueForKeyPath(String(path)); };
  // Bands in key paths count from 1 to 6, so band0 and band7 on either side have no stream.
  EXPECT_TRUE(stream("meters.main.band0.applied_gain").empty());
  EXPECT_TRUE(stream("meters.main.band7.applied_gain").empty());
  ASSERT_FALSE(stream("meters.main.band6.applied_gain").empty());
  EXPECT_EQ(boost::any_cast<Controller::SingleValueStream*>(stream("meters.aux.band3.detected_level"))
                ->GetName()
                .StdString(),
            "Dynamic EQ Meter Delegate Level Band 3");
  // The name of the aux stream does not mention its processor, so the pointers are compared to
  // show that main and aux have separate streams.
  EXPECT_NE(boost::any_cast<Controller::SingleValueStream*>(stream("meters.aux.band3.detected_level")),
            boost::any_cast<Controller::SingleValueStream*>(stream("meters.main.band3.detected_level")));
  EXPECT_FLOAT_EQ(c.getSampleRate(), 44100.0f);
}

TEST(DynamicEQController, CurrentBandFollowsTheSelection) {
  World w;
  Controller::DynamicEQController c(w.module, &w.wrapper, w.module.get(), &w.selection);
  auto key = [&](const char* path) { return c.getValueForKeyPath(String("current_band.") + String(path)); };
  auto* always = boost::any_cast<Controller::EnumParam*>(key("always_valid_index"));
  auto* frequency = boost::any_cast<Controller::FloatParam*>(key("frequency"));
  auto* attack = boost::any_cast<Controller::FloatParam*>(key("attack"));
  EXPECT_EQ(always->get(), 0u);
  EXPECT_EQ(always->getRange().min, 0u);
  // With six bands, the values 0 to 5 name a band and 6 stands for no selection, so this parameter
  // can always show a number.
  EXPECT_EQ(always->getRange().max, 6u);
  EXPECT_EQ(always->getItemName(6).StdString(), "6");

  w.main.GetFloatController(String("Band 3 Frequency"))->set(5000.0f);
  std::vector<float> seen;
  frequency->valueChanged.connect([&](const float& v) { seen.push_back(v); });
  // Index 2 is Band 3. The controllers fetched above are kept and now have to read from and write
  // to that band.
  always->set(2);
  EXPECT_FLOAT_EQ(frequency->get(), 5000.0f);
  // The attack time is derived from the band's frequency, and the automatic rule gives about 16.3
  // ms at 5000 Hz.
  EXPECT_NEAR(attack->get(), 16.301f, 0.001f) << "attack follows to band 3";
  EXPECT_EQ(seen, std::vector<float>{5000.0f});
  always->set(2);
  EXPECT_EQ(seen.size(), 1u) << "selecting the selected band changes nothing";
  always->set(6);
  EXPECT_EQ(always->get(), 6u) << "no band selected";
  // No selection has two forms: the optional index is empty, while the always valid one reads 6.
  EXPECT_FALSE(c.getCurrentBand()->index().get().valid());
  EXPECT_FLOAT_EQ(frequency->get(), 5000.0f) << "parameters stay on the last band";
  // Writing through the kept controller still reaches Band 3 after the selection has been cleared.
  frequency->set(7000.0f);
  EXPECT_FLOAT_EQ(w.main.GetFloatController(String("Band 3 Frequency"))->get(), 7000.0f);
}

TEST(DynamicEQController, AppliedGainReachesTheCurveForTheShownProcessor) {
  World w;
  Controller::DynamicEQController c(w.module, &w.wrapper, w.module.get(), &w.selection);
  // Each processor needs the delegate with its own index, 0 for main and 1 for aux. Swapped
  // delegates would report one processor's gains as the other's.
  w.main.setAppliedGainDelegate(c.getAppliedGainDelegate(0));
  w.aux.setAppliedGainDelegate(c.getAppliedGainDelegate(1));
  w.main.setDetectedLevelDelegate(c.getDetectedLevelDelegate(0));
  w.aux.setDetectedLevelDelegate(c.getDetectedLevelDelegate(1));
  // A constant cut on aux band 3: threshold 0 with link off gives the static gain.
  auto set = [&](DynamicEQ& p, const char* name, float v) {
    // This writes to the processor given as p, not through the selection map, so aux can be set up
    // while main is shown.
    p.SetFloatParam(DSP::kUIThread, p.GetParamIndexForID(String(name)), v);
  };
  set(w.aux, "Band 3 Gain", -1.0f);
  set(w.aux, "Band 3 Static Gain", -6.0f);
  w.aux.SetBoolParam(DSP::kUIThread, w.aux.GetParamIndexForID(String("Band 3 Link Threshold")), false);
  // Both processors belong to the same host, so its memory is reserved for the larger of the two
  // needs.
  w.host.Reserve(std::max(w.main.GetPoolMemorySize(), w.aux.GetPoolMemorySize()));
  std::vector<std::tuple<unsigned, unsigned, float>> changes;
  c.appliedGainChanged.connect([&](unsigned p, unsigned b, float g) { changes.emplace_back(p, b, g); });

  Buffers buffers(2, 500);
  auto runAndPump = [&]() {
    w.host.ProcessBlock(w.aux, 500, buffers.get());
    // The shuttles carry the block's results to the UI side.
    w.aux.UpdateUI();
    w.aux.UpdateUI();
  };
  // Ten blocks of 500 samples are about 113 ms at 44.1 kHz.
  for (int k = 0; k < 10; ++k) runAndPump();  // the attack settles
  // Main is still selected, so the aux gains leave the curve at 0 dB. The change signal below
  // fires all the same, because it reports the processor along with the band and gain.
  EXPECT_FLOAT_EQ(c.getFilterCurveController()->getBandAppliedGainDb(2), 0.0f) << "aux is not shown";
  ASSERT_FALSE(changes.empty());
  // From here aux is the shown processor, and the next block brings its settled gain of -6 dB for
  // band 3 to the curve. Band 1 has no cut and stays at 0 dB.
  w.mode.set(1);
  runAndPump();
  EXPECT_NEAR(c.getFilterCurveController()->getBandAppliedGainDb(2), -6.0f, 0.01f);
  EXPECT_NEAR(c.getFilterCurveController()->getBandAppliedGainDb(0), 0.0f, 1e-4);
}
