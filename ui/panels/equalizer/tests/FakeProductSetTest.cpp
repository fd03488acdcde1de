#include "ui/panels/equalizer/tests/FakeProductSet.h"

#include <gtest/gtest.h>

#include "dsp/modules/AltSoloController.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using eq_panel_test::FakeProductOptions;
using eq_panel_test::FakeProductSet;
using UI::Panel::resolveKeyPath;

class FakeProductSetTest : public widget_test::WidgetFixture {
 protected:
  // The count is not a member of the fixture, so a failed lookup in an earlier test would
  // otherwise show up in the zero check that ends the key path test.
  void SetUp() override { UI::Panel::clearBindingFailures(); }
  void TearDown() override { UI::Panel::clearBindingFailures(); }

  // Null unless the path resolves to a T, so one EXPECT_TRUE covers both that the name exists and
  // that it has the type a panel asks for. The lookup starts at the root window and reaches
  // "controller" and "dsp" as published on the canvas.
  template <class T>
  T* path(const String& keyPath) {
    return resolveKeyPath<T>(root, keyPath);
  }
};

// Every key path that the panels bind through the canvas resolves to the
// type they expect, in both equalizers and both channels.
TEST_F(FakeProductSetTest, PanelKeyPathsResolveToTheirTypes) {
  FakeProductSet product(canvas.get());
  for (const char* element : {"Equalizer", "Post Equalizer"}) {
    for (const char* prefix : {"", "Aux: "}) {
      for (unsigned band = 1; band <= 8; ++band) {
        // The trailing space joins the parameter name added below: "Post Equalizer", "Aux: " and 3
        // give "controller.Post Equalizer-Linked.Aux: Band 3 ", and with "Gain" the full path. The
        // main channel has an empty prefix.
        const String base = String("controller.%1-Linked.%2Band %3 ").Arg(String(element)).Arg(String(prefix)).Arg(band);
        for (const char* f : {"Frequency", "Gain", "Phase"})
          EXPECT_TRUE(path<Controller::FloatParam>(base + String(f))) << (base + String(f)).StdString();
        EXPECT_TRUE(path<Controller::BoolParam>(base + String("Enable"))) << base.StdString();
        EXPECT_TRUE(path<Controller::EnumParam>(base + String("Shape"))) << base.StdString();
      }
      for (const char* amount : {"EQ: Matching Amount", "EQ: Smoothing Amount"}) {
        // These names carry their own "EQ: " after the channel prefix, so the aux path ends in
        // "Aux: EQ: Matching Amount".
        const String key = String("controller.%1-Linked.%2%3").Arg(String(element)).Arg(String(prefix)).Arg(String(amount));
        EXPECT_TRUE(path<Controller::FloatParam>(key)) << key.StdString();
      }
    }
  }
  EXPECT_TRUE(path<Controller::EnumParam>(String("controller.DynamicEQ-AuxSelection.ui_selected_mode")));
  // The dynamic EQ is checked for six bands, where the equalizers above have eight.
  for (unsigned band = 1; band <= 6; ++band)
    EXPECT_TRUE(path<Controller::BoolParam>(String("controller.DynamicEQ-AuxSelection.Band %1 Enable").Arg(band)))
        << band;
  EXPECT_TRUE(path<Controller::KeyValueCoding>(String("controller.dyneq")));
  EXPECT_TRUE(path<Controller::SingleParam<checked_value<unsigned int>>>(String("controller.dyneq.current_band.index")));
  EXPECT_TRUE(path<Controller::EnumParam>(String("controller.dyneq.current_band.shape")));
  EXPECT_TRUE(path<Controller::EQCurveController>(String("controller.dyneq.filter_curve_controller")));
  EXPECT_TRUE(path<Controller::AltSoloController>(String("controller.dyneq.alt_solo_controller")));
  for (const char* channel : {"main", "aux"})
    for (const char* stream : {"applied_gain", "applied_gain_peak_hold", "detected_level"}) {
      // The meter streams are only required to hold some value; their type is not checked here.
      const String key = String("controller.dyneq.meters.%1.band3.%2").Arg(String(channel)).Arg(String(stream));
      EXPECT_FALSE(UI::Panel::valueForKeyPath(root, key).empty()) << key.StdString();
    }
  // Only dots separate the steps of a path, so names with spaces or a slash, such as "Mid/Side
  // Selection", stay one step.
  for (const char* key : {"dsp.Equalizer.EQ Mode", "dsp.Post Equalizer.Active View", "dsp.Dynamic EQ.Processing Mode",
                          "dsp.Dynamic EQ.Mid/Side Selection"})
    EXPECT_TRUE(path<Controller::EnumParam>(String(key))) << key;
  for (const char* key : {"dsp.Equalizer.Matching", "dsp.Equalizer.Show Matching Panel",
                          "dsp.SpectrumState.Enable EQ Spectrum", "dsp.Global.Global Enable Meters",
                          "dsp.Spectrum.Snapshot Guide 1 Enabled"})
    EXPECT_TRUE(path<Controller::BoolParam>(String(key))) << key;
  EXPECT_TRUE(path<Controller::FloatParam>(String("dsp.Dynamic EQ.Curve Magnitude Min")));
  // Has to stay after the lookups above, since it reads the failures they have added up.
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
}

// The elements carry what the panels look up by name, and the matching
// controller is made over the "Spectrum" group and its meter.
TEST_F(FakeProductSetTest, ElementsAnswerThePanelsParameters) {
  FakeProductSet product(canvas.get());
  for (const char* module : {"Equalizer", "Post Equalizer", "Dynamic EQ"}) {
    DSP::Element* e = product.element(module);
    ASSERT_TRUE(e) << module;
    // The limits are compared on the low parameter and the default on the high one: for "Curve
    // Magnitude" the low end must range over -30 to 15 and the high end must start at 5.4.
    for (const auto& z : eq_panel_test::zoomParameters()) {
      Controller::FloatParam* low = e->GetFloatController(String(z.low));
      Controller::FloatParam* high = e->GetFloatController(String(z.high));
      ASSERT_TRUE(low && high) << module << " " << z.low;
      EXPECT_EQ(value_range<float>(z.minimum, z.maximum), low->getRange()) << z.low;
      EXPECT_FLOAT_EQ(z.highDefault, high->get()) << z.high;
    }
    for (const char* name : {"Processing Mode", "Mid/Side Selection", "Left/Right Selection"})
      EXPECT_TRUE(e->GetEnumController(String(name))) << module << " " << name;
    EXPECT_TRUE(e->GetBoolController(String("Bypass"))) << module;
  }
  for (const char* module : {"Equalizer", "Post Equalizer"}) {
    DSP::Element* e = product.element(module);
    for (const char* name : {"Show Matching Panel", "Surgical Enable", "Aux: Surgical Enable"})
      EXPECT_TRUE(e->GetBoolController(String(name))) << module << " " << name;
    for (const char* name : {"EQ Mode", "Active View", "Band 3 Shape", "Aux: Band 3 Shape"})
      EXPECT_TRUE(e->GetEnumController(String(name))) << module << " " << name;
    EXPECT_TRUE(e->GetFloatController(String("Aux: Band 3 Q"))) << module;
    // Pins the item order as well as the name: a reordered enum would fail here although the
    // parameter still exists.
    EXPECT_EQ(String("Full"), e->GetEnumController(String("Active View"))->getItemName(2));
  }
  // The extra curves are one option of both panels, held by the equalizer.
  EXPECT_TRUE(product.element("Equalizer")->GetBoolController(String("Show Extra Curves")));
  DSP::Element* spectrum = product.element("Spectrum");
  ASSERT_TRUE(spectrum);
  for (const char* name : {"Snapshot 0 Enabled", "Snapshot 1 Enabled", "Snapshot Guide 0 Enabled",
                           "Snapshot Guide 1 Enabled"})
    EXPECT_TRUE(spectrum->GetBoolController(String(name))) << name;
  for (const char* name : {"Snapshot Source", "Snapshot Target"})
    EXPECT_TRUE(spectrum->GetEnumController(String(name))) << name;
  for (const char* name : {"Musical Units", "Readout", "Enable EQ Spectrum"})
    EXPECT_TRUE(product.element("SpectrumState")->GetBoolController(String(name))) << name;
  EXPECT_TRUE(product.element("Global")->GetBoolController(String("Global Enable Meters")));
  ASSERT_TRUE(product.spectrumMeter());
  ASSERT_TRUE(product.snapshotMeter());
  ASSERT_TRUE(product.matching());
  // Compares addresses: the matching controller has to work on the very objects that the set hands
  // out, not on equal ones.
  EXPECT_EQ(spectrum, product.matching()->getSpectrumElement());
  EXPECT_EQ(product.spectrumMeter(), product.matching()->getSpectrumMeter());

  // The group's snapshot switches reach the snapshot meter itself.
  spectrum->GetBoolController(String("Snapshot Guide 1 Enabled"))->setInOneGesture(true);
  // Written through the group's controller and read from the child meter, so a group that merely
  // kept its own copy of the switch would fail.
  EXPECT_TRUE(product.snapshotMeter()->GetBoolParamValue(DSP::kUIThread, String("Snapshot Guide 1 Enabled")));
  EXPECT_TRUE(product.matching()->isPinkNoiseGuideEnabled());
}

// Each option takes away exactly its item and leaves the rest of the set.
TEST_F(FakeProductSetTest, OptionsLeaveOutOneItemEach) {
  // One option set with the presence expected for each item. spectrumElement is the "Spectrum"
  // group and spectrumMeter its child of the same name; curveMax stands for "Curve Magnitude Max"
  // in both "Equalizer" and "Dynamic EQ".
  struct Row {
    const char* what;
    FakeProductOptions options;
    bool spectrumElement, spectrumMeter, eqSpectrumSwitch, postEqualizer, matching, curveMax;
  };
  // The flags follow the order of Row's members. The matching controller is expected only when
  // both the group and its meter are there, so either of those two rows turns it off as well.
  const Row rows[] = {
      {"everything", FakeProductOptions(), true, true, true, true, true, true},
      {"no Spectrum group", [] { FakeProductOptions o; o.spectrumGroup = false; return o; }(), false, false, true,
       true, false, true},
      {"no spectrum meter", [] { FakeProductOptions o; o.spectrumMeter = false; return o; }(), true, false, true,
       true, false, true},
      {"no Enable EQ Spectrum", [] { FakeProductOptions o; o.eqSpectrumSwitch = false; return o; }(), true, true,
       false, true, true, true},
      {"no Post Equalizer", [] { FakeProductOptions o; o.postEqualizer = false; return o; }(), true, true, true,
       false, true, true},
      {"no zoom maximum", FakeProductOptions().without("*", "Curve Magnitude Max"), true, true, true, true, true,
       false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new set for each row, destroyed at the end of the pass, so its published names are gone
    // before the next row registers its own.
    FakeProductSet product(canvas.get(), r.options);
    DSP::Element* spectrum = product.element("Spectrum");
    EXPECT_EQ(r.spectrumElement, spectrum != nullptr);
    EXPECT_EQ(r.spectrumMeter, product.spectrumMeter() != nullptr);
    EXPECT_EQ(r.eqSpectrumSwitch,
              product.element("SpectrumState")->GetBoolController(String("Enable EQ Spectrum")) != nullptr);
    // A parameter next to the removed one has to survive, which shows that the switch does not
    // empty the whole element.
    EXPECT_TRUE(product.element("SpectrumState")->GetBoolController(String("Musical Units")));
    EXPECT_EQ(r.postEqualizer, product.element("Post Equalizer") != nullptr);
    // The controller map has to follow the elements: without "Post Equalizer" there is no linked
    // entry for it either.
    EXPECT_EQ(r.postEqualizer,
              !UI::Panel::valueForKeyPath(root, String("controller.Post Equalizer-Linked.Band 1 Gain")).empty());
    EXPECT_EQ(r.matching, product.matching() != nullptr);
    // The row leaves the parameter out for "*", so both modules must lose the maximum while the
    // minimum below stays.
    EXPECT_EQ(r.curveMax, product.element("Equalizer")->GetFloatController(String("Curve Magnitude Max")) != nullptr);
    EXPECT_EQ(r.curveMax, product.element("Dynamic EQ")->GetFloatController(String("Curve Magnitude Max")) != nullptr);
    EXPECT_TRUE(product.element("Equalizer")->GetFloatController(String("Curve Magnitude Min")));
    EXPECT_TRUE(path<Controller::FloatParam>(String("controller.Equalizer-Linked.Band 1 Gain")));
  }
}

// The dirty-flag command writes a new value each time it runs, until the
// set is gone; the set keeps publishing across a new sample rate.
TEST_F(FakeProductSetTest, DirtyFlagCommandAndRepublishing) {
  Command::CommandManager& commands = *canvas->getCommandManager();
  std::unique_ptr<UI::PulseOverlayTimer> timer = eq_panel_test::makePulseOverlayTimer(frame);
  EXPECT_EQ(0u, timer->getClientCount());
  {
    // The inner block ends the set's life before the last two checks, while the canvas and its
    // command manager live on.
    FakeProductSet product(canvas.get());
    float last = product.dirtyFlagValue();
    for (int i = 1; i <= 3; ++i) {
      EXPECT_TRUE(commands.invokeCommand(String(FakeProductSet::kDirtyFlagCommand), nullptr));
      // Only neighbouring values are compared. Each run adds 0.6180339 and keeps the fraction, so
      // a flag at 0 would go to about 0.618, 0.236 and 0.854.
      EXPECT_NE(last, product.dirtyFlagValue()) << i;
      last = product.dirtyFlagValue();
      EXPECT_EQ(i, product.dirtyFlagWrites());
    }
    commands.setCommandEnabled(String(FakeProductSet::kDirtyFlagCommand), false);
    // A disabled command reports false and must not reach the handler, so the write count stays at
    // 3.
    EXPECT_FALSE(commands.invokeCommand(String(FakeProductSet::kDirtyFlagCommand), nullptr));
    EXPECT_EQ(3, product.dirtyFlagWrites());

    // The path reaches the new equalizer and not the old one, which is kept
    // alive here so that the new one cannot take its address.
    ASSERT_TRUE(path<Controller::FloatParam>(String("controller.Equalizer-Linked.Band 2 Gain")));
    const std::shared_ptr<DSP::Element> old = product.set().GetElement(String("Equalizer"));
    // Rebuilds the elements and publishes the new controller map; without the second publish the
    // canvas would keep the map registered before.
    product.setSampleRate(48000.0f);
    ASSERT_NE(old.get(), product.element("Equalizer")) << "the equalizer is made anew";
    // Resolved again, because a controller looked up before the change belongs to the old
    // equalizer.
    Controller::FloatParam* after = path<Controller::FloatParam>(String("controller.Equalizer-Linked.Band 2 Gain"));
    ASSERT_TRUE(after);
    after->setInOneGesture(4.0f);
    EXPECT_FLOAT_EQ(4.0f, product.element("Equalizer")->GetFloatParamValue(DSP::kUIThread, String("Band 2 Gain")));
    // The old equalizer still has its 0 while the new one reads 4, so the write went through the
    // new map alone.
    EXPECT_FLOAT_EQ(0.0f, old->GetFloatParamValue(DSP::kUIThread, String("Band 2 Gain")));
  }
  EXPECT_FALSE(commands.invokeCommand(String(FakeProductSet::kDirtyFlagCommand), nullptr));
  // The destructor withdrew "controller", so the path now comes back empty instead of leading into
  // the destroyed set.
  EXPECT_TRUE(UI::Panel::valueForKeyPath(root, String("controller.Equalizer-Linked.Band 2 Gain")).empty());
}

}  // namespace
