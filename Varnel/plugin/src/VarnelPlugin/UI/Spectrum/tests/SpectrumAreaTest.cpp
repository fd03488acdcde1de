/*
 * Exercises the spectrum area as a user would, with real parameter state, a real meter element and
 * a preference store behind it. Mouse presses, drags and hovers go in through the frame, menus are
 * answered by clicks queued beforehand, and spectra arrive either through the meter's result
 * signal or by processing a sine. The results are read back from the scales, the state parameters,
 * the stored scale types, the view's held peaks and the readout's text. A test creates the area
 * with make() first, since the fixture starts with none and its destructor deletes the one it
 * stored.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumArea.h"

#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumState.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumView.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/tests/SpectrumTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "controller/Param.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/Menu.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Ormelin::DSP::Meter::SpectrumState::SpectrumState;
using UI::Point;
using UI::Rect;
using UI::Varnel::SpectrumArea;
using UI::Varnel::SpectrumPanel;
using Range = value_range<float>;
using Spectrum = Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrum;
using HudState_ = DSP::HudState::HudState;

// The process id keeps parallel runs apart and the counter keeps stores within one run apart, so a
// scale type stored by one test never becomes the starting type of another.
String uniqueDomain() {
  static int n = 0;
  return String("com.tessaly.spectrum-area-test.%1.%2").Arg(static_cast<int>(::getpid())).Arg(++n);
}

std::string str(const String& s) { return s.StdString(); }

// A panel stand-in of 400 x 300 at the frame's origin with the area at
// (10, 20), 300 x 200: the plot is 272 x 181.
class SpectrumAreaTest : public widget_test::HostedFixture {
 protected:
  SpectrumAreaTest() {
    useTestFonts();
    canvas->setPalette(new UI::VarnelPalette());
    panel = new UI::Window(frame, root, "Panel");
    panel->setBounds(0, 0, 400, 300);
  }
  // The area goes before the panel it was created in, while that parent still exists. Either
  // delete is harmless on null, which matters for tests that leave area unset.
  ~SpectrumAreaTest() override {
    delete area;
    delete panel;
    for (int i = 0; i < 2; ++i) spectrum.UpdateUI();
    // The separator is set through a static function and so outlives the fixture. The readout test
    // leaves a comma behind, which would otherwise reach the number formatting of later tests.
    String::SetDecimalSeparatorForTesting(0);
  }

  // Hands the area to the caller without storing it, so a test can build a second one over another
  // state or store. That caller must delete it before the state and store it points to go away.
  SpectrumArea* make(HudState_& s, Util::ConfigFile* store) {
    auto* a = new SpectrumArea(frame, panel, "Hud Spectrum", &spectrum, &s, &spectrumState, 48000.0f, store);
    a->setBounds(10, 20, 300, 200);
    return a;
  }
  // Stores the area for the destructor to delete. Call it once per test, as a second call would
  // overwrite the pointer to the first area.
  SpectrumArea* make() { return area = make(state, &prefs); }

  Controller::ControllerSet* cs() { return state.GetControllerSet(); }
  Controller::FloatParam* stateFloat(const char* n) { return cs()->getFloatController(String(n)); }
  // Reads the state's parameters, not the scale, so a test can check both ends of the link between
  // an axis and the state.
  Range freqParams() {
    return Range(stateFloat("Spectrum Frequency Range Minimum")->get(),
                 stateFloat("Spectrum Frequency Range Maximum")->get());
  }
  Range magParams() {
    return Range(stateFloat("Spectrum Magnitude Range Minimum")->get(),
                 stateFloat("Spectrum Magnitude Range Maximum")->get());
  }
  // The readout switch lives in the spectrum state while the two maximising parameters live in the
  // HUD state. The readout test expects panel index 2 to be the spectrum.
  void maximise(bool readout, bool maximized, unsigned panelIndex) {
    spectrumState.GetControllerSet()->getBoolController(String("Readout"))->set(readout);
    cs()->getBoolController(String("Is Panel Maximized"))->set(maximized);
    cs()->getEnumController(String("Maximized Panel"))->set(panelIndex);
  }
  bool mouse(unsigned type, Point p, unsigned flags) { return frame->handleMouseEvent(type, p, flags, 0); }
  // One press, one move and one release in frame coordinates. The release carries no button flag
  // because the button is up by then.
  void drag(Point from, Point to) {
    mouse(UI::MouseLeftDown, from, UI::EventFlagButton);
    mouse(UI::MouseMove, to, UI::EventFlagButton);
    mouse(UI::MouseLeftUp, to, 0);
  }
  // The mouse over a frame point, then one timer pass of the frame.
  void hover(Point p) {
    // The platform takes screen coordinates. The frame's origin counts as (100, 200) on the
    // screen, so frame point (5, 7) becomes (105, 207).
    platform().setMouseScreenPosition(Point(100 + p.x, 200 + p.y));
    frame->onIdle();
  }
  // Answers the menu that the next right press shows by clicking its entries in turn.
  void clickInNextMenu(std::vector<unsigned> entries) {
    // Call this before the press that shows the menu. One run is queued per entry, and the index
    // is captured by value because the vector is gone once this function returns.
    for (unsigned index : entries) {
      platform().queueRun([index] {
        // The showing menu is looked up when the run executes, not when it is queued, so a second
        // entry is clicked in the submenu that the first one opened.
        UI::Frame* f = UI::Native::getShowingMenuFrame();
        // A fatal assertion in a lambda leaves only the lambda. The test goes on, but the run
        // stops before it uses a null frame.
        ASSERT_NE(f, nullptr) << "no menu is showing";
        const Rect r = UI::Native::getShowingMenuItemRect(index);
        UI::Native::ScriptedEvent e;
        e.target = f->getHostWindow();
        e.mouse.x = (r.left + r.right) / 2;
        e.mouse.y = (r.top + r.bottom) / 2;
        for (UI::Native::ScriptedEvent::Kind k : {UI::Native::ScriptedEvent::LeftDown, UI::Native::ScriptedEvent::LeftUp}) {
          e.kind = k;
          platform().deliver(e);
        }
      });
    }
  }
  static ::testing::AssertionResult matchesGolden(const golden::Pixels& pixels, const char* name) {
    return golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png",
                                 TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2);
  }
  Point centreOf(UI::Window* w) {
    return w->getAbsolutePosition() + Point(w->getWidth() / 2, w->getHeight() / 2);
  }

  // Members are destroyed in reverse order, after the destructor body. The host is declared first
  // because the states and the meter hold its address and must go before it.
  TestSupport::TestElementHost host{String("Spectrum area test"), 4096};
  HudState_ state{&host, DSP::kChannelConfigStereo, 48000.0f};
  SpectrumState spectrumState{&host, DSP::kChannelConfigStereo, 48000.0f};
  Spectrum spectrum{&host, DSP::kChannelConfigStereo, 0, 48000.0f};
  Util::ConfigFile prefs{uniqueDomain()};
  UI::Window* panel = nullptr;
  SpectrumArea* area = nullptr;
};

TEST_F(SpectrumAreaTest, RulersRunBesideThePlotAndTheGridLiesUnderTheSpectrum) {
  make();
  UI::Window* view = area->getView();
  // Rect takes left, right, top, bottom with both ends inside, so 0 to 271 is 272 columns. The
  // magnitude ruler has the other 28 of the 300 columns, and the frequency ruler 19 of the 200
  // rows.
  EXPECT_EQ(view->getRect(), Rect(0, 271, 0, 180));
  EXPECT_EQ(area->getFreqRuler()->getRect(), Rect(0, 271, 181, 199));
  EXPECT_EQ(area->getMagRuler()->getRect(), Rect(272, 299, 0, 180));
  EXPECT_EQ(area->getOverlay()->getRect(), view->getRect());
  // Bottom to top.
  const std::vector<UI::Window*> order = {area->getMagRuler(), area->getFreqRuler(), area->getOverlay(), view};
  EXPECT_EQ(std::vector<UI::Window*>(area->getChildren().begin(), area->getChildren().end()), order);
  for (UI::Window* w : {view, static_cast<UI::Window*>(area->getOverlay()), static_cast<UI::Window*>(area->getReadout())})
    EXPECT_EQ(w->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry) << str(w->getName());
  EXPECT_EQ(str(area->getOverlay()->getName()), "Hud EQ Gridline Overlay");
  EXPECT_FALSE(area->getOverlay()->showZeroLine);
  EXPECT_EQ(area->getFreqRuler()->getOwnAlpha(), 128);
  EXPECT_TRUE(area->getFreqRuler()->edgeLine);
  EXPECT_TRUE(area->getMagRuler()->edgeLine);
  EXPECT_EQ(area->getFreqScale()->laneCount, 1u);

  // The readout is the panel's child, 41 pixels in from the area's right edge and 5 down.
  UI::Varnel::SpectrumReadout* readout = area->getReadout();
  EXPECT_EQ(readout->getParent(), panel);
  // The expected width is that of the format with blanks in place of both numbers, so the box does
  // not depend on the current reading.
  EXPECT_EQ(readout->getWidth(),
            UI::Text::measureText(frame, String("%1 dB %1 Hz").Arg(String("           ")).Arg(String("         ")),
                                  checked_value<unsigned int>())
                .width);
  // In panel coordinates the area's last column is 10 + 299 = 309, and 41 less gives 268. The top
  // is 20 + 5 = 25.
  EXPECT_EQ(readout->getRect().right, 10 + 299 - 41);
  EXPECT_EQ(readout->getRect().top, 25);
  EXPECT_FALSE(readout->isEnabled());
  // Moving and resizing the area must carry the readout along although it is not the area's child.
  // The rulers keep their thickness, so the plot becomes 320 - 28 = 292 by 250 - 19 = 231.
  area->setBounds(30, 20, 320, 250);
  EXPECT_EQ(readout->getRect().right, 30 + 319 - 41);
  EXPECT_EQ(view->getRect(), Rect(0, 291, 0, 230));
}

TEST_F(SpectrumAreaTest, TheAxesAreTheStateRangesAndADragOverThePlotZoomsThem) {
  make();
  EXPECT_EQ(area->getFreqScale()->getRange(), Range(20.0f, 20000.0f));
  EXPECT_EQ(area->getMagScale()->getRange(), Range(-130.0f, 0.0f));
  // A restored state moves the axes.
  stateFloat("Spectrum Magnitude Range Maximum")->set(-10.0f);
  EXPECT_EQ(area->getMagScale()->getRange(), Range(-130.0f, -10.0f));
  stateFloat("Spectrum Magnitude Range Maximum")->set(0.0f);

  // The held peaks of a shown spectrum start again on a press over the plot.
  auto record = spectrum_test::makeRecord(4096, 2049, [](unsigned, size_t) { return spectrum_test::amp(-20.0); });
  // Emitting the signal directly shows a chosen spectrum without any audio being processed. The
  // record is kept alive by the local pointer for the rest of the test.
  spectrum.resultSignal(&spectrum, std::vector<spectrum_test::Result*>{record.get()});
  UI::MemoryDrawContext dc("Spectrum");
  dc.setSize(UI::Size(272, 181), 1.0f);
  // Drawing is what updates the held peaks, so without this call there would be nothing for the
  // press to reset.
  area->getView()->draw(dc);
  const int h = area->getView()->getHeight();
  ASSERT_FALSE(area->getView()->heldRows.empty());
  // A held row of h, one past the last row of the plot, means that no peak is held. A smaller row
  // proves that the draw has set one.
  ASSERT_LT(area->getView()->heldRows[100], h);

  const Point origin = area->getAbsolutePosition();
  // A click is no zoom.
  drag(origin + Point(100, 50), origin + Point(110, 60));
  // The 10 pixel drag is too short to zoom, yet its press has already cleared the held peak.
  EXPECT_EQ(area->getView()->heldRows[100], h);
  EXPECT_EQ(freqParams(), Range(20.0f, 20000.0f));
  EXPECT_EQ(magParams(), Range(-130.0f, 0.0f));

  const UI::FreqScale& f = *area->getFreqScale();
  const UI::MagScale& m = *area->getMagScale();
  // The expected ranges are taken from the scales before the drag, because the drag changes those
  // scales. Area offsets serve as plot pixels since the plot starts at the area's origin.
  const Range freq(float(f.getFreqAtPixel(0, true, 40)), float(f.getFreqAtPixel(0, true, 200)));
  // Rows count downwards, so the lower row 150 gives the minimum and row 30 the maximum.
  const Range mag(float(m.getMagAtPixel(true, 150)), float(m.getMagAtPixel(true, 30)));
  // Dragging from the upper right to the lower left checks that the ranges come out in rising
  // order whatever the direction.
  drag(origin + Point(200, 30), origin + Point(40, 150));
  EXPECT_EQ(freqParams(), freq);
  EXPECT_EQ(magParams(), mag);
  EXPECT_EQ(area->getFreqScale()->getRange(), freq);

  // The corner under neither ruler is the area's own: a press there resets the peaks too.
  area->getView()->heldRows[100] = 0;
  // The point lies right of column 271 and below row 180. The frequency ruler ends at that column
  // and the magnitude ruler at that row, so neither takes the press.
  EXPECT_TRUE(mouse(UI::MouseLeftDown, origin + Point(290, 195), UI::EventFlagButton));
  mouse(UI::MouseLeftUp, origin + Point(290, 195), 0);
  EXPECT_EQ(area->getView()->heldRows[100], h);
}

TEST_F(SpectrumAreaTest, APressOverThePlotOrTheCornerStartsTheAveragingAgain) {
  make();
  // "Infinite" averaging without overlap: each 4096-frame block is one frame of the mean.
  spectrum.SetEnumParam(DSP::kUIThread, Spectrum::kOverlap, 0);
  spectrum.SetEnumParam(DSP::kUIThread, Spectrum::kAverageWindowSize, Spectrum::kInfinite);
  const unsigned bin = 64;
  // Bin 64 is 64 * 48000 / 4096 = 750 Hz, exactly 64 cycles per block. Every block therefore has
  // the same phase and puts the sine on the centre of the bin.
  const double hz = bin * 48000.0 / 4096;
  std::vector<std::vector<float>> buffers(2, std::vector<float>(4096));
  float* channels[2] = {buffers[0].data(), buffers[1].data()};
  uint64_t position = 0;
  // Processes whole blocks, lets the UI side take the result after each, and returns the sine's
  // bin from output 0. The position carries on between calls, so the sine has no jump.
  auto feed = [&](double amplitude, unsigned blocks) {
    for (unsigned k = 0; k < blocks; ++k, position += 4096) {
      for (auto& b : buffers)
        for (unsigned i = 0; i < 4096; ++i)
          b[i] = float(amplitude * std::sin(2.0 * M_PI * hz * double(position + i) / 48000.0));
      spectrum.Process(4096, channels);
      spectrum.UpdateUI();
    }
    return spectrum.GetOutput(0)[bin];
  };
  // Three loud blocks fill the mean. One quiet block then leaves about (3 * 0.8 + 0.2) / 4 = 0.65,
  // or 0.81 of the loud level, and a mean of powers gives 0.875; both clear the 0.7 limit.
  const float loud = feed(0.8, 3);
  ASSERT_GT(loud, 0.0f);
  // Without a reset one quiet frame still reads close to the loud mean.
  EXPECT_GT(feed(0.2, 1) / loud, 0.7f);

  const Point origin = area->getAbsolutePosition();
  struct Press {
    const char* where;
    Point at;
  };
  for (const Press& p : {Press{"over the plot", Point(100, 50)}, Press{"on the corner", Point(290, 195)}}) {
    SCOPED_TRACE(p.where);
    // The mean is made loud again before each press. After the first round it holds just one quiet
    // frame, so a corner press that did nothing would still read 0.2 / 0.8 = 0.25 and pass.
    feed(0.8, 3);
    mouse(UI::MouseLeftDown, origin + p.at, UI::EventFlagButton);
    mouse(UI::MouseLeftUp, origin + p.at, 0);
    // The mean starts again: one quiet frame reads a quarter of the loud level.
    EXPECT_NEAR(feed(0.2, 1) / loud, 0.25f, 0.02f);
  }
}

TEST_F(SpectrumAreaTest, RulerMenusPickTheScaleTypeOrZoomOutFully) {
  make();
  struct Item {
    std::string text;
    unsigned answer;
    bool checked;
  };
  // Each entry with the root's answer when it is chosen.
  auto items = [](UI::Native::PopupMenu& root, UI::Native::PopupMenu& menu) {
    // Choosing in the submenu must surface as the root's answer, which is why the answer is read
    // from the root. The fallback 999 makes an entry without an answer fail the comparison.
    std::vector<Item> out;
    for (unsigned k = 0; k < menu.getItemCount(); ++k) {
      menu.choose(k);
      out.push_back({str(menu.getItems()[k].text), root.getChosen().value_or(999u), menu.getItems()[k].checked});
    }
    return out;
  };
  const std::shared_ptr<UI::Native::PopupMenu> magMenu = area->buildMagnitudeMenu();
  ASSERT_EQ(magMenu->getItemCount(), 3u);
  EXPECT_EQ(str(magMenu->getItems()[0].text), "Magnitude Scale");
  EXPECT_TRUE(magMenu->getItems()[1].separator);
  EXPECT_EQ(str(magMenu->getItems()[2].text), "Zoom Out Full");
  const std::vector<Item> magTypes = items(*magMenu, *magMenu->getItems()[0].submenu);
  magMenu->choose(2);
  EXPECT_EQ(magMenu->getChosen(), checked_value<unsigned int>(SpectrumArea::kZoomOutItem));
  ASSERT_EQ(magTypes.size(), 3u);
  const char* const magNames[] = {"Decibel", "90 dB + Inf.", "120 dB + Inf."};
  for (unsigned t = 0; t < 3; ++t) {
    EXPECT_EQ(magTypes[t].text, magNames[t]);
    // The answers for scale types start at 3, so a type is its answer minus 3; 5 in the magnitude
    // menu is type 2, "120 dB + Inf.".
    EXPECT_EQ(magTypes[t].answer, 3 + t);
    EXPECT_EQ(magTypes[t].checked, t == 0);
  }
  const std::shared_ptr<UI::Native::PopupMenu> freqMenu = area->buildFrequencyMenu();
  const std::vector<Item> freqTypes = items(*freqMenu, *freqMenu->getItems()[0].submenu);
  ASSERT_EQ(freqTypes.size(), 6u);
  const char* const freqNames[] = {"Linear", "Mel", "Bark", "Log", "Extended Log", "Flat Log"};
  for (unsigned t = 0; t < 6; ++t) {
    EXPECT_EQ(freqTypes[t].text, freqNames[t]);
    EXPECT_EQ(freqTypes[t].answer, 3 + t);
    EXPECT_EQ(freqTypes[t].checked, t == 5) << "the stored default";
  }
  EXPECT_EQ(str(area->buildFrequencyMenu()->getItems()[0].text), "Frequency Scale");

  // What each answer does; none, or one the menu does not hold, changes nothing.
  struct Case {
    bool magnitude;
    checked_value<unsigned int> id;
    int magType, freqType;
    int storedMag, storedFreq;
  };
  // The rows run in order on one area and one store, so each expects what the earlier ones left. A
  // stored value of -1 means nothing has been written yet. Magnitude answer 6 would be type 3 and
  // frequency answer 9 type 6, both past the menus' last entries, so scale and store stay as they
  // were.
  const Case cases[] = {
      {true, checked_value<unsigned int>(), 0, 5, -1, -1},
      {true, checked_value<unsigned int>(6), 0, 5, -1, -1},
      {true, checked_value<unsigned int>(5), 2, 5, 2, -1},
      {true, checked_value<unsigned int>(3), 0, 5, 0, -1},
      {false, checked_value<unsigned int>(9), 0, 5, 0, -1},
      {false, checked_value<unsigned int>(3), 0, 0, 0, 0},
      {false, checked_value<unsigned int>(7), 0, 4, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.magnitude << " " << (c.id.valid() ? int(c.id.get()) : -1));
    if (c.magnitude)
      area->applyMagnitudeChoice(c.id);
    else
      area->applyFrequencyChoice(c.id);
    EXPECT_EQ(int(area->getMagScale()->scaleType), c.magType);
    EXPECT_EQ(int(area->getFreqScale()->scaleType), c.freqType);
    EXPECT_EQ(prefs.GetInt(String("SpectrumMagScaleType"), -1), c.storedMag);
    EXPECT_EQ(prefs.GetInt(String("SpectrumFreqScaleType"), -1), c.storedFreq);
  }

  // "Zoom Out Full" after a zoom gives back the parameters' defaults.
  area->getMagScale()->setRange(Range(-80.0f, -20.0f), false, true);
  area->getFreqScale()->setRange(Range(200.0f, 2000.0f), false);
  // Each menu zooms out its own axis. The frequency parameters still hold 200 to 2000 here, which
  // also shows that setting a scale's range writes through to the state.
  area->applyMagnitudeChoice(checked_value<unsigned int>(SpectrumArea::kZoomOutItem));
  EXPECT_EQ(magParams(), Range(-130.0f, 0.0f));
  EXPECT_EQ(freqParams(), Range(200.0f, 2000.0f));
  area->applyFrequencyChoice(checked_value<unsigned int>(SpectrumArea::kZoomOutItem));
  EXPECT_EQ(freqParams(), Range(20.0f, 20000.0f));
}

// A right press on a ruler shows its menu at the mouse; the type picked in
// one instance is the one the next instance starts with, the ranges stay
// each instance's own.
TEST_F(SpectrumAreaTest, TheTypePickedOnARulerIsTheNextInstancesStartingType) {
  make();
  // Flat Log is the starting type, so the scale is moved away from it first. Otherwise the later
  // check would pass even if the menu click did nothing.
  area->applyFrequencyChoice(checked_value<unsigned int>(3));  // Linear
  area->getMagScale()->setRange(Range(-70.0f, -10.0f), false, true);
  // Index 0 opens the submenu and 5 is clicked inside it. The clicks are queued before the press
  // so that they are waiting when the menu appears.
  clickInNextMenu({0, 5});  // "Frequency Scale", then "Flat Log"
  EXPECT_TRUE(mouse(UI::MouseRightDown, centreOf(area->getFreqRuler()), UI::EventFlagRightButton));
  mouse(UI::MouseRightUp, centreOf(area->getFreqRuler()), 0);
  EXPECT_EQ(area->getFreqScale()->scaleType, UI::FreqScaleType::FlatLog);
  EXPECT_EQ(prefs.GetInt(String("SpectrumFreqScaleType"), -1), 5);
  clickInNextMenu({2});  // "Zoom Out Full"
  EXPECT_TRUE(mouse(UI::MouseRightDown, centreOf(area->getMagRuler()), UI::EventFlagRightButton));
  mouse(UI::MouseRightUp, centreOf(area->getMagRuler()), 0);
  EXPECT_EQ(magParams(), Range(-130.0f, 0.0f));

  // Bark is type 2, so its answer is 5.
  area->applyFrequencyChoice(checked_value<unsigned int>(3 + 2));  // Bark, stored
  area->getFreqScale()->setRange(Range(100.0f, 1000.0f), false);
  // The second instance has its own state but shares the preference store, so the type carries
  // over and the range does not. It is declared after the state and is therefore destroyed first.
  HudState_ other{&host, DSP::kChannelConfigStereo, 48000.0f};
  std::unique_ptr<SpectrumArea> second(make(other, &prefs));
  EXPECT_EQ(second->getFreqScale()->scaleType, UI::FreqScaleType::Bark);
  EXPECT_EQ(second->getFreqScale()->getRange(), Range(20.0f, 20000.0f));
  EXPECT_EQ(area->getFreqScale()->getRange(), Range(100.0f, 1000.0f));
}

TEST_F(SpectrumAreaTest, StoredScaleTypesApplyAndTypesTheMenusDoNotOfferAreIgnored) {
  struct Case {
    int storedMag, storedFreq;  // -2: not stored
    UI::MagScaleType mag;
    UI::FreqScaleType freq;
  };
  // A missing entry and an unusable one end differently. With nothing stored the frequency axis
  // starts as Flat Log, while a stored -1 or 6 is ignored and leaves the scale at Extended Log.
  const Case cases[] = {
      {-2, -2, UI::MagScaleType::Decibel, UI::FreqScaleType::FlatLog},
      {2, 1, UI::MagScaleType::Db120PlusInf, UI::FreqScaleType::Mel},
      // The scale's linear law is no menu type; 6 is past the last law.
      {3, 6, UI::MagScaleType::Decibel, UI::FreqScaleType::ExtendedLog},
      {-1, -1, UI::MagScaleType::Decibel, UI::FreqScaleType::ExtendedLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.storedMag << " " << c.storedFreq);
    // Each case gets a fresh store, filled before the area is built because the types are applied
    // on construction. The store and the state are declared before the area, so they outlive it.
    Util::ConfigFile store(uniqueDomain());
    if (c.storedMag != -2) store.SetInt(String("SpectrumMagScaleType"), c.storedMag);
    if (c.storedFreq != -2) store.SetInt(String("SpectrumFreqScaleType"), c.storedFreq);
    HudState_ s{&host, DSP::kChannelConfigStereo, 48000.0f};
    std::unique_ptr<SpectrumArea> a(make(s, &store));
    EXPECT_EQ(a->getMagScale()->scaleType, c.mag);
    EXPECT_EQ(a->getFreqScale()->scaleType, c.freq);
  }
}

TEST_F(SpectrumAreaTest, TheReadoutShowsOnlyWhileTheSpectrumPanelIsMaximisedWithTheReadoutOn) {
  make();
  struct Case {
    bool readout, maximized;
    unsigned panelIndex;
    bool shown;
  };
  // The last row repeats the first to show that the readout comes back after being hidden, not
  // just that it can be hidden.
  const Case cases[] = {
      {true, true, 2, true},  {false, true, 2, false}, {true, true, 3, false},
      {true, false, 2, false}, {true, true, 0, false}, {true, true, 2, true},
  };
  for (const Case& c : cases) {
    maximise(c.readout, c.maximized, c.panelIndex);
    EXPECT_EQ(area->getReadout()->isVisible(), c.shown) << c.readout << c.maximized << c.panelIndex;
  }
}

TEST_F(SpectrumAreaTest, TheReadoutTextIsRebuiltOnlyWhenTheMouseMovesOverThePlotOrLeavesIt) {
  make();
  UI::Varnel::SpectrumReadout* readout = area->getReadout();
  UI::Text* label = readout->getLabel();
  const int right = readout->getWidth() - 1;
  // Hidden: the timer passes cost nothing.
  const Point plot = area->getView()->getAbsolutePosition();
  // Nothing is maximised yet, so the readout is hidden and the pass must leave its update count at
  // zero.
  hover(plot + Point(100, 50));
  EXPECT_EQ(readout->getTextUpdateCount(), 0u);
  EXPECT_EQ(str(label->getText()), "");

  maximise(true, true, 2);
  // Takes a point local to the plot and formats it from the live scales: one decimal for the
  // magnitude, none for the frequency. It uses the same String formatting, so the expected text
  // follows the separator set for the step.
  auto expected = [&](Point local) {
    const float mag = float(area->getMagScale()->getMagAtPixel(true, local.y));
    const float hz = float(area->getFreqScale()->getFreqAtPixel(0, true, local.x));
    return str(String("%1 dB %1 Hz").Arg(mag, 1, checked_value<char>('f')).Arg(hz, 0, checked_value<char>('f')));
  };
  struct Step {
    checked_value<Point> at;  // unset: outside the plot
    unsigned updates;
    char separator;
  };
  // The update counts are running totals. Clearing the text on leaving the plot counts as one
  // update, hence 3 at the first outside step and still 3 at the second.
  const Step steps[] = {
      {Point(100, 50), 1, '.'},  {Point(100, 50), 1, '.'},   // resting: no rebuild
      {Point(101, 50), 2, '.'},  {checked_value<Point>(), 3, '.'},
      {checked_value<Point>(), 3, '.'},  // still outside
      {Point(271, 180), 4, ','},  // the last pixel of the plot, with a comma separator
  };
  for (const Step& s : steps) {
    // The separator is set before the hover, since the text is built during that timer pass.
    String::SetDecimalSeparatorForTesting(s.separator);
    // Column 272 is the first one past the plot and belongs to the magnitude ruler.
    hover(s.at.valid() ? plot + s.at.get() : plot + Point(272, 100));
    SCOPED_TRACE(readout->getTextUpdateCount());
    EXPECT_EQ(readout->getTextUpdateCount(), s.updates);
    EXPECT_EQ(str(label->getText()), s.at.valid() ? expected(s.at.get()) : "");
    EXPECT_EQ(readout->getFrequency().valid(), s.at.valid());
    // Right-aligned in its box.
    EXPECT_EQ(label->getRect().right, right);
  }
  EXPECT_NE(str(label->getText()).find(','), std::string::npos);

  // Resting over the plot, a timer pass of the readout touches no heap.
  TestSupport::HeapCounter::Begin();
  // Just the timer passes stand before the count is taken, so no allocation by the test itself
  // gets into it.
  readout->onTimer(0);
  readout->onTimer(0);
  EXPECT_EQ(TestSupport::HeapCounter::End(), 0u);
  EXPECT_EQ(readout->getTextUpdateCount(), 4u);

  // "Musical Units" touches neither the readout nor the grid.
  const std::vector<int> ticks = area->getFreqRuler()->getLabelledTicks();
  const std::string text = str(label->getText());
  spectrumState.GetControllerSet()->getBoolController(String("Musical Units"))->set(true);
  hover(plot + Point(271, 180));
  EXPECT_EQ(str(label->getText()), text);
  EXPECT_EQ(area->getFreqRuler()->getLabelledTicks(), ticks);
}

TEST_F(SpectrumAreaTest, ThePanelHoldsTheAreaAndWithoutAPlugInTheAxesKeepTheirOwnRanges) {
  // Both pointers are null, so there are no parameters to read the axes from and the expected
  // ranges must come from the area itself.
  auto* p = new SpectrumPanel(frame, root, "Spectrum Hud Panel", nullptr, nullptr);
  p->setBounds(0, 0, 400, 300);
  EXPECT_EQ(str(p->getTitleText()->getText()), "Spectrum Analyzer");
  EXPECT_EQ(p->getMinimumWidth(), checked_value<int>(150));
  EXPECT_EQ(p->getMinimumHeight(), checked_value<int>(80));
  // Fatal because the lines below dereference the area.
  ASSERT_NE(p->getArea(), nullptr);
  EXPECT_EQ(p->getContent(), p->getArea());
  EXPECT_EQ(str(p->getArea()->getName()), "Hud Spectrum");
  EXPECT_EQ(p->getArea()->getReadout()->getParent(), p);
  EXPECT_FALSE(p->getArea()->getReadout()->isVisible());
  EXPECT_EQ(p->getArea()->getFreqScale()->getRange(), Range(20.0f, 20000.0f));
  EXPECT_EQ(p->getArea()->getMagScale()->getRange(), Range(-130.0f, 0.0f));
  EXPECT_EQ(p->getArea()->getFreqScale()->scaleType, UI::FreqScaleType::FlatLog);
  // Answer 4 is type 1. The choice must reach the scale even with no plug-in behind the panel.
  p->getArea()->applyMagnitudeChoice(checked_value<unsigned int>(4));
  EXPECT_EQ(p->getArea()->getMagScale()->scaleType, UI::MagScaleType::Db90PlusInf);
  delete p;
}

}  // namespace

namespace {

// A maximised panel with a spectrum peaking at 1 kHz, the axes zoomed by a
// drag, and the mouse over the peak: rulers, grid under the curve, readout.
TEST_F(SpectrumAreaTest, LooksAsDrawnWithASpectrumAndTheReadout) {
  panel->setBounds(0, 0, 320, 180);
  area = make(state, &prefs);
  area->setBounds(10, 10, 300, 160);
  maximise(true, true, 2);
  // Bins are 48000 / 4096 = 11.72 Hz apart, which puts 1 kHz at bin 85.3. The level rises from a
  // floor of -90 dB to about -30 dB there, and has fallen to about -68 dB six bins away.
  auto record = spectrum_test::makeRecord(4096, 2049, [](unsigned, size_t i) {
    const double d = (double(i) - 85.3) / 6.0;
    return spectrum_test::amp(-90.0 + 60.0 * std::exp(-d * d));
  });
  spectrum.resultSignal(&spectrum, std::vector<spectrum_test::Result*>{record.get()});
  const Point origin = area->getAbsolutePosition();
  drag(origin + Point(20, 5), origin + Point(250, 130));
  // The drag's press cleared the held peaks and its release moved both axes, so the record is
  // delivered again to be shown over the new ranges.
  spectrum.resultSignal(&spectrum, std::vector<spectrum_test::Result*>{record.get()});
  // The pixel is looked up after the zoom, since the drag has moved 1 kHz to another column. It
  // must be valid before it is read for the hover.
  const checked_value<int> peak = area->getFreqScale()->getPixelForFreq(0, true, 1000.0);
  ASSERT_TRUE(peak.valid());
  hover(area->getView()->getAbsolutePosition() + Point(peak.get(), 40));
  EXPECT_NE(str(area->getReadout()->getLabel()->getText()).find(" Hz"), std::string::npos);
  // The whole panel is rendered, not just the area, because the readout is the panel's child and
  // would be missing from the picture otherwise.
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(panel, 0xFF000000u), "varnel-spectrum-panel-320x180"));
}

}  // namespace
