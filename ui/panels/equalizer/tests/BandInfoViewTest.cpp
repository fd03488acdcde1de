#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/tests/BandInfoTestSupport.h"

namespace {

using band_info_test::liveHandlers;

class BandInfoView : public band_info_test::PanelFixture {};

// Each control names its channel, band and value in its undo texts and is
// bound to that band's parameter of that channel.
TEST_F(BandInfoView, BindsTheBandsParametersAndNamesThemInItsUndoTexts) {
  build();
  UI::Panel::clearBindingFailures();
  struct Row {
    unsigned channel, band;
    const char* control;
    const char* prefix;
    const char* units;
  };
  const Row rows[] = {
      {1, 2, "Q Slider", "EQ S/R Band 3 Q", ""},
      {0, 2, "Freq Scrub Text", "EQ Band 3 Frequency", "Hz"},
      {0, 0, "Gain Scrub Text", "EQ Band 1 Gain", "dB"},
      {1, 0, "Gain Scrub Text", "EQ S/R Band 1 Gain", "dB"},
      {1, 7, "Phase Slider", "EQ S/R Band 8 Phase", ""},
      {0, 7, "Discrete Q 48 Button", "EQ Band 8 Slope", "dB"},
      {1, 4, "Discrete Q 12 Button", "EQ S/R Band 5 Slope", "dB"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.control) + " of band index " + std::to_string(r.band) + " on channel " +
                 std::to_string(r.channel));
    panel->rebindBandInfoViewControls(r.band, r.channel);
    EXPECT_EQ(undoTexts(r.channel, r.control), std::make_pair(std::string(r.prefix), std::string(r.units)));
  }

  panel->rebindBandInfoViewControls(7, 1);
  EXPECT_EQ(qSlider(1)->getParam(), panel->curveControllers[1]->getBandController(7)->getQParam());
  EXPECT_EQ(phaseSlider(1)->getParam(), panel->uiPhaseParams[1][7].get());
  EXPECT_EQ(freqText(1)->getParam(), linked<Controller::FloatParam>("Frequency", 1, 7));
  EXPECT_EQ(gainText(1)->getParam(), linked<Controller::FloatParam>("Gain", 1, 7));
  EXPECT_NE(freqText(1)->getParam(), linked<Controller::FloatParam>("Frequency", 0, 7)) << "not the main band";
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(slopeButton(1, i)->getParam(), discreteQ(1, 7));
  for (UI::SliderGroup* s : {qSlider(1), phaseSlider(1)})
    EXPECT_EQ(s->getProperty<String>("Slider Fill Color").value_or(String("")), String("Band8EQColor"));
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
}

// The panel of "Post Equalizer" binds that element's bands under its own short name.
TEST_F(BandInfoView, ThePostEqualizerPanelBindsItsOwnElement) {
  band_info_test::BuildOptions options;
  options.elementName = "Post Equalizer";
  build(options);
  UI::Panel::clearBindingFailures();
  panel->rebindBandInfoViewControls(1, 1);
  EXPECT_EQ(undoTexts(1, "Gain Scrub Text"), std::make_pair(std::string("POST EQ S/R Band 2 Gain"), std::string("dB")));
  ASSERT_NE(nullptr, linked<Controller::FloatParam>("Gain", 1, 1));
  EXPECT_EQ(gainText(1)->getParam(), linked<Controller::FloatParam>("Gain", 1, 1));
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
}

// Only the bound band's shape view of the channel shows; the other channel's
// stay as they were.
TEST_F(BandInfoView, ShowsTheShapeViewOfTheBoundBandOnly) {
  build();
  panel->rebindBandInfoViewControls(5, 1);
  panel->rebindBandInfoViewControls(2, 0);
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned i = 0; i < 8; ++i)
      EXPECT_EQ(panel->bandShapeViews[c][i]->isVisible(), i == (c == 0 ? 2u : 5u)) << "channel " << c << " band " << i;
}

// The signals that a binding listens to, with the number of live handlers on each.
struct HandlerCounts {
  std::vector<size_t> counts;
  bool operator==(const HandlerCounts& o) const { return counts == o.counts; }
};

class BandInfoLinks : public BandInfoView {
 protected:
  HandlerCounts handlers(unsigned channel, unsigned band) {
    HandlerCounts h;
    h.counts.push_back(liveHandlers(enable(channel, band)->valueChanged));
    h.counts.push_back(liveHandlers(shape(channel, band)->valueChanged));
    h.counts.push_back(liveHandlers(discreteQ(channel, band)->valueChanged));
    h.counts.push_back(liveHandlers(surgical(channel)->valueChanged));
    for (unsigned i = 0; i < 3; ++i) h.counts.push_back(liveHandlers(slopeButton(channel, i)->userSelected));
    return h;
  }
};

// Binding the same band again replaces every link: each signal keeps the
// number of handlers that one binding gave it, and the links still work.
TEST_F(BandInfoLinks, ASecondRebindConnectsNothingTwice) {
  build();
  panel->rebindBandInfoViewControls(2, 0);
  const HandlerCounts once = handlers(0, 2);
  panel->rebindBandInfoViewControls(2, 0);
  EXPECT_TRUE(handlers(0, 2) == once);

  enable(0, 2)->set(false);
  EXPECT_FALSE(freqText(0)->isEnabled());
  enable(0, 2)->set(true);
  EXPECT_TRUE(freqText(0)->isEnabled());
}

// After the view moves from band 2 to band 5, band 2's changes reach nothing
// in it and band 5's do; the other channel's links are left alone.
TEST_F(BandInfoLinks, AfterSwitchingBandsTheOldBandIsInert) {
  build();
  // Band 2's shape view binds its own buttons when it first shows, for good:
  // made beforehand, the counts compare the band's links alone.
  panel->bandShapeViews[0][1]->getGroupButtons();
  panel->rebindBandInfoViewControls(1, 1);
  const HandlerCounts band2Unbound = handlers(0, 1);
  panel->rebindBandInfoViewControls(1, 0);
  EXPECT_FALSE(handlers(0, 1) == band2Unbound);
  panel->rebindBandInfoViewControls(4, 0);
  const HandlerCounts band5Bound = handlers(0, 4);
  EXPECT_TRUE(handlers(0, 1) == band2Unbound);
  for (unsigned b : {1u, 4u}) enable(0, b)->set(true);

  enable(0, 1)->set(false);
  shape(0, 1)->set(7);  // Brickwall Low-Pass: no Q
  discreteQ(0, 1)->set(2);
  linked<Controller::FloatParam>("Frequency", 0, 1)->set(5000.0f);
  EXPECT_TRUE(freqText(0)->isEnabled());
  EXPECT_TRUE(qSlider(0)->isEnabled());
  EXPECT_NE(freqText(0)->getParam()->get(), 5000.0f);
  EXPECT_EQ(slopeButton(0, 2)->getColorOverlay().value_or(0u), paletteColor("DisabledButtonColor"));

  shape(0, 4)->set(7);
  EXPECT_FALSE(qSlider(0)->isEnabled());
  enable(0, 4)->set(false);
  EXPECT_FALSE(freqText(0)->isEnabled());
  discreteQ(0, 4)->set(2);
  EXPECT_EQ(slopeButton(0, 2)->getColorOverlay().value_or(0u), bandColor(4));
  EXPECT_TRUE(handlers(0, 4) == band5Bound);

  // The aux view still follows its band 2.
  enable(1, 1)->set(true);
  shape(1, 1)->set(0);
  EXPECT_TRUE(qSlider(1)->isEnabled());
  shape(1, 1)->set(7);
  EXPECT_FALSE(qSlider(1)->isEnabled());
}

// A click on a slope button sets the band's Q to that slope's value and names
// the step; the selected button alone carries the band colour.
TEST_F(BandInfoLinks, ASlopeClickSetsTheBandsQ) {
  build();
  panel->auxProcessingContainer->hide();
  panel->rebindBandInfoViewControls(2, 0);
  enable(0, 2)->set(true);
  shape(0, 2)->set(5);  // Flat Low-Pass, Analog: the slope buttons show
  std::vector<String> undoSteps;
  for (unsigned i = 0; i < 3; ++i)
    slopeButton(0, i)->getUndoStepSignal().connect([&undoSteps](const String& s) { undoSteps.push_back(s); });

  Controller::FloatParam* q = elementFloat("Band %1 Q", 0, 2);
  struct Click {
    unsigned button;
    float q;
    const char* undo;
  };
  // "12" sets 0, which the band's Q range raises to its lowest value.
  const Click clicks[] = {{2, 12.0f, "EQ Band 3 Slope: 48dB"},
                          {1, 6.0f, "EQ Band 3 Slope: 24dB"},
                          {0, q->getRange().min, "EQ Band 3 Slope: 12dB"}};
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.undo);
    UI::SaffronProperRadioButton* b = slopeButton(0, click.button);
    ASSERT_TRUE(b->isVisible() && b->isEnabled());
    const UI::Rect r = b->getFrameRect();
    const UI::Point centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    mouse(UI::MouseLeftDown, centre.x, centre.y);
    mouse(UI::MouseLeftUp, centre.x, centre.y);
    EXPECT_FLOAT_EQ(q->get(), click.q);
    ASSERT_FALSE(undoSteps.empty());
    EXPECT_EQ(undoSteps.back(), String(click.undo));
    for (unsigned i = 0; i < 3; ++i)
      EXPECT_EQ(slopeButton(0, i)->getColorOverlay().value_or(0u),
                i == click.button ? bandColor(2) : paletteColor("DisabledButtonColor"))
          << "button " << i;
  }
}

// The band's Q chooses the slope that the view shows, and the selected
// button carries the band colour at once.
TEST_F(BandInfoLinks, TheBandsQSelectsTheSlope) {
  build();
  struct Row {
    float q;
    unsigned selected;
  };
  const Row rows[] = {{3.99f, 0}, {4.0f, 1}, {8.0f, 2}, {std::numeric_limits<float>::quiet_NaN(), 2}};
  Controller::FloatParam* q = elementFloat("Band %1 Q", 1, 3);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.q);
    q->set(1.0f);
    // The element refuses NaN; a Q parameter that reports one still selects "48".
    if (std::isnan(r.q))
      q->valueChanged(r.q);
    else
      q->set(r.q);
    panel->rebindBandInfoViewControls(3, 1);
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_EQ(slopeButton(1, i)->isSelected(), i == r.selected) << "button " << i;
      EXPECT_EQ(slopeButton(1, i)->getColorOverlay().value_or(0u),
                i == r.selected ? bandColor(3) : paletteColor("DisabledButtonColor"));
    }
  }
}

// The phase slider shows the band phase as a positive percentage and sets it
// back as a negative phase.
TEST_F(BandInfoLinks, ThePhaseSliderShowsTheBandPhaseAsAPercentage) {
  build();
  panel->rebindBandInfoViewControls(2, 1);
  Controller::FloatParam* phase = linked<Controller::FloatParam>("Phase", 1, 2);
  phase->set(-0.25f);
  EXPECT_FLOAT_EQ(phaseSlider(1)->getParam()->get(), 25.0f);
  phaseSlider(1)->getParam()->set(40.0f);
  EXPECT_FLOAT_EQ(phase->get(), -0.4f);
}

}  // namespace

namespace {

class BandViewsRobustness : public band_info_test::PanelFixture {
 protected:
  // Runs every link of band index `band` in the channel's band info view and
  // all-bands column.
  void exercise(unsigned c, unsigned band) {
    panel->rebindBandInfoViewControls(band, c);
    panel->connectAllBandsViewControls(band, c);
    for (unsigned mode : {0u, 1u}) {
      eqMode()->set(mode);
      for (bool on : {true, false}) {
        surgical(c)->set(on);
        for (unsigned s : {5u, 11u}) {
          shape(c, band)->set(s);
          enable(c, band)->set(true);
          discreteQ(c, band)->set(2);
          enable(c, band)->set(false);
          discreteQ(c, band)->set(0);
        }
      }
    }
    shape(c, band)->set(0);
    enable(c, band)->set(true);
  }

  // What still follows band index `band` of the channel.
  void expectTheRestBound(unsigned c, unsigned band) {
    if (freqText(c)) {
      EXPECT_EQ(freqText(c)->getParam(), linked<Controller::FloatParam>("Frequency", c, band));
    }
    if (gainText(c)) {
      EXPECT_TRUE(gainText(c)->isEnabled());
    }
    if (qSlider(c)) {
      EXPECT_TRUE(qSlider(c)->isVisible() && qSlider(c)->isEnabled());
    }
    if (UI::ScrubText* gain = allBands<UI::ScrubText>(c, "Band %1 Gain Scrub Text", band)) {
      EXPECT_TRUE(gain->isEnabled());
      EXPECT_EQ(gain->getParam(), linked<Controller::FloatParam>("Gain", c, band));
    }
    enable(c, band)->set(false);
    if (qSlider(c)) {
      EXPECT_FALSE(qSlider(c)->isEnabled());
    }
    if (freqText(c)) {
      EXPECT_FALSE(freqText(c)->isEnabled());
    }
    if (UI::Window* background = control(c, "Discrete Q Background")) {
      EXPECT_EQ(background->getOwnAlpha(), 120);
    }
    if (UI::ScrubText* freq = allBands<UI::ScrubText>(c, "Band %1 Freq Scrub Text", band)) {
      EXPECT_FALSE(freq->isEnabled());
    }
  }
};

// A layout without one of the band info view's windows binds the others;
// each missing window is logged and skipped by every rule. Each channel lacks
// another window.
TEST_F(BandViewsRobustness, ABandInfoViewWithoutOneWindowBindsTheRest) {
  const std::pair<const char*, const char*> bandControlsOmitted[] = {
      {"Q Slider", "Phase Slider"},
      {"Freq Scrub Text", "Gain Scrub Text"},
      {"Surgical Mode Button", "Discrete Q Background"},
      {"Discrete Q Background Label", "Discrete Q Background Label"}};
  for (const auto& omitted : bandControlsOmitted) {
    SCOPED_TRACE(std::string(omitted.first) + " / " + omitted.second);
    destroyPanel();
    band_info_test::BuildOptions options;
    options.omit.insert(std::string("main/") + omitted.first);
    options.omit.insert(std::string("aux/") + omitted.second);
    build(options);
    for (unsigned c = 0; c < 2; ++c) {
      SCOPED_TRACE("channel " + std::to_string(c));
      UI::Panel::clearBindingFailures();
      exercise(c, 2);
      EXPECT_GT(UI::Panel::bindingFailureCount(), 0u);
      expectTheRestBound(c, 2);
    }
  }
}

// An all-bands column without one of its windows binds the others.
TEST_F(BandViewsRobustness, AnAllBandsColumnWithoutOneWindowBindsTheRest) {
  const char* const omitted[] = {"Freq Scrub Text", "Gain Scrub Text", "Q Scrub Text", "Q Disabled Text",
                                 "Gain Disabled Text"};
  band_info_test::BuildOptions options;
  for (unsigned band = 0; band < 5; ++band)
    options.omit.insert("Band " + std::to_string(band + 1) + " " + omitted[band]);
  build(options);
  auto shown = [this](unsigned c, const char* what, unsigned band) {
    UI::Window* w = allBands(c, (std::string("Band %1 ") + what).c_str(), band);
    return w ? checked_value<bool>(w->isVisible()) : checked_value<bool>();
  };
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned band = 0; band < 5; ++band) {
      SCOPED_TRACE("channel " + std::to_string(c) + ", band index " + std::to_string(band));
      UI::Panel::clearBindingFailures();
      panel->connectAllBandsViewControls(band, c);
      EXPECT_EQ(1u, UI::Panel::bindingFailureCount());
      enable(c, band)->set(true);
      shape(c, band)->set(11);  // Baxandall Bass: gain, no Q
      EXPECT_EQ(shown(c, "Gain Scrub Text", band).value_or(true), true);
      EXPECT_EQ(shown(c, "Q Scrub Text", band).value_or(false), false);
      EXPECT_EQ(shown(c, "Q Disabled Text", band).value_or(true), true);
      shape(c, band)->set(6);  // Flat High-Pass: neither; the slope buttons
      EXPECT_EQ(shown(c, "Gain Disabled Text", band).value_or(true), true);
      EXPECT_TRUE(allBands(c, "Band %1 Discrete Q 24 Button", band)->isVisible());
      enable(c, band)->set(false);
      EXPECT_FALSE(allBands(c, "Band %1 Discrete Q 24 Button", band)->isEnabled());
      if (UI::Window* freq = allBands(c, "Band %1 Freq Scrub Text", band)) {
        EXPECT_FALSE(freq->isEnabled());
      }
      if (UI::Window* text = allBands(c, "Band %1 Gain Disabled Text", band)) {
        EXPECT_EQ(text->getOwnAlpha(), 120);
      }
    }
}

// A key path that names a parameter of another type leaves its control on a
// stand-alone value, is logged, and binding goes on with the rest.
TEST_F(BandViewsRobustness, AWronglyTypedKeyPathLeavesOnlyItsControlUnbound) {
  build();
  auto* linkedMap = dynamic_cast<Controller::KeyValueCodingMap*>(
      UI::Panel::resolveKeyPath<Controller::KeyValueCoding>(panel, String("controller.Equalizer-Linked")));
  ASSERT_NE(nullptr, linkedMap);
  Controller::BoolParam* enableParam = enable(0, 2);
  Controller::FloatParam* frequency = linked<Controller::FloatParam>("Frequency", 0, 2);
  (*linkedMap)[String("Band 3 Frequency")] = enableParam;
  (*linkedMap)[String("Band 3 Enable")] = frequency;

  UI::Panel::clearBindingFailures();
  panel->rebindBandInfoViewControls(2, 0);
  panel->connectAllBandsViewControls(2, 0);
  EXPECT_EQ(4u, UI::Panel::bindingFailureCount());
  UI::ScrubText* const freqTexts[] = {freqText(0), allBands<UI::ScrubText>(0, "Band %1 Freq Scrub Text", 2)};
  for (UI::ScrubText* t : freqTexts) {
    EXPECT_TRUE(t->hasDefaultController()) << t->getName().StdString();
    EXPECT_NE(t->getParam(), linked<Controller::FloatParam>("Frequency", 0, 0)) << "not the band bound before";
  }
  EXPECT_EQ(gainText(0)->getParam(), linked<Controller::FloatParam>("Gain", 0, 2));
  EXPECT_EQ(slopeButton(0, 1)->getParam(), discreteQ(0, 2));
  EXPECT_EQ(undoTexts(0, "Gain Scrub Text").first, "EQ Band 3 Gain");

  // Without its enable flag the band info view has no rules to run; the
  // all-bands column counts the band as enabled and still follows its shape.
  EXPECT_FALSE(panel->enableConnection[0].connected());
  EXPECT_FALSE(panel->shapeConnection[0].connected());
  shape(0, 2)->set(11);
  EXPECT_TRUE(allBands(0, "Band %1 Q Disabled Text", 2)->isVisible());
  EXPECT_FALSE(allBands(0, "Band %1 Q Scrub Text", 2)->isVisible());
  (*linkedMap)[String("Band 3 Frequency")] = frequency;
  (*linkedMap)[String("Band 3 Enable")] = enableParam;
}

// A set without one band parameter leaves the panel without band
// controllers (and so without slope parameters): both views still bind
// everything else.
TEST_F(BandViewsRobustness, WithoutBandControllersAllButTheQIsBound) {
  band_info_test::BuildOptions options;
  options.product.without("Equalizer", "Aux: Band 2 Gain");
  build(options);
  ASSERT_EQ(nullptr, panel->curveControllers[1]) << "the aux channel has no band controllers";

  panel->rebindBandInfoViewControls(4, 1);
  panel->connectAllBandsViewControls(4, 1);
  EXPECT_EQ(freqText(1)->getParam(), linked<Controller::FloatParam>("Frequency", 1, 4));
  EXPECT_EQ(gainText(1)->getParam(), linked<Controller::FloatParam>("Gain", 1, 4));
  EXPECT_TRUE(qSlider(1)->hasDefaultController());
  EXPECT_EQ(undoTexts(1, "Q Slider").first, "EQ S/R Band 5 Q");
  EXPECT_TRUE(allBands<UI::ScrubText>(1, "Band %1 Q Scrub Text", 4)->hasDefaultController());
  // Without the band's shape view and its group controller the band info
  // view follows the enable flag alone; the column follows the shape too.
  enable(1, 4)->set(true);
  linked<Controller::EnumParam>("Shape", 1, 4)->set(7);  // Brickwall Low-Pass
  EXPECT_TRUE(freqText(1)->isEnabled());
  EXPECT_TRUE(allBands(1, "Band %1 Gain Disabled Text", 4)->isVisible());
  enable(1, 4)->set(false);
  EXPECT_FALSE(freqText(1)->isEnabled());
  EXPECT_FALSE(allBands(1, "Band %1 Freq Scrub Text", 4)->isEnabled());

  panel->rebindBandInfoViewControls(1, 1);
  EXPECT_TRUE(gainText(1)->hasDefaultController());
  EXPECT_EQ(freqText(1)->getParam(), linked<Controller::FloatParam>("Frequency", 1, 1));
}

// A band index past the last band changes nothing and is logged.
TEST_F(BandViewsRobustness, ABandPastTheLastChangesNothing) {
  build();
  panel->rebindBandInfoViewControls(1, 1);
  UI::Panel::clearBindingFailures();
  panel->rebindBandInfoViewControls(8, 1);
  panel->connectAllBandsViewControls(8, 1);
  EXPECT_EQ(2u, UI::Panel::bindingFailureCount());
  EXPECT_EQ(freqText(1)->getParam(), linked<Controller::FloatParam>("Frequency", 1, 1));
  EXPECT_TRUE(panel->bandShapeViews[1][1]->isVisible());
  enable(1, 1)->set(true);
  EXPECT_TRUE(freqText(1)->isEnabled());
  enable(1, 1)->set(false);
  EXPECT_FALSE(freqText(1)->isEnabled());
}

}  // namespace
