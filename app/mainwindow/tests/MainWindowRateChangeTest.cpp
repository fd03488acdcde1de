// A change of the project's sample rate under the standing main window: the
// suite panel is built again over the set made for the new rate, a part a
// turn of the main loop, and ends as a panel built in one go at that rate.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/mainwindow/tests/FramePaint.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroDSPSet.h"
#include "ui/core/Frame.h"
#include "ui/core/ParamView.h"
#include "ui/core/SimpleTimer.h"
#include "ui/panels/chain/FilterGraphView.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/controls/ListBox.h"

namespace {

// The names from the root down to the window.
std::string pathOf(const UI::Window* root, const UI::Window* w) {
  std::string path;
  for (; w && w != root; w = w->getParent()) path = "/" + w->getName().StdString() + path;
  return w == root ? path : std::string("(outside)");
}

// The parameter a control edits; null for a window that edits none.
const void* boundParam(UI::Window* w) {
  if (auto* v = dynamic_cast<UI::ParamView<float>*>(w)) return v->getParam();
  if (auto* v = dynamic_cast<UI::ParamView<bool>*>(w)) return v->getParam();
  if (auto* v = dynamic_cast<UI::ParamView<unsigned int>*>(w)) return v->getParam();
  return nullptr;
}

// The value of the parameter a control edits, or "-" for none.
std::string boundValue(UI::Window* w) {
  std::ostringstream text;
  if (auto* v = dynamic_cast<UI::ParamView<float>*>(w); v && v->getParam())
    text << v->getParam()->get();
  else if (auto* b = dynamic_cast<UI::ParamView<bool>*>(w); b && b->getParam())
    text << b->getParam()->get();
  else if (auto* e = dynamic_cast<UI::ParamView<unsigned int>*>(w); e && e->getParam())
    text << e->getParam()->get();
  else
    text << "-";
  return text.str();
}

// Every window below the root, depth first in child order: its path, place,
// visibility and the value it edits, one line each.
void describeTree(const UI::Window* root, UI::Window* w, std::vector<std::string>& out) {
  for (UI::Window* child : w->getChildren()) {
    const UI::Rect r = child->getRect();
    std::ostringstream line;
    line << pathOf(root, child) << " " << r.left << "," << r.top << "," << r.right << "," << r.bottom
         << (child->isVisible() ? " shown" : " hidden") << " edits " << boundValue(child);
    out.push_back(line.str());
    describeTree(root, child, out);
  }
}

// Every parameter the controls below the window edit.
void collectParams(UI::Window* w, std::vector<const void*>& out) {
  for (UI::Window* child : w->getChildren()) {
    if (const void* param = boundParam(child)) out.push_back(param);
    collectParams(child, out);
  }
}

class MainWindowRateChange : public main_window_test::Fixture {
 protected:
  UI::TavroMainWindow* panel() const { return window->getTavroMainWindow(); }
  static void turn() { UI::Native::getPlatformSupport().getMainLoop().turn(false); }

  // Turns the loop until the suite panel stands again: how many turns that
  // took, or -1 when it still does not stand after the limit.
  int turnsUntilStanding(int limit = 400) {
    for (int turns = 1; turns <= limit; ++turns) {
      turn();
      if (!window->isTavroMainWindowTornDown() && panel()) return turns;
    }
    return -1;
  }

  // What the suite panel is: its window tree, then each module page shown
  // in turn and the whole frame painted with it. The page shown first is
  // shown again at the end.
  struct Picture {
    std::vector<std::string> tree;
    std::vector<golden::Pixels> pages;
  };
  Picture picture() {
    Picture p;
    UI::TavroMainWindow* suite = panel();
    if (!suite) return p;
    settleLane();
    describeTree(suite, suite, p.tree);
    // A window built afresh starts a plug-in scan and shows its indicator.
    p.tree.erase(std::remove_if(p.tree.begin(), p.tree.end(),
                                [](const std::string& line) { return line.find("/Scanning Indicator ") != std::string::npos; }),
                 p.tree.end());
    const checked_value<unsigned int> shown = suite->currentVisiblePanel();
    for (const char* module : {"Equalizer", "Dynamics", "Exciter", "Stereo Imager", "Maximizer", "Vintage EQ"}) {
      suite->setVisiblePanel(UI::TavroMainWindow::getPanelIndex(String(module)).value_or(0u));
      settleLane();
      p.pages.push_back(main_window_test::paintFrame(*window));
    }
    if (shown.valid()) suite->setVisiblePanel(shown.get());
    settleLane();
    return p;
  }

  // The picture of the standing panel against the one of a main window
  // built afresh over the same set at the same rate.
  void expectAsBuiltAfresh(const char* when) {
    SCOPED_TRACE(when);
    const Picture staged = picture();
    ASSERT_FALSE(staged.tree.empty());
    window.reset();
    turnLoop();
    buildWindow();
    turnLoop();
    const Picture afresh = picture();
    ASSERT_EQ(staged.tree.size(), afresh.tree.size());
    for (size_t i = 0; i < staged.tree.size(); ++i) EXPECT_EQ(staged.tree[i], afresh.tree[i]) << "window " << i;
    ASSERT_EQ(staged.pages.size(), afresh.pages.size());
    for (size_t i = 0; i < staged.pages.size(); ++i) {
      ASSERT_EQ(staged.pages[i].width, afresh.pages[i].width);
      ASSERT_EQ(staged.pages[i].height, afresh.pages[i].height);
      size_t differing = 0;
      for (size_t k = 0; k < staged.pages[i].argb.size(); ++k) differing += staged.pages[i].argb[k] != afresh.pages[i].argb[k];
      EXPECT_EQ(differing, 0u) << "page picture " << i;
    }
  }

  // The windows named as the suite panel is, directly under the main window.
  size_t suitePanelsStanding() const {
    size_t n = 0;
    for (UI::Window* child : window->getChildren()) n += child->getName() == String("Tavro Main Window");
    return n;
  }

  float setRate() const { return dsp->getDSPSet()->GetSampleRate(); }
};

// At each new rate the panel rebuilt a part a turn stands as the panel of a
// main window built afresh over that set: the same windows in the same
// places editing the same values, and every module page painted alike.
TEST_F(MainWindowRateChange, ThePanelBuiltInPartsStandsAsOneBuiltAfresh) {
  settleLane();
  for (float rate : {96000.0f, 44100.0f}) {
    engine->setSampleRate(checked_value<float>(rate));
    ASSERT_GT(turnsUntilStanding(), 0) << rate;
    ASSERT_EQ(setRate(), rate);
    expectAsBuiltAfresh(rate == 96000.0f ? "96 kHz" : "44.1 kHz");
  }
}

// From the change until the new panel stands, every paint of the window
// shows the suite panel as it stood (but for its preset readout, which
// greys while the set holds): the panel torn down is not drawn, its
// successor not before it is whole and in its place. Then the new panel is
// what is drawn.
TEST_F(MainWindowRateChange, EveryPaintDuringTheBuildShowsThePanelAsItStood) {
  settleLane();
  const UI::Rect area = panel()->getFrameRect();
  auto panelPart = [&](const golden::Pixels& p) {
    std::vector<uint32_t> out;
    for (int y = std::max(0, area.top); y <= area.bottom && y < p.height; ++y)
      for (int x = std::max(0, area.left); x <= area.right && x < p.width; ++x) out.push_back(p.at(x, y));
    return out;
  };
  auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  };
  const std::vector<uint32_t> before = panelPart(main_window_test::paintFrame(*window));
  ASSERT_FALSE(before.empty());
  engine->setSampleRate(checked_value<float>(96000.0f));
  ASSERT_TRUE(window->isTavroMainWindowTornDown());
  const std::vector<uint32_t> first = panelPart(main_window_test::paintFrame(*window));
  EXPECT_LT(differing(first, before), before.size() / 100) << "the panel's area is not the panel as it stood";
  auto pictured = [&] {
    for (UI::Window* child : window->getChildren())
      if (child->getName() == String("Suite Panel Picture")) return true;
    return false;
  };
  int turns = 0;
  // Nor is the new panel drawn anywhere else in the window before then.
  const golden::Pixels whole = main_window_test::paintFrame(*window);
  for (; turns < 400 && pictured(); ++turns) {
    turn();
    const golden::Pixels now = main_window_test::paintFrame(*window);
    if (!pictured()) break;
    ASSERT_LT(differing(now.argb, whole.argb), before.size() / 100)
        << "the window changed during the build, " << turns + 1 << " turns after the change";
  }
  // The picture goes in the turn the new panel takes its place.
  ASSERT_FALSE(pictured()) << "the old panel's picture stays after " << turns << " turns";
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->isShowing());
  EXPECT_EQ(panel()->getFrameRect(), area);
  EXPECT_GT(turnsUntilStanding(), 0);
}

// The engine's set at the new rate is held back: the old panel's picture,
// which takes no input, stands past its bound. That is reported once, with
// the step the rebuild waits at; the picture goes when the rebuild ends.
TEST_F(MainWindowRateChange, APictureStandingPastItsBoundIsReportedOnceAndGoesWithTheRebuild) {
  using namespace std::chrono_literals;
  settleLane();
  window->setPanelPictureBound(1h);
  testing::internal::CaptureStderr();
  engine->sampleRateAboutToChange();
  ASSERT_TRUE(window->isPanelPictureStanding());
  // The retired panel goes a part a turn; then the build waits.
  for (int turns = 0; turns < 400; ++turns) turn();
  EXPECT_EQ(window->getPanelPictureWarningCount(), 0) << "reported within its bound";
  window->setPanelPictureBound(0ms);
  for (int ticks = 0; ticks < 20; ++ticks) {
    std::this_thread::sleep_for(40ms);
    turn();
  }
  EXPECT_TRUE(window->isPanelPictureStanding());
  EXPECT_EQ(window->getPanelPictureWarningCount(), 1);
  engine->setSampleRate(checked_value<float>(96000.0f));
  EXPECT_GT(turnsUntilStanding(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(window->isPanelPictureStanding());
  EXPECT_EQ(window->getPanelPictureWarningCount(), 1);
  EXPECT_NE(err.find("warning: the suite panel has been rebuilt for"), std::string::npos) << err;
  EXPECT_NE(err.find("waiting for the engine's set at the new rate"), std::string::npos) << err;
  EXPECT_NE(err.find("the suite panel stands again after"), std::string::npos) << err;
}

// A second change while the panel is still being built, at any part, ends
// with one panel over the set of the last rate; a change to the rate the set
// has is no rebuild and lets the build run on.
TEST_F(MainWindowRateChange, ASecondChangeDuringTheBuildEndsAtTheLastRate) {
  const struct {
    float first;
    int turnsBetween;
    float second;
  } cases[] = {{96000.0f, 0, 48000.0f}, {96000.0f, 1, 48000.0f},  {88200.0f, 6, 44100.0f},
               {96000.0f, 17, 48000.0f}, {96000.0f, 19, 44100.0f}, {96000.0f, 5, 96000.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then, " + std::to_string(c.turnsBetween) + " turns later, " +
                 std::to_string(c.second));
    engine->setSampleRate(checked_value<float>(c.first));
    for (int i = 0; i < c.turnsBetween; ++i) turn();
    ASSERT_TRUE(window->isTavroMainWindowTornDown()) << "the build is over before the second change";
    engine->setSampleRate(checked_value<float>(c.second));
    ASSERT_GT(turnsUntilStanding(), 0);
    EXPECT_EQ(setRate(), c.second);
    EXPECT_EQ(suitePanelsStanding(), 1u);
    // The pages edit the parameters of the set that stands.
    Controller::BoolParam* bypass = dsp->getDSPSet()->GetElementPointer(String("Dynamics"))->GetBoolController(String("Bypass"));
    ASSERT_NE(bypass, nullptr);
    std::vector<const void*> params;
    collectParams(panel(), params);
    EXPECT_NE(std::find(params.begin(), params.end(), static_cast<const void*>(bypass)), params.end())
        << "no control edits the Dynamics bypass of the set that stands";
  }
  expectAsBuiltAfresh("after the second changes");
}

// Closing the main window while its panel is being built, at any part,
// leaves nothing posted that would reach it.
TEST_F(MainWindowRateChange, ClosingTheWindowDuringTheBuildIsSafe) {
  for (int turnsBefore : {0, 1, 8, 17, 18, 19}) {
    SCOPED_TRACE(turnsBefore);
    if (!window) buildWindow();
    ASSERT_FALSE(window->isTavroMainWindowTornDown());
    engine->setSampleRate(checked_value<float>(turnsBefore % 2 ? 96000.0f : 48000.0f));
    for (int i = 0; i < turnsBefore; ++i) turn();
    window.reset();
    for (int i = 0; i < 30; ++i) turn();
  }
  buildWindow();
  EXPECT_NE(panel(), nullptr);
}

// The canvas outlives the window, and a change of rate made while no window
// stands frees the set's controller and meter maps: the next window must
// find its own set's, not the freed ones the last window left named.
TEST_F(MainWindowRateChange, AWindowBuiltAfterAChangeWithoutOneNamesTheNewSetsMaps) {
  const auto held = [this](const char* name) -> const void* {
    const boost::any value = canvas->valueForKey(String(name));
    const auto* map = boost::any_cast<Controller::KeyValueCoding*>(&value);
    return map ? *map : nullptr;
  };
  for (float rate : {96000.0f, 44100.0f}) {
    SCOPED_TRACE(rate);
    window.reset();
    engine->setSampleRate(checked_value<float>(rate));
    for (int i = 0; i < 60 && setRate() != rate; ++i) turn();
    ASSERT_EQ(setRate(), rate);
    buildWindow();
    ASSERT_EQ(turnsUntilStanding(), 1);
    auto* set = dynamic_cast<DSP::TavroDSPSet*>(dsp->getDSPSet().get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(held("controller"), static_cast<Controller::KeyValueCoding*>(set->controllerMap.get()));
    EXPECT_EQ(held("meter"), dynamic_cast<Controller::KeyValueCoding*>(set->GetMeterSet()));
    EXPECT_EQ(held("dsp"), static_cast<Controller::KeyValueCoding*>(set));
  }
}

// What the user was at survives the change: the page shown and its tile, the
// focused control, the Tab order, and the history, whose undo reaches the
// parameter of the new set.
TEST_F(MainWindowRateChange, PageFocusTabOrderAndHistorySurviveTheChange) {
  UI::Frame* frame = window->getFrame();
  const unsigned dynamics = UI::TavroMainWindow::getPanelIndex(String("Dynamics")).value_or(0u);
  panel()->setVisiblePanel(dynamics);
  turnLoop();

  // A step in the history: the Equalizer's bypass (the page shown stays
  // active, so that its controls can hold the focus).
  Controller::BoolParam* bypass =
      dsp->getDSPSet()->GetElementPointer(String("Equalizer"))->GetBoolController(String("Bypass"));
  ASSERT_NE(bypass, nullptr);
  const bool before = bypass->get();
  bypass->setInOneGesture(!before);
  window->getHistoryWindow()->addHistoryStep(String("Equalizer Bypass"));
  UI::ListBox* list = window->getHistoryWindow()->getListBox();
  ASSERT_NE(list, nullptr);
  const unsigned rows = list->getItemCount();
  turnLoop();

  // The third shown control of the page's focus chain; the frame may hand
  // the focus on to a part of it.
  std::vector<UI::Window*> order;
  panel()->appendFocusOrder(order);
  order.erase(std::remove_if(order.begin(), order.end(), [](UI::Window* w) { return !w->isShowing(); }), order.end());
  ASSERT_GE(order.size(), 3u);
  frame->setFocus(order[2]);
  UI::Window* focused = frame->getFocusWindow();
  ASSERT_NE(focused, nullptr);
  ASSERT_TRUE(panel()->isAncestorOf(focused, false));
  const std::string focusPath = pathOf(window.get(), focused);
  const auto tabOrder = [&]() {
    std::vector<std::string> paths;
    for (UI::Window* w : frame->getTabOrder()) paths.push_back(pathOf(window.get(), w));
    return paths;
  };
  window->updateTabOrder();
  const std::vector<std::string> tabsBefore = tabOrder();
  ASSERT_FALSE(tabsBefore.empty());

  engine->setSampleRate(checked_value<float>(96000.0f));
  ASSERT_GT(turnsUntilStanding(), 0);

  EXPECT_EQ(panel()->currentVisiblePanel().value_or(99u), dynamics);
  ASSERT_NE(panel()->currentPanel, nullptr);
  EXPECT_EQ(panel()->currentPanel, panel()->getPanel(dynamics));
  EXPECT_TRUE(panel()->lane->getSelectedElement().valid());
  ASSERT_NE(frame->getFocusWindow(), nullptr) << "the focus is lost";
  EXPECT_EQ(pathOf(window.get(), frame->getFocusWindow()), focusPath);
  EXPECT_EQ(tabOrder(), tabsBefore);

  // The steps are all there, and going through them reaches the new set.
  EXPECT_EQ(list->getItemCount(), rows);
  Controller::BoolParam* rebuilt =
      dsp->getDSPSet()->GetElementPointer(String("Equalizer"))->GetBoolController(String("Bypass"));
  ASSERT_NE(rebuilt, nullptr);
  window->getHistoryWindow()->undo();
  EXPECT_EQ(rebuilt->get(), before);
  window->getHistoryWindow()->redo();
  EXPECT_EQ(rebuilt->get(), !before) << "the redo reaches the new set's parameter";
}

}  // namespace

// A window that stands through the changes (the main window itself, a
// child outside the suite panel) tells each of its undo steps to the
// history once, however often the panel was built again.
TEST_F(MainWindowRateChange, AWindowOutsideThePanelTellsEachStepOnceAfterChanges) {
  UI::Window* outside = nullptr;
  for (UI::Window* child : window->getChildren())
    if (child != panel() && child->getName() != String("Tavro Main Window")) outside = child;
  ASSERT_NE(outside, nullptr);
  for (float rate : {96000.0f, 48000.0f, 88200.0f}) {
    engine->setSampleRate(checked_value<float>(rate));
    ASSERT_GT(turnsUntilStanding(), 0) << rate;
    turnLoop();
  }
  UI::ListBox* list = window->getHistoryWindow()->getListBox();
  ASSERT_NE(list, nullptr);
  for (UI::Window* teller : {static_cast<UI::Window*>(window.get()), outside}) {
    SCOPED_TRACE(teller->getName().StdString());
    const unsigned rows = list->getItemCount();
    teller->getUndoStepSignal()(String("Fade-In Length Changed"));
    EXPECT_EQ(list->getItemCount(), rows + 1);
    EXPECT_EQ(teller->getUndoStepSignal().num_slots(), 1u);
  }
}
