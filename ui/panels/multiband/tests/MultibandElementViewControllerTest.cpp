// The multiband element view controller on the suite's own modules, and on
// a bare crossover with a learner for crossover learning.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "dsp/chain/CrossoverConstraint.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "tests/support/TestElementHost.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/widgets/product/FilterCurveController.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UIControllers::BandSelectionController;
using UIControllers::FilterCurveController;
using UIControllers::MultibandElementViewController;
using XO = DSP::CrossOver::CrossOver;
using Learner = DSP::CrossoverAdaptation::CrossoverAdaptation;

// Counts the emissions of the controller's signals.
struct SignalCounts : Trackable {
  // Counting starts at construction, so whatever a test sets up before making this object is not
  // in the numbers.
  explicit SignalCounts(MultibandElementViewController& c) {
    c.crossoverChanged.connect(this, [this]() { ++crossover; });
    c.bandCountChanged.connect(this, [this]() { ++bandCount; });
    c.learningStopped.connect(this, [this]() { ++stopped; });
  }
  int crossover = 0, bandCount = 0, stopped = 0;
};

// A cutoff parameter of the panels' kind that counts its gestures.
class GestureParam : public Controller::FloatParamMemory {
 public:
  // The default is given apart from the value, so that a reset to it shows as a change.
  GestureParam(float value, float defaultValue)
      : FloatParamMemory(String("Hz"), value, value_range<float>(20.0f, 20000.0f)) {
    setDefault(defaultValue);
  }
  // A set counts as part of a gesture only if the parameter is already grabbed when it arrives,
  // which checks the order of grab and write as well.
  void set(const float& value) override {
    ++sets;
    setsInGesture += grabbed ? 1 : 0;
    FloatParamMemory::set(value);
  }
  // Only counts; it does not set grabbed itself.
  void beginGrab() override { ++gestures; }
  int sets = 0, setsInGesture = 0, gestures = 0;
};

// With a limit of 4 the bands 0 to 3 can be selected. 4 and 100 are refused, yet each emits the
// band still in force, 2 and then 3, so a listener that has run ahead is told where the selection
// really is.
TEST(BandSelectionController, ASelectionAtOrAboveTheLimitKeepsTheOldOneAndStillEmits) {
  BandSelectionController selection(4);
  std::vector<unsigned> emitted;
  selection.bandSelected.connect([&](unsigned band) { emitted.push_back(band); });
  EXPECT_EQ(selection.GetSelectedBand(), 0u);
  for (unsigned band : {2u, 4u, 3u, 100u, 0u}) selection.SelectBand(band);
  EXPECT_EQ(emitted, (std::vector<unsigned>{2, 2, 3, 3, 0}));
  EXPECT_EQ(selection.GetSelectedBand(), 0u);
}

// A module of the suite's set with its crossover wrapper's band moves as
// the callbacks, as the module pages make it.
class ModuleController : public widget_test::WidgetFixture {
 protected:
  // The options must be filled in before the set is built from them. The modules live as long as
  // the fixture, so their settings carry over from one make() to the next within a test.
  ModuleController() {
    options.modules = {String("*")};
    options.suite = true;
    set.reset(new eq_panel_test::FakeProductSet(canvas.get(), options));
  }

  // Besides returning a controller this points element, wrapper and xo at the module, and the
  // helpers below act on whichever module was made last. It gives null if the module or its
  // crossover wrapper is missing, so callers check the result before use. The module's values are
  // not reset: a loop that calls this again has to set band count and cutoffs itself.
  std::unique_ptr<MultibandElementViewController> make(const char* module, unsigned offset, bool callbacks = true) {
    element = set->element(module);
    wrapper = DSP::FindCrossoverWrapper(element);
    if (!element || !wrapper) return nullptr;
    xo = dynamic_cast<XO*>(wrapper->GetCrossover().get());
    MultibandElementViewController::BandFunction insert, remove;
    if (callbacks) {
      // The callbacks capture a copy of the pointer rather than the fixture, so a controller goes
      // on moving the bands of its own module after a later make() has changed the member.
      DSP::CrossoverElementWrapper* w = wrapper;
      insert = [w](DSP::ElementThreadID thread, unsigned band) { w->InsertBand(thread, band); };
      remove = [w](DSP::ElementThreadID thread, unsigned band) { w->RemoveBand(thread, band); };
    }
    return std::unique_ptr<MultibandElementViewController>(
        new MultibandElementViewController(element, xo, layoutChanged, insert, remove, offset));
  }

  void setBands(unsigned n) { element->GetEnumController(String("Num Bands"))->set(n); }
  // Takes a 0-based index while the parameter names count from 1: setCutoff(0, hz) writes
  // "Crossover Cutoff 1". The write goes straight to the element and past the view controller, as
  // a change from elsewhere would.
  void setCutoff(unsigned i, float hz) {
    element->SetParamValue(DSP::kUIThread, String("Crossover Cutoff %1").Arg(int(i + 1)), DSP::ParamValue(hz));
  }
  float value(const String& name) { return element->GetFloatParamValue(DSP::kUIThread, name); }
  void setValue(const String& name, float v) { element->SetParamValue(DSP::kUIThread, name, DSP::ParamValue(v)); }
  float defaultOf(const String& name) { return element->GetFloatController(name)->getDefault(); }
  // Bypass and solo names count bands from 0, unlike the cutoff names, so the band goes in
  // unchanged.
  bool flag(const char* pattern, unsigned band) {
    return element->GetBoolParamValue(DSP::kUIThread, String(pattern).Arg(String::Number(band)));
  }

  eq_panel_test::FakeProductOptions options;
  std::unique_ptr<eq_panel_test::FakeProductSet> set;
  Signal<> layoutChanged;
  DSP::Element* element = nullptr;
  DSP::CrossoverElementWrapper* wrapper = nullptr;
  XO* xo = nullptr;
};

// N bands have N - 1 active cutoffs, and GetCutoffs returns only those: with three bands 1000 and
// 2000 are listed and the third cutoff, 5000, is not. Adding ends at four bands and removing at
// one.
TEST_F(ModuleController, CountsAndCutoffsAreTheModulesUISideValues) {
  auto c = make("Dynamics", 1);
  ASSERT_TRUE(c && xo);
  EXPECT_EQ(c->GetMaxBands(), 4u);
  EXPECT_EQ(c->GetBandLimit(), 4u);
  struct Case {
    unsigned bands;
    bool canAdd, canRemove;
    std::vector<float> cutoffs;
  };
  const Case cases[] = {
      {1, true, false, {}},
      {2, true, true, {1000.0f}},
      {3, true, true, {1000.0f, 2000.0f}},
      {4, false, true, {1000.0f, 2000.0f, 5000.0f}},
  };
  for (const Case& k : cases) {
    setBands(k.bands);
    EXPECT_EQ(c->GetNumBands(), k.bands);
    EXPECT_EQ(c->CanAddBand(), k.canAdd) << k.bands;
    EXPECT_EQ(c->CanRemoveBand(), k.canRemove) << k.bands;
    EXPECT_EQ(c->GetCutoffs(), k.cutoffs) << k.bands;
  }
  // The bypass and solo controllers are the module's, by 0-based band and
  // without the offset.
  EXPECT_EQ(c->GetBandBypassController(2), element->GetBoolController(String("Band 2 Bypass")));
  EXPECT_EQ(c->GetBandSoloController(0), element->GetBoolController(String("Band 0 Solo")));
  // Without this the comparison above would also hold for two null pointers.
  EXPECT_NE(c->GetBandSoloController(0), nullptr);
}

// Cutoff 0 at 1000 Hz between two bands: where an insertion at band 0 may
// split, the cutoff less 0.1 Hz being the highest.
TEST_F(ModuleController, AnInsertionOutsideTheNeighbouringCutoffsIsRefused) {
  struct Case {
    unsigned band;
    float hz;
    bool taken;
    std::vector<float> cutoffs;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The edges from both sides: 999.9 Hz is exactly 0.1 below the cutoff and taken, 999.95 is too
  // close, and 1000.05 is too close from above. 20 Hz is the lowest value taken. Band 2 equals the
  // band count and so means an append above 1000 Hz. NaN compares false with everything, so a
  // check written as "too low or too high" would let it through.
  const Case cases[] = {
      {0, 500.0f, true, {500.0f, 1000.0f}},
      {0, 999.95f, false, {1000.0f}},
      {0, 1000.0f, false, {1000.0f}},
      {0, 999.9f, true, {999.9f, 1000.0f}},
      {0, 20.0f, true, {20.0f, 1000.0f}},
      {0, 19.9f, false, {1000.0f}},
      {0, nan, false, {1000.0f}},
      {1, 1000.05f, false, {1000.0f}},
      {1, 4000.0f, true, {1000.0f, 4000.0f}},
      {2, 4000.0f, true, {1000.0f, 4000.0f}},
      {2, 20000.5f, false, {1000.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "band " << k.band << " at " << k.hz);
    auto c = make("Dynamics", 1);
    ASSERT_TRUE(c);
    // The rows share one module, so the count and the cutoff are put back before each of them; the
    // counter is made after that and sees the insertion alone.
    setBands(2);
    setCutoff(0, 1000.0f);
    SignalCounts counts(*c);
    c->InsertBand(k.band, k.hz);
    EXPECT_EQ(c->GetNumBands(), k.taken ? 3u : 2u);
    EXPECT_EQ(c->GetCutoffs(), k.cutoffs);
    // A refusal changes no value, so no parameter would report anything; the controller has to
    // emit both signals itself, once each. For an accepted insertion the number of emissions is
    // not pinned down.
    if (!k.taken) {
      EXPECT_EQ(counts.bandCount, 1) << "the editor puts its dividers back";
      EXPECT_EQ(counts.crossover, 1);
    }
  }
  // A band index above the count is refused without a word.
  auto c = make("Dynamics", 1);
  setBands(2);
  SignalCounts counts(*c);
  c->InsertBand(3, 3000.0f);
  EXPECT_EQ(c->GetNumBands(), 2u);
  EXPECT_EQ(counts.bandCount, 0);
  // With two bands the indices end at 1, so this removal is refused too.
  c->RemoveBand(2);
  EXPECT_EQ(c->GetNumBands(), 2u);
}

// Every module's bands carry their settings by exactly one band: an
// insertion at band 1 of 3 moves bands 1 and 2 up and gives band 1 the
// defaults; the removal of band 1 of 4 moves bands 2 and 3 down. Main and
// aux settings alike.
TEST_F(ModuleController, InsertingOrRemovingABandShiftsTheSettingsByExactlyOneBand) {
  // A null aux leaves out the aux checks for that module.
  struct Module {
    const char* name;
    unsigned offset;
    const char* main;  // composite names count bands from 1
    const char* aux;
  };
  const Module modules[] = {
      {"Dynamics", 1, "Band %1 Comp Ratio", "Aux: Band %1 Gain"},
      {"Exciter", 0, "Band %1 Amount", nullptr},
      {"Stereo Imager", 0, "Band %1 Width Percent", nullptr},
  };
  for (const Module& m : modules) {
    SCOPED_TRACE(m.name);
    // Turns the 0-based band of the controller into the 1-based band of the composite's names:
    // band 0 gives "Band 1 Comp Ratio".
    auto name = [&](const char* pattern, unsigned band) { return String(pattern).Arg(int(band + 1)); };
    auto c = make(m.name, m.offset);
    ASSERT_TRUE(c);
    ASSERT_TRUE(element->GetFloatController(name(m.main, 0)));
    // Band b holds 2 + b (main) and -20 - b (aux); the bands above the
    // count hold 9 and -25.
    auto mark = [&](unsigned bands) {
      // Bands above the count are written as well, with values no active band has, so settings
      // wrongly fetched from an unused band would show.
      for (unsigned b = 0; b < 4; ++b) {
        setValue(name(m.main, b), b < bands ? 2.0f + b : 9.0f);
        if (m.aux) setValue(name(m.aux, b), b < bands ? -20.0f - b : -25.0f);
      }
    };
    // The old band each band's settings come from; -1 for the defaults.
    auto expectBands = [&](std::vector<int> from) {
      // Example: {0, -1, 1, 2} wants band 2 to hold what band 1 held, 2 + 1 = 3 for main and -20 -
      // 1 = -21 for aux, and band 1 its defaults. Only the bands listed are checked.
      for (unsigned b = 0; b < from.size(); ++b) {
        const bool fresh = from[b] < 0;
        EXPECT_EQ(value(name(m.main, b)), fresh ? defaultOf(name(m.main, b)) : 2.0f + from[b]) << "main band " << b;
        if (m.aux) {
          EXPECT_EQ(value(name(m.aux, b)), fresh ? defaultOf(name(m.aux, b)) : -20.0f - from[b]) << "aux band " << b;
        }
      }
    };

    setBands(3);
    mark(3);
    // 1500 Hz lies between the cutoffs 1000 and 2000 that bound band 1, otherwise the insertion
    // would be refused.
    c->InsertBand(1, 1500.0f);
    ASSERT_EQ(c->GetNumBands(), 4u);
    expectBands({0, -1, 1, 2});

    // Numbers the bands afresh, so that the expected sources refer to the state just before the
    // removal and not to the one before the insertion.
    mark(4);
    c->RemoveBand(1);
    ASSERT_EQ(c->GetNumBands(), 3u);
    expectBands({0, 2, 3});

    // At the bottom and at the top.
    setBands(2);
    mark(2);
    // The cutoff left over from the steps above is 1000 Hz: 300 lies below it, as an insertion at
    // the bottom needs, and the 8000 used next lies above it, as an append needs.
    c->InsertBand(0, 300.0f);
    expectBands({-1, 0, 1});
    mark(3);
    c->InsertBand(3, 8000.0f);
    expectBands({0, 1, 2, -1});
    mark(4);
    c->RemoveBand(0);
    expectBands({1, 2, 3});
  }
}

// A band takes the divider above it along: removing band 1 of 4 drops cutoff 1, and 1000, 2000,
// 5000 become 1000, 5000. The top band has no divider above it, so the last active one goes.
TEST_F(ModuleController, ARemovalErasesTheCutoffAboveTheBandOrTheLastOne) {
  struct Case {
    unsigned bands, removed;
    std::vector<float> cutoffs;
    float cutoff0;  // cutoff 0 as the element holds it afterwards
  };
  const Case cases[] = {
      {4, 3, {1000.0f, 2000.0f}, 1000.0f},
      {4, 1, {1000.0f, 5000.0f}, 1000.0f},
      {4, 0, {2000.0f, 5000.0f}, 2000.0f},
      {3, 2, {1000.0f}, 1000.0f},
      {2, 0, {}, 1234.0f},  // two bands: the cutoffs stay as they are
      {2, 1, {}, 1234.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.removed << " of " << k.bands);
    auto c = make("Exciter", 0);
    ASSERT_TRUE(c);
    setBands(k.bands);
    // Earlier rows have moved the cutoffs, so all three are written again.
    for (unsigned i = 0; i < 3; ++i) setCutoff(i, std::vector<float>{1000.0f, 2000.0f, 5000.0f}[i]);
    // 1234 is neither the default 1000 nor the next cutoff 2000, so both a reset and a shift would
    // be noticed.
    if (k.bands == 2) setCutoff(0, 1234.0f);
    c->RemoveBand(k.removed);
    EXPECT_EQ(c->GetNumBands(), k.bands - 1);
    EXPECT_EQ(c->GetCutoffs(), k.cutoffs);
    // Read from the element, because with one band left GetCutoffs is empty and says nothing about
    // the stored value.
    EXPECT_EQ(value(String("Crossover Cutoff 1")), k.cutoff0);
  }
  auto c = make("Exciter", 0);
  // The last band cannot be removed, neither by index nor as the top one.
  setBands(1);
  c->RemoveBand(0);
  c->RemoveLastBand();
  EXPECT_EQ(c->GetNumBands(), 1u);
}

// Band 3 gets bypass and solo while it is still unused; adding it has to clear both, or the new
// band would come up silenced or soloing. The third cutoff takes its default, 5000 Hz, which lies
// above the top cutoff of 1000.
TEST_F(ModuleController, AnAddedBandTakesTheDefaultCutoffAndStartsUnbypassedAndUnsoloed) {
  auto c = make("Stereo Imager", 0);
  ASSERT_TRUE(c);
  setBands(3);
  setCutoff(0, 300.0f);
  setCutoff(1, 1000.0f);
  element->GetBoolController(String("Band 3 Bypass"))->set(true);
  element->GetBoolController(String("Band 3 Solo"))->set(true);
  c->AddBand();
  EXPECT_EQ(c->GetNumBands(), 4u);
  EXPECT_EQ(c->GetCutoffs(), (std::vector<float>{300.0f, 1000.0f, 5000.0f}));
  EXPECT_FALSE(flag("Band %1 Bypass", 3));
  EXPECT_FALSE(flag("Band %1 Solo", 3));
  c->AddBand();  // four of four
  EXPECT_EQ(c->GetNumBands(), 4u);
  c->RemoveLastBand();
  EXPECT_EQ(c->GetCutoffs(), (std::vector<float>{300.0f, 1000.0f}));
}

// Bypass and solo belong to the band they were set on: they move with the
// band's settings, and the new band starts with both off.
TEST_F(ModuleController, BypassAndSoloMoveWithTheirBands) {
  // The vectors before the change cover four bands, unused ones included; those after it are as
  // long as the band count expected then, which the loop below relies on.
  struct Case {
    const char* module;
    unsigned offset;
    bool insert;
    unsigned bands, band;
    std::vector<bool> bypass, solo;  // before, bands 0 to 3
    std::vector<bool> bypassAfter, soloAfter;
  };
  // First row: a band inserted at 0 pushes the bypass of band 1 to band 2 and the solo of band 2
  // to band 3, and band 0 starts clear. Third row: an append at 3 clears the flags that the unused
  // band 3 had been holding. Last row: removing the top band drops its flags and moves no others.
  const Case cases[] = {
      {"Exciter", 0, true, 3, 0, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
      {"Exciter", 0, true, 3, 1, {0, 1, 0, 0}, {1, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}},
      {"Exciter", 0, true, 3, 3, {1, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 0}},
      {"Dynamics", 1, true, 2, 0, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"Exciter", 0, false, 4, 0, {1, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 0}, {0, 0, 1}},
      {"Stereo Imager", 0, false, 4, 1, {0, 1, 1, 0}, {1, 0, 0, 1}, {0, 1, 0}, {1, 0, 1}},
      {"Dynamics", 1, false, 3, 2, {0, 1, 1, 0}, {1, 0, 1, 0}, {0, 1}, {1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.module << (k.insert ? " insert at " : " remove ") << k.band << " of "
                                    << k.bands);
    auto c = make(k.module, k.offset);
    ASSERT_TRUE(c);
    setBands(k.bands);
    for (unsigned i = 0; i < 3; ++i) setCutoff(i, std::vector<float>{300.0f, 2000.0f, 8000.0f}[i]);
    for (unsigned b = 0; b < 4; ++b) {
      element->GetBoolController(String("Band %1 Bypass").Arg(String::Number(b)))->set(k.bypass[b]);
      element->GetBoolController(String("Band %1 Solo").Arg(String::Number(b)))->set(k.solo[b]);
    }
    // One frequency inside each band of the cutoffs 300, 2000 and 8000: 100 is below 300, 1000
    // lies between 300 and 2000, and so on. An append needs 12000 whatever the band count, since
    // it only has to clear the top active cutoff.
    const float splits[] = {100.0f, 1000.0f, 3000.0f, 12000.0f};
    if (k.insert)
      c->InsertBand(k.band, k.band == k.bands ? 12000.0f : splits[k.band]);
    else
      c->RemoveBand(k.band);
    // An assertion, not an expectation: with another count the loop below would compare the wrong
    // bands.
    ASSERT_EQ(c->GetNumBands(), k.bypassAfter.size());
    for (unsigned b = 0; b < k.bypassAfter.size(); ++b) {
      EXPECT_EQ(flag("Band %1 Bypass", b), k.bypassAfter[b]) << "bypass of band " << b;
      EXPECT_EQ(flag("Band %1 Solo", b), k.soloAfter[b]) << "solo of band " << b;
    }
  }
}

// A band is appended above the top cutoff: where the new cutoff's default
// lies in the top band, the new cutoff splits the top band instead, and an
// append below the top cutoff is refused.
TEST_F(ModuleController, AnAppendedBandLiesAboveTheTopCutoff) {
  auto c = make("Exciter", 0);
  ASSERT_TRUE(c);
  SignalCounts counts(*c);
  // Read from the parameter's range, so that the expected split follows the limit the module
  // really has.
  const float highest = element->GetFloatController(String("Crossover Cutoff 3"))->getRange().max;
  ASSERT_GT(highest, 12000.0f);
  setBands(3);
  setCutoff(0, 300.0f);
  setCutoff(1, 12000.0f);
  c->AddBand();
  ASSERT_EQ(c->GetNumBands(), 4u);
  const std::vector<float> cutoffs = c->GetCutoffs();
  ASSERT_EQ(cutoffs.size(), 3u);
  EXPECT_EQ(cutoffs[0], 300.0f);
  EXPECT_EQ(cutoffs[1], 12000.0f);
  // The default of 5000 Hz lies below the top cutoff, so the split is the geometric mean of that
  // cutoff and the limit, the middle on a logarithmic axis. A limit of 20000 Hz would give about
  // 15492 Hz.
  EXPECT_NEAR(cutoffs[2], std::sqrt(12000.0f * highest), 0.5f);

  setBands(3);
  setCutoff(1, 12000.0f);
  // Cleared because the calls so far have changed the band count and been counted.
  counts.bandCount = 0;
  c->InsertBand(3, 5000.0f);
  EXPECT_EQ(c->GetNumBands(), 3u) << "below the top cutoff";
  EXPECT_EQ(counts.bandCount, 1);
  // With the top cutoff at the limit the top band has no width left to split. The refusal emits
  // bandCountChanged as a refused insertion does, which takes the count from 1 to 2.
  setCutoff(1, highest);
  c->AddBand();
  EXPECT_EQ(c->GetNumBands(), 3u) << "no room above the top cutoff";
  EXPECT_EQ(counts.bandCount, 2);
  EXPECT_EQ(c->GetCutoffs(), (std::vector<float>{300.0f, highest}));
}

// A change of the band count or of any cutoff, from wherever it comes,
// reaches the listeners; the learner's cutoff count follows the band count.
TEST_F(ModuleController, ChangesFromAnywhereReachTheListenersUntilTheControllerGoes) {
  auto c = make("Dynamics", 1);
  ASSERT_TRUE(c);
  DSP::Element* learn = set->element("Crossover Learn");
  ASSERT_TRUE(learn);
  // Attaching the learner sets its cutoff count at once, not only at the next change: the module
  // has one band here and so zero cutoffs.
  c->SetLearningElement(learn);
  EXPECT_EQ(learn->GetEnumParamValue(DSP::kUIThread, String("Num Cutoffs")), 0u);
  SignalCounts counts(*c);
  // One change of the band count gives one emission of each signal, as the cutoffs in use change
  // with it.
  setBands(3);
  EXPECT_EQ(counts.bandCount, 1);
  EXPECT_EQ(counts.crossover, 1);
  EXPECT_EQ(learn->GetEnumParamValue(DSP::kUIThread, String("Num Cutoffs")), 2u);
  setCutoff(2, 7000.0f);  // an inactive cutoff counts too
  EXPECT_EQ(counts.crossover, 2);
  EXPECT_EQ(counts.bandCount, 1);
  // The layout signal handed to the controller has the same effect as a new band count: both
  // signals are emitted once more.
  layoutChanged();
  EXPECT_EQ(counts.bandCount, 2);
  EXPECT_EQ(counts.crossover, 3);
  // After this the module and the layout signal are still alive and still change, but nothing may
  // call into the deleted controller. The learner keeps 2 cutoffs although two bands would now
  // need 1.
  c.reset();
  setBands(2);
  setCutoff(0, 700.0f);
  layoutChanged();
  EXPECT_EQ(counts.crossover, 3);
  EXPECT_EQ(learn->GetEnumParamValue(DSP::kUIThread, String("Num Cutoffs")), 2u);
}

// With the constraint's parameters set, cutoff writes go through them as
// gestures; an index without a parameter writes nothing and is counted.
TEST_F(ModuleController, CutoffWritesGoThroughTheGivenParametersAsGestures) {
  auto c = make("Exciter", 0);
  ASSERT_TRUE(c);
  setBands(3);
  // No parameters are given yet, so the write and the reset below act on the element's own cutoff,
  // whose default is 2000.
  c->SetCutoff(1, 2500.0f);
  EXPECT_EQ(value(String("Crossover Cutoff 2")), 2500.0f) << "straight into the element";
  c->ResetCutoff(1);
  EXPECT_EQ(value(String("Crossover Cutoff 2")), 2000.0f);

  // These defaults differ from the element's, 900 against 1000 and 1800 against 2000, so a reset
  // shows whose default it used.
  GestureParam p0(1000.0f, 900.0f), p1(2000.0f, 1800.0f);
  c->SetCutoffParams({&p0, &p1});
  c->SetCutoff(0, 750.0f);
  EXPECT_EQ(p0.get(), 750.0f);
  EXPECT_EQ(p0.gestures, 1);
  EXPECT_EQ(p0.setsInGesture, 1);
  // The parameters are not tied to the element, so its unchanged value proves that the write took
  // only one of the two ways.
  EXPECT_EQ(value(String("Crossover Cutoff 1")), 1000.0f);
  p1.grabbed = true;  // a drag already holds it: no second gesture
  c->SetCutoff(1, 3000.0f);
  EXPECT_EQ(p1.get(), 3000.0f);
  EXPECT_EQ(p1.gestures, 0);
  p1.grabbed = false;
  c->ResetCutoff(1);
  EXPECT_EQ(p1.get(), 1800.0f);
  EXPECT_EQ(p1.gestures, 1);
  EXPECT_EQ(c->GetUnresolvedCutoffWrites(), 0u);
  // Two parameters cover the indices 0 and 1. The write to 2 and the reset of 5 find none and
  // raise the counter by one each; neither falls back to the element, whose third cutoff stays at
  // 5000.
  c->SetCutoff(2, 9000.0f);
  c->ResetCutoff(5);
  EXPECT_EQ(c->GetUnresolvedCutoffWrites(), 2u);
  EXPECT_EQ(value(String("Crossover Cutoff 3")), 5000.0f);

  // An insertion writes every cutoff through them.
  p0.set(1000.0f);
  p1.set(2000.0f);
  // The element is brought to the same cutoffs by hand, since writes to these parameters do not
  // reach it.
  setCutoff(0, 1000.0f);
  setCutoff(1, 2000.0f);
  GestureParam p2(5000.0f, 5000.0f);
  c->SetCutoffParams({&p0, &p1, &p2});
  // The cutoffs 1000 and 2000 become 1000, 1500 and 2000: the new one goes into p1, and what p1
  // held moves up to p2 in a gesture of its own.
  c->InsertBand(1, 1500.0f);
  EXPECT_EQ(p0.get(), 1000.0f);
  EXPECT_EQ(p1.get(), 1500.0f);
  EXPECT_EQ(p2.get(), 2000.0f);
  EXPECT_EQ(p2.gestures, 1);
}

// The controller counts bands from 0 and the names from 1, so copying band 0 takes the "Band 1"
// settings. The last argument chooses between main and aux.
TEST_F(ModuleController, ABandsSettingsPasteOntoOtherBandsAgainAndAgain) {
  auto c = make("Dynamics", 1);
  ASSERT_TRUE(c);
  setBands(4);
  setValue(String("Band 1 Comp Ratio"), 4.0f);
  setValue(String("Aux: Band 1 Comp Ratio"), 7.0f);
  c->CopyBandSettings(0, false);
  EXPECT_FALSE(c->bandClipboard.empty());
  // The source band is passed again along with the target. Pasting does not use the clipboard up,
  // so a second paste onto another band works without a new copy.
  c->PasteBandSettings(0, 2, false);
  c->PasteBandSettings(0, 3, false);
  EXPECT_EQ(value(String("Band 3 Comp Ratio")), 4.0f);
  EXPECT_EQ(value(String("Band 4 Comp Ratio")), 4.0f);
  EXPECT_EQ(value(String("Aux: Band 3 Comp Ratio")), 1.0f) << "the aux settings are not the main ones";
  c->CopyBandSettings(0, true);
  c->PasteBandSettings(0, 1, true);
  EXPECT_EQ(value(String("Aux: Band 2 Comp Ratio")), 7.0f);
  // Still at 1.0, so the aux paste has not touched the main settings of the same band.
  EXPECT_EQ(value(String("Band 2 Comp Ratio")), 1.0f);
}

// On an element that is no composite (the crossover itself) the band
// copies do nothing, and counts and cutoffs use its own names.
TEST_F(ModuleController, AnElementThatIsNoCompositeCopiesNoBand) {
  // Called only for its side effect of filling in xo; the controller it returns is dropped
  // straight away.
  ASSERT_TRUE(make("Exciter", 0));
  Signal<> none;
  MultibandElementViewController c(xo, xo, none, {}, {}, 0);
  // The crossover calls its count "Number of Bands", where the modules say "Num Bands"; the
  // controller has to find it under either name.
  xo->GetEnumController(String("Number of Bands"))->set(3);
  EXPECT_EQ(c.GetNumBands(), 3u);
  EXPECT_EQ(c.GetCutoffs().size(), 2u);
  c.CopyBandSettings(0, false);
  EXPECT_TRUE(c.bandClipboard.empty());
  // Pasting from an empty clipboard has to be a harmless no-op.
  c.PasteBandSettings(0, 1, false);
  // No callbacks were given, so there are no band settings to move, but the count and the cutoffs
  // still change.
  c.InsertBand(0, 200.0f);
  EXPECT_EQ(c.GetNumBands(), 4u);
  EXPECT_EQ(c.GetCutoffs()[0], 200.0f);
}

// A controller without element or crossover must answer every call made here. The insert callback
// is there to show that the missing element is noticed before any callback runs.
TEST(MultibandElementViewControllerWithoutElement, NothingToEditAndLearningStopsAtOnce) {
  Signal<> none;
  int inserts = 0;
  MultibandElementViewController c(nullptr, nullptr, none,
                                   [&](DSP::ElementThreadID, unsigned) { ++inserts; }, {}, 0);
  SignalCounts counts(c);
  EXPECT_EQ(c.GetNumBands(), 0u);
  EXPECT_FALSE(c.CanAddBand());
  EXPECT_FALSE(c.CanRemoveBand());
  EXPECT_TRUE(c.GetCutoffs().empty());
  c.AddBand();
  c.InsertBand(0, 100.0f);
  c.RemoveBand(0);
  EXPECT_EQ(inserts, 0);
  EXPECT_EQ(c.GetBandBypassController(0), nullptr);
  // Learning cannot start without a learner, so the stop is announced at once and a listener
  // waiting for the end is not left hanging.
  c.EnableLearning();
  EXPECT_EQ(counts.stopped, 1);
  c.DisableLearning();
  c.UpdateLearning();
  EXPECT_FALSE(c.IsLearningEnabled());
  // The curve controllers exist even with nothing to draw, so a view can connect to them in any
  // case.
  EXPECT_EQ(c.GetFilterCurveControllers().size(), 4u);
}

// The four band curves: one per band whatever the bus count, each band's
// display response as far as both the display and the curve reach, anew
// whenever the crossover's display changes.
TEST_F(ModuleController, TheBandCurvesCarryEachBandsDisplayResponse) {
  auto c = make("Exciter", 0);
  ASSERT_TRUE(c && xo);
  setBands(2);
  setCutoff(0, 1000.0f);
  // Brings the display responses up to date with the new cutoff before the curves are compared
  // with them.
  xo->UpdateDisplayResponses();
  std::vector<std::shared_ptr<FilterCurveController>> curves = c->GetFilterCurveControllers();
  ASSERT_EQ(curves.size(), 4u);
  std::vector<std::vector<float>> received(4);
  struct Receiver : Trackable {} receiver;
  for (unsigned b = 0; b < 4; ++b) {
    EXPECT_EQ(curves[b]->GetNumPoints(), 1024u);
    // The band number is captured by value because the loop variable is gone when the slot runs;
    // the results go by reference into received, which is declared before the receiver and so
    // outlives it.
    curves[b]->curveChanged.connect(&receiver, [&received, b](const std::vector<float>& v) { received[b] = v; });
  }
  struct Case {
    unsigned displayed, points;
  };
  // Fewer frequencies than points leaves the tail of the curve at 0, from point 300 on in the
  // first case. Fewer points than frequencies cuts the response off. With 2000 frequencies the
  // crossover's own curve length is the limit.
  for (const Case& k : {Case{300, 1024}, Case{300, 100}, Case{1024, 1024}, Case{2000, 1024}}) {
    SCOPED_TRACE(testing::Message() << k.displayed << " shown, " << k.points << " points");
    std::vector<float> hz(k.displayed);
    // Evenly spaced on a logarithmic axis, from 20 Hz at i = 0 to 20 * 1000 = 20000 Hz at the last
    // one.
    for (unsigned i = 0; i < k.displayed; ++i) hz[i] = 20.0f * std::pow(1000.0f, float(i) / (k.displayed - 1));
    for (auto& curve : curves) curve->SetNumPoints(k.points);
    // Emptied after the change of the point count, so that what is compared can only have come
    // from the new display frequencies.
    for (auto& r : received) r.clear();
    c->SetDisplayFrequencies(hz);
    const unsigned shown = std::min(k.displayed, XO::kCurveLength);
    std::vector<float> band(shown);
    for (unsigned b = 0; b < 4; ++b) {
      ASSERT_EQ(received[b].size(), k.points) << b;
      xo->CopyBandResponse(b, band.data());
      for (unsigned i = 0; i < k.points; ++i)
        ASSERT_EQ(received[b][i], i < shown ? band[i] : 0.0f) << "band " << b << " point " << i;
    }
    // Band 0 passes the lows and band 1 the highs of a 1 kHz split.
    const unsigned low = 0, high = std::min(shown, k.points) - 1;
    EXPECT_GT(received[0][low], -1.0f);
    EXPECT_LT(received[1][low], -20.0f);
    // The last point received need not be a high frequency: with 300 frequencies and 100 points it
    // is at about 197 Hz, where band 0 still passes. The check then makes no sense and is left
    // out.
    if (hz[high] > 8000.0f) {
      EXPECT_LT(received[0][high], -20.0f);
      EXPECT_GT(received[1][high], -1.0f);
    }
  }
  // The curves outlive the controller that made them.
  c.reset();
  std::vector<float> out(5000, 1.0f);
  // The vector comes in with 5000 entries and is cut to the curve's 1024 points. The shared
  // pointers held here keep the curves alive.
  curves[0]->GetCurve(out);
  EXPECT_EQ(out.size(), 1024u);
}

// A learner beside a two-band crossover, driven as the meter tick drives it.
class Learning : public ::testing::Test {
 protected:
  static constexpr float kRate = 22050.0f;
  Learning() {
    DSP::CrossOver::CrossOverSetup setup;
    // All three are needed by the constructor, but with the two bands set below only the first is
    // in use.
    const float cutoffs[3] = {1000.0f, 2000.0f, 10000.0f};
    target = std::make_shared<XO>(&host, DSP::kChannelConfigMono, setup, cutoffs, kRate);
    target->GetEnumController(String("Number of Bands"))->set(2);
    learner = std::make_shared<Learner>(&host, DSP::kChannelConfigMono, target, 4, kRate);
  }
  // One hop of noise without 1.25 to 1.75 kHz, one tick of the meters.
  void tick(MultibandElementViewController& c) {
    // Each tick feeds exactly one hop, so the learner moves on by one step per tick.
    const unsigned block = learner->GetHop();
    std::vector<float> signal(block, 0.0f);
    // 160 sines 50 Hz apart, from 100 to 8050 Hz. The comparisons are strict, so 1250 and 1750
    // stay in and the nine from 1300 to 1700 are left out, which makes a valley centred on 1500
    // Hz.
    for (int s = 0; s < 160; ++s) {
      const double f = 100.0 + 50.0 * s;
      if (f > 1250.0 && f < 1750.0) continue;
      for (unsigned i = 0; i < block; ++i) signal[i] += float(0.01 * std::sin(phase[s] + 2 * M_PI * f * i / kRate));
      // The phases are carried over so that the sines run on across block borders; a jump there
      // would spread energy into the valley.
      phase[s] += 2 * M_PI * f * block / kRate;
    }
    // The crossover gets a copy of its own, so whatever it does to its buffer cannot reach the
    // learner's input.
    std::vector<float> copy(signal);
    float* p[1] = {signal.data()};
    float* q[1] = {copy.data()};
    host.ProcessBlock(*target, block, q);
    host.ProcessBlock(*learner, block, p);
    // Both UI sides are refreshed before the controller looks at them; the other way round it
    // would work on the values of the previous tick.
    target->UpdateUI();
    learner->UpdateUI();
    c.UpdateLearning();
    // Time is counted in audio fed in, not by the clock, so the result does not depend on how fast
    // the machine runs.
    seconds += block / kRate;
  }

  // Declared before the crossover and the learner, which are built with its address, and therefore
  // destroyed after them.
  TestSupport::TestElementHost host{String("Learning"), 4096};
  std::shared_ptr<XO> target;
  std::shared_ptr<Learner> learner;
  double phase[160] = {};
  double seconds = 0;
  Signal<> layout;
};

TEST_F(Learning, LearningFollowsTheLearnedCutoffsAndEndsOnceAfterSixSeconds) {
  MultibandElementViewController c(target.get(), target.get(), layout, {}, {}, 0);
  SignalCounts counts(c);
  // The learner is deliberately left with a wrong count and switched on. Attaching it has to set
  // one cutoff for the two bands and switch it off.
  learner->GetEnumController(String("Num Cutoffs"))->set(3);
  learner->GetBoolController(String("Enable"))->set(true);
  c.SetLearningElement(learner.get());
  EXPECT_EQ(learner->GetEnumParamValue(DSP::kUIThread, String("Num Cutoffs")), 1u);
  EXPECT_FALSE(c.IsLearningEnabled());
  // The controller must report a stop only when learning goes from on to off; merely finding it
  // off, tick after tick, is no stop. The cutoff stays at 1000 as well.
  for (int i = 0; i < 5; ++i) tick(c);
  EXPECT_EQ(counts.stopped, 0) << "a learner that was never on does not stop";
  EXPECT_EQ(c.GetCutoffs(), std::vector<float>{1000.0f});

  c.EnableLearning();
  EXPECT_TRUE(c.IsLearningEnabled());
  double stoppedAt = 0;
  std::vector<float> lastLearned;
  // Runs on to 12 seconds, well beyond the expected end, so that a second stop signal would be
  // caught.
  while (seconds < 12.0) {
    tick(c);
    if (counts.stopped && !stoppedAt) stoppedAt = seconds;
    std::vector<float> learned;
    learner->GetLearnedCutoffs(learned);
    // Compared only while learning runs and has a result: on each of those ticks the crossover has
    // to hold exactly what the learner found.
    if (!counts.stopped && !learned.empty()) {
      EXPECT_EQ(c.GetCutoffs(), learned) << "at " << seconds << " s";
      lastLearned = learned;
    }
  }
  EXPECT_EQ(counts.stopped, 1) << "one stop, not one per tick";
  EXPECT_FALSE(c.IsLearningEnabled());
  EXPECT_GT(stoppedAt, 6.0);
  // Learning may overrun the six seconds a little: 2 * 2048 / 22050 is about 0.19 s, so the stop
  // has to come before about 6.79 s.
  EXPECT_LT(stoppedAt, 6.0 + 2 * 2048 / kRate + 0.6);
  ASSERT_EQ(lastLearned.size(), 1u);
  // The cutoff started at 1000 Hz, outside the tolerance, so it has to have moved. The next check
  // shows that the end of learning leaves the last learned value in place.
  EXPECT_NEAR(c.GetCutoffs()[0], 1500.0f, 150.0f) << "the cutoff went into the valley";
  EXPECT_EQ(c.GetCutoffs(), lastLearned);

  // Stopped from elsewhere while running: one stop again.
  c.EnableLearning();
  tick(c);
  // Switched off at the learner itself, not through the controller, which finds out at its next
  // update. Four ticks may add only one stop, from 1 to 2.
  learner->GetBoolController(String("Enable"))->set(false);
  for (int i = 0; i < 4; ++i) tick(c);
  EXPECT_EQ(counts.stopped, 2);
}

}  // namespace
