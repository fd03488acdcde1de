/*
 * Exercises the bindings that keep a scale's visible range equal to a pair of zoom parameters, and
 * the ruler menus that act on such scales. A test adds named parameters to a ZoomParams, passes
 * its lookup to a bind function, then changes one side and reads the other. Lookups that find
 * nothing are counted in the shared failure log, which the fixture clears around each test. The
 * scale type of the frequency axis takes another path, through a preferences store held in memory.
 */
#include "ui/panels/equalizer/PanelScales.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "controller/ParamMemory.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronPhaseRuler.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Panel::ZoomSetting;

struct MemoryPreferences : eq_panel_test::MemoryPreferences {
  MemoryPreferences() : eq_panel_test::MemoryPreferences("com.tessaly.panel-scales-test") {}
};

// Zoom parameters by name, each counting its changes.
struct Receiver : Trackable {};

// The change counters and the function from lookup() hold a plain `this`, so the object must stay
// in place for as long as either can be called.
struct ZoomParams : Trackable {
  std::map<std::string, std::unique_ptr<Controller::FloatParamMemory>> params;
  std::map<std::string, int> changes;

  // Adding a name a second time destroys the earlier parameter, and references returned for it
  // then dangle. The start value is passed in before the counter is connected, so it isn't counted
  // as a change.
  Controller::FloatParamMemory& add(const char* name, float value, value_range<float> range) {
    auto& p = params[name];
    p.reset(new Controller::FloatParamMemory(String(""), value, range));
    // The key is a copied string, so the counter doesn't depend on how long the caller's `name`
    // pointer stays valid.
    p->valueChanged.connect(this, [this, key = std::string(name)](const float&) { ++changes[key]; });
    return *p;
  }
  float value(const char* name) { return params.at(name)->get(); }
  // Uses find(), so asking for an unknown name returns null and leaves the map unchanged. The map
  // is read when the function is called, not when it is made.
  UI::Panel::ZoomParamLookup lookup() {
    return [this](const String& name) -> Controller::FloatParam* {
      auto it = params.find(name.StdString());
      return it == params.end() ? nullptr : it->second.get();
    };
  }
};

class PanelScales : public widget_test::WidgetFixture {
 protected:
  PanelScales() { UI::Panel::clearBindingFailures(); }
  ~PanelScales() override { UI::Panel::clearBindingFailures(); }
  ZoomParams zoom;
  Receiver owner;
};

// A zoom reaches both parameters once; a preset's values move the scale and
// settle without further writes; a missing parameter leaves its end on the
// default, is logged once and is never written.
TEST_F(PanelScales, MagnitudeScaleAndItsParametersFollowEachOther) {
  zoom.add("Curve Magnitude Min", -9.0f, {-30.0f, 15.0f});
  zoom.add("Curve Magnitude Max", 5.4f, {-30.0f, 15.0f});
  UI::MagScaleInt scale(String("EQ Curve Magnitude Scale"));
  int afterWriteBack = 0;
  UI::Panel::bindMagScale(scale, UI::Panel::kCurveMagnitudeZoom, zoom.lookup(), &owner, [&]() { ++afterWriteBack; });
  EXPECT_EQ(scale.getRange(), value_range<float>(-9.0f, 5.4f));
  EXPECT_EQ(scale.getLimits(), value_range<float>(-30.0f, 15.0f));

  // Two parameters take a new value from this one change of range, yet the callback is expected
  // once, not once for each parameter.
  scale.setRange(value_range<float>(-12.0f, 12.0f), false, true);
  EXPECT_FLOAT_EQ(zoom.value("Curve Magnitude Min"), -12.0f);
  EXPECT_FLOAT_EQ(zoom.value("Curve Magnitude Max"), 12.0f);
  EXPECT_EQ(afterWriteBack, 1);

  // The write-back above was counted too, so the counts start again from zero.
  zoom.changes.clear();
  zoom.params.at("Curve Magnitude Min")->set(-6.0f);
  zoom.params.at("Curve Magnitude Max")->set(6.0f);
  EXPECT_EQ(scale.getRange(), value_range<float>(-6.0f, 6.0f));
  // The one change is the set() above. A count of 2 would mean the scale had answered with a
  // different value of its own.
  EXPECT_EQ(zoom.changes["Curve Magnitude Min"], 1);
  EXPECT_EQ(zoom.changes["Curve Magnitude Max"], 1);
  // Full zoom-out goes to the setting's default range, -9 to 5.4, and not to its wider limits of
  // -30 to 15.
  scale.zoomOutFull();
  EXPECT_EQ(scale.getRange(), value_range<float>(-9.0f, 5.4f));
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u);

  ZoomParams lowOnly;
  lowOnly.add("Spectrum Magnitude Min", -90.0f, {-120.0f, 0.0f});
  UI::MagScale spectrum(String("Spectrum Magnitude Scale"));
  UI::Panel::bindMagScale(spectrum, UI::Panel::kSpectrumMagnitudeZoom, lowOnly.lookup(), &owner);
  // The low end comes from the parameter and the high end, 0, from the default, since no "Spectrum
  // Magnitude Max" was added.
  EXPECT_EQ(spectrum.getRange(), value_range<float>(-90.0f, 0.0f));
  spectrum.setRange(value_range<float>(-60.0f, -10.0f), false, true);
  EXPECT_FLOAT_EQ(lowOnly.value("Spectrum Magnitude Min"), -60.0f);
  // The one failure dates from the binding; the setRange() after it must not log the missing
  // parameter again.
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 1u);
  EXPECT_NE(UI::Panel::bindingFailures().back().StdString().find("Spectrum Magnitude Max"), std::string::npos);

  UI::MagScale unbound(String("Unbound"));
  // An empty lookup function is allowed and counts as finding nothing. Both ends fall back to the
  // defaults and both names are logged, which takes the count from 1 to 3.
  UI::Panel::bindMagScale(unbound, UI::Panel::kCurveMagnitudeZoom, UI::Panel::ZoomParamLookup(), &owner);
  EXPECT_EQ(unbound.getRange(), value_range<float>(-9.0f, 5.4f));
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 3u);
}

// The phase scale starts from its parameters inside its limits, and its
// ruler's reset writes the reset range back.
TEST_F(PanelScales, PhaseRulerResetWritesTheResetRange) {
  zoom.add("Phase Magnitude Min", -90.0f, {-1440.0f, 1440.0f});
  zoom.add("Phase Magnitude Max", 90.0f, {-1440.0f, 1440.0f});
  UI::AudioCanvas audio(44100.0f);
  UI::PhaseScale scale(String("EQ Curve Phase Scale"));
  UI::Panel::bindPhaseScale(scale, UI::Panel::kPhaseZoom, zoom.lookup(), &owner);
  EXPECT_EQ(scale.getRange(), value_range<float>(-90.0f, 90.0f));
  EXPECT_EQ(scale.getLimits(), value_range<float>(-1440.0f, 1440.0f));
  EXPECT_EQ(scale.laneCount, 1);
  UI::SaffronPhaseRuler* ruler = UI::Panel::makePhaseRuler(&audio, root, &scale);
  EXPECT_FALSE(ruler->isVisible());
  // The reset range, -185 to 185, differs from the -90 to 90 the scale started with, so the values
  // below can only come from a write after the binding.
  ruler->resetRange();
  EXPECT_FLOAT_EQ(zoom.value("Phase Magnitude Min"), -185.0f);
  EXPECT_FLOAT_EQ(zoom.value("Phase Magnitude Max"), 185.0f);
  zoom.params.at("Phase Magnitude Max")->set(300.0f);
  EXPECT_EQ(scale.getRange(), value_range<float>(-185.0f, 300.0f));
}

// A preset or an undo sets a zoom's two parameters one after the other. When
// the first new end lies beyond the other old end, the scale waits for the
// second instead of taking an inverted range, and neither parameter is
// written back over the values the preset brings.
TEST_F(PanelScales, APresetBeyondTheOldRangeKeepsBothOfItsEnds) {
  using Range = value_range<float>;
  using Bind = std::function<std::function<Range()>(const ZoomSetting&, const UI::Panel::ZoomParamLookup&)>;
  // Keeps each scale alive until the test ends. Without it the last reference would go with
  // `range` at the end of a loop turn. A shared_ptr<void> still destroys the object as its real
  // type, so one list can hold all four kinds.
  std::vector<std::shared_ptr<void>> scales;
  // This function and the three after it each create a scale, bind it and return a reader of its
  // range. That hides the scale's type, so a single loop can run every case.
  const Bind mag = [&](const ZoomSetting& z, const UI::Panel::ZoomParamLookup& l) {
    auto scale = std::make_shared<UI::MagScaleInt>(String("Magnitude"));
    UI::Panel::bindMagScale(*scale, z, l, &owner);
    scales.push_back(scale);
    return std::function<Range()>([scale]() { return scale->getRange(); });
  };
  const Bind freq = [&](const ZoomSetting& z, const UI::Panel::ZoomParamLookup& l) {
    auto scale = std::make_shared<UI::FreqScale>(String("Frequency"), false);
    UI::Panel::bindFreqScale(*scale, z, l, &owner);
    scales.push_back(scale);
    return std::function<Range()>([scale]() { return scale->getRange(); });
  };
  const Bind phase = [&](const ZoomSetting& z, const UI::Panel::ZoomParamLookup& l) {
    auto scale = std::make_shared<UI::PhaseScale>(String("Phase"));
    UI::Panel::bindPhaseScale(*scale, z, l, &owner);
    scales.push_back(scale);
    return std::function<Range()>([scale]() { return scale->getRange(); });
  };
  const Bind delay = [&](const ZoomSetting& z, const UI::Panel::ZoomParamLookup& l) {
    auto scale = std::make_shared<UI::DelayScale>(String("Delay"));
    UI::Panel::bindDelayScale(*scale, z, l, &owner);
    scales.push_back(scale);
    return std::function<Range()>([scale]() { return scale->getRange(); });
  };
  struct Case {
    const ZoomSetting& zoom;
    Bind bind;
    Range before, preset;
    // Picks the order in which the first write passes the other old end and leaves the pair
    // inverted for a moment.
    bool highFirst;
  };
  // In the first row, writing the low end first gives 8 to 5.4, which is inverted until 14
  // arrives. In the second, writing the high end first gives -9 to -20 until -28 arrives. With the
  // opposite order neither row would have an inverted moment, so a new row needs its flag chosen
  // to match.
  const Case cases[] = {
      {UI::Panel::kCurveMagnitudeZoom, mag, {-9.0f, 5.4f}, {8.0f, 14.0f}, false},
      {UI::Panel::kCurveMagnitudeZoom, mag, {-9.0f, 5.4f}, {-28.0f, -20.0f}, true},
      {UI::Panel::kFrequencyZoom, freq, {20.0f, 200.0f}, {1000.0f, 5000.0f}, false},
      {UI::Panel::kFrequencyZoom, freq, {1000.0f, 5000.0f}, {20.0f, 200.0f}, true},
      {UI::Panel::kPhaseZoom, phase, {-185.0f, 185.0f}, {200.0f, 900.0f}, false},
      {UI::Panel::kDelayZoom, delay, {-5.0f, 5.0f}, {6.0f, 12.0f}, false},
      {UI::Panel::kDelayZoom, delay, {-5.0f, 5.0f}, {-14.0f, -8.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zoom.lowName) + (c.highFirst ? ", high end first" : ", low end first"));
    ZoomParams params;
    Controller::FloatParamMemory& low = params.add(c.zoom.lowName, c.before.min, c.zoom.limits);
    Controller::FloatParamMemory& high = params.add(c.zoom.highName, c.before.max, c.zoom.limits);
    const std::function<Range()> range = c.bind(c.zoom, params.lookup());
    // The old range decides whether the first write inverts the pair, so a wrong start makes the
    // rest meaningless. ASSERT leaves the whole test here, not just this case.
    ASSERT_EQ(range(), c.before);
    if (c.highFirst) {
      high.set(c.preset.max);
      low.set(c.preset.min);
    } else {
      low.set(c.preset.min);
      high.set(c.preset.max);
    }
    // The parameters are compared as well as the scale, because a write-back after the first set()
    // could spoil an end that the scale itself then follows.
    EXPECT_FLOAT_EQ(low.get(), c.preset.min);
    EXPECT_FLOAT_EQ(high.get(), c.preset.max);
    EXPECT_EQ(range(), c.preset);
  }
}

// Without a stored type the axis is "Extended Log"; a new type is stored
// under the panel's name with slashes as hyphens, and read back.
TEST_F(PanelScales, FrequencyScaleTypeIsStoredUnderThePanelName) {
  EXPECT_EQ(UI::Panel::freqScaleTypeKey(String("Equalizer/Post")).StdString(), "Equalizer-Post.FreqScaleType");
  MemoryPreferences preferences;
  zoom.add("Ruler Frequency Min", 20.0f, {20.0f, 20000.0f});
  zoom.add("Ruler Frequency Max", 20000.0f, {20.0f, 20000.0f});
  UI::FreqScale scale(String("Frequency Scale"), false);
  UI::Panel::bindFreqScale(scale, UI::Panel::kFrequencyZoom, zoom.lookup(), &owner);
  UI::Panel::bindFreqScaleType(scale, &preferences, String("Dyn/EQ"), &owner);
  EXPECT_EQ(scale.scaleType, UI::FreqScaleType::ExtendedLog);
  // Falling back to the default type must not store it; only a later change writes to the
  // preferences.
  EXPECT_TRUE(preferences.ints.empty());
  scale.setScaleType(UI::FreqScaleType::Bark);
  EXPECT_EQ(preferences.ints["Dyn-EQ.FreqScaleType"], 2);

  UI::FreqScale again(String("Frequency Scale"), false);
  UI::Panel::bindFreqScaleType(again, &preferences, String("Dyn/EQ"), &owner);
  EXPECT_EQ(again.scaleType, UI::FreqScaleType::Bark);
  // Written straight into the map, past the binding, to act as a stored number that must not be
  // taken over as a type.
  preferences.ints["Dyn-EQ.FreqScaleType"] = 9;
  UI::FreqScale ignored(String("Frequency Scale"), false);
  UI::Panel::bindFreqScaleType(ignored, &preferences, String("Dyn/EQ"), &owner);
  EXPECT_NE(ignored.scaleType, static_cast<UI::FreqScaleType>(9));

  // The same scale carries both bindings, so its range must still reach the parameters after its
  // type has changed.
  scale.setRange(value_range<float>(100.0f, 5000.0f), false);
  EXPECT_FLOAT_EQ(zoom.value("Ruler Frequency Min"), 100.0f);
  EXPECT_FLOAT_EQ(zoom.value("Ruler Frequency Max"), 5000.0f);
}

// Returns the texts as displayed, in menu order, so the "<" and ">" around a marked item are part
// of the result.
std::vector<std::string> itemTexts(const UI::Menu& menu) {
  std::vector<std::string> texts;
  for (unsigned i = 0; i < menu.getItemCount(); ++i) texts.push_back(menu.getItemText(i)->getText().StdString());
  return texts;
}

// The menus mark the current item, highlight it (or the first one after
// "Zoom Out Full"), and their items act on the scale.
TEST_F(PanelScales, RulerMenusMarkAndHighlightTheCurrentItem) {
  useTestFonts();
  UI::MagScaleInt magnitude(String("EQ Curve Magnitude Scale"));
  // No zoom parameter is added in this test, so the range rests on the defaults and then on the
  // setRange() calls below.
  UI::Panel::bindMagScale(magnitude, UI::Panel::kCurveMagnitudeZoom, zoom.lookup(), &owner);
  UI::Panel::showMagnitudeZoomMenu(*root, &magnitude);  // no frame menu: nothing

  auto* menu = new UI::Menu(frame, nullptr, "Panel Menu", UI::MenuStyle::Plain);
  frame->setActiveMenu(menu);
  struct Case {
    value_range<float> range;
    std::vector<std::string> texts;
    unsigned highlighted;
  };
  // The highlight is an index from 0: "< 2x >" is item 2, and 1 is the item after "Zoom Out Full",
  // used when nothing is marked. The first and last rows differ by only 0.001 at the low end, yet
  // only the first counts as 2x. The default range of -9 to 5.4 isn't marked as 1x either.
  const Case cases[] = {
      {{-15.001f, 15.0f}, {"Zoom Out Full", "1x", "< 2x >", "3x", "6x"}, 2},
      {{-9.0f, 5.4f}, {"Zoom Out Full", "1x", "2x", "3x", "6x"}, 1},
      {{-5.001f, 5.0f}, {"Zoom Out Full", "1x", "2x", "3x", "< 6x >"}, 4},
      {{-15.0f, 15.0f}, {"Zoom Out Full", "1x", "2x", "3x", "6x"}, 1},
  };
  for (const Case& c : cases) {
    magnitude.setRange(c.range, true, true);
    // One menu serves every case, so the exact list of texts also shows that the old items are
    // replaced and not added to.
    UI::Panel::showMagnitudeZoomMenu(*root, &magnitude);
    EXPECT_EQ(itemTexts(*menu), c.texts) << c.range.min;
    ASSERT_TRUE(menu->getHighlightedItem().valid());
    EXPECT_EQ(menu->getHighlightedItem().get(), c.highlighted) << c.range.min;
  }

  UI::FreqScale freq(String("Frequency Scale"), false);
  freq.setScaleType(UI::FreqScaleType::ExtendedLog);
  UI::Panel::showFrequencyScaleMenu(*root, &freq);
  EXPECT_EQ(itemTexts(*menu), (std::vector<std::string>{"Zoom Out Full", "Linear", "Mel", "Bark", "Log",
                                                        "< Extended Log >", "Flat Log"}));
  EXPECT_EQ(menu->getHighlightedItem().get(), 5u);
  // Item 2 is "Mel", counting "Zoom Out Full" as 0. The press lands 2 units inside its left edge,
  // at half its height.
  const UI::Rect mel = menu->getItemRect(2);
  menu->onMouseLeftPress(UI::Point(mel.left + 2, (mel.top + mel.bottom) / 2), 0);
  EXPECT_EQ(freq.scaleType, UI::FreqScaleType::Mel);

  UI::MagScale spectrum(String("Spectrum Magnitude Scale"));
  spectrum.setScaleType(UI::MagScaleType::Decibel);
  UI::Panel::showSpectrumScaleMenu(*root, &spectrum);
  EXPECT_EQ(itemTexts(*menu)[1], "< Decibel >");
  EXPECT_EQ(menu->getItemCount(), 5u);
  // The frame has to let go of the menu before it is deleted, or it would be left with a dangling
  // pointer.
  frame->setActiveMenu(nullptr);
  delete menu;
}

}  // namespace
