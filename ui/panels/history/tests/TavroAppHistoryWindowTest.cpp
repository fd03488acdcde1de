#include "ui/panels/history/TavroAppHistoryWindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/UI/Model/AppHistoryDelegate.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/EngineHistoryTrim.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/history/HistoryAdaptor.h"
#include "ui/panels/history/tests/HistoryTestSupport.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using AudioEngine::TrimRange;
using Strings = std::vector<std::string>;

class RefusingDelegate : public Util::AppHistoryDelegate {
 public:
  using AppHistoryDelegate::AppHistoryDelegate;
  bool RestoreState(uint64_t size, const void* data, uint32_t version) override {
    if (refuse) return false;
    return AppHistoryDelegate::RestoreState(size, data, version);
  }
  bool refuse = false;
};

class AppHistoryTest : public widget_test::HostedFixture {
 public:
  AppHistoryTest() {
    eq_panel_test::FakeProductOptions o;
    o.modules = {String("*")};
    o.suite = true;
    product.reset(new eq_panel_test::FakeProductSet(canvas.get(), o));
    controller = product->set().GetSerialChainController();
    for (const char* m : {"Equalizer", "Dynamics", "Maximizer"})
      controller->addElementByName(DSP::kUIThread, String(m));
    delegate.reset(new RefusingDelegate(&product->set(), Util::FolderPath(String(scratch.file("History").c_str()))));
    // The history reads and restores the trim range of the current track.
    engine.reset(new AudioEngine::AudioEngine(nullptr, &product->set(), nullptr, DSP::kChannelConfigStereo, [] {}));
    Controller::TavroClipController::TavroClipInfo info;
    info.croppedSamples.start = 0;
    info.croppedSamples.end = 48000;
    trackA = std::make_shared<Controller::TavroClipController>(info);
    engine->setCurrentTrack(trackA);
    trimSource.reset(new AudioEngine::EngineHistoryTrim(engine.get()));
    delegate->SetTrim(trimSource.get());
    window.reset(new UI::TavroAppHistoryWindow(frame, root, delegate.get(), &adaptor));
    window->setBounds(0, 0, 370, 460);
  }
  ~AppHistoryTest() override {
    window.reset();
    delegate.reset();
    engine.reset();
    product.reset();
  }

  DSP::TavroElementChainManager* chain() {
    return dynamic_cast<DSP::TavroElementChainManager*>(product->set().GetElement(String("ElementChain")).get());
  }
  std::vector<String> order() { return controller->getOrderedElements(DSP::kUIThread); }
  void setOrder(std::vector<String> o) { controller->setOrder(DSP::kUIThread, o); }
  Controller::FloatParam* flag() {
    return product->element("Global")->GetFloatController(String("Global Dirty Flag"));
  }
  Strings names() const {
    Strings out;
    for (const String& s : window->getListBox()->getItemTexts()) out.push_back(s.StdString());
    return out;
  }
  unsigned selected() const { return window->getListBox()->getCurrentItem().get(); }
  // One recorded edit: a new order (the first two modules swapped), a trim and a parameter value.
  void edit(const char* name, int64_t start, int64_t end, float value) {
    std::vector<String> o = order();
    std::rotate(o.begin(), o.begin() + 1, o.end());
    setOrder(o);
    engine->getTrimStartParam().setInOneGesture(start);
    engine->getTrimEndParam().setInOneGesture(end);
    flag()->set(value);
    window->addState(String(name));
  }

  history_test::TempFolder scratch;
  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  DSP::SerialChainController* controller = nullptr;
  std::unique_ptr<RefusingDelegate> delegate;
  TrimRange trim() const {
    const AudioEngine::AudioEngine::SampleRange range = engine->getTrimRange();
    return TrimRange::of(static_cast<int64_t>(range.first), static_cast<int64_t>(range.second));
  }

  std::unique_ptr<AudioEngine::AudioEngine> engine;
  std::unique_ptr<AudioEngine::EngineHistoryTrim> trimSource;
  std::shared_ptr<Controller::TavroClipController> trackA;
  UI::TavroHistoryAdaptor adaptor{nullptr};
  std::unique_ptr<UI::TavroAppHistoryWindow> window;
};

TEST_F(AppHistoryTest, WithTwoTracksUndoBringsBackTheModuleOrderAndTheTrimRange) {
  ASSERT_NE(nullptr, chain());
  EXPECT_EQ(static_cast<DSP::ElementChainManager*>(chain()), product->set().GetChainManager().get());
  ASSERT_GE(order().size(), 3u);
  window->setTrackCount(2);
  const std::vector<String> order0 = order();
  edit("first", 100, 2000, 0.25f);
  const std::vector<String> order1 = order();
  edit("second", 300, 4000, 0.75f);
  ASSERT_NE(order0, order1);
  ASSERT_NE(order1, order());
  EXPECT_EQ((Strings{"<Initial State>", "first", "second"}), names());

  window->undo();
  EXPECT_EQ(order1, order());
  EXPECT_EQ(TrimRange::of(100, 2000), trim());
  EXPECT_FLOAT_EQ(0.25f, flag()->get());
  window->undo();
  EXPECT_EQ(order0, order());
  EXPECT_EQ(TrimRange::of(0, 48000), trim());
  EXPECT_FLOAT_EQ(0.0f, flag()->get());
  window->redo();
  EXPECT_EQ(order1, order());
  EXPECT_EQ(TrimRange::of(100, 2000), trim());

  // Showing the other track restores nothing.
  window->selectItem(1);
  EXPECT_EQ((Strings{"<Initial State>"}), names());
  EXPECT_EQ(order1, order());
  EXPECT_EQ(TrimRange::of(100, 2000), trim());
  window->selectItem(0);
  EXPECT_EQ((Strings{"<Initial State>", "first", "second"}), names());
  EXPECT_EQ(1u, selected());

  // A step after the undo discards the redo row and its records.
  edit("third", 500, 600, 0.5f);
  const auto& track0 = *window->getTrackHistories()[0];
  EXPECT_EQ((Strings{"<Initial State>", "first", "third"}), names());
  EXPECT_EQ(3u, track0.chainSnapshots.size());
  EXPECT_EQ(3u, track0.trimRanges.size());
  EXPECT_EQ(2u, track0.currentStep);
  window->undo();
  EXPECT_EQ(order1, order());
  EXPECT_EQ(0u, window->getRefusedChainRestores());
}

TEST_F(AppHistoryTest, ARefusedRestoreKeepsTheChainAndTheTrimOfTheStepInEffect) {
  edit("first", 100, 2000, 0.25f);
  const std::vector<String> order1 = order();
  delegate->refuse = true;
  window->undo();
  EXPECT_EQ(1u, window->getFailedRestores());
  EXPECT_EQ(1u, selected());
  EXPECT_EQ(order1, order());
  EXPECT_EQ(TrimRange::of(100, 2000), trim());
  EXPECT_EQ(1u, window->getTrackHistories()[0]->currentStep);
}

TEST_F(AppHistoryTest, ARefusedRestoreAfterATrackSwitchReturnsToTheTracksStep) {
  window->setTrackCount(2);
  edit("first", 100, 2000, 0.25f);
  edit("second", 300, 4000, 0.75f);
  window->undo();
  window->selectItem(1);
  window->selectItem(0);
  ASSERT_EQ(1u, selected());
  delegate->refuse = true;
  window->undo();
  EXPECT_EQ(1u, window->getFailedRestores());
  EXPECT_EQ(1u, selected());
  EXPECT_EQ(1u, window->getTrackHistories()[0]->currentStep);
  // The next step still discards the redo row of the step in effect.
  delegate->refuse = false;
  edit("third", 500, 600, 0.5f);
  EXPECT_EQ((Strings{"<Initial State>", "first", "third"}), names());
}

// A step's trim range belongs to the track it was read from. A history shown
// while another track is current (one started before that track stood) puts
// back the steps' states but never the other track's ranges; each refusal is
// counted. Back on its own track a range goes back again.
TEST_F(AppHistoryTest, ATrimRangeGoesBackOnlyOntoTheTrackItWasReadFrom) {
  edit("on A", 100, 2000, 0.25f);
  Controller::TavroClipController::TavroClipInfo info;
  info.croppedSamples.start = 0;
  info.croppedSamples.end = 96000;
  const auto trackB = std::make_shared<Controller::TavroClipController>(info);
  ASSERT_NE(trackA->identity(), trackB->identity());
  engine->setCurrentTrack(trackB);
  edit("on B", 10, 90000, 0.75f);

  window->undo();
  EXPECT_FLOAT_EQ(0.25f, flag()->get());
  EXPECT_EQ(TrimRange::of(10, 90000), trim()) << "track A's range was put onto track B";
  EXPECT_EQ(1u, trimSource->refusedRestores());
  window->undo();
  EXPECT_FLOAT_EQ(0.0f, flag()->get());
  EXPECT_EQ(TrimRange::of(10, 90000), trim());
  EXPECT_EQ(2u, trimSource->refusedRestores());

  engine->setCurrentTrack(trackA);
  engine->getTrimStartParam().setInOneGesture(5);
  engine->getTrimEndParam().setInOneGesture(6);
  window->redo();
  EXPECT_EQ(TrimRange::of(100, 2000), trim());
  EXPECT_EQ(2u, trimSource->refusedRestores());
}

TEST_F(AppHistoryTest, TheTrackHistoriesFollowTheProject) {
  // Three tracks, each with its own steps: track i gets i + 1 of them.
  window->setTrackCount(3);
  for (unsigned t = 0; t < 3; ++t) {
    window->selectItem(t);
    for (unsigned s = 0; s <= t; ++s) window->addState(String("t%1s%2").Arg(t).Arg(s));
  }
  auto stepsOf = [&](unsigned track) { return window->getTrackHistories()[track]->history->entries.size(); };

  struct Case {
    const char* what;
    std::function<void(UI::TavroAppHistoryWindow&)> act;
    unsigned current;
    size_t shownRows;
  } cases[] = {
      {"an index out of range is ignored", [](UI::TavroAppHistoryWindow& w) { w.selectItem(7); }, 2, 4},
      {"the current track moved keeps its history shown",
       [](UI::TavroAppHistoryWindow& w) {
         w.selectItem(0);
         w.moveTrack(0, 2);
       },
       2, 2},
      {"another track moved across the current one keeps it shown",
       [](UI::TavroAppHistoryWindow& w) {
         w.selectItem(1);
         w.moveTrack(0, 2);
       },
       0, 4},
      {"a shrinking project keeps the shown track in range",
       [](UI::TavroAppHistoryWindow& w) {
         w.selectItem(2);
         w.setTrackCount(2);
       },
       1, 2},
      {"no tracks keep one history", [](UI::TavroAppHistoryWindow& w) { w.setTrackCount(0); }, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act(*window);
    EXPECT_EQ(c.current, window->getCurrentTrack());
    EXPECT_EQ(c.shownRows, names().size());
  }
  // Tracks by their steps: t0 2, t1 3, t2 4; after the moves t2, t0, t1.
  ASSERT_EQ(1u, window->getTrackHistories().size());
  EXPECT_EQ(4u, stepsOf(0));
}

TEST_F(AppHistoryTest, ClearOnOneTrackLeavesTheOthers) {
  window->setTrackCount(2);
  edit("a0", 1, 2, 0.1f);
  edit("a1", 3, 4, 0.2f);
  window->selectItem(1);
  window->addState(String("b0"));
  window->resetHistory();
  EXPECT_EQ((Strings{"<Initial State>"}), names());
  EXPECT_EQ(1u, window->getTrackHistories()[1]->chainSnapshots.size());
  window->selectItem(0);
  EXPECT_EQ((Strings{"<Initial State>", "a0", "a1"}), names());
  EXPECT_EQ(3u, window->getTrackHistories()[0]->trimRanges.size());
}

}  // namespace

namespace {

// A history given back without steps (as a saved project's state file gives
// it, keeping only the letters' places and the step that was in effect)
// starts from the state in effect when its track's state is in place: the
// first edit after it is undone to that state, chain and trim too. A history
// with steps is left as it is.
TEST_F(AppHistoryTest, AHistoryWithoutStepsStartsFromTheStateInPlace) {
  edit("before", 100, 2000, 0.25f);
  Util::AppHistoryState& track = *window->getTrackHistories()[0];
  const std::shared_ptr<Util::HistoryState> kept = track.history;
  track.history->entries.clear();
  track.history->storedSettings.assign(4, Util::StoredSetting{});
  track.chainSnapshots.clear();
  track.trimRanges.clear();
  track.currentStep = 3;
  window->refreshCurrentTrack();
  ASSERT_TRUE(names().empty());

  const std::vector<String> opened = order();
  window->startEmptyHistoryFromPresentState();
  EXPECT_EQ((Strings{"<Initial State>"}), names());
  EXPECT_EQ(kept, track.history) << "the state file's history object was replaced";
  EXPECT_EQ(0u, track.currentStep);
  edit("after", 300, 4000, 0.75f);
  window->undo();
  EXPECT_EQ(opened, order());
  EXPECT_EQ(TrimRange::of(100, 2000), trim());
  EXPECT_FLOAT_EQ(0.25f, flag()->get());

  window->startEmptyHistoryFromPresentState();
  EXPECT_EQ((Strings{"<Initial State>", "after"}), names());
}

}  // namespace

namespace {

// A track removed from anywhere takes its own history along: the others
// keep theirs, and the one shown stays the current track's.
TEST_F(AppHistoryTest, ARemovedTrackTakesItsOwnHistory) {
  struct Case {
    unsigned current, removed;
    unsigned currentAfter;  // the shown track after the removal
  } const cases[] = {{2, 0, 1}, {1, 0, 0}, {0, 1, 0}, {2, 1, 1}, {0, 2, 0}, {1, 1, 1}, {2, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "current " << c.current << ", removed " << c.removed);
    window->setTrackCount(1);
    window->selectItem(0);
    window->resetHistory();
    window->setTrackCount(3);
    for (unsigned t = 0; t < 3; ++t) {
      window->selectItem(t);
      window->resetHistory();
      for (unsigned s = 0; s <= t; ++s) window->addState(String("t%1s%2").Arg(t).Arg(s));
    }
    std::vector<std::shared_ptr<Util::AppHistoryState>> before = window->getTrackHistories();
    window->selectItem(c.current);
    window->removeTrack(c.removed);
    before.erase(before.begin() + c.removed);
    EXPECT_EQ(window->getTrackHistories(), before);
    EXPECT_EQ(window->getCurrentTrack(), c.currentAfter);
    // What a following count of the project's tracks changes nothing.
    window->setTrackCount(2);
    EXPECT_EQ(window->getTrackHistories(), before);
    if (c.current != c.removed) {
      const unsigned t = c.current;
      Strings expected{"<Initial State>"};
      for (unsigned s = 0; s <= t; ++s) expected.push_back("t" + std::to_string(t) + "s" + std::to_string(s));
      EXPECT_EQ(names(), expected) << "another track's history is shown";
    }
  }
  // The last track removed leaves one history to show.
  window->setTrackCount(1);
  window->removeTrack(0);
  EXPECT_EQ(window->getTrackHistories().size(), 1u);
  EXPECT_EQ(names(), Strings{"<Initial State>"});
}

}  // namespace
