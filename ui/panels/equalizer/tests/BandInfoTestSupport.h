/*
 * Gives the band view tests a panel that is built, laid out and bound as in use, with short
 * lookups for its parameters and windows. A test calls build() first; it creates the rig, loads
 * the layout from a temporary file and binds each channel's views. The lookups then go through the
 * raw pointers that build() filled in, which stay valid until destroyPanel(). Channel 1 is the aux
 * channel, and bands are zero-based in the calls and one-based in names.
 */
#pragma once

// An Equalizer panel on the fake product set with the band info views and
// all-bands views of a test layout, and the lookups the band view tests use.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/equalizer/BandShapeGroupController.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/tests/BandInfoTestLayout.h"
#include "ui/panels/equalizer/tests/EqualizerPanelTestSupport.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace band_info_test {

struct BuildOptions {
  // Names in the form that the layout's newChild() matches: bare for both channels, or with
  // "main/" or "aux/" in front for a band info control.
  std::set<std::string> omit;
  eq_panel_test::FakeProductOptions product;
  // "Equalizer" (short name "EQ") or "Post Equalizer" ("POST EQ").
  const char* elementName = "Equalizer";
};

// The constructor does not build the panel, so that a test can choose its options. Until build()
// runs, the panel pointers are null and the lookups must not be used.
class PanelFixture : public widget_test::WidgetFixture {
 protected:
  PanelFixture() {
    // The palette and window types have to be in place before build(): the layout creates its
    // windows by type name, and the colours of the views come from the palette.
    canvas->setPalette(new UI::TavroPalette());
    UI::registerSaffronWindowTypes(*canvas->getWindowFactory());
    UI::registerTavroWindowTypes(*canvas->getWindowFactory());
    UI::registerSimpleWindowTypes(*canvas->getWindowFactory());
  }
  // Runs before the base class and its canvas go away, as the rig was built on that canvas.
  ~PanelFixture() override { destroyPanel(); }

  // The panel, then what it was built on.
  void destroyPanel() {
    // The rig owns the panel, controller and product; the pointers cleared below would dangle
    // after this.
    rig.reset();
    panel = nullptr;
    controller = nullptr;
    product = nullptr;
    // The failure log belongs to no panel, so entries left here would be counted by whatever runs
    // next.
    UI::Panel::clearBindingFailures();
  }

  void build(const BuildOptions& options = BuildOptions()) {
    // The new rig is constructed before reset() deletes the old one. A test that builds twice
    // calls destroyPanel() first, so that two panels never share the canvas.
    rig.reset(new eq_panel_test::EqualizerPanelRig(canvas.get(), frame, root, options.product, options.elementName));
    panel = rig->panel;
    controller = rig->controller.get();
    product = rig->product.get();
    // The same size as the layout's processing containers.
    panel->setBounds(0, 0, 400, 300);
    // One file per process: ctest runs the cases side by side.
    const std::string path = ::testing::TempDir() + "band-info-test-" + std::to_string(::getpid()) + ".layout";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is loaded.
    std::ofstream(path) << layout(options.omit);
    const bool loaded = UI::LayoutFile::loadLayoutFromFile(String(path.c_str()), frame, panel);
    // Removed before the check below, which leaves the function on failure and would leave the
    // file behind.
    std::remove(path.c_str());
    // A failure here returns from build() but not from the test that called it, and the views stay
    // unbound.
    ASSERT_TRUE(loaded);
    // What the panel's layout binding runs for these views: the band info
    // view of each channel at band 1, then every band of the all-bands views.
    panel->rebindBandInfoViewControls(0, 0);
    panel->rebindBandInfoViewControls(0, 1);
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned b = 0; b < 8; ++b) panel->connectAllBandsViewControls(b, c);
  }

  // ---- The element's and the linked parameters --------------------------------------------------
  DSP::ElementDispatcher* element() { return controller->element; }
  // Parameter names carry a prefix for the aux channel and nothing for the main one.
  static String prefix(unsigned channel) { return channel == 1 ? String("Aux: ") : String(""); }
  // Reads the element's own parameter, not the linked one. For "Band %1 Q", channel 1 and band 2
  // the name is "Aux: Band 3 Q".
  Controller::FloatParam* elementFloat(const char* name, unsigned channel, unsigned band) {
    return element()->GetFloatController(prefix(channel) + String(name).Arg(band + 1));
  }
  // The mode has no channel prefix, so both channels share it, whereas surgical mode below is set
  // per channel.
  Controller::EnumParam* eqMode() { return element()->GetEnumController(String("EQ Mode")); }
  Controller::BoolParam* surgical(unsigned channel) {
    return element()->GetBoolController(prefix(channel) + String("Surgical Enable"));
  }
  // Resolves the path from the panel, as a binding would. "Gain" for channel 1 and band 2 of
  // "Equalizer" becomes "controller.Equalizer-Linked.Aux: Band 3 Gain".
  template <class P>
  P* linked(const char* what, unsigned channel, unsigned band) {
    return UI::Panel::resolveKeyPath<P>(panel, String("controller.%1-Linked.%2Band %3 %4")
                                                   .Arg(controller->elementName)
                                                   .Arg(prefix(channel))
                                                   .Arg(band + 1)
                                                   .Arg(String(what)));
  }
  Controller::BoolParam* enable(unsigned channel, unsigned band) {
    return linked<Controller::BoolParam>("Enable", channel, band);
  }
  // The shape parameter that the band's shape views and rules follow.
  Controller::EnumParam* shape(unsigned channel, unsigned band) {
    // Needs the band's group controller. A test that builds a panel without band controllers
    // reaches the shape through linked() instead.
    return panel->bandShapeGroupControllers[channel][band]->getShapeParam();
  }
  // The panel keeps ownership; the pointer is for looking and setting.
  Controller::EnumParam* discreteQ(unsigned channel, unsigned band) {
    return panel->discreteQParams[channel][band].get();
  }

  // ---- Windows ------------------------------------------------------------------------------------
  UI::Window* controls(unsigned channel) {
    // A missing container at any step gives null instead of a crash, and control() passes that on.
    UI::Window* processing = channel == 1 ? panel->auxProcessingContainer : panel->mainProcessingContainer;
    UI::Window* main = processing ? processing->findChild(String("Main View Container")) : nullptr;
    return main ? main->findChild(String("Band Controls Container")) : nullptr;
  }
  // Null means that the window is missing or is not a W. Tests that omit windows rely on this to
  // skip them.
  template <class W = UI::Window>
  W* control(unsigned channel, const char* name) {
    UI::Window* c = controls(channel);
    return c ? dynamic_cast<W*>(c->findChild(String(name))) : nullptr;
  }
  UI::SliderGroup* qSlider(unsigned c) { return control<UI::SliderGroup>(c, "Q Slider"); }
  UI::SliderGroup* phaseSlider(unsigned c) { return control<UI::SliderGroup>(c, "Phase Slider"); }
  UI::SaffronScrubText* freqText(unsigned c) { return control<UI::SaffronScrubText>(c, "Freq Scrub Text"); }
  UI::SaffronScrubText* gainText(unsigned c) { return control<UI::SaffronScrubText>(c, "Gain Scrub Text"); }
  UI::SaffronProperRadioButton* slopeButton(unsigned channel, unsigned i) {
    return panel->bandInfoSlopeButtons[channel].at(i);
  }
  // Fills %1 of the pattern with the one-based band number and looks in the channel's all-bands
  // container, with the same null results as control().
  template <class W = UI::Window>
  W* allBands(unsigned channel, const char* pattern, unsigned band) {
    UI::Window* container = panel->allBandsViewContainers[channel];
    return container ? dynamic_cast<W*>(container->findChild(String(pattern).Arg(band + 1))) : nullptr;
  }

  // The undo prefix and units that a control of the channel's view carries.
  std::pair<std::string, std::string> undoTexts(unsigned channel, const char* name) {
    UI::Window* w = control(channel, name);
    // "<missing>" tells an absent window from one that has no undo prefix, which gives an empty
    // string.
    if (!w) return {"<missing>", ""};
    return {w->getProperty<String>("UndoPrefix").value_or(String("")).StdString(),
            w->getProperty<String>("UndoUnits").value_or(String("")).StdString()};
  }

  unsigned paletteColor(const char* name) { return panel->getPaletteColor(String(name)).get(); }
  // Band index 4 reads "Band5EQColor".
  unsigned bandColor(unsigned band) { return paletteColor(String("Band%1EQColor").Arg(band + 1).CStr()); }

  // Sole owner of what the three pointers below refer to.
  std::unique_ptr<eq_panel_test::EqualizerPanelRig> rig;
  eq_panel_test::FakeProductSet* product = nullptr;
  UI::Panel::EqualizerController* controller = nullptr;
  UI::Panel::Equalizer* panel = nullptr;
};

// The number of live handlers on a signal.
template <class S>
size_t liveHandlers(S& signal) {
  // A signal that is not live counts as 0, and its getSignal() is not called. Tests compare counts
  // taken before and after a second binding, so the difference matters and not the number itself.
  return signal.isLive() ? signal.getSignal().num_slots() : 0u;
}

}  // namespace band_info_test
