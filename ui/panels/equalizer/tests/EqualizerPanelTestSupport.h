#pragma once

// One Equalizer panel over the fake product set, as the suite window makes
// it: its controller, the history window, the pulse timer and an in-memory
// preferences store, all destroyed after the panel.
#include <map>
#include <memory>
#include <string>

#include "TsBase/Util/ConfigFile.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/widgets/controls/PulseOverlayTimer.h"

namespace eq_panel_test {

// The product set with an Equalizer panel of one of its two equalizers.
struct EqualizerPanelRig {
  EqualizerPanelRig(UI::Canvas* canvas, UI::Frame* frame, UI::Window* parent, FakeProductOptions options,
                    const char* elementName = "Equalizer", bool withMatching = true)
      : product(new FakeProductSet(canvas, std::move(options))),
        controller(new UI::Panel::EqualizerController(&product->set(), String(elementName),
                                                      String(elementName) == String("Equalizer") ? String("EQ")
                                                                                                 : String("POST EQ"))),
        pulse(makePulseOverlayTimer(frame)),
        canvas_(canvas) {
    // The suite window publishes the set as "dsp"; a set that does not do
    // so itself gets it here.
    if (UI::Panel::valueForKeyPath(parent, String("dsp")).empty()) {
      canvas->registerKeyValueObject(String("dsp"), static_cast<Controller::KeyValueCoding*>(&product->set()));
      publishedDsp_ = true;
    }
    panel = new UI::Panel::Equalizer(frame, parent, &product->set(), controller.get(), &history, pulse.get(),
                                     &preferences, String(elementName) == String("Equalizer") ? 0u : 1u,
                                     withMatching ? product->matching() : nullptr);
  }
  ~EqualizerPanelRig() {
    delete panel;
    if (publishedDsp_) canvas_->unregisterKeyValueObject(String("dsp"));
  }

  DSP::Element* eq() { return controller->element; }

  std::unique_ptr<FakeProductSet> product;
  std::unique_ptr<UI::Panel::EqualizerController> controller;
  UI::HistoryWindow history{nullptr, nullptr, nullptr, nullptr};
  std::unique_ptr<UI::PulseOverlayTimer> pulse;
  MemoryPreferences preferences;
  UI::Panel::Equalizer* panel = nullptr;

 private:
  UI::Canvas* canvas_;
  bool publishedDsp_ = false;
};

}  // namespace eq_panel_test
