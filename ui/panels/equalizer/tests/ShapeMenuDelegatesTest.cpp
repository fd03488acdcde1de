/*
 * Checks which filter shapes the two menu delegates offer, where the menu opens for a given shape,
 * and what choosing an entry does to a real element. The first tests compare the delegates' lists
 * and open a menu directly. The last one drives a curve with mouse events: a right click on the
 * band's node opens the menu, a click on a root entry sets the shape parameter, and the curve
 * reports the undo text. Shapes are plain numbers throughout, and a root entry carries a shape
 * number of its own.
 */
#include "ui/views/curves/tests/CurveScales.h"
#include "ui/panels/equalizer/ShapeMenuDelegates.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/core/Canvas.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/equalizer/tests/EqualizerElementsSupport.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Entry = UI::EQShapeMenuDelegate::Entry;
using UI::Panel::DynamicEQShapeMenuDelegate;
using UI::Panel::EqualizerShapeMenuDelegate;

// Turns entries into pairs of standard types, so that whole lists, order included, can be compared
// with == and printed when they differ.
std::vector<std::pair<std::string, unsigned>> Flat(const std::vector<Entry>& entries) {
  std::vector<std::pair<std::string, unsigned>> out;
  for (const Entry& e : entries) out.emplace_back(e.label.StdString(), e.id);
  return out;
}

class ShapeMenus : public widget_test::WidgetFixture {
 protected:
  ShapeMenus() {
    useTestFonts();
    UI::registerSaffronWindowTypes(*canvas->getWindowFactory());
  }
  // The menu was made with the fixture's frame, so it is destroyed while that frame still exists.
  ~ShapeMenus() override { menu.reset(); }

  // The new menu is built before reset() destroys the old one, so both exist for a moment. The
  // returned pointer is borrowed and stays valid only until the next open().
  UI::EQShapeMenu* open(UI::EQShapeMenuDelegate* delegate, const checked_value<unsigned>& shape) {
    menu.reset(new UI::EQShapeMenu(frame, nullptr, "EQ Curve Shape Menu", delegate));
    menu->popup(shape);
    return menu.get();
  }
  // The texts of the highlighted root entry and of the highlighted entry of
  // the open submenu; empty where nothing is highlighted or open.
  std::pair<std::string, std::string> place() const {
    std::pair<std::string, std::string> out;
    UI::Menu* rootMenu = menu->getRootMenu();
    const checked_value<unsigned> group = rootMenu->getHighlightedItem();
    if (!group.valid()) return out;
    out.first = rootMenu->getItemText(group.get())->getText().StdString();
    // Submenus are matched to root entries by index, so this needs one for each root entry, even
    // where the delegate lists no shapes for it.
    UI::Menu* sub = menu->getSubmenus()[group.get()];
    const checked_value<unsigned> item = sub->getHighlightedItem();
    // A highlight in a submenu that isn't visible doesn't count; the second text then stays empty.
    if (sub->isVisible() && item.valid()) out.second = sub->getItemText(item.get())->getText().StdString();
    return out;
  }

  std::unique_ptr<UI::EQShapeMenu> menu;
};

// Every equalizer shape opens the menu on its one place.
TEST_F(ShapeMenus, EveryEqualizerShapeOpensOnItsOwnEntry) {
  // The index is the shape number: shape 3 is expected at "Lowpass", "Resonant" and shape 5 at
  // "Lowpass", "Flat".
  const std::pair<std::string, std::string> places[17] = {
      {"Bell", "Bell"},           {"Low Shelf", "Analog"},       {"High Shelf", "Analog"},
      {"Lowpass", "Resonant"},    {"Highpass", "Resonant"},      {"Lowpass", "Flat"},
      {"Highpass", "Flat"},       {"Lowpass", "Brickwall"},      {"Highpass", "Brickwall"},
      {"Low Shelf", "Vintage"},   {"High Shelf", "Vintage"},     {"Low Shelf", "Baxandall Bass"},
      {"High Shelf", "Baxandall Treble"}, {"Low Shelf", "Resonant"}, {"High Shelf", "Resonant"},
      {"Bell", "Prop. Q Bell"},   {"Bell", "Bandshelf"}};
  EqualizerShapeMenuDelegate delegate;
  for (unsigned shape = 0; shape < 17; ++shape) {
    SCOPED_TRACE(shape);
    open(&delegate, checked_value<unsigned>(shape));
    EXPECT_EQ(place(), places[shape]);
  }
  // 17 is the first number past the table. The menu still opens, but with nothing highlighted.
  open(&delegate, checked_value<unsigned>(17u));
  EXPECT_EQ(place(), (std::pair<std::string, std::string>()));
}

TEST_F(ShapeMenus, EqualizerListsOfferEveryShapeInExactlyOneSubmenuEntry) {
  EqualizerShapeMenuDelegate delegate;
  EXPECT_EQ(Flat(delegate.getShapeGroups()),
            (std::vector<std::pair<std::string, unsigned>>{
                {"Bell", 0}, {"Low Shelf", 1}, {"High Shelf", 2}, {"Lowpass", 3}, {"Highpass", 4}}));
  // Counts how often each shape number appears across the five submenus. 17 different numbers, all
  // below 17 and each seen once, leave no gap and no repeat from 0 to 16.
  std::map<unsigned, int> offered;
  for (unsigned g = 0; g < 5; ++g)
    for (const Entry& e : delegate.getShapes(g)) ++offered[e.id];
  EXPECT_EQ(offered.size(), 17u);
  for (const auto& o : offered) {
    EXPECT_LT(o.first, 17u);
    EXPECT_EQ(o.second, 1) << o.first;
  }
  // A root entry's own value is the submenu's first or "Resonant" entry.
  EXPECT_EQ(Flat(delegate.getShapes(3)),
            (std::vector<std::pair<std::string, unsigned>>{{"Flat", 5}, {"Resonant", 3}, {"Brickwall", 7}}));
  // Past the last family the Bell family answers.
  for (unsigned g : {5u, 6u, 1000u}) EXPECT_EQ(Flat(delegate.getShapes(g)), Flat(delegate.getShapes(0))) << g;
  // Stateless: the same lists on every call.
  EXPECT_EQ(Flat(delegate.getShapes(1)), Flat(delegate.getShapes(1)));
}

TEST_F(ShapeMenus, DynamicEQOffersFiveShapesOnOneLevel) {
  DynamicEQShapeMenuDelegate delegate;
  EXPECT_EQ(Flat(delegate.getShapeGroups()),
            (std::vector<std::pair<std::string, unsigned>>{{"Baxandall Bass", 3},
                                                           {"Band Shelf", 2},
                                                           {"Bell", 0},
                                                           {"Proportional Q", 1},
                                                           {"Baxandall Treble", 4}}));
  // Checks the first group, the last one and the first index past the end; an empty list is what
  // keeps this menu on one level.
  for (unsigned g : {0u, 4u, 5u}) EXPECT_TRUE(delegate.getShapes(g).empty()) << g;
  // Indexed by shape number, unlike the list above, which is in menu order: shape 3 is "Baxandall
  // Bass", the first entry of the menu.
  const char* const roots[5] = {"Bell", "Proportional Q", "Band Shelf", "Baxandall Bass", "Baxandall Treble"};
  // Shapes 5 to 8 belong to no entry, so nothing may be highlighted for them.
  for (unsigned shape = 0; shape <= 8; ++shape) {
    SCOPED_TRACE(shape);
    open(&delegate, checked_value<unsigned>(shape));
    const std::string expected = shape < 5 ? roots[shape] : "";
    EXPECT_EQ(place(), (std::pair<std::string, std::string>(expected, "")));
    for (UI::Menu* sub : menu->getSubmenus()) EXPECT_FALSE(sub->isVisible());
  }
}

// One band of a real element's parameters, for a curve.
class ElementBand : public Controller::FilterCurveBandController {
 public:
  // Looks the parameters up by name, so band 3 and "Gain" ask for "Band 3 Gain". The pointers are
  // borrowed from the element, which must outlive this object.
  ElementBand(DSP::ElementDispatcher* e, unsigned band) {
    auto name = [band](const char* kind) { return String("Band %1 %2").Arg(band).Arg(String(kind)); };
    frequency = e->GetFloatController(name("Frequency"));
    gain = e->GetFloatController(name("Gain"));
    q = e->GetFloatController(name("Q"));
    enable = e->GetBoolController(name("Enable"));
    shape = e->GetEnumController(name("Shape"));
  }
  Controller::FloatParam* getFrequencyParam() override { return frequency; }
  Controller::FloatParam* getGainParam() override { return gain; }
  Controller::FloatParam* getQParam() override { return q; }
  Controller::BoolParam* getEnableParam() override { return enable; }
  Controller::EnumParam* getShapeParam() override { return shape; }
  // The test right-clicks the band's node, so the band has to report that it has one.
  bool hasNode() override { return true; }
  String getQText(float) override { return String("Q"); }
  Controller::FilterCurveDescription getFilterDescription() override { return Controller::FilterCurveDescription(); }

  Controller::FloatParam *frequency, *gain, *q;
  Controller::BoolParam* enable;
  Controller::EnumParam* shape;
};

// Shows the curve a single band, whichever of the element's bands is wrapped. Every index returns
// that band, and a count of 1 leaves 0 as the only valid index. Most other answers are fixed
// values, since the test is about the shape alone.
class OneBandCurve : public Controller::EQCurveController {
 public:
  OneBandCurve(DSP::ElementDispatcher* e, unsigned band) : band_(e, band) {}
  unsigned getBandCount() override { return 1; }
  Controller::FilterCurveBandController* getBandController(unsigned) override { return &band_; }
  Controller::BoolParam* getMusicalUnitsParam() override { return &musical_; }
  Controller::BoolParam* getBypassParam() override { return nullptr; }
  String getQTextForShape(unsigned, float) override { return String(); }
  float convertQForShape(unsigned, float q) override { return q; }
  String getShapeAbbreviation(unsigned) override { return String(); }
  bool isBandNeutral(unsigned) override { return false; }
  unsigned getNewBandShape() override { return 0; }
  float getQStepFactor(unsigned) override { return 1.0f; }
  bool shapeHasNoQ(unsigned) override { return false; }
  bool shapeHasNoGain(unsigned) override { return false; }
  ElementBand& band() { return band_; }

 private:
  ElementBand band_;
  Controller::BoolParamMemory musical_{false};
};

// A right click on a band's node of a curve over the product's elements,
// then a click on a root entry of its menu.
class ShapeMenuOnACurve : public ShapeMenus {
 protected:
  ShapeMenuOnACurve() : freq("Freq", false), mag("Mag"), phase("Phase"), delay("Delay") {
    curve_test::SetCurveScales(freq, mag);
  }
  // Runs before the members are destroyed, so a curve left over from a test goes before the scales
  // it points to. Normally the pointer is already null here, and deleting null does nothing.
  ~ShapeMenuOnACurve() override { delete curve; }

  // The undo texts of choosing each root entry in turn.
  std::vector<std::string> chooseEveryRoot(const char* element, unsigned band, UI::EQShapeMenuDelegate* delegate,
                                           const char* undoPrefix) {
    OneBandCurve controller(elements.element(element), band);
    // Fixed values keep the node's position independent of the element's own defaults.
    controller.band().enable->set(true);
    controller.band().frequency->set(1000.0f);
    controller.band().gain->set(6.0f);
    UI::EQCurveOptions::CurveScales scales{&freq, &mag, &delay, &phase};
    curve = new UI::EQCurve(frame, root, "EQ Curve", &controller, nullptr, delegate, scales,
                            UI::EQCurveOptions::DrawOptions(), UI::EQCurveOptions::AssetOptions());
    curve->setBounds(0, 0, 400, 200);
    curve->setSampleRate(48000.0f);
    // This text leads every undo step: "EQ" gives "EQ Band 1 Filter Shape: Bell".
    curve->setProperty<String>("UndoPrefix", String(undoPrefix));
    std::vector<std::string> undo;
    ScopedConnection c = curve->getUndoStepSignal().connect([&undo](String s) { undo.push_back(s.StdString()); });
    const unsigned roots = unsigned(delegate->getShapeGroups().size());
    for (unsigned g = 0; g < roots; ++g) {
      // Looked up again on each turn, because the shape chosen on the turn before may have changed
      // the curve's points.
      const checked_value<unsigned> point = curve->findPointIndexForBand(0);
      if (!point.valid()) {
        // A fatal ASSERT can't be used in a function that returns a value. The failure is recorded
        // and the loop left instead, so the clean-up below still runs.
        ADD_FAILURE() << "the band has no node";
        break;
      }
      EXPECT_TRUE(curve->onMouseRightPress(curve->getPoint(point.get())->position, 0));
      UI::Menu* rootMenu = curve->getShapeMenu()->getRootMenu();
      EXPECT_TRUE(rootMenu && rootMenu->isVisible());
      if (!rootMenu) break;
      const UI::Rect r = rootMenu->getItemRect(g);
      // The item's rectangle is relative to the menu, while mouse() is given absolute positions,
      // so the menu's own position is added to the entry's centre.
      const UI::Point at = rootMenu->getAbsolutePosition() + UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      mouse(UI::MouseMove, at.x, at.y);
      mouse(UI::MouseLeftDown, at.x, at.y);
      mouse(UI::MouseLeftUp, at.x, at.y);
      // The value is the entry's shape number and not its index: entry 0 of the dynamic EQ menu
      // must set 3.
      EXPECT_EQ(controller.band().shape->get(), delegate->getShapeGroups()[g].id);
    }
    // The curve points to `controller`, a local, so it must go before this function returns.
    // Clearing the pointer keeps the destructor from deleting it again.
    delete curve;
    curve = nullptr;
    return undo;
  }

  UI::FreqScale freq;
  UI::MagScale mag;
  UI::PhaseScale phase;
  UI::DelayScale delay;
  eq_panel_test::EqualizerElements elements;
  // Owned by the fixture, and set only while chooseEveryRoot() is running.
  UI::EQCurve* curve = nullptr;
};

// The undo text names the parameter's label for the value, not the menu text.
TEST_F(ShapeMenuOnACurve, UndoTextsNameTheParameterLabels) {
  EqualizerShapeMenuDelegate equalizer;
  // Element band 3 is driven, but the curve knows it as index 0, so the text says "Band 1". The
  // menu's "Lowpass" appears as "Low-Pass", the parameter's own label.
  EXPECT_EQ(chooseEveryRoot("Equalizer", 3, &equalizer, "EQ"),
            (std::vector<std::string>{"EQ Band 1 Filter Shape: Bell", "EQ Band 1 Filter Shape: Low Shelf",
                                      "EQ Band 1 Filter Shape: High Shelf", "EQ Band 1 Filter Shape: Low-Pass",
                                      "EQ Band 1 Filter Shape: High-Pass"}));
  DynamicEQShapeMenuDelegate dynamic;
  // The steps follow the order of the root entries, one for each choice. Shape 0 is "Bell" in this
  // menu but "Peaking" in the undo text.
  EXPECT_EQ(chooseEveryRoot("Dynamic EQ", 2, &dynamic, "DYN EQ"),
            (std::vector<std::string>{"DYN EQ Band 1 Filter Shape: Baxandall Bass",
                                      "DYN EQ Band 1 Filter Shape: Band Shelf", "DYN EQ Band 1 Filter Shape: Peaking",
                                      "DYN EQ Band 1 Filter Shape: Proportional Q",
                                      "DYN EQ Band 1 Filter Shape: Baxandall Treble"}));
}

}  // namespace
