// The main window as the application builds it: where its windows are, the
// host window's size, and pictures of the whole window.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/mainwindow/tests/FramePaint.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "TsAudio/Audio/Decode/Vodove/File.h"
#include "Vodove/Clip.h"
#include "app/dialogs/AppOption.h"
#include "app/dialogs/ExportDialog.h"
#include "app/dialogs/PresetGroup.h"
#include "app/session/SessionClipsView.h"
#include "app/session/TabClipView.h"
#include "app/views/TavroResizableTab.h"
#include "controller/Param.h"
#include "dsp/element/Element.h"
#include "app/session/TransportView.h"
#include "app/session/WaveformNavigationView.h"
#include "tests/support/DrawnTexts.h"
#include "tests/support/LayoutFaults.h"
#include "tests/support/PageControls.h"
#include "tests/support/GoldenImage.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/graphics/tests/FontTestSupport.h"
#include "ui/panels/chain/FilterGraphBox.h"
#include "ui/panels/chain/FilterGraphView.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/panels/presets/PresetWindowBase.h"
#include "ui/panels/presets/PresetReadout.h"
#include "ui/views/audio-canvas/Waveform.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

using TestSupport::layoutFaults;
using TestSupport::layout_faults::contains;
using TestSupport::layout_faults::path;

std::string describe(const UI::Rect& r) {
  return std::to_string(r.left) + ".." + std::to_string(r.right) + " x " + std::to_string(r.top) + ".." +
         std::to_string(r.bottom);
}

// Shown, and every window above it shown.
bool shownUpToTheFrame(const UI::Window* w) {
  for (; w; w = w->getParent())
    if (!w->isVisible()) return false;
  return true;
}

// A non-empty rectangle inside the parent's own area.
::testing::AssertionResult placedInsideParent(const UI::Window* w) {
  if (!w) return ::testing::AssertionFailure() << "missing";
  const UI::Rect r = w->getRect();
  const std::string name = w->getName().StdString();
  if (r.isEmpty()) return ::testing::AssertionFailure() << name << " has no area: " << describe(r);
  const UI::Window* parent = w->getParent();
  if (!parent) return ::testing::AssertionSuccess();
  if (r.left < 0 || r.top < 0 || r.right >= parent->getWidth() || r.bottom >= parent->getHeight())
    return ::testing::AssertionFailure() << name << " at " << describe(r) << " leaves "
                                         << parent->getName().StdString() << " of " << parent->getWidth() << " x "
                                         << parent->getHeight();
  return ::testing::AssertionSuccess();
}

class MainWindowLayout : public main_window_test::HostFixture {
 protected:
  void SetUp() override {
    previousDisplays = UI::setDisplaySource(&displays);
    HostFixture::SetUp();
  }
  void TearDown() override {
    HostFixture::TearDown();
    UI::setDisplaySource(previousDisplays);
  }

  // The canvas's fonts are the test fonts, so that pictures do not depend
  // on the machine's fonts; the window fills them in where none is given.
  void useTestFonts() {
    const float sizes[8] = {11.0f, 10.0f, 9.0f, 12.0f, 11.0f, 10.0f, 11.0f, 16.0f};
    for (unsigned i = 0; i < 8; ++i)
      canvas->createFont(i, font_test::testFont(i == 4 || i == 7 ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf", sizes[i]));
  }

  void build(const UI::DisplayInfo& display) {
    displays.setDisplays({display});
    openHost();
    buildWindow();
    turnLoop();
    settleLane();
  }

  UI::TavroMainWindow* panel() const { return window->getTavroMainWindow(); }

  // The named module's page made the shown one, the loop turned after it:
  // the page, or nullptr when no page has that name.
  UI::Window* showPage(const char* module) {
    const checked_value<unsigned int> index = UI::TavroMainWindow::getPanelIndex(String(module));
    if (!index.valid() || !panel()) return nullptr;
    panel()->setVisiblePanel(index.get());
    turnLoop();
    return panel()->getPanel(index.get());
  }

  // The module's "Processing Mode" set to mid/side.
  void splitIntoMidSide(const char* module) {
    DSP::Element* element = dsp->getDSPSet()->GetElement(String(module)).get();
    ASSERT_NE(element, nullptr) << module;
    Controller::EnumParam* mode = element->GetEnumController(String("Processing Mode"));
    ASSERT_NE(mode, nullptr) << module;
    mode->setInOneGesture(1u);
  }

  // A shown 300 x 60 window on the built window's current page, for trying
  // the walk on windows of a test's own; null when there is no page.
  UI::Window* walkProbe(const UI::DisplayInfo& display) {
    build(display);
    UI::Window* page = panel() ? panel()->currentPanel : nullptr;
    if (!page) return nullptr;
    auto* host = new UI::Window(window->getFrame(), page, String("Walk Probe"));
    host->setBounds(0, 0, 300, 60);
    host->show();
    return host;
  }

  // The frame drawn as the host window draws it.
  golden::Pixels paint() { return main_window_test::paintFrame(*window); }

  static ::testing::AssertionResult matchesGolden(const golden::Pixels& pixels, const char* name) {
    return golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png",
                                 TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2);
  }

  UI::HeadlessDisplaySource displays;
  UI::DisplaySource* previousDisplays = nullptr;
};

const UI::DisplayInfo kLargeDisplay{1, 0, 0, 1920, 1200};

// The suite panel fills the window below the waveform with its lane, its
// module pages, its meters and its preset and options buttons, all placed
// and shown.
TEST_F(MainWindowLayout, TheSuitePanelsWindowsArePlacedAndShown) {
  build(kLargeDisplay);
  UI::TavroMainWindow* p = panel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getRect(), UI::Rect(0, 1289, 260, 899));
  const struct {
    const char* what;
    const UI::Window* window;
  } parts[] = {{"lane", p->lane},
               {"page stack", p->panelStack},
               {"shown page", p->currentPanel},
               {"meters", p->ioPanel},
               {"presets button", p->presetsButton},
               {"options button", p->optionsButton},
               {"bypass button", p->bypassButton}};
  for (const auto& part : parts) {
    SCOPED_TRACE(part.what);
    ASSERT_NE(part.window, nullptr);
    EXPECT_TRUE(placedInsideParent(part.window));
    EXPECT_TRUE(shownUpToTheFrame(part.window));
    // Inside the panel, whatever windows lie between.
    const UI::Rect r = part.window->getFrameRect();
    const UI::Rect outer = p->getFrameRect();
    EXPECT_TRUE(r.left >= outer.left && r.right <= outer.right && r.top >= outer.top && r.bottom <= outer.bottom)
        << describe(r) << " in " << describe(outer);
  }
}

// The preset readout's text lies inside its frame, clear of the arrows and
// buttons beside it, and every window of the meters panel inside the panel.
TEST_F(MainWindowLayout, TheReadoutAndTheMetersPanelsWindowsLieInsideTheirFrames) {
  build(kLargeDisplay);
  UI::TavroMainWindow* p = panel();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(window->getPresetReadout(), nullptr);
  ASSERT_NE(p->presetReadout, nullptr);
  ASSERT_NE(p->ioPanel, nullptr);
  const auto inside = [](const UI::Rect& r, const UI::Rect& outer) {
    return r.left >= outer.left && r.right <= outer.right && r.top >= outer.top && r.bottom <= outer.bottom;
  };
  EXPECT_TRUE(inside(window->getPresetReadout()->getFrameRect(), p->presetReadout->getFrameRect()))
      << describe(window->getPresetReadout()->getFrameRect()) << " in "
      << describe(p->presetReadout->getFrameRect());
  const UI::Rect meters = p->ioPanel->getFrameRect();
  std::vector<const UI::Window*> pending(p->ioPanel->getChildren().begin(), p->ioPanel->getChildren().end());
  size_t checked = 0;
  while (!pending.empty()) {
    const UI::Window* w = pending.back();
    pending.pop_back();
    if (!w->isVisible()) continue;
    for (const UI::Window* c : w->getChildren()) pending.push_back(c);
    const UI::Rect r = w->getFrameRect();
    if (r.isEmpty()) continue;
    ++checked;
    EXPECT_TRUE(inside(r, meters)) << w->getName().StdString() << " at " << describe(r) << " in " << describe(meters);
  }
  EXPECT_GT(checked, 10u);
}

// The readout sizes itself to its text: a long name is shortened with "…"
// to the place the layout gave it, a short one is shown whole.
TEST_F(MainWindowLayout, APresetNameIsFittedToTheReadoutsPlaceInTheLayout) {
  useTestFonts();
  build(kLargeDisplay);
  UI::Text* readout = window->getPresetReadout();
  ASSERT_NE(readout, nullptr);
  const UI::Rect placed = readout->getLayoutRect();
  ASSERT_EQ(placed.width(), 292);
  const std::string name = "A Preset With A Name Much Too Long For The Readout Line Of The Main Window";
  ASSERT_GT(readout->measureTextWidth(String(name.c_str())), UI::PresetReadout::kWidth);
  UI::PresetReadout::show(readout, String(name.c_str()));
  const std::string shown = readout->getText().StdString();
  const std::string ellipsis = "\xE2\x80\xA6";
  ASSERT_GT(shown.size(), ellipsis.size());
  EXPECT_EQ(shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis), 0) << shown;
  EXPECT_EQ(shown.compare(0, 8, "A Preset"), 0) << shown;
  EXPECT_LE(readout->getWidth(), placed.width()) << shown;
  EXPECT_GT(readout->getWidth(), placed.width() - readout->measureTextWidth(String("WW"))) << shown;
  EXPECT_EQ(readout->getRect().left, placed.left);
  const UI::Rect frame = readout->getFrameRect();
  EXPECT_LE(frame.right, window->getTavroMainWindow()->presetReadout->getFrameRect().right) << describe(frame);

  UI::PresetReadout::show(readout, String("Warm"));
  EXPECT_EQ(readout->getText().StdString(), "Warm");
}

// Every text of the meters column lies whole inside the windows that clip
// it and one pixel at least from every other, with each level and gain
// readout showing the widest reading, "-99.9" (an empty readout stands for
// the one that shares its place: RMS or loudness).
TEST_F(MainWindowLayout, TheMetersColumnsTextsLieWholeAndApartAtTheirWidestReadings) {
  useTestFonts();
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  UI::IOPanel* io = panel()->ioPanel;
  ASSERT_NE(io, nullptr);
  std::vector<UI::Window*> pending{io};
  size_t widened = 0;
  while (!pending.empty()) {
    UI::Window* w = pending.back();
    pending.pop_back();
    for (UI::Window* c : w->getChildren()) pending.push_back(c);
    auto* readout = dynamic_cast<UI::GlyphText*>(w);
    const std::string name = w->getName().StdString();
    if (!readout || readout->getText().IsEmpty() || name.rfind("Scale Mark", 0) == 0) continue;
    readout->setText(String("-99.9"));
    ++widened;
  }
  EXPECT_GE(widened, 12u) << "eight level readouts and four gain readouts";
  const std::vector<TestSupport::DrawnText> texts = TestSupport::drawnTexts(io);
  ASSERT_GE(texts.size(), 20u);
  const auto what = [](const TestSupport::DrawnText& t) {
    return TestSupport::describe(t.window->getName().StdString() + " \"" + t.text + "\"", t.box);
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    const TestSupport::DrawnText& t = texts[i];
    if (UI::Window* cut = TestSupport::cutBy(t, io))
      ADD_FAILURE() << what(t) << " is cut by " << TestSupport::describe(cut->getName().StdString(), cut->getFrameRect());
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const UI::Rect& a = t.box;
      const UI::Rect& b = texts[j].box;
      EXPECT_TRUE(a.right + 1 < b.left || b.right + 1 < a.left || a.bottom < b.top || b.bottom < a.top)
          << what(t) << " touches " << what(texts[j]);
    }
  }
}

// The lane's label lies inside the lane with nothing of the lane over it
// but its tiles: the lane adds and removes modules through its tiles, so its
// caption-less add and remove buttons are not shown (unplaced, they sat on
// the label as a grey box and took presses at the lane's corner).
TEST_F(MainWindowLayout, NothingButTheLanesTilesLiesOnItsLabel) {
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  UI::FilterGraphView* lane = panel()->lane;
  ASSERT_NE(lane, nullptr);
  UI::Window* label = lane->findChild(String("Modules Label Text"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(placedInsideParent(label));
  EXPECT_TRUE(shownUpToTheFrame(label));
  ASSERT_NE(lane->getAddButton(), nullptr);
  ASSERT_NE(lane->getRemoveButton(), nullptr);
  EXPECT_FALSE(lane->getAddButton()->isVisible());
  EXPECT_FALSE(lane->getRemoveButton()->isVisible());
  const UI::Rect at = label->getFrameRect();
  size_t tiles = 0;
  for (UI::Window* w : lane->getChildren()) {
    if (w == label || !w->isVisible() || UI::Rect::intersect(w->getFrameRect(), at).isEmpty()) continue;
    if (dynamic_cast<UI::FilterGraphBox*>(w)) {
      ++tiles;
      continue;
    }
    ADD_FAILURE() << w->getName().StdString() << " at " << describe(w->getFrameRect()) << " lies on the label at "
                  << describe(at);
  }
  EXPECT_LE(tiles, 1u);
}

// The host window's content takes the layout's size where the display has
// room for it, and is cut to the display where it has not.
TEST_F(MainWindowLayout, TheHostWindowOpensAtTheLayoutsSizeFittedToTheDisplay) {
  const struct {
    UI::DisplayInfo display;
    bool fits;
  } cases[] = {{kLargeDisplay, true}, {UI::DisplayInfo{1, 0, 0, 1024, 700}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display.width);
    window.reset();
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
    build(c.display);
    const UI::Rect content = host->getContentRect();
    if (c.fits) {
      EXPECT_EQ(content.width(), 1290);
      EXPECT_EQ(content.height(), 900);
    }
    // The window fills what it was given.
    EXPECT_EQ(window->getWidth(), content.width());
    EXPECT_EQ(window->getHeight(), content.height());
    const UI::Rect screen = UI::getBestScreenRect(content);
    EXPECT_GE(content.left, screen.left) << describe(content) << " on " << describe(screen);
    EXPECT_GE(content.top, screen.top) << describe(content) << " on " << describe(screen);
    EXPECT_LE(content.right, screen.right) << describe(content) << " on " << describe(screen);
    EXPECT_LE(content.bottom, screen.bottom) << describe(content) << " on " << describe(screen);
  }
}

// Every window the transport row and the clip strip make is placed by the
// layout inside its parent.
TEST_F(MainWindowLayout, TheTransportAndClipStripChildrenArePlacedInsideTheirParents) {
  build(kLargeDisplay);
  UI::Window* transport = window->getTransportView();
  UI::Window* clips = window->getSessionClipsView();
  ASSERT_NE(transport, nullptr);
  ASSERT_NE(clips, nullptr);
  UI::Window* time = transport->findChild(String("Transport Track Time View"));
  ASSERT_NE(time, nullptr);
  UI::Window* scroll = clips->findChild(String("Clip Tabs Scroll View"));
  ASSERT_NE(scroll, nullptr);
  const struct {
    UI::Window* parent;
    const char* name;
  } children[] = {
      {transport, "Transport Buttons Background"},
      {transport, "Play Button"},
      {transport, "Pause Button"},
      {transport, "Loop Button"},
      {transport, "Follow Playhead Button"},
      {transport, "Stop Button"},
      {transport, "Skip Back Button"},
      {transport, "Skip Forward Button"},
      {transport, "Transport Track Time View"},
      {time, "Track View Background Image"},
      {time, "Current Time Readout"},
      {time, "Total Time Readout"},
      {time, "Track Number"},
      {clips, "Clip Tabs Scroll View"},
      {clips, "Add Track Button"},
      {clips, "Remove Track Button"},
      {clips, "Scroll Right Button"},
      {clips, "Scroll Left Button"},
  };
  EXPECT_TRUE(placedInsideParent(transport));
  EXPECT_TRUE(placedInsideParent(clips));
  std::vector<UI::Rect> buttons;
  for (const auto& c : children) {
    SCOPED_TRACE(c.name);
    UI::Window* child = c.parent->findChild(String(c.name));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getParent(), c.parent);
    EXPECT_TRUE(placedInsideParent(child));
    EXPECT_TRUE(shownUpToTheFrame(child));
    const std::string name = c.name;
    if (c.parent == transport && name.size() > 7 && name.compare(name.size() - 7, 7, " Button") == 0)
      buttons.push_back(child->getRect());
  }
  // The seven transport keys do not cover each other.
  for (size_t i = 0; i < buttons.size(); ++i)
    for (size_t j = i + 1; j < buttons.size(); ++j)
      EXPECT_TRUE(buttons[i].right < buttons[j].left || buttons[j].right < buttons[i].left ||
                  buttons[i].bottom < buttons[j].top || buttons[j].bottom < buttons[i].top)
          << describe(buttons[i]) << " and " << describe(buttons[j]);
  // The readout sits beside the keys, not over them.
  for (const UI::Rect& b : buttons) EXPECT_LT(b.right, time->getRect().left) << describe(b);
}

// The whole window, empty and with a track whose equalizer is shown; each
// picture is looked at before its reference is committed.
TEST_F(MainWindowLayout, TheWholeWindowMatchesItsReferences) {
  useTestFonts();
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  const golden::Pixels empty = paint();
  ASSERT_EQ(empty.width, 1290);
  ASSERT_EQ(empty.height, 900);
  EXPECT_TRUE(matchesGolden(empty, "main_window_empty"));

  project->newUntitledProject();
  importAndWait({source("one.wav")}, 1);
  ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() != nullptr; }));
  const checked_value<unsigned int> equalizer = UI::TavroMainWindow::getPanelIndex(String("Equalizer"));
  ASSERT_TRUE(equalizer.valid());
  panel()->setVisiblePanel(equalizer.get());
  for (int i = 0; i < 10; ++i) {
    pump();
    turnLoop();
  }
  // A worker draws the waveform: the picture is taken once it has drawn
  // every column (a loaded machine was seen to be slower than the turns above).
  UI::Waveform* waveform = window->getWaveformView() ? window->getWaveformView()->getWaveform() : nullptr;
  ASSERT_NE(waveform, nullptr);
  EXPECT_TRUE(pumpUntil(
      [&] {
        turnLoop();
        const std::shared_ptr<UI::AudioCalculator>& c = waveform->getCalculator();
        return c && c->getPixelLength() > 0 && c->getFinalColumns() >= c->getPixelLength();
      },
      50000))
      << "the waveform was not drawn";
  EXPECT_TRUE(matchesGolden(paint(), "main_window_equalizer"));
}

}  // namespace

namespace {

// The walk itself: a slider group whose caption lies inside it (as wide as
// the group, the caption at its left end) is a fault only the slider's
// pixels show; the same group with its caption moved left of it is none.
TEST_F(MainWindowLayout, TheWalkFindsASliderKnobOverItsCaptionInsideItsGroup) {
  UI::Window* host = walkProbe(kLargeDisplay);
  ASSERT_NE(host, nullptr);
  auto* group = new UI::TavroSliderGroup(window->getFrame(), host, String("Probe Slider"), String("Caption"),
                                         UI::OrientationHorizontal, nullptr);
  group->setBounds(10, 10, 150, 30);
  turnLoop();
  const auto paintsOver = [&]() {
    size_t n = 0;
    for (const std::string& fault : layoutFaults(host, host->getFrameRect())) n += contains(fault, " paints ");
    return n;
  };
  ASSERT_NE(group->getLabel(), nullptr);
  ASSERT_EQ(group->getLabel()->getParent(), host);
  EXPECT_GE(paintsOver(), 1u) << "the knob at its low end over the caption";
  group->setBounds(80, 10, 150, 30);
  group->setLabelOffset(-70, 0);
  turnLoop();
  EXPECT_EQ(paintsOver(), 0u);
  for (const std::string& fault : layoutFaults(host, host->getFrameRect())) ADD_FAILURE() << fault;
  delete host;
}

// The walk itself: a check box's caption may lie partly over its own box,
// but a caption reaching over another sibling is a fault.
TEST_F(MainWindowLayout, TheWalkLetsACheckBoxCaptionOverItsOwnBoxOnly) {
  UI::Window* host = walkProbe(kLargeDisplay);
  ASSERT_NE(host, nullptr);
  auto* box = new UI::CheckBox(window->getFrame(), host, String("Probe Box"), String("Caption"), nullptr);
  box->setBounds(10, 10, 25, 14);
  box->show();
  turnLoop();
  UI::Window* caption = box->getLabelWindow();
  ASSERT_NE(caption, nullptr);
  ASSERT_EQ(caption->getParent(), host);
  const auto captionFaults = [&]() {
    std::vector<std::string> found;
    for (const std::string& fault : layoutFaults(host, host->getFrameRect()))
      if (contains(fault, "Probe Box Label Text")) found.push_back(fault);
    return found;
  };
  for (const std::string& fault : captionFaults()) ADD_FAILURE() << fault;
  const UI::Rect c = caption->getRect();
  ASSERT_FALSE(c.isEmpty());
  auto* neighbour = new UI::Window(window->getFrame(), host, String("Neighbour"));
  neighbour->setBounds(c.left + c.width() / 2, c.top, c.width(), c.height());
  neighbour->show();
  EXPECT_EQ(captionFaults().size(), 1u) << "the caption half over a window beside it";
  delete host;
}

// The faults of every shown window of the main window (its own and the
// waveform strip's) with the page of each module shown in turn.
void expectPagesPlaced(UI::MainWindow& window, UI::TavroMainWindow& panel, std::initializer_list<const char*> modules) {
  const UI::Rect all(0, window.getWidth() - 1, 0, window.getHeight() - 1);
  for (const char* module : modules) {
    SCOPED_TRACE(module);
    const checked_value<unsigned int> index = UI::TavroMainWindow::getPanelIndex(String(module));
    ASSERT_TRUE(index.valid());
    panel.setVisiblePanel(index.get());
    for (int i = 0; i < 15; ++i) UI::Native::getPlatformSupport().getMainLoop().turn(false);
    ASSERT_EQ(panel.currentPanel, panel.getPanel(index.get()));
    size_t walked = 0;
    for (UI::Window* top : window.getFrame()->getTopLevelWindows()) {
      if (!top->isVisible()) continue;
      ++walked;
      for (const std::string& fault : layoutFaults(top, all)) ADD_FAILURE() << fault;
    }
    EXPECT_GE(walked, 2u) << "the window and the waveform strip";
  }
}

TEST_F(MainWindowLayout, EveryShownWindowLiesInItsParentAndClearOfItsSiblings) {
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  expectPagesPlaced(*window, *panel(), {"Equalizer", "Maximizer"});
}

// The equalizer's row of the selected band names its readouts and their
// units and greys them while that band is off; switched on in digital mode
// (every control shown) the row's windows stay inside the page.
TEST_F(MainWindowLayout, TheSelectedBandsReadoutsAreNamedAndGreyedWhileTheBandIsOff) {
  useTestFonts();
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  panel()->setVisiblePanel(UI::TavroMainWindow::kEqualizerPanel);
  turnLoop();
  UI::Window* page = panel()->getPanel(UI::TavroMainWindow::kEqualizerPanel);
  ASSERT_NE(page, nullptr);
  UI::Window* row = nullptr;
  if (UI::Window* main = page->findChild(String("Main Processing Container")))
    if (UI::Window* view = main->findChild(String("Main View Container")))
      row = view->findChild(String("Band Controls Container"));
  ASSERT_NE(row, nullptr);
  DSP::Element* equalizer = dsp->getDSPSet()->GetElement(String("Equalizer")).get();
  ASSERT_NE(equalizer, nullptr);
  Controller::BoolParam* bandOn = equalizer->GetBoolController(String("Band 1 Enable"));
  Controller::EnumParam* mode = equalizer->GetEnumController(String("EQ Mode"));
  ASSERT_NE(bandOn, nullptr);
  ASSERT_NE(mode, nullptr);
  ASSERT_FALSE(bandOn->get());

  const struct {
    const char* readout;
    const char* caption;
    const char* units;
  } readouts[] = {{"Freq Scrub Text", "Frequency", "Hz"}, {"Gain Scrub Text", "Gain", "dB"}};
  const auto text = [](UI::Window* w) {
    auto* t = dynamic_cast<UI::Text*>(w);
    return t ? t->getText().StdString() : std::string("(none)");
  };
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "band on" : "band off");
    if (on) {
      bandOn->setInOneGesture(true);
      mode->setInOneGesture(1u);
      turnLoop();
    }
    for (const auto& r : readouts) {
      SCOPED_TRACE(r.readout);
      UI::Window* readout = row->findChild(String(r.readout));
      ASSERT_NE(readout, nullptr);
      UI::Window* caption = row->findChild(String(r.readout) + String(" Auto Label"));
      UI::Window* units = readout->findChild(String(r.readout) + String(" Unit Label"));
      ASSERT_NE(caption, nullptr);
      ASSERT_NE(units, nullptr);
      EXPECT_EQ(text(caption), r.caption);
      EXPECT_EQ(text(units), r.units);
      EXPECT_EQ(readout->isEnabled(), on);
      EXPECT_EQ(caption->getOwnAlpha() == 255, on) << int(caption->getOwnAlpha());
    }
    // The sliders beside them are named too, under their tracks, as the
    // readouts are.
    const struct {
      const char* slider;
      const char* caption;
    } sliders[] = {{"Q Slider", "Q"}, {"Phase Slider", "Phase"}};
    const UI::Window* frequencyCaption = row->findChild(String("Freq Scrub Text Auto Label"));
    for (const auto& s : sliders) {
      SCOPED_TRACE(s.slider);
      auto* slider = dynamic_cast<UI::SliderGroup*>(row->findChild(String(s.slider)));
      ASSERT_NE(slider, nullptr);
      UI::Text* caption = slider->getLabel();
      ASSERT_NE(caption, nullptr);
      EXPECT_EQ(caption->getText().StdString(), s.caption);
      EXPECT_TRUE(shownUpToTheFrame(caption) && shownUpToTheFrame(slider));
      EXPECT_GT(caption->getRect().top, slider->getRect().bottom);
      if (frequencyCaption) { EXPECT_LE(std::abs(caption->getRect().top - frequencyCaption->getRect().top), 1); }
    }
    const UI::Rect all(0, window->getWidth() - 1, 0, window->getHeight() - 1);
    for (const std::string& fault : layoutFaults(page, all)) ADD_FAILURE() << fault;
  }
}

// The windows the main window opens, as they are built and given their
// layout's size: the export dialog and the preset manager.
TEST_F(MainWindowLayout, EveryShownWindowOfTheDialogsLiesInItsParentAndClearOfItsSiblings) {
  build(kLargeDisplay);
  ASSERT_NE(window->getDialogViews(), nullptr);
  ASSERT_NE(window->getGlobalPresetGroup(), nullptr);
  const struct {
    const char* what;
    UI::Window* dialog;
  } dialogs[] = {{"export", window->getDialogViews()->getExportDialog()},
                 {"presets", window->getGlobalPresetGroup()->getPresetWindow()}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    ASSERT_NE(d.dialog, nullptr);
    const UI::Rect laid = d.dialog->getLayoutRect();
    ASSERT_GT(laid.width(), 1) << d.dialog->getName().StdString() << " " << describe(d.dialog->getRect());
    d.dialog->setBounds(0, 0, laid.width(), laid.height());
    turnLoop();
    for (const std::string& fault : layoutFaults(d.dialog, d.dialog->getFrameRect())) ADD_FAILURE() << fault;
  }
}

// The options dialog with each of its pages: every page's tab within the
// tab row and the dialog, captions clear of their sliders and of the
// readouts beside them.
TEST_F(MainWindowLayout, EveryShownWindowOfTheOptionsPagesLiesInItsParentAndClearOfItsSiblings) {
  build(kLargeDisplay);
  UI::Dialog::AppOption* options = window->getOptionsDialog();
  ASSERT_NE(options, nullptr);
  const UI::Rect laid = options->getLayoutRect();
  options->setBounds(0, 0, laid.width(), laid.height());
  ASSERT_GT(options->getNumTabs(), 1u);
  for (unsigned tab = 0; tab < options->getNumTabs(); ++tab) {
    SCOPED_TRACE("page " + std::to_string(tab));
    options->selectTab(tab);
    turnLoop();
    for (const std::string& fault : layoutFaults(options, options->getFrameRect())) ADD_FAILURE() << fault;
  }
}

// The waveform strip shows the current track's clip, drawn whole once its
// worker is done: the first imported file's and, when the second file
// becomes current, the second's, and the first's again.
TEST_F(MainWindowLayout, TheWaveformStripDrawsEachClipThatBecomesCurrent) {
  build(kLargeDisplay);
  UI::Waveform* waveform = window->getWaveformView() ? window->getWaveformView()->getWaveform() : nullptr;
  ASSERT_NE(waveform, nullptr);
  project->newUntitledProject();
  importAndWait({source("one.wav")}, 1);
  importAndWait({source("two.wav")}, 2);
  const std::vector<TavroApp::TavroProject::TrackPtr> tracks = project->getTracks();
  ASSERT_EQ(tracks.size(), 2u);
  for (size_t t : {size_t(1), size_t(0), size_t(1)}) {
    SCOPED_TRACE(t);
    engine->setCurrentTrack(tracks[t]);
    // The strip names its source after the file that holds the track's clip.
    ASSERT_TRUE(tracks[t]->getClip() && tracks[t]->getClip()->getFile());
    const String name = Util::FilePath(tracks[t]->getClip()->getFile()->GetPath()).GetFileName();
    EXPECT_TRUE(pumpUntil(
        [&] {
          turnLoop();
          const std::shared_ptr<UI::AudioCalculator>& c = waveform->getCalculator();
          return c && c->getSource() && c->getSource()->getName() == name && c->getPixelLength() > 0 &&
                 c->getFinalColumns() >= c->getPixelLength();
        },
        50000))
        << "the clip was not drawn: "
        << (waveform->getCalculator() && waveform->getCalculator()->getSource()
                ? waveform->getCalculator()->getSource()->getName().StdString() + " " +
                      std::to_string(waveform->getCalculator()->getFinalColumns()) + " of " +
                      std::to_string(waveform->getCalculator()->getPixelLength())
                : std::string("no source"));
    turnLoop();
    // The tone's trace: lit pixels along the strip's middle rows, in every
    // tenth of its width.
    const golden::Pixels shown = paint();
    const UI::Rect strip = waveform->getFrameRect();
    std::set<int> lit;
    for (int y = strip.top + strip.height() / 4; y < strip.bottom - strip.height() / 4; ++y)
      for (int x = strip.left; x <= strip.right; ++x) {
        const uint32_t p = shown.at(x, y);
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 0x60) lit.insert((x - strip.left) * 10 / strip.width());
      }
    EXPECT_EQ(lit.size(), 10u) << "tenths of the strip with a trace";
  }
}

// A track whose name is too long for its tab: the tab shows it shortened
// with an ellipsis, drawn whole inside the tab, and the whole name as the
// tab's tool tip; a short name stands as it is.
TEST_F(MainWindowLayout, ATrackTabShortensALongNameWithAnEllipsisInsideTheTab) {
  useTestFonts();
  build(kLargeDisplay);
  UI::SessionClipsView* clips = window->getSessionClipsView();
  ASSERT_NE(clips, nullptr);
  project->newUntitledProject();
  const std::string longName = "A rather long track name that cannot fit its tab";
  importAndWait({source(longName + ".wav"), source("Mix.wav")}, 2);
  turnLoop();
  const std::vector<UI::TavroResizableTab*>& tabs = clips->getTabView()->getTabList();
  ASSERT_EQ(tabs.size(), 2u);
  const std::vector<TestSupport::DrawnText> texts = TestSupport::everyDrawnText(*window->getFrame());
  for (UI::TavroResizableTab* tab : tabs) {
    UI::Text* caption = tab->getCaptionText();
    ASSERT_NE(caption, nullptr);
    const std::string shown = caption->getText().StdString();
    SCOPED_TRACE(shown);
    const bool isLong = tab->getName().StdString().rfind(longName, 0) == 0;
    if (isLong) {
      EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << "no ellipsis";
      EXPECT_EQ(tab->getToolTipText().StdString().rfind(longName, 0), 0u);
    } else {
      EXPECT_EQ(shown.rfind("Mix", 0), 0u);
    }
    bool drawn = false;
    for (const TestSupport::DrawnText& t : texts) {
      if (t.window != caption) continue;
      drawn = true;
      EXPECT_EQ(TestSupport::cutBy(t, tab), nullptr) << TestSupport::describe("caption \"" + t.text + "\"", t.box)
                                                     << " in " << TestSupport::describe("tab", tab->getFrameRect());
    }
    EXPECT_TRUE(drawn) << "the caption is not drawn";
  }
}

// The output pages: dither, the codec preview and the page that adds a
// module to the chain.
TEST_F(MainWindowLayout, EveryShownWindowOfTheOutputAndAddModulePagesLiesInItsParentAndClearOfItsSiblings) {
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  expectPagesPlaced(*window, *panel(), {"Dither", "Codec Preview", "Add Module"});
}

// A press and release of the left button at the middle of w, through the
// frame, as a user clicks it.
void clickMiddle(UI::Frame& frame, const UI::Window* w) {
  const UI::Rect r = w->getFrameRect();
  const UI::Point at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  frame.handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
  frame.handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
}

// The add-module page's plug-in tab, chosen by a click on its tab as a user
// does, shows "Plug-in Options..." whole inside the page and clear of the
// page's other windows; the module tab shows no such button.
TEST_F(MainWindowLayout, ThePluginTabShowsThePluginOptionsButtonAndTheModuleTabDoesNot) {
  useTestFonts();
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  UI::Window* page = showPage("Add Module");
  ASSERT_NE(page, nullptr);
  UI::Window* options = page->findChild(String("Launch Plugin Options Button"));
  ASSERT_NE(options, nullptr);
  const auto optionsTexts = [&]() {
    std::vector<TestSupport::DrawnText> found;
    for (TestSupport::DrawnText& t : TestSupport::everyDrawnText(*window->getFrame()))
      if (t.text == "Plug-in Options..." && TestSupport::shownUpTo(t.window, page)) found.push_back(t);
    return found;
  };
  for (const char* tab : {"3rd Party Plugins", "Tavro Modules"}) {
    SCOPED_TRACE(tab);
    UI::Window* header = page->findChild(String(tab));
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(shownUpToTheFrame(header)) << "the tab is not shown";
    clickMiddle(*window->getFrame(), header);
    turnLoop();
    const std::vector<TestSupport::DrawnText> texts = optionsTexts();
    if (std::string(tab) == "Tavro Modules") {
      EXPECT_TRUE(texts.empty());
      EXPECT_FALSE(options->isVisible());
      continue;
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(TestSupport::wholeInside(texts[0], page)) << describe(texts[0].box);
    EXPECT_TRUE(placedInsideParent(options));
    for (UI::Window* sibling : page->getChildren()) {
      if (sibling == options || !sibling->isVisible()) continue;
      EXPECT_TRUE(UI::Rect::intersect(sibling->getRect(), options->getRect()).isEmpty())
          << sibling->getName().StdString() << " lies under the button";
    }
  }
}

// The add-module page with its plug-in tab chosen by a click, as a user
// chooses it: the walk over the page the plug-in list shows in.
TEST_F(MainWindowLayout, EveryShownWindowOfThePluginTabLiesInItsParentAndClearOfItsSiblings) {
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  UI::Window* page = showPage("Add Module");
  ASSERT_NE(page, nullptr);
  UI::Window* tab = page->findChild(String("3rd Party Plugins"));
  ASSERT_NE(tab, nullptr);
  clickMiddle(*window->getFrame(), tab);
  turnLoop();
  UI::Window* list = TestSupport::findWindow(page, "PluginsList");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(shownUpToTheFrame(list)) << "the click did not show the plug-in list";
  const UI::Rect all(0, window->getWidth() - 1, 0, window->getHeight() - 1);
  for (UI::Window* top : window->getFrame()->getTopLevelWindows())
    if (top->isVisible())
      for (const std::string& fault : layoutFaults(top, all)) ADD_FAILURE() << fault;
}

using TestSupport::findWindow;
using TestSupport::setEverySlider;

// setEverySlider on each of the named pages.
void setEverySliderOfPages(UI::TavroMainWindow& panel, std::initializer_list<const char*> pages, bool toMaximum) {
  for (const char* module : pages) {
    UI::Window* page = panel.getPanel(UI::TavroMainWindow::getPanelIndex(String(module)).get());
    ASSERT_NE(page, nullptr) << module;
    setEverySlider(page, toMaximum);
  }
}

// The shown slider groups under page without a caption: a text, other than
// the slider's own readout and units, ending at most 24 rows above the
// group and overlapping its columns.
std::vector<std::string> uncaptionedSliders(UI::Window* page) {
  std::vector<UI::SliderGroupBase*> groups;
  std::function<void(UI::Window*)> walk = [&](UI::Window* w) {
    for (UI::Window* c : w->getChildren()) {
      if (!c->isVisible()) continue;
      if (auto* group = dynamic_cast<UI::SliderGroupBase*>(c)) groups.push_back(group);
      walk(c);
    }
  };
  walk(page);
  const std::vector<TestSupport::DrawnText> texts = TestSupport::drawnTexts(page);
  std::vector<std::string> out;
  for (UI::SliderGroupBase* group : groups) {
    const UI::Rect g = group->getFrameRect();
    const UI::Text* readout = group->getSlider() ? group->getSlider()->getReadout() : nullptr;
    bool captioned = false;
    for (const TestSupport::DrawnText& t : texts)
      captioned = captioned || (t.window != readout && !contains(t.window->getName().StdString(), "Unit") &&
                                t.box.bottom < g.top && g.top - t.box.bottom <= 24 && t.box.left <= g.right &&
                                t.box.right >= g.left);
    if (!captioned) out.push_back(path(group) + " at " + describe(g) + " has no caption above it");
  }
  return out;
}

// The exciter's and the stereo imager's pages with their crossover views,
// and the four vintage modules' pages, their sliders at rest and at either
// end; every slider has its caption.
TEST_F(MainWindowLayout, EveryShownWindowOfTheColourAndVintagePagesLiesInItsParentAndClearOfItsSiblings) {
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  const std::initializer_list<const char*> pages = {"Exciter", "Stereo Imager", "Vintage Limiter", "Vintage Tape",
                                                    "Vintage EQ", "Vintage Compressor"};
  expectPagesPlaced(*window, *panel(), pages);
  for (const char* module : pages) {
    SCOPED_TRACE(module);
    UI::Window* page = showPage(module);
    ASSERT_NE(page, nullptr);
    for (const std::string& fault : uncaptionedSliders(page)) ADD_FAILURE() << fault;
  }
  for (bool toMaximum : {false, true}) {
    SCOPED_TRACE(toMaximum ? "every slider at its maximum" : "every slider at its minimum");
    setEverySliderOfPages(*panel(), pages, toMaximum);
    if (HasFatalFailure()) return;
    expectPagesPlaced(*window, *panel(), pages);
  }
  // Split into mid and side with the side's controls chosen as a user
  // does: the pages show their aux controls and the split's buttons.
  for (const char* module : {"Exciter", "Vintage EQ", "Vintage Compressor"}) {
    splitIntoMidSide(module);
    if (HasFatalFailure()) return;
    turnLoop();
    UI::Window* page = panel()->getPanel(UI::TavroMainWindow::getPanelIndex(String(module)).get());
    auto* side = dynamic_cast<UI::Button*>(findWindow(page, "Mid/Side Aux Control Button"));
    ASSERT_NE(side, nullptr) << module;
    side->click();
  }
  turnLoop();
  SCOPED_TRACE("mid and side, the side's controls shown");
  expectPagesPlaced(*window, *panel(), pages);
  UI::Window* exciter = panel()->getPanel(UI::TavroMainWindow::getPanelIndex(String("Exciter")).get());
  UI::Window* aux = exciter->findChild(String("Aux Processing Container"));
  ASSERT_NE(aux, nullptr);
  EXPECT_TRUE(aux->isVisible()) << "the exciter shows the side's controls";
  // Each side's control button names the side it shows.
  for (const char* module : {"Exciter", "Vintage EQ", "Vintage Compressor"}) {
    UI::Window* page = showPage(module);
    ASSERT_NE(page, nullptr) << module;
    const std::vector<TestSupport::DrawnText> texts = TestSupport::everyDrawnText(*window->getFrame());
    for (const auto& control : {std::pair<const char*, const char*>{"Mid/Side Main Control Button", "Mid"},
                                std::pair<const char*, const char*>{"Mid/Side Aux Control Button", "Side"}}) {
      const UI::Window* button = findWindow(page, control.first);
      ASSERT_NE(button, nullptr) << module << " " << control.first;
      bool named = false;
      for (const TestSupport::DrawnText& t : texts)
        named = named || ((t.window == button || contains(t.window->getName().StdString(), control.first)) &&
                          t.text == control.second);
      EXPECT_TRUE(named) << module << ": " << control.first << " does not read \"" << control.second << "\"";
    }
  }
}

// The shown buttons under root whose face shows nothing in the painted
// frame: every pixel inside the outline (a 3 pixel border left out, for an
// outline and rounded corners) of one colour. Such a button has no caption,
// no picture, or a caption in a colour that does not show.
std::vector<std::string> blankButtons(UI::Window* root, const golden::Pixels& shown) {
  std::vector<std::string> out;
  std::function<void(UI::Window*)> walk = [&](UI::Window* w) {
    for (UI::Window* c : w->getChildren()) {
      if (!c->isVisible() || c->getEffectiveAlpha() == 0) continue;
      walk(c);
      if (!dynamic_cast<UI::Button*>(c)) continue;
      const UI::Rect r = UI::Rect::intersect(c->getVisibleFrameRect(), c->getFrameRect());
      const int inset = std::min(3, std::min(r.width(), r.height()) / 4);
      const UI::Rect face(std::max(r.left + inset, 0), std::min(r.right - inset, shown.width - 1),
                          std::max(r.top + inset, 0), std::min(r.bottom - inset, shown.height - 1));
      if (face.isEmpty()) continue;
      bool uniform = true;
      const uint32_t first = shown.at(face.left, face.top);
      for (int y = face.top; y <= face.bottom && uniform; ++y)
        for (int x = face.left; x <= face.right && uniform; ++x) uniform = shown.at(x, y) == first;
      if (uniform) out.push_back(path(c) + " at " + describe(c->getFrameRect()));
    }
  };
  walk(root);
  return out;
}

// Every shown button of every page, of the global controls and of the
// lane shows a caption or a picture: a blank box tells the user nothing.
// The pages split into mid and side show their split's buttons too.
TEST_F(MainWindowLayout, EveryShownButtonOfEveryPageShowsACaptionOrAPicture) {
  useTestFonts();
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  const char* const pages[] = {"Equalizer",      "Post Equalizer",  "Dynamics",     "Dynamic EQ",
                               "Exciter",        "Stereo Imager",   "Maximizer",    "Vintage Limiter",
                               "Vintage Tape",   "Vintage EQ",      "Vintage Compressor", "Dither",
                               "Codec Preview",  "Add Module"};
  const auto walkPages = [&]() {
    for (const char* module : pages) {
      SCOPED_TRACE(module);
      UI::Window* page = showPage(module);
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(panel()->currentPanel, page);
      const golden::Pixels shown = paint();
      size_t buttons = 0;
      std::function<void(UI::Window*)> count = [&](UI::Window* w) {
        for (UI::Window* c : w->getChildren())
          if (c->isVisible()) {
            buttons += dynamic_cast<UI::Button*>(c) != nullptr;
            count(c);
          }
      };
      for (UI::Window* top : window->getFrame()->getTopLevelWindows()) {
        if (!top->isVisible()) continue;
        count(top);
        for (const std::string& blank : blankButtons(top, shown)) ADD_FAILURE() << blank << " shows nothing";
      }
      EXPECT_GT(buttons, 20u) << "the walk found the page's buttons";
    }
  };
  walkPages();
  for (const char* module : {"Equalizer", "Dynamics", "Dynamic EQ", "Exciter", "Vintage EQ", "Vintage Compressor"}) {
    splitIntoMidSide(module);
    if (HasFatalFailure()) return;
  }
  SCOPED_TRACE("mid and side");
  walkPages();
}

// The dynamics and dynamic equalizer pages and the post equalizer's, laid
// out again, their sliders at rest and at either end; the dynamics page in
// its single band view and its all bands view.
TEST_F(MainWindowLayout, EveryShownWindowOfTheDynamicsPagesLiesInItsParentAndClearOfItsSiblings) {
  build(kLargeDisplay);
  ASSERT_NE(panel(), nullptr);
  const std::initializer_list<const char*> pages = {"Dynamics", "Dynamic EQ", "Post Equalizer"};
  expectPagesPlaced(*window, *panel(), pages);
  DSP::Element* dynamics = dsp->getDSPSet()->GetElement(String("Dynamics")).get();
  ASSERT_NE(dynamics, nullptr);
  Controller::BoolParam* allBands = dynamics->GetBoolController(String("Show All Bands"));
  ASSERT_NE(allBands, nullptr);
  for (bool toMaximum : {false, true}) {
    SCOPED_TRACE(toMaximum ? "every slider at its maximum" : "every slider at its minimum");
    setEverySliderOfPages(*panel(), pages, toMaximum);
    if (HasFatalFailure()) return;
    expectPagesPlaced(*window, *panel(), pages);
    // Every band's column shown at once.
    allBands->setInOneGesture(true);
    {
      SCOPED_TRACE("all bands");
      expectPagesPlaced(*window, *panel(), {"Dynamics"});
    }
    allBands->setInOneGesture(false);
  }
  // Split into mid and side: each side's switches shown in the mode row.
  for (const char* module : {"Dynamics", "Dynamic EQ"}) {
    splitIntoMidSide(module);
    if (HasFatalFailure()) return;
  }
  SCOPED_TRACE("mid and side");
  expectPagesPlaced(*window, *panel(), {"Dynamics", "Dynamic EQ"});
}

}  // namespace
