/*
 * Checks the controllers that expose side-chain and post-filter curves as editable bands, using
 * fake processors whose coefficients are easy to recognise in the result. Module<P> puts main and
 * "Aux: " parameters on one element and hangs two processors below two nested elements, so
 * parameters are matched by name while the coefficients come from a processor further down the
 * tree. The vintage test finds its parameters through nested key-value maps instead. The index
 * given to a controller picks the plain names at 0 and the "Aux: " names at the other values used
 * here.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/SideChainCurveControllers.h"

using ModulesTest::TestHost;

namespace {

// An element whose parameters stand for a module's; registered in the order given.
class ParamsElement : public DSP::ElementDispatcher {
 public:
  ParamsElement(DSP::ElementHost* host, const char* name)
      : ElementDispatcher(host, String(name), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1) {}
  // Floats and enums share next_, so parameter indices follow the order of the add calls. The
  // value sits in its own heap cell because its address goes to the registration: stored directly
  // in the vector, it could move on a later push_back and leave that pointer dangling.
  void addFloat(const String& name, float lo, float hi, float def) {
    floats_.push_back(std::make_unique<float>(def));
    registerFloatParam(next_++, name, value_range<float>(lo, hi), def, floats_.back().get());
  }
  // Four items give the inclusive range 0 to 3. The count must be at least 1, since 0 - 1 wraps
  // around for an unsigned.
  void addEnum(const String& name, const char* const* items, unsigned count) {
    enums_.push_back(std::make_unique<unsigned>(0));
    registerEnumParam(next_++, name, value_range<unsigned>(0, count - 1), 0, items, enums_.back().get());
  }
  void finish() { finishParamRegistration(); }
  void attach(DSP::ElementImpl* child) { AttachElement(child); }

 private:
  unsigned next_ = 0;
  std::vector<std::unique_ptr<float>> floats_;
  std::vector<std::unique_ptr<unsigned>> enums_;
};

// Processors that keep or design their filters.
class FakeExciter : public ParamsElement {
 public:
  FakeExciter(DSP::ElementHost* host, double b0) : ParamsElement(host, "Exciter"), b0_(b0) { finish(); }
  std::vector<double> GetPostFilterCoefficients() const { return {b0_, 0, 0, 1, 0, 0}; }

 private:
  double b0_;
};

class FakeDynamics : public ParamsElement {
 public:
  FakeDynamics(DSP::ElementHost* host, unsigned sections) : ParamsElement(host, "Dynamics"), sections_(sections) {
    finish();
  }
  // Returns six values per section, so the length of the result tells how many sections were
  // passed on: 2 sections give 12 values.
  std::vector<double> getSidechainFilterCoefficients() const {
    std::vector<double> c;
    for (unsigned s = 0; s < sections_; ++s) c.insert(c.end(), {1, 0, 0, 1, 0, 0});
    return c;
  }

 private:
  unsigned sections_;
};

class FakeVintage : public ParamsElement {
 public:
  explicit FakeVintage(DSP::ElementHost* host) : ParamsElement(host, "VintageCompressor") { finish(); }
  // Echoes its arguments into the coefficients so a test can read back what the controller passed.
  // Type 0 gives four values and the other types six, led by the type number; the unnamed float is
  // ignored.
  Controller::FilterCurveDescription getSidechainFilterDescription(unsigned type, float, float f, float g,
                                                                   float q) const {
    Controller::FilterCurveDescription d;
    if (type == 0)
      d.iir = DSP::IIRCoefficients({f, 0, 1, 0});
    else
      d.iir = DSP::IIRCoefficients({double(type), f, g, 1, q, 0});
    return d;
  }
};

const char* const kModes[] = {"None", "HPF", "Tilt", "Band"};
const char* const kSlopes[] = {"6 dB", "12 dB", "18 dB", "24 dB"};

// A module with main and aux processors of type P behind a wrapper.
template <typename P>
struct Module {
  // The arguments are copied to both processors, so main and aux are built alike. The host is
  // declared first among the members because the elements take its address while they are
  // constructed.
  template <typename... A>
  explicit Module(A... args)
      : params(&host, "Module"), wrapped(&host, "Wrapped"), pair(&host, "Pair"), main(&host, args...),
        aux(&host, args...) {
    // The first pass registers the plain names and the second the same six with the "Aux: "
    // prefix, which gives twelve parameters in all.
    for (const char* prefix : {"", "Aux: "}) {
      const String p(prefix);
      params.addFloat(p + String("Post-Filter Frequency"), 20, 20000, 5000);
      params.addFloat(p + String("Post-Filter Gain"), -12, 12, 0);
      params.addFloat(p + String("Post-Filter Q"), 0.2f, 10, 1);
      params.addFloat(p + String("Sidechain HPF"), 20, 500, 60);
      params.addEnum(p + String("Sidechain Filter Mode"), kModes, 4);
      params.addEnum(p + String("Sidechain Slope"), kSlopes, 4);
    }
    params.finish();
    wrapped.finish();
    pair.finish();
    // Builds the chain wrapped, pair, then main and aux. The tests pass in the outermost element,
    // so a controller that looked just one level down would find no processor.
    wrapped.attach(&pair);
    pair.attach(&main);
    pair.attach(&aux);
  }
  TestHost host;
  ParamsElement params, wrapped, pair;
  P main, aux;
};

}  // namespace

TEST(SideChainCurves, ExciterShowsItsOwnPostFilter) {
  Module<FakeExciter> m(0.5);
  Controller::ExciterFilterCurveController<FakeExciter> main(&m.params, &m.wrapped, 0);
  Controller::ExciterFilterCurveController<FakeExciter> aux(&m.params, &m.wrapped, 3);
  EXPECT_EQ(main.getBandCount(), 1u);
  EXPECT_EQ(main.getBandController(7), main.getBandController(0)) << "any index gives the band";
  Controller::FilterCurveBandController* band = aux.getBandController(0);
  EXPECT_EQ(band->getQParam(), m.params.GetFloatController(String("Aux: Post-Filter Q")));
  // The ends of the Q range map to the ends of the slope text: 0.2 reads as 1.00 and 10 as 24.00.
  EXPECT_EQ(band->getQText(0.2f).StdString(), "Slope: 1.00");
  EXPECT_EQ(band->getQText(10.0f).StdString(), "Slope: 24.00");
  const Controller::FilterCurveDescription d = band->getFilterDescription();
  EXPECT_TRUE(d.iir.valid);
  EXPECT_EQ(d.iir.coefficients, (std::vector<double>{0.5, 0, 0, 1, 0, 0}));
}

TEST(SideChainCurves, DynamicsNodeFollowsTheFilterMode) {
  Module<FakeDynamics> m(2u);
  Controller::DynamicsFilterCurveController<FakeDynamics> c(&m.params, &m.wrapped, 0);
  Controller::FilterCurveBandController* band = c.getBandController(0);
  Controller::EnumParam* mode = m.params.GetEnumController(String("Sidechain Filter Mode"));
  // Indexed like kModes: "HPF" and "Band" have a node to drag, "None" and "Tilt" do not.
  const bool expected[] = {false, true, false, true};
  for (unsigned v = 0; v < 4; ++v) {
    mode->set(v);
    EXPECT_EQ(band->hasNode(), expected[v]) << kModes[v];
  }
  // The Q value is cut to an index, not rounded: 2.7 gives 2, which is "18 dB", where rounding
  // would give "24 dB".
  EXPECT_EQ(band->getQText(2.7f).StdString(), "Slope: 18 dB");
  // The float Q parameter stands in front of the slope enum, so writing 3.0 to it must arrive
  // there as item 3.
  band->getQParam()->set(3.0f);
  EXPECT_EQ(m.params.GetEnumController(String("Sidechain Slope"))->get(), 3u);
  EXPECT_EQ(band->getShapeParam(), mode);
  EXPECT_EQ(band->getFilterDescription().iir.coefficients.size(), 12u);
}

TEST(SideChainCurves, VintageBandsTextsAndComposite) {
  TestHost host;
  FakeVintage compressor(&host);
  Controller::FloatParamMemory hp(String("Hz"), 120, value_range<float>(20, 500));
  Controller::FloatParamMemory bellF(String("Hz"), 2000, value_range<float>(200, 8000));
  Controller::FloatParamMemory bellG(String("dB"), -3.25f, value_range<float>(-12, 12));
  Controller::FloatParamMemory shelfF(String("Hz"), 15000, value_range<float>(1000, 20000));
  Controller::FloatParamMemory shelfG(String("dB"), 4, value_range<float>(-12, 12));
  Controller::KeyValueCodingMap linked, controller, root;
  // The casts matter because an any-style value is read back by its exact stored type: a
  // FloatParamMemory pointer would not match a request for a FloatParam pointer.
  linked[String("Aux: Sidechain Highpass Frequency")] = static_cast<Controller::FloatParam*>(&hp);
  linked[String("Aux: Sidechain Bell Frequency")] = static_cast<Controller::FloatParam*>(&bellF);
  linked[String("Aux: Sidechain Bell Gain")] = static_cast<Controller::FloatParam*>(&bellG);
  linked[String("Aux: Sidechain High Shelf Frequency")] = static_cast<Controller::FloatParam*>(&shelfF);
  linked[String("Aux: Sidechain High Shelf Gain")] = static_cast<Controller::FloatParam*>(&shelfG);
  // The lookup path is "controller", then "VintageCompressor-Linked", then the parameter name.
  controller[String("VintageCompressor-Linked")] = static_cast<Controller::KeyValueCoding*>(&linked);
  root[String("controller")] = static_cast<Controller::KeyValueCoding*>(&controller);

  EXPECT_THROW(Controller::VintageCompressorFilterCurveController<FakeVintage>(&compressor, 0, &root),
               boost::bad_any_cast)
      << "the main path's keys are missing";
  Controller::VintageCompressorFilterCurveController<FakeVintage> c(&compressor, 1, &root);
  ASSERT_EQ(c.getBandCount(), 3u);
  auto* high = c.getBandController(0);
  auto* bell = c.getBandController(1);
  auto* shelf = c.getBandController(2);
  EXPECT_EQ(high->getGainParam(), nullptr);
  EXPECT_EQ(high->getFrequencyText(120).StdString(), "120.00 Hz");
  // Frequencies show five significant digits (120.00, 2000.0, 15000), and the bands that have a
  // gain append a separator.
  EXPECT_EQ(bell->getFrequencyText(2000).StdString(), "2000.0 Hz | ");
  EXPECT_EQ(shelf->getFrequencyText(15000).StdString(), "15000 Hz | ");
  EXPECT_EQ(high->getUndoText(120.4f, 0, 3).StdString(), "HP 120");
  // -3.25 is exact in binary, so printing one decimal rounds the tie to the even digit and gives
  // -3.2.
  EXPECT_EQ(bell->getUndoText(2000, -3.25f, 3).StdString(), "Bell [2000 / -3.2]");
  EXPECT_EQ(shelf->getUndoText(15000, 4, 3).StdString(), "High Shelf [15000 / 4.0]");
  EXPECT_EQ(high->getFilterDescription().iir.coefficients.size(), 4u);
  EXPECT_EQ(bell->getFilterDescription().iir.coefficients[4], 1.0) << "the bell is drawn with Q 1";
  const Controller::FilterCurveDescription all = c.getCurveDescription();
  // The composite lists the six-value sections first, bell (type 1) then shelf (type 2), and puts
  // the four-value high-pass last although it is band 0.
  EXPECT_EQ(all.iir.coefficients, (std::vector<double>{1, 2000, -3.25, 1, 1, 0, 2, 15000, 4, 1, 1, 0, 120, 0, 1, 0}));

  // A module element that is not a vintage compressor describes nothing.
  ParamsElement other(&host, "Other");
  other.finish();
  // The map still resolves the parameters here, so construction succeeds and just the description
  // stays invalid.
  Controller::VintageCompressorFilterCurveController<FakeVintage> none(&other, 1, &root);
  EXPECT_FALSE(none.getBandController(1)->getFilterDescription().iir.valid);
}
