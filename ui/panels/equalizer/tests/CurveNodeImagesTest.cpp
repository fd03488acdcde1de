// The band nodes of both equalizer panels' curves are drawn: every band has
// pictures of its own, in its palette colour, selected or not, and on the
// Dynamic EQ in either dynamic mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/panels/equalizer/BandColorNames.h"
#include "ui/panels/equalizer/ShapeMenuDelegates.h"
#include "ui/panels/equalizer/tests/DynamicEQPanelTestSupport.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"

namespace {

using eq_panel_test::FakeProductSet;

// The test reads the layout's setting and later overwrites it under this one name. A misspelt name
// would make the read fall back to false and fail the expectation.
const char* const kDynamicNodes = "Use Dynamic Mode Nodes (Special nodes for express/compress modes)";

class CurveNodes : public dyneq_test::PanelCanvas {
 protected:
  // The panel is built over the product's set, so it goes before the set does. A test that made
  // just one of the two windows leaves the other pointer null, and deleting null does nothing.
  ~CurveNodes() override {
    delete panel;
    panel = nullptr;
    delete equalizerCurve;
    equalizerCurve = nullptr;
    product.reset();
  }

  // Pixels around the band's node that its picture puts there in about the
  // band's colour: the curve drawn with its nodes and without them, the two
  // renders compared in a box as large as the tallest node picture.
  int nodePixelsInBandColour(UI::EQCurve* curve, unsigned band, const String& colourName) {
    // A band without a point gives -1, which fails the callers' minimum of 20 and can be told
    // apart in the message from a node drawn in other colours, whose count is 0 or more.
    const checked_value<unsigned int> point = curve->findPointIndexForBand(band);
    if (!point.valid()) return -1;
    const UI::Point at = curve->getPoint(point.get())->position;
    const golden::Pixels with = widget_test::renderAlone(curve);
    std::vector<bool> shown;
    // Every point is hidden, not just this band's, and each flag is kept, because later calls
    // render the same curve and need its nodes back as they were.
    for (unsigned i = 0; i < curve->getPointCount(); ++i) {
      shown.push_back(curve->getPoint(i)->visible);
      curve->getPoint(i)->visible = false;
    }
    const golden::Pixels without = widget_test::renderAlone(curve);
    for (unsigned i = 0; i < curve->getPointCount(); ++i) curve->getPoint(i)->visible = shown[i];
    const unsigned colour = panelColour(colourName);
    // Takes one 8-bit channel out of a packed colour: for 0xFF4EE0F1, a shift of 16 gives 0x4E, or
    // 78.
    const auto channel = [](unsigned c, int shift) { return int((c >> shift) & 0xFF); };
    int count = 0;
    // The box is 17 pixels wide and 29 high, so at most 493 pixels can count.
    for (int y = at.y - 14; y <= at.y + 14; ++y)
      for (int x = at.x - 8; x <= at.x + 8; ++x) {
        if (x < 0 || y < 0 || x >= with.width || y >= with.height) continue;
        const unsigned c = with.at(x, y);
        // A pixel equal in both renders is not the node's doing and must not count, even where it
        // has the band's colour.
        if (c == without.at(x, y)) continue;
        bool near = true;
        // Red, green and blue may each be off by up to 24, so a channel of 78 accepts 54 to 102.
        // The top byte is not compared.
        for (int shift : {16, 8, 0}) near = near && std::abs(channel(c, shift) - channel(colour, shift)) <= 24;
        if (near) ++count;
      }
    return count;
  }
  unsigned panelColour(const String& name) { return root->getPaletteColor(name).value_or(0u); }

  std::unique_ptr<FakeProductSet> product;
  UI::EQCurve* equalizerCurve = nullptr;
};

// The selected node and the others, in the default pictures and in both
// dynamic modes (the band compresses, or it expands).
TEST_F(CurveNodes, TheDynamicEQCurveDrawsEveryBandsNode) {
  product.reset(new FakeProductSet(canvas.get()));
  DSP::Element* module = product->element("Dynamic EQ");
  // The cubes spread the nodes over 40, 320, 1080, 2560, 5000 and 8640 Hz, which keeps a
  // neighbour's picture out of the box searched around each node.
  for (unsigned b = 1; b <= 6; ++b)
    module->GetFloatController(String("Band %1 Frequency").Arg(b))->set(40.0f * float(b * b * b));
  makePanel(&product->set());
  ASSERT_TRUE(loadLayout(dyneq_test::shippedLayout()));
  UI::EQCurve* curve = panel->getCurve();
  // The index counts from 0, so 2 selects band 3, the one that the failure message marks as
  // selected.
  UI::Panel::resolveKeyPath<UI::Panel::DynamicEQ::BandIndexParam>(root, String("controller.dyneq.current_band.index"))
      ->set(checked_value<unsigned int>(2u));
  curve->syncPointsWithBands();
  ASSERT_TRUE(curve->getSelection().valid());

  EXPECT_TRUE(curve->getProperty<bool>(kDynamicNodes).value_or(false)) << "the layout shows the bands' directions";

  struct Case {
    const char* what;
    bool dynamicNodes, expansion;
  };
  const Case cases[] = {{"default", false, false}, {"compressing", true, false}, {"expanding", true, true}};
  for (const Case& c : cases) {
    curve->setProperty<bool>(kDynamicNodes, c.dynamicNodes);
    for (unsigned b = 1; b <= 6; ++b)
      module->GetBoolController(String("Band %1 Expansion Mode").Arg(b))->set(c.expansion);
    // The curve and the colour table count bands from 0, while the parameter names above count
    // from 1.
    for (unsigned band = 0; band < 6; ++band)
      EXPECT_GE(nodePixelsInBandColour(curve, band, UI::Panel::DynamicEQBandColorNames[band]), 20)
          << c.what << ", band " << band + 1 << (band == 2 ? " (selected)" : "");
  }
}

// The Equalizer panel's curves take their node pictures by these names.
TEST_F(CurveNodes, TheEqualizerCurveDrawsEveryBandsNode) {
  product.reset(new FakeProductSet(canvas.get()));
  DSP::Element* equalizer = product->element("Equalizer");
  Controller::KeyValueCoding* keys = canvas.get();
  // Eight bands at 25 times the cube of their number run from 25 Hz to 12800 Hz, inside the
  // scale's limits of 20 to 20000 set below.
  for (unsigned b = 1; b <= 8; ++b) {
    // For band 3 and "Enable" this gives "controller.Equalizer-Linked.Band 3 Enable".
    const auto linked = [&](const char* what) {
      return String("controller.Equalizer-Linked.Band %1 %2").Arg(b).Arg(String(what));
    };
    boost::any_cast<Controller::BoolParam*>(keys->getValueForKeyPath(linked("Enable")))->set(true);
    boost::any_cast<Controller::FloatParam*>(keys->getValueForKeyPath(linked("Frequency")))
        ->set(25.0f * float(b * b * b));
  }
  // The curve is handed plain pointers to this controller, the menu delegate and the four scales.
  // They are locals of the test, so the curve must be deleted before the test returns.
  Controller::EqualizerFilterCurveController controller(equalizer, nullptr, keys, 0);
  UI::Panel::EqualizerShapeMenuDelegate shapes;
  UI::FreqScale freq(String("Frequency Scale"), false);
  UI::MagScaleInt mag(String("EQ Curve Magnitude Scale"));
  UI::DelayScale delay(String("Equalizer Delay Scale"));
  UI::PhaseScale phase(String("Equalizer Phase Scale"));
  UI::EQCurveOptions::DrawOptions draw;
  draw.bandColorNames.assign(UI::Panel::EqualizerBandColorNames.begin(), UI::Panel::EqualizerBandColorNames.end());
  UI::EQCurveOptions::AssetOptions assets;
  assets.nodeImage = String("UI/png/Panel/Equalizer/node_assets/Band_%1/node_default.png");
  assets.selectedNodeImage = String("UI/png/Panel/Equalizer/node_assets/Band_%1/node_selected.png");
  assets.bandColorName = String("Band%1EQColor");
  equalizerCurve = new UI::EQCurve(frame, root, String("EQ Curve Main"), &controller, nullptr, &shapes,
                                   UI::EQCurveOptions::CurveScales{&freq, &mag, &delay, &phase}, draw, assets);
  // No panel or layout sizes anything here, so the scale lengths set below repeat these bounds by
  // hand: 400 for frequency and 200 for magnitude.
  equalizerCurve->setBounds(0, 0, 400, 200);
  freq.laneCount = 1;
  freq.setLimits(value_range<float>(20.0f, 20000.0f));
  freq.setRange(value_range<float>(20.0f, 20000.0f), true);
  freq.setLength(400);
  mag.setParamRange(value_range<float>(-30.0f, 15.0f));
  mag.setRange(value_range<float>(-9.0f, 5.4f), true, false);
  mag.setLength(200);
  equalizerCurve->setSampleRate(44100.0f);
  equalizerCurve->OnLayoutLoaded();
  equalizerCurve->syncPointsWithBands();
  // Band 4 counted from 0 is the fifth band, so its box is searched for the selected picture and
  // the others for the default one.
  equalizerCurve->setSelectedPoint(equalizerCurve->findPointIndexForBand(4), false);
  for (unsigned band = 0; band < 8; ++band)
    EXPECT_GE(nodePixelsInBandColour(equalizerCurve, band, UI::Panel::EqualizerBandColorNames[band]), 20)
        << "band " << band + 1 << (band == 4 ? " (selected)" : "");
  delete equalizerCurve;  // before its controllers
  // The fixture's destructor deletes this pointer too, so it must be null by then.
  equalizerCurve = nullptr;
}

}  // namespace
