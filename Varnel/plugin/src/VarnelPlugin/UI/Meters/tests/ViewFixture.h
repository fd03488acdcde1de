#pragma once

// A shown frame with the fonts and palette entries the stereo meter views
// use, a phase element to subscribe to, and emission of hand-made batches.

#include <string>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/tests/PhaseRig.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace meter_views_test {

constexpr unsigned kFrameColor = 0xFF40A0FFu;  // "TouchscreenPrimaryColor"
constexpr unsigned kLabelColor = 0xFFC8C8B4u;  // "LabelTextColor"

class ViewFixture : public widget_test::HostedFixture {
 protected:
  explicit ViewFixture(unsigned channels = 2) : rig(channels) {
    useTestFonts();
    canvas->createFont(2, widget_test::testFont("DejaVuSans.ttf", 8.0f));
    canvas->setPaletteColor(String("TouchscreenPrimaryColor"), kFrameColor);
    canvas->setPaletteColor(String("LabelTextColor"), kLabelColor);
  }

  // The views go before the element whose delegates they hold.
  ~ViewFixture() override { root->deleteOrDetachChildren(); }

  // One batch through the stream's signal, as the element's UI pump emits it.
  template <typename Delegate, typename R>
  void emit(Delegate& delegate, std::vector<R>& records) {
    std::vector<R*> batch;
    for (R& r : records) batch.push_back(&r);
    delegate.resultSignal(&rig.element, batch);
  }
  static ::testing::AssertionResult matchesGolden(const golden::Pixels& pixels, const char* name) {
    return golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png",
                                 TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2);
  }
  void setProcessing(bool on) { rig.host.processing = on; }
  ::DSP::ElementHost* plugin() { return &rig.host; }

  PhaseRig rig;
};

}  // namespace meter_views_test
