// What every module page shares: its controls in their lists, bound to the
// named settings of the right element, its declared settings, its Tab order
// and its layout; and the pages' answer to an element or a setting that is
// missing.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "ui/panels/dialogs/EQOptionTabs.h"
#include "ui/panels/dialogs/IOOptionTab.h"
#include "ui/panels/dialogs/MultibandOptionTabs.h"
#include "ui/panels/dialogs/SpectrumOptionTab.h"
#include "ui/panels/dialogs/tests/OptionPagesTestSupport.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

using namespace UI::Dialog::OptionTab;
using option_pages_test::leftOutNames;
using option_pages_test::namesOf;
using option_pages_test::OptionPagesFixture;

// Says which of a page's three control vectors a row points into, and with it the parameter type:
// sliderGroups with float, checkBoxes with bool, comboBoxes with enum. settingParam and entry both
// handle kCombos after their switch, so a value added here without its own case would be treated
// as a combo box.
enum ListKind { kSliders, kChecks, kCombos };

// One control a page makes in code.
struct Control {
  ListKind list;
  // Position within its own list, not among all controls of the page: on the Equalizer page check
  // box 0, slider 0 and combo box 0 all exist. Slots are part of what is tested, since a control
  // in another slot fails the name comparison.
  unsigned index;
  const char* name;
  const char* caption;
  // The element that answers the setting, which need not be the page's own module: "Musical Units"
  // on the Equalizer page is looked up on "Spectrum".
  const char* element;
  const char* setting;
};

// One setting a page declares.
struct Declared {
  // Rows stand in the order getParams returns them, because the test compares entry i with entry
  // i. A page that declares the same settings in another order fails.
  const char* element;
  const char* setting;
  // Selects the typed lookup in expected(), so it has to match the parameter's real type and not
  // just its name.
  SettingKind kind;
};

// The full expectation for one page. Adding a control to a page means touching several fields
// together: the count, the control row, the declared setting and the place in the Tab order.
struct Page {
  const char* tabName;
  const char* layout;
  // Builds the page under the given parent. The fixture comes in as an argument because the
  // lambdas capture nothing; each casts it back to ModulePagesTest to look up its elements.
  std::function<Base*(UI::Frame*, UI::Window*, OptionPagesFixture&)> make;
  // Exact sizes of the three lists, checked even where no control rows follow: the I/O page has
  // one check box here and an empty controls list.
  unsigned sliders, checks, combos;
  std::vector<Control> controls;
  std::vector<Declared> declared;
  // Window names in Tab order, which is independent of the list slots: check box 0 of the
  // Equalizer page, "Musical Units CheckBox", comes last. An empty list means the page adds
  // nothing to the chain.
  std::vector<std::string> focus;
};

class ModulePagesTest : public OptionPagesFixture {
 protected:
  // Gives the table's lambdas a short way to the element lookup once they have cast the fixture to
  // this class.
  DSP::ElementDispatcher* el(const char* name) { return element(name); }

  // The expected state of all seven pages against a set that answers every setting. The values are
  // written out by hand and not taken from the pages, so a change to a page has to be repeated
  // here.
  std::vector<Page> pageTable() {
    const SettingKind F = SettingKind::Float, B = SettingKind::Bool, E = SettingKind::Enum;
    return {
        {"Spectrum", "Layout_SpectrumOptionTab",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           // The downcast holds because the test that runs the table passes its own *this, which
           // is a ModulePagesTest. Calling make with a different fixture type would be undefined
           // behaviour.
           return new Spectrum(f, p, static_cast<ModulePagesTest&>(x).el("Spectrum"));
         },
         0, 0, 0, {},
         {{"Spectrum", "Spectrum Fill", B}, {"Spectrum", "Spectrum Show Peak Hold", B},
          {"Spectrum", "Spectrum Type", E}, {"Spectrum", "Spectrum Average Window Size", E},
          {"Spectrum", "Spectrum Window Size", E}, {"Spectrum", "Spectrum Overlap", E},
          {"Spectrum", "Spectrum Window Type", E}, {"Spectrum", "Spectrum Peak Hold Time", E}},
         {}},
        {"Equalizer", "Layout_EqualizerOptionTab",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           auto& t = static_cast<ModulePagesTest&>(x);
           // Three elements go in, but the rows below bind controls to two of them only; nothing
           // here is bound to "Post Equalizer". The seven controls and the seven declared settings
           // match one to one: one slider, four check boxes and two combo boxes.
           return new EQTab(f, p, t.el("Equalizer"), t.el("Post Equalizer"), t.el("Spectrum"));
         },
         1, 4, 2,
         {{kChecks, 0, "Musical Units CheckBox", "Show Musical Units", "Spectrum", "Musical Units"},
          {kChecks, 1, "Enable EQ Spectrum CheckBox", "Enable Spectrum UI", "Spectrum", "Enable EQ Spectrum"},
          {kChecks, 2, "Soft Saturation CheckBox", "Soft Saturation", "Equalizer", "Soft Saturation"},
          {kChecks, 3, "Show Extra Curves CheckBox", "Show Extra Curves", "Equalizer", "Show Extra Curves"},
          {kSliders, 0, "Alt Solo Q Slider", "Alt-Solo Filter Q", "Equalizer", "Alt Solo Q"},
          {kCombos, 0, "Frequency Resolution ComboBox", "Frequency Resolution", "Equalizer", "EQ Resolution"},
          {kCombos, 1, "Buffer Size ComboBox", "Buffer Size", "Equalizer", "Buffer Size"}},
         {{"Spectrum", "Musical Units", B}, {"Spectrum", "Enable EQ Spectrum", B},
          {"Equalizer", "Soft Saturation", B}, {"Equalizer", "Show Extra Curves", B}, {"Equalizer", "Alt Solo Q", F},
          {"Equalizer", "EQ Resolution", E}, {"Equalizer", "Buffer Size", E}},
         {"Frequency Resolution ComboBox", "Buffer Size ComboBox", "Soft Saturation CheckBox", "Alt Solo Q Slider",
          "Show Extra Curves CheckBox", "Enable EQ Spectrum CheckBox", "Musical Units CheckBox"}},
        {"Dynamic EQ", "Layout_DynamicEQOptionTab",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           auto& t = static_cast<ModulePagesTest&>(x);
           // Two of the three settings belong to "Spectrum" and one to the module itself, so
           // swapping the two element arguments would show up as wrong bindings.
           return new DynamicEQTab(f, p, t.el("Dynamic EQ"), t.el("Spectrum"));
         },
         1, 2, 0,
         {{kChecks, 0, "Musical Units CheckBox", "Show Musical Units", "Spectrum", "Musical Units"},
          {kChecks, 1, "Enable EQ Spectrum CheckBox", "Enable Spectrum UI", "Spectrum", "Enable EQ Spectrum"},
          {kSliders, 0, "Alt Solo Q Slider", "Alt-Solo Filter Q", "Dynamic EQ", "Alt Solo Q"}},
         {{"Spectrum", "Musical Units", B}, {"Spectrum", "Enable EQ Spectrum", B}, {"Dynamic EQ", "Alt Solo Q", F}},
         {"Alt Solo Q Slider", "Enable EQ Spectrum CheckBox", "Musical Units CheckBox"}},
        {"Exciter", "Layout_ExciterOptionTab",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           // The Q slider is the only slider, yet it comes last in the Tab order, after both combo
           // boxes.
           return new ExciterTab(f, p, static_cast<ModulePagesTest&>(x).el("Exciter"));
         },
         1, 0, 2,
         {{kSliders, 0, "Crossover Q Slider", "Crossover Q", "Exciter", "Crossover Q"},
          {kCombos, 0, "Crossover Type ComboBox", "Crossover Type", "Exciter", "Crossover Type"},
          {kCombos, 1, "Crossover Buffer Size ComboBox", "Crossover Buffer Size", "Exciter", "Crossover Buffer Size"}},
         {{"Exciter", "Crossover Q", F}, {"Exciter", "Crossover Type", E}, {"Exciter", "Crossover Buffer Size", E}},
         {"Crossover Type ComboBox", "Crossover Buffer Size ComboBox", "Crossover Q Slider"}},
        {"Dynamics", "Layout_DynamicsOptionTab",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           // Window name, caption and setting name are three separate strings: "Look Ahead
           // Slider", "Look Ahead [ms]" and "Lookahead". Only the last one finds the parameter.
           // The crossover Q is slider 1 here, not 0 as on the exciter page.
           return new DynamicsTab(f, p, static_cast<ModulePagesTest&>(x).el("Dynamics"));
         },
         2, 0, 2,
         {{kSliders, 0, "Look Ahead Slider", "Look Ahead [ms]", "Dynamics", "Lookahead"},
          {kSliders, 1, "Crossover Q Slider", "Crossover Q", "Dynamics", "Crossover Q"},
          {kCombos, 0, "Crossover Type ComboBox", "Crossover Type", "Dynamics", "Crossover Type"},
          {kCombos, 1, "Crossover Buffer Size ComboBox", "Crossover Buffer Size", "Dynamics", "Crossover Buffer Size"}},
         {{"Dynamics", "Lookahead", F}, {"Dynamics", "Crossover Q", F}, {"Dynamics", "Crossover Type", E},
          {"Dynamics", "Crossover Buffer Size", E}},
         {"Look Ahead Slider", "Crossover Type ComboBox", "Crossover Buffer Size ComboBox", "Crossover Q Slider"}},
        {"Imager", "Layout_ImagerOptionTab",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           auto& t = static_cast<ModulePagesTest&>(x);
           // The declared settings mix two elements, with the one from "AudioStreamer" in second
           // place, so the declared order follows neither the elements nor the control lists.
           return new ImagerTab(f, p, t.el("Stereo Imager"), t.el("AudioStreamer"));
         },
         1, 1, 3,
         {{kChecks, 0, "Prevent Antiphase CheckBox", "Prevent Antiphase", "Stereo Imager", "Prevent Antiphase"},
          {kSliders, 0, "Crossover Q Slider", "Crossover Q", "Stereo Imager", "Crossover Q"},
          {kCombos, 0, "Detection Method ComboBox", "Vectorscope Detection Method", "AudioStreamer",
           "Vectorscope Detection Method"},
          {kCombos, 1, "Crossover Type ComboBox", "Crossover Type", "Stereo Imager", "Crossover Type"},
          {kCombos, 2, "Crossover Buffer Size ComboBox", "Crossover Buffer Size", "Stereo Imager",
           "Crossover Buffer Size"}},
         {{"Stereo Imager", "Prevent Antiphase", B}, {"AudioStreamer", "Vectorscope Detection Method", E},
          {"Stereo Imager", "Crossover Q", F}, {"Stereo Imager", "Crossover Type", E},
          {"Stereo Imager", "Crossover Buffer Size", E}},
         {"Prevent Antiphase CheckBox", "Detection Method ComboBox", "Crossover Type ComboBox",
          "Crossover Buffer Size ComboBox", "Crossover Q Slider"}},
        {"I/O", "Layout_IOOptionTab",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           auto& t = static_cast<ModulePagesTest&>(x);
           // This page takes its tab name as an argument. All nine declared settings are on the
           // input meter; the output meter is passed in but contributes none.
           return new IOTab(f, p, String("I/O"), t.el("Level Meter Input"), t.el("Level Meter Output"));
         },
         0, 1, 0, {},
         {{"Level Meter Input", "Enable", B}, {"Level Meter Input", "Show Peak Hold", B},
          {"Level Meter Input", "Detect Intersample Peaks", B}, {"Level Meter Input", "Display Type", E},
          {"Level Meter Input", "LUFS Scale Type", E}, {"Level Meter Input", "Meter Source", E},
          {"Level Meter Input", "Peak Hold Time", E}, {"Level Meter Input", "RMS Time", E},
          {"Level Meter Input", "Readout Type", E}},
         {}},
    };
  }

  // The parameter a declared setting names, as getParams hands it out.
  Base::ParamRef expected(const Declared& d) {
    // Enum leaves the switch and returns below it, so that the function ends in a return on every
    // path while the compiler can still warn about a kind without a case.
    switch (d.kind) {
      case SettingKind::Float:
        return Base::ParamRef(floatParam(d.element, d.setting));
      case SettingKind::Bool:
        return Base::ParamRef(boolParam(d.element, d.setting));
      case SettingKind::Enum:
        break;
    }
    return Base::ParamRef(enumParam(d.element, d.setting));
  }

  // The control's bound parameter and caption.
  static const void* boundParam(UI::Window* w) {
    // Returns an untyped pointer so that one comparison serves bool, enum and float parameters.
    // Such pointers are equal only if both sides were converted from the same pointer type to the
    // same object, so this and settingParam have to use matching types. An unknown widget gives
    // null, which the test rules out as an expected value first.
    if (auto* c = dynamic_cast<UI::CheckBox*>(w)) return c->getParam();
    if (auto* c = dynamic_cast<UI::ComboBox*>(w)) return c->getParam();
    if (auto* s = dynamic_cast<UI::SliderGroupBase*>(w)) return s->getParam();
    return nullptr;
  }
  // Slider captions are read through TavroSliderGroup, while boundParam needs only
  // SliderGroupBase. A slider of another class therefore ends in "?", which no row uses as a
  // caption, and the comparison fails with a readable value.
  static std::string caption(UI::Window* w) {
    if (auto* c = dynamic_cast<UI::CheckBox*>(w)) return c->getLabel().StdString();
    if (auto* c = dynamic_cast<UI::ComboBox*>(w)) return c->getLabelText().StdString();
    if (auto* s = dynamic_cast<UI::TavroSliderGroup*>(w)) return s->getLabelText().StdString();
    return "?";
  }
  // The expected side of the binding check: looks the parameter up on the element by name, without
  // going through the page.
  const void* settingParam(const Control& c) {
    switch (c.list) {
      case kSliders:
        return floatParam(c.element, c.setting);
      case kChecks:
        return boolParam(c.element, c.setting);
      case kCombos:
        break;
    }
    return enumParam(c.element, c.setting);
  }
  // Checks the index before reading, because the size comparisons in the test are EXPECTs and do
  // not stop it. Index 2 on a page with two combo boxes gives null, which the caller's ASSERT
  // reports, instead of a read past the end.
  static UI::Window* entry(Base& tab, const Control& c) {
    switch (c.list) {
      case kSliders:
        return c.index < tab.sliderGroups.size() ? tab.sliderGroups[c.index] : nullptr;
      case kChecks:
        return c.index < tab.checkBoxes.size() ? tab.checkBoxes[c.index] : nullptr;
      case kCombos:
        break;
    }
    return c.index < tab.comboBoxes.size() ? tab.comboBoxes[c.index] : nullptr;
  }
};

// Runs every table row through the same checks. A failed ASSERT ends the whole test, so the pages
// after it are not looked at; the trace names the page that stopped it.
TEST_F(ModulePagesTest, EveryPageMakesItsControlsBoundToItsElementsDeclaresItsSettingsAndLoadsItsLayout) {
  for (const Page& page : pageTable()) {
    SCOPED_TRACE(page.tabName);
    // Reports gather in the fixture, so they are emptied before each page is built; otherwise one
    // page's report would also fail all the later ones.
    layoutReports.clear();
    Base* tab = keep(page.make(frame, root, *this));
    // The window name is the tab name with a fixed prefix, for example "Option Tab Dynamics"; the
    // tab name alone is checked next.
    EXPECT_EQ(tab->getName().StdString(), std::string("Option Tab ") + page.tabName);
    EXPECT_EQ(tab->getTabName().StdString(), page.tabName);
    EXPECT_EQ(tab->getHelpId(), 0u);
    EXPECT_EQ(tab->getLayoutName().StdString(), page.layout);
    EXPECT_EQ(tab->getDynamicLayout(), UI::Window::LayoutFactoryMade);
    // The layout found every window it places and made the ones it adds.
    EXPECT_TRUE(layoutReports.empty()) << ::testing::PrintToString(layoutReports);

    // None of the seven pages uses these two lists, so the table has no column for them.
    EXPECT_TRUE(tab->buttons.empty());
    EXPECT_TRUE(tab->otherWidgets.empty());
    EXPECT_EQ(tab->sliderGroups.size(), page.sliders);
    EXPECT_EQ(tab->checkBoxes.size(), page.checks);
    EXPECT_EQ(tab->comboBoxes.size(), page.combos);
    for (const Control& c : page.controls) {
      SCOPED_TRACE(c.name);
      UI::Window* w = entry(*tab, c);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->getName().StdString(), c.name);
      EXPECT_EQ(w->getParent(), tab);
      EXPECT_EQ(caption(w), c.caption);
      // Needed before the comparison below: boundParam returns null for an unbound control, and a
      // null on both sides would pass as a match.
      ASSERT_NE(settingParam(c), nullptr);
      EXPECT_EQ(boundParam(w), settingParam(c));
      // Sliders and combo boxes fail this cast and skip the colour check.
      if (auto* box = dynamic_cast<UI::TavroCheckBox*>(w)) {
        EXPECT_EQ(box->getCheckBoxColor(), UI::TavroCheckBox::TavroCheckBoxColorDefault);
      }
    }

    const std::vector<Base::ParamRef> params = tab->getParams();
    // Must stop the test on a mismatch, since the loop below uses one index for both vectors.
    ASSERT_EQ(params.size(), page.declared.size());
    for (size_t i = 0; i < params.size(); ++i) {
      SCOPED_TRACE(page.declared[i].setting);
      // Checked separately from equality: a setting missing on both sides might compare equal and
      // hide that the lookup found nothing.
      EXPECT_TRUE(isSet(expected(page.declared[i])));
      EXPECT_EQ(params[i], expected(page.declared[i]));
    }

    // The chain starts with root already in it to show that the call adds behind existing entries.
    // Root is then removed before the names are compared; had the call replaced the contents, the
    // erase would take away the page's first control and the names would no longer match.
    std::vector<UI::Window*> chain{root};
    tab->appendFocusChain(chain);
    chain.erase(chain.begin());
    EXPECT_EQ(namesOf(chain), page.focus);
  }
  // Nothing was left out on a set that answers every name.
  EXPECT_TRUE(UI::Dialog::OptionTab::leftOutSettings().empty()) << ::testing::PrintToString(leftOutNames());
}

// These controls come from the layout, so they are looked up by window name and not by list slot.
// The I/O part covers twelve settings, three more than the page declares: "Enable LUFS", "Peak/RMS
// Scale Type" and "K-System Scale Type" are editable although getParams leaves them out.
TEST_F(ModulePagesTest, TheLayoutMadeControlsOfTheSpectrumAndIOPagesEditTheirElements) {
  // Window and setting names may differ: the box "Detect True Peaks" edits "Detect Intersample
  // Peaks".
  struct Bound {
    const char* window;
    const char* element;
    const char* setting;
  };
  // Both pages exist side by side and share window names such as "Show Peak Hold" and "Peak Hold
  // Time". The lookups start at the page and not at root, so each finds its own control.
  auto* spectrum = keep(new Spectrum(frame, root, element("Spectrum")));
  auto* io = keep(new IOTab(frame, root, String("I/O"), element("Level Meter Input"), element("Level Meter Output")));
  const struct {
    Base* tab;
    std::vector<Bound> bound;
  } pages[] = {
      {spectrum,
       {{"Fill Spectrum", "Spectrum", "Spectrum Fill"}, {"Show Peak Hold", "Spectrum", "Spectrum Show Peak Hold"},
        {"Spectrum Type", "Spectrum", "Spectrum Type"}, {"Average Time", "Spectrum", "Spectrum Average Window Size"},
        {"Window Size", "Spectrum", "Spectrum Window Size"}, {"Overlap", "Spectrum", "Spectrum Overlap"},
        {"Window Type", "Spectrum", "Spectrum Window Type"},
        {"Peak Hold Time", "Spectrum", "Spectrum Peak Hold Time"}}},
      {io,
       {{"Enable Meters", "Level Meter Input", "Enable"}, {"Enable LUFS", "Level Meter Input", "Enable LUFS"},
        {"Show Peak Hold", "Level Meter Input", "Show Peak Hold"},
        {"Detect True Peaks", "Level Meter Input", "Detect Intersample Peaks"},
        {"Display Type", "Level Meter Input", "Display Type"},
        {"RMS/Peak Scale", "Level Meter Input", "Peak/RMS Scale Type"},
        {"K-System Scale", "Level Meter Input", "K-System Scale Type"},
        {"LUFS Scale", "Level Meter Input", "LUFS Scale Type"}, {"Meter Source", "Level Meter Input", "Meter Source"},
        {"Peak Hold Time", "Level Meter Input", "Peak Hold Time"}, {"RMS Time", "Level Meter Input", "RMS Time"},
        {"Readout Type", "Level Meter Input", "Readout Type"}}},
  };
  for (const auto& page : pages) {
    for (const Bound& b : page.bound) {
      SCOPED_TRACE(b.window);
      // A direct child of the page, as the dialog and the scale rule look for it.
      UI::Window* w = page.tab->findChild(String(b.window));
      ASSERT_NE(w, nullptr);
      // The widget's class decides how it is driven, so the rows need no kind. A widget that is
      // neither class is reported without stopping the remaining rows.
      if (auto* box = dynamic_cast<UI::CheckBox*>(w)) {
        Controller::BoolParam* p = boolParam(b.element, b.setting);
        ASSERT_NE(p, nullptr);
        // The box shows what the element holds, both ways.
        p->setInOneGesture(!p->get());
        EXPECT_EQ(box->isChecked(), p->get());
      } else if (auto* combo = dynamic_cast<UI::ComboBox*>(w)) {
        Controller::EnumParam* p = enumParam(b.element, b.setting);
        ASSERT_NE(p, nullptr);
        // Always a real change, whatever the current value: 0 becomes 1, and 3 becomes 0. Writing
        // the value already held would prove nothing about the control following it.
        p->setInOneGesture(p->get() == 0 ? 1u : 0u);
        // Compares the displayed text with the parameter's own item name, so the items of the
        // combo box have to match the parameter's in wording and order.
        EXPECT_EQ(combo->getSelectedText(), p->getItemName(p->get()));
      } else {
        ADD_FAILURE() << "neither a check box nor a combo box";
      }
    }
  }
}

// ---- Missing elements and settings ----------------------------------------------------

// The shipped set: "Spectrum" answers no "Musical Units" and "Enable EQ
// Spectrum" (they sit on "SpectrumState").
class ShippedSetFixture : public OptionPagesFixture {
 protected:
  // Swaps the base fixture's default set for the shipped one; the lookups inherited from the base
  // then answer from that set.
  ShippedSetFixture() : OptionPagesFixture(option_pages_test::shippedSet()) {}

  // A child of a module element, by its name in the set description.
  DSP::ElementDispatcher* child(const char* module, const char* name) {
    // Returns null when the module is not a composite, has no child of that name, or the child is
    // not a dispatcher, and callers have to check for it. The pointer is borrowed from the child
    // map, so it is good only while the set keeps that child.
    auto* composite = dynamic_cast<DSP::CompositeElement*>(set->element(module));
    if (!composite) return nullptr;
    auto it = composite->GetChildren().find(String(name));
    return it == composite->GetChildren().end() ? nullptr
                                                : dynamic_cast<DSP::ElementDispatcher*>(it->second.element.get());
  }
};

// Gives the equalizer pages "Spectrum", which lacks two settings. A left-out control keeps its
// slot as a null entry, shown as "-" in the expected names, so the slot constants still point at
// the right controls. The declared counts drop by two: 7 to 5 for the equalizer and 3 to 1 for the
// dynamic EQ.
TEST_F(ShippedSetFixture, AControlWhoseSettingIsMissingIsNotMadeAndItsSettingIsNotDeclared) {
  auto* eq = keep(new EQTab(frame, root, element("Equalizer"), element("Post Equalizer"), element("Spectrum")));
  auto* dynEq = keep(new DynamicEQTab(frame, root, element("Dynamic EQ"), element("Spectrum")));
  auto* exciter = keep(new ExciterTab(frame, root, element("Exciter")));
  auto* dynamics = keep(new DynamicsTab(frame, root, element("Dynamics")));
  auto* imager = keep(new ImagerTab(frame, root, element("Stereo Imager"), element("AudioStreamer")));
  const struct {
    Base* tab;
    std::vector<std::string> sliders, checks, combos;
    // Number of settings getParams should return, which here equals the number of controls that
    // were made.
    size_t declared;
    std::vector<std::string> focus;
  } cases[] = {
      {eq,
       {"Alt Solo Q Slider"},
       {"-", "-", "Soft Saturation CheckBox", "Show Extra Curves CheckBox"},
       {"Frequency Resolution ComboBox", "Buffer Size ComboBox"},
       5,
       {"Frequency Resolution ComboBox", "Buffer Size ComboBox", "Soft Saturation CheckBox", "Alt Solo Q Slider",
        "Show Extra Curves CheckBox"}},
      {dynEq, {"Alt Solo Q Slider"}, {"-", "-"}, {}, 1, {"Alt Solo Q Slider"}},
      {exciter,
       {"Crossover Q Slider"},
       {},
       {"Crossover Type ComboBox", "Crossover Buffer Size ComboBox"},
       3,
       {"Crossover Type ComboBox", "Crossover Buffer Size ComboBox", "Crossover Q Slider"}},
      {dynamics,
       {"Look Ahead Slider", "Crossover Q Slider"},
       {},
       {"Crossover Type ComboBox", "Crossover Buffer Size ComboBox"},
       4,
       {"Look Ahead Slider", "Crossover Type ComboBox", "Crossover Buffer Size ComboBox", "Crossover Q Slider"}},
      {imager,
       {"Crossover Q Slider"},
       {"Prevent Antiphase CheckBox"},
       {"Detection Method ComboBox", "Crossover Type ComboBox", "Crossover Buffer Size ComboBox"},
       5,
       {"Prevent Antiphase CheckBox", "Detection Method ComboBox", "Crossover Type ComboBox",
        "Crossover Buffer Size ComboBox", "Crossover Q Slider"}},
  };
  // All five pages are built before any is checked, so the list of left-out names read after the
  // loop covers them together.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab->getTabName().StdString());
    EXPECT_EQ(namesOf(c.tab->sliderGroups), c.sliders);
    EXPECT_EQ(namesOf(c.tab->checkBoxes), c.checks);
    EXPECT_EQ(namesOf(c.tab->comboBoxes), c.combos);
    const std::vector<Base::ParamRef> params = c.tab->getParams();
    EXPECT_EQ(params.size(), c.declared);
    for (const Base::ParamRef& p : params) EXPECT_TRUE(isSet(p));
    std::vector<UI::Window*> chain;
    c.tab->appendFocusChain(chain);
    // The null slots are passed over in the Tab order and the remaining controls keep their
    // relative order.
    EXPECT_EQ(namesOf(chain), c.focus);
    // The layouts still place what is there, and a reset touches only that.
    c.tab->resetToDefaults();
  }
  // Each missing name is reported once, however many pages miss it.
  EXPECT_EQ(leftOutNames(), (std::vector<std::string>{"Musical Units", "Enable EQ Spectrum"}));
  // The type is changed on the element and not through the page, so the two dependent controls can
  // only follow by reacting to the parameter. Both directions are tried: enabled for the digital
  // type, disabled again for type 0.
  enumParam("Exciter", "Crossover Type")->setInOneGesture(kDigitalCrossover);
  EXPECT_TRUE(exciter->comboBoxes[ExciterTab::kCrossoverBufferSizeCombo]->isEnabled());
  EXPECT_TRUE(exciter->sliderGroups[ExciterTab::kCrossoverQSlider]->isEnabled());
  enumParam("Exciter", "Crossover Type")->setInOneGesture(0u);
  EXPECT_FALSE(exciter->comboBoxes[ExciterTab::kCrossoverBufferSizeCombo]->isEnabled());
  EXPECT_FALSE(exciter->sliderGroups[ExciterTab::kCrossoverQSlider]->isEnabled());
}

// The Q sliders and the extra-curves box of the shipped set reach the
// elements that process: the alt-solo filter inside each equalizer module
// and the crossover inside each multiband module.
TEST_F(ShippedSetFixture, TheQSlidersAndTheExtraCurvesBoxMoveTheProcessingSettings) {
  // Uses "SpectrumState" where the previous test used "Spectrum". It answers the two settings
  // missing there, which is why no left-out names are expected further down.
  auto* eq = keep(new EQTab(frame, root, element("Equalizer"), element("Post Equalizer"), element("SpectrumState")));
  auto* dynEq = keep(new DynamicEQTab(frame, root, element("Dynamic EQ"), element("SpectrumState")));
  auto* exciter = keep(new ExciterTab(frame, root, element("Exciter")));
  auto* dynamics = keep(new DynamicsTab(frame, root, element("Dynamics")));
  auto* imager = keep(new ImagerTab(frame, root, element("Stereo Imager"), element("AudioStreamer")));
  // Each multiband module has a child with the module's own name that wraps the crossover, hence
  // the name passed twice. A failed cast gives null, which the loop reports before using the
  // target.
  auto crossover = [this](const char* module) -> DSP::ElementDispatcher* {
    auto* wrapper = dynamic_cast<DSP::CrossoverElementWrapper*>(child(module, module));
    return wrapper ? wrapper->GetCrossover().get() : nullptr;
  };
  const struct {
    Base* tab;
    unsigned slider;
    // The inner element that processes, reached without the page, so reading it shows that an edit
    // got all the way through.
    DSP::ElementDispatcher* target;
    const char* setting;
    // Has to differ from the default, which is 3 for "Alt Solo Q" and 5 for "Crossover Q".
    // Otherwise neither the edit nor the reset would show.
    float value;
  } cases[] = {
      {eq, EQTab::kAltSoloQSlider, child("Equalizer", "AltSolo"), "Alt Solo Q", 7.5f},
      {dynEq, DynamicEQTab::kAltSoloQSlider, child("Dynamic EQ", "AltSolo"), "Alt Solo Q", 0.5f},
      {exciter, ExciterTab::kCrossoverQSlider, crossover("Exciter"), "Crossover Q", 12.0f},
      {dynamics, DynamicsTab::kCrossoverQSlider, crossover("Dynamics"), "Crossover Q", 30.0f},
      {imager, ImagerTab::kCrossoverQSlider, crossover("Stereo Imager"), "Crossover Q", 2.0f},
  };
  EXPECT_TRUE(leftOutNames().empty()) << ::testing::PrintToString(leftOutNames());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab->getTabName().StdString());
    ASSERT_NE(c.target, nullptr);
    // The slot comes from the page's own constants and is checked before it is used as an index;
    // the null check after it covers a control that was not made.
    ASSERT_LT(c.slider, c.tab->sliderGroups.size());
    UI::SliderGroupBase* slider = c.tab->sliderGroups[c.slider];
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->getParam(), nullptr);
    // Makes sure the target does not hold the value yet, so that equality after the edit can only
    // come from the edit.
    EXPECT_NE(c.target->GetFloatParamValue(DSP::kUIThread, String(c.setting)), c.value);
    // Writes through the parameter the slider is bound to and not one looked up by name, so the
    // slider's own binding is what gets tested.
    slider->getParam()->setInOneGesture(c.value);
    EXPECT_FLOAT_EQ(c.target->GetFloatParamValue(DSP::kUIThread, String(c.setting)), c.value);
    // Reset brings the processing setting back to its default.
    c.tab->resetToDefaults();
    // Example for the dynamics page: the edit takes the crossover's Q to 30, and the reset brings
    // it back to 5.
    EXPECT_FLOAT_EQ(c.target->GetFloatParamValue(DSP::kUIThread, String(c.setting)),
                    std::string(c.setting) == "Alt Solo Q" ? 3.0f : 5.0f);
  }
  // The module answers the crossover's Q under one parameter: the alias and
  // the stored name give the same controller, and no new state is saved.
  EXPECT_EQ(floatParam("Dynamics", "Crossover Q"), floatParam("Dynamics", "Crossover Crossover Q"));
  EXPECT_EQ(element("Dynamics")->GetParamMap().count(String("Crossover Q")), 0u);
  // The extra-curves box edits the switch the equalizer panel listens to.
  UI::CheckBox* extra = eq->checkBoxes[3];
  // Slot 3 is the extra-curves box, as in the Equalizer row of the page table. A control that was
  // left out would be null here.
  ASSERT_NE(extra, nullptr);
  Controller::BoolParam* shown = boolParam("Equalizer", "Show Extra Curves");
  ASSERT_NE(shown, nullptr);
  // Same object, not just the same value: the box and a lookup by name share one parameter, so a
  // change from either side reaches the other.
  EXPECT_EQ(extra->getParam(), shown);
  shown->setInOneGesture(true);
  EXPECT_TRUE(extra->isChecked());
}

// Constructing, listing, walking the focus chain and resetting all have to work with null
// elements.
TEST_F(ShippedSetFixture, PagesWithoutTheirElementsHaveNoControlsAndDeclareNothing) {
  // The order matters: entry 1 is cast back to EQTab at the end of the test.
  const std::vector<Base*> tabs = {
      keep(new Spectrum(frame, root, nullptr)),
      keep(new EQTab(frame, root, nullptr, nullptr, nullptr)),
      keep(new DynamicEQTab(frame, root, nullptr, nullptr)),
      keep(new ExciterTab(frame, root, nullptr)),
      keep(new DynamicsTab(frame, root, nullptr)),
      keep(new ImagerTab(frame, root, nullptr, nullptr)),
      keep(new IOTab(frame, root, String("I/O"), nullptr, nullptr)),
  };
  for (Base* tab : tabs) {
    SCOPED_TRACE(tab->getTabName().StdString());
    // Accepts both an empty list and one whose slots are all null.
    for (const auto* w : tab->sliderGroups) EXPECT_EQ(w, nullptr);
    for (const auto* w : tab->checkBoxes) EXPECT_EQ(w, nullptr);
    for (const auto* w : tab->comboBoxes) EXPECT_EQ(w, nullptr);
    EXPECT_TRUE(tab->getParams().empty());
    std::vector<UI::Window*> chain;
    tab->appendFocusChain(chain);
    EXPECT_TRUE(chain.empty());
    // Has no expectation of its own; the call only has to return with nothing to reset.
    tab->resetToDefaults();
  }
  // A sample that touches every page, not the full list: "Lookahead" stands for dynamics, "Readout
  // Type" for I/O, and "Crossover Type" for all three multiband pages. More names are reported
  // than these, so each is searched for instead of comparing whole lists.
  const std::vector<std::string> leftOut = leftOutNames();
  for (const char* name : {"Spectrum Fill", "Soft Saturation", "Alt Solo Q", "Crossover Type", "Lookahead",
                           "Vectorscope Detection Method", "Readout Type"})
    EXPECT_NE(std::find(leftOut.begin(), leftOut.end(), name), leftOut.end()) << name;
  // The equalizer page's length line has no resolution to show.
  auto* eq = static_cast<EQTab*>(tabs[1]);
  // The text widget is made even when the page has no elements; the ASSERT guards the dereference
  // that follows.
  ASSERT_NE(eq->getFilterSizeText(), nullptr);
  EXPECT_EQ(eq->getFilterSizeText()->getText(), String());
}

}  // namespace
