// The main window over the real project, engine front (null device) and DSP
// holder: what it builds, and how it keeps the project, the engine and the
// suite panel in step.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "Vodove/Engine.h"

#include "app-frame/CommandManager.h"
#include "app/controllers/DialogController.h"
#include "app/dialogs/AppOption.h"
#include "app/dialogs/DialogViews.h"
#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/Commands.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "app/session/TrimFadeNode.h"
#include "app/session/TrimFadeOverlay.h"
#include "app/session/WaveformNavigationView.h"
#include "controller/Param.h"
#include "controller/ParamConfigFile.h"
#include "PluginCore/UI/Model/HistoryFile.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/MatchingEQController.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroDSPSet.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/core/SimpleTimer.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"

namespace {

using main_window_test::State;

const char* const kDirtyFlagCommand = "Session.Update Global Dirty Flag";

// A saved project "Mix"; each test builds the main window when it is ready.
class MainWindowEvents : public main_window_test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    if (HasFatalFailure()) return;
    makeProject();
  }

  void build() { buildWindow(&preferences); }
  // Turns the loop until the suite panel stands again after a new rate: how
  // many turns that took, or -1 when it still does not stand after the limit.
  int turnsUntilThePanelStands(int limit = 400) {
    for (int turns = 1; turns <= limit; ++turns) {
      UI::Native::processPendingEvents();
      if (!window->isTavroMainWindowTornDown() && window->getTavroMainWindow()) return turns;
    }
    return -1;
  }
  Controller::FloatParam* dirtyFlag() {
    DSP::AutoDSPSet* set = dsp->getDSPSet().get();
    DSP::Element* global = set ? set->GetElementPointer(String("Global")) : nullptr;
    return global ? global->GetFloatController(String("Global Dirty Flag")) : nullptr;
  }
  bool dirtyCommandEnabled() {
    return canvas->getCommandManager()->isCommandEnabled(String(kDirtyFlagCommand));
  }

  eq_panel_test::MemoryPreferences preferences{"com.tessaly.mainwindow-events-test"};
};

// The version window carries the build number after the "b", not the
// version twice; it is built hidden. The play-head preference is known to
// the canvas as a bool parameter that layouts can bind to.
TEST_F(MainWindowEvents, BuildsTheVersionTextAndThePlayheadPreference) {
  preferences.SetBool(String("PlayheadFollowsPlayback"), true);
  build();
  ASSERT_NE(window->getVersionText(), nullptr);
  EXPECT_EQ(window->getVersionText()->getText().StdString(), "Tavro7App 7.0 b1299");
  EXPECT_FALSE(window->getVersionText()->isVisible());

  const boost::any registered = canvas->valueForKey(String("PlayheadFollowsPlayback"));
  Controller::BoolParam* const* param = boost::any_cast<Controller::BoolParam*>(&registered);
  ASSERT_NE(param, nullptr) << registered.type().name();
  EXPECT_EQ(*param, static_cast<Controller::BoolParam*>(window->getPlayheadFollowsParam()));
  EXPECT_TRUE((*param)->get());
  EXPECT_NE(window->getTavroMainWindow(), nullptr);
  EXPECT_NE(window->getIdleTimer(), nullptr);
}

// A name already taken keeps its object: "PlayheadFollowsPlayback" and the
// DSP set's "dsp" are not replaced.
TEST_F(MainWindowEvents, TakenKeyValueNamesKeepTheirObjects) {
  Controller::BoolParamMemory other(false);
  canvas->registerKeyValueObject(String("PlayheadFollowsPlayback"), static_cast<Controller::BoolParam*>(&other));
  int marker = 0;
  canvas->registerKeyValueObject(String("dsp"), &marker);
  build();
  const boost::any follows = canvas->valueForKey(String("PlayheadFollowsPlayback"));
  EXPECT_EQ(boost::any_cast<Controller::BoolParam*>(follows), static_cast<Controller::BoolParam*>(&other));
  const boost::any dspValue = canvas->valueForKey(String("dsp"));
  EXPECT_EQ(boost::any_cast<int*>(dspValue), &marker);
}

// The title is the state file's name, with a "*" in the modified states.
TEST_F(MainWindowEvents, TitleMarksTheModifiedStates) {
  host->open(nullptr, nullptr, String("Main"), UI::Rect(0, 399, 0, 299), false, false, UI::Native::HostWindowStyle(),
             false);
  build();
  const struct {
    State state;
    const char* title;
  } cases[] = {{State::UntitledModified, "*Mix"}, {State::Saved, "Mix"}, {State::SavedModified, "*Mix"},
               {State::Untitled, "Mix"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    project->setState(c.state);
    EXPECT_EQ(host->getTitle().StdString(), c.title);
  }
}

// A change of "Global Dirty Flag" marks an unmodified project modified and
// leaves the others alone; the title follows.
TEST_F(MainWindowEvents, DirtyFlagMarksTheProjectModified) {
  host->open(nullptr, nullptr, String("Main"), UI::Rect(0, 399, 0, 299), false, false, UI::Native::HostWindowStyle(),
             false);
  build();
  ASSERT_NE(dirtyFlag(), nullptr);
  const struct {
    State before, after;
  } cases[] = {{State::Untitled, State::UntitledModified},
               {State::UntitledModified, State::UntitledModified},
               {State::Saved, State::SavedModified},
               {State::SavedModified, State::SavedModified}};
  float value = dirtyFlag()->get();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.before));
    project->setState(c.before);
    value = value > 0.5f ? 0.0f : 1.0f;  // the flag's range is 0 to 1: every set changes it
    dirtyFlag()->set(value);
    EXPECT_EQ(project->getState(), c.after);
  }
  EXPECT_EQ(host->getTitle().StdString(), "*Mix");
}

// While the project opens a file the dirty-flag command is off, so changes
// the load makes do not mark the project; it is on again afterwards.
TEST_F(MainWindowEvents, OpeningAProjectSuspendsTheDirtyFlagCommand) {
  build();
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath saved = project->getStateFilePath();
  ASSERT_TRUE(dirtyCommandEnabled());
  std::vector<bool> duringOpen;
  listen(project->projectReady, [&]() { duringOpen.push_back(dirtyCommandEnabled()); });
  project->openProject(saved);
  ASSERT_TRUE(pumpUntil([&]() { return !duringOpen.empty(); }));
  EXPECT_EQ(duringOpen, std::vector<bool>{false});
  EXPECT_TRUE(dirtyCommandEnabled());
  EXPECT_EQ(project->getState(), State::Saved);
}

// The close box and Quit both ask the save-before-closing dialog (6) with the
// closing flag set; the window itself closes nothing.
TEST_F(MainWindowEvents, CloseRequestAsksTheSaveBeforeClosingDialog) {
  build();
  host->closeRequested();
  ASSERT_NE(window->getDialogViews(), nullptr);
  const auto& launches = window->getDialogViews()->getLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].index, unsigned(UI::DialogCommand::kSaveBeforeClosing));
  EXPECT_TRUE(window->getDialogController()->isClosing()) << "set before the question; the unchanged project closed";
  EXPECT_NE(window->getFrame(), nullptr);
}

// The selected track's selection: a proper range loops it, an empty one
// switches the play range off. The view's selection: start == end is a
// play range of length zero.
TEST_F(MainWindowEvents, SelectionsSetTheEnginesPlayRange) {
  build();
  importAndWait({source("a.wav")}, 1);  // 4410 samples: the ranges lie inside the track
  const struct {
    bool fromView;
    uint64_t start, end;
    bool on;
    uint64_t engineStart, engineEnd;
  } cases[] = {
      {false, 100, 500, true, 100, 500}, {false, 300, 300, false, 1, 0}, {false, 500, 100, false, 1, 0},
      {true, 100, 500, true, 100, 500},  {true, 300, 300, true, 300, 300}, {true, 500, 100, false, 500, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromView) + " " + std::to_string(c.start) + " " + std::to_string(c.end));
    engine->setLoop(!c.on, 7, 9);
    if (c.fromView)
      window->getWaveformView()->selectionChanged(value_range<unsigned long long>(c.start, c.end),
                                                  value_range<float>(1.0f, 0.0f));
    else
      project->selectionChanged(c.start, c.end);
    EXPECT_EQ(engine->isLoopEnabled(), c.on);
    EXPECT_EQ(engine->getLoopRange().first, c.engineStart);
    EXPECT_EQ(engine->getLoopRange().second, c.engineEnd);
  }
}

// A new sample rate rebuilds the suite panel on the main loop's later turns
// (its key-value objects are registered again); the same rate keeps the panel.
TEST_F(MainWindowEvents, SampleRateChangeRebuildsTheSuitePanelOnlyForANewRate) {
  build();
  UI::TavroMainWindow* first = window->getTavroMainWindow();
  ASSERT_NE(first, nullptr);
  std::vector<bool> tornDown;
  listen(engine->sampleRateAboutToChange, [&]() { tornDown.push_back(window->isTavroMainWindowTornDown()); });
  engine->setSampleRate(checked_value<float>(44100.0f));
  EXPECT_EQ(window->getTavroMainWindow(), first);
  EXPECT_TRUE(tornDown.empty());

  engine->setSampleRate(checked_value<float>(48000.0f));
  ASSERT_EQ(tornDown.size(), 1u);
  EXPECT_GT(turnsUntilThePanelStands(), 0);
  EXPECT_FALSE(window->isTavroMainWindowTornDown());
  ASSERT_NE(window->getTavroMainWindow(), nullptr);
  EXPECT_FALSE(canvas->valueForKey(String("meter")).empty());
  EXPECT_FALSE(canvas->valueForKey(String("ShowModulePresetBrowser")).empty());
}

// A rate change made from the main loop (as a file's import makes it) leaves
// the suite panel to later turns, one part a turn: the rest of that turn and
// each turn of the build run the window's timers and deliver its input while
// the panel is torn down; the last turn puts the panel in place.
TEST_F(MainWindowEvents, TheMainLoopTurnsBetweenTheEnginesRebuildAndEachPartOfThePanel) {
  build();
  int turn = 0;
  std::vector<int> tickTurns, inputTurns;
  UI::SimpleTimer timer([&]() {
    if (window->isTavroMainWindowTornDown()) tickTurns.push_back(turn);
  }, 1);
  // A pointer move and, behind it, the mark that it came; the next pair
  // once the mark has come.
  UI::Native::HeadlessPlatformSupport& headless = platform();
  bool inputQueued = false;
  const auto queueInput = [&]() {
    if (inputQueued) return;
    inputQueued = true;
    headless.queueMouse(UI::Native::ScriptedEvent::Move, host.get(), UI::Point(100 + turn % 50, 400));
    headless.queueRun([&]() {
      inputQueued = false;
      if (window->isTavroMainWindowTornDown()) inputTurns.push_back(turn);
    });
  };
  UI::Native::processPendingEvents();

  UI::Native::getPlatformSupport().getMainLoop().post([&]() { engine->setSampleRate(checked_value<float>(48000.0f)); });
  ++turn;
  UI::Native::processPendingEvents();
  EXPECT_TRUE(window->isTavroMainWindowTornDown());
  EXPECT_EQ(window->getTavroMainWindow(), nullptr);
  while (window->isTavroMainWindowTornDown() && turn < 400) {
    queueInput();
    ++turn;
    UI::Native::processPendingEvents();
    ::usleep(1500);  // the timer's interval passes in every turn
  }
  headless.clearScript();
  ASSERT_FALSE(window->isTavroMainWindowTornDown());
  ASSERT_NE(window->getTavroMainWindow(), nullptr);
  EXPECT_FALSE(canvas->valueForKey(String("meter")).empty());
  // Parts enough that none holds the loop for long, each with the loop's
  // timers and input served between it and the next.
  EXPECT_GE(turn, 16) << "turns from the change until the panel stands";
  const auto distinct = [](std::vector<int> turns) {
    turns.erase(std::unique(turns.begin(), turns.end()), turns.end());
    return static_cast<int>(turns.size());
  };
  EXPECT_GE(distinct(tickTurns), turn - 2) << "turns in which the timer ran while torn down";
  EXPECT_GE(distinct(inputTurns), turn / 2 - 2) << "inputs delivered while torn down";
}

// The suite panel's options button opens the options dialog in its host
// window. A rebuild for a new rate closes an open options dialog and opens it
// again afterwards; a closed one, whose window still stands in its frame
// while its host window is hidden, stays closed.
TEST_F(MainWindowEvents, SampleRateRebuildReopensOnlyAnOpenOptionsDialog) {
  build();
  ASSERT_NE(window->getOptionsDialog(), nullptr);
  ASSERT_NE(window->getOptionsHostWindow(), nullptr);
  const struct {
    bool open;
    float rate;
  } cases[] = {{false, 48000.0f}, {true, 44100.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.open) + " " + std::to_string(c.rate));
    if (c.open) window->getTavroMainWindow()->launchOptionsDialog(0);
    ASSERT_EQ(window->getOptionsHostWindow()->isVisible(), c.open);
    engine->setSampleRate(checked_value<float>(c.rate));
    ASSERT_GT(turnsUntilThePanelStands(), 0);
    EXPECT_EQ(window->getOptionsHostWindow()->isVisible(), c.open);
  }
}

// The idle tick delivers finished tasks and passes the play head on.
TEST_F(MainWindowEvents, IdleTickPollsTheTaskMaster) {
  build();
  ASSERT_NE(window->getIdleTimer(), nullptr);
  EXPECT_TRUE(window->getIdleTimer()->isStarted());
  project->importAudio({source("tone.wav", 2, 44100)}, {});
  for (int i = 0; i < 2000 && project->getTrackCount() == 0; ++i) window->onIdleTimer();
  EXPECT_EQ(project->getTrackCount(), 1u);
}

// The layout binds the trim and fade overlay to the current track's trims and
// fades and gives its handles their images: a click on the fade-in end handle
// of the real window sets a fade-in, as one history step that marks the
// project modified.
TEST_F(MainWindowEvents, AFadeHandleClickSetsTheCurrentTracksFadeIn) {
  host->open(nullptr, nullptr, String("Main"), UI::Rect(0, 1289, 0, 899), false, false, UI::Native::HostWindowStyle(),
             false);
  build();
  importAndWait({source("a.wav")}, 1);
  ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() != nullptr; }));
  ASSERT_TRUE(project->saveProject());
  ASSERT_EQ(project->getState(), State::Saved);
  UI::TrimFadeOverlay* overlay = window->getWaveformView()->getTrimFadeOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(overlay->getTrimStartParam(), nullptr);
  ASSERT_NE(overlay->getTrimEndParam(), nullptr);
  ASSERT_NE(overlay->getFadeInParam(), nullptr);
  ASSERT_NE(overlay->getFadeOutParam(), nullptr);
  ASSERT_NE(overlay->getFadeInTypeParam(), nullptr);
  ASSERT_NE(overlay->getFadeOutTypeParam(), nullptr);
  overlay->OnLayoutLoaded();
  const UI::TrimFadeNode* handle = overlay->getHandle(UI::TrimFadeOverlay::FadeInEnd);
  ASSERT_GT(handle->getWidth(), 0) << "the handle's image sizes it";
  ASSERT_GT(handle->getHeight(), 0);
  const value_range<long long> before = overlay->getFadeInParam()->get();
  ASSERT_LT(before.max, before.min) << "no fade-in yet";

  const UI::Point c = handle->getAbsolutePosition() + UI::Point(handle->getWidth() / 2, handle->getHeight() / 2);
  window->getFrame()->handleMouseEvent(UI::MouseLeftDown, c, 0, 0);
  window->getFrame()->handleMouseEvent(UI::MouseLeftUp, c, 0, 0);
  const value_range<long long> after = overlay->getFadeInParam()->get();
  EXPECT_EQ(after.min, 0);
  EXPECT_GT(after.max, 0);
  EXPECT_EQ(project->getState(), State::SavedModified);
  EXPECT_EQ(host->getTitle().StdString(), "*Mix");
}

}  // namespace

namespace {
// A device that fails to open is told to the user, with the engine's reason.
TEST_F(MainWindowEvents, ADeviceThatFailsToOpenIsShownToTheUser) {
  build();
  const size_t before = window->getUserMessageView()->getMessages().size();
  engine->deviceOpenFailed(String("Device or resource busy"));
  const auto& shown = window->getUserMessageView()->getMessages();
  ASSERT_EQ(before + 1, shown.size());
  EXPECT_EQ(String("Audio Device"), shown.back().title);
  EXPECT_EQ("The audio device could not be opened: Device or resource busy", shown.back().text.StdString());
  EXPECT_EQ(0u, shown.back().buttons);
}

// Play pressed while an export runs is refused: the user is told once for
// each refusal the engine reports, and nothing once the export is over.
TEST_F(MainWindowEvents, ATransportRefusedDuringAnExportIsShownOncePerRefusal) {
  build();
  const auto& shown = window->getUserMessageView()->getMessages();
  const auto told = [&]() {
    unsigned n = 0;
    for (const UI::UserMessage& m : shown)
      if (m.title == String("Export")) {
        ++n;
        EXPECT_EQ("Playback is not available until the export has finished.", m.text.StdString());
      }
    return n;
  };
  ASSERT_EQ(0u, told());
  for (unsigned round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    engine->beginExport();
    engine->play();
    engine->setPlayPosition(10);
    engine->play();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(round, told());
    engine->endExport();
    engine->play();
    engine->stop();
    EXPECT_EQ(round, told());
  }
}
}  // namespace

namespace {

// An export closes the device while it runs and leaves it as it found it:
// open again afterwards when it was open, so Play is not needed first.
TEST_F(MainWindowEvents, AnExportLeavesTheDeviceOpenOrClosedAsItFoundIt) {
  build();
  Vodove::Engine* device = engine->getEngine();
  ASSERT_NE(device, nullptr);
  for (bool open : {true, false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    String error;
    if (open && device->GetState() == 0) {
      ASSERT_TRUE(device->Start(error)) << error.StdString();
    }
    if (!open) device->Stop();
    ASSERT_EQ(device->GetState() != 0, open);
    engine->beginExport();
    EXPECT_EQ(device->GetState(), 0) << "closed while the export runs";
    engine->endExport();
    EXPECT_EQ(device->GetState() != 0, open);
    engine->endExport();
    EXPECT_EQ(device->GetState() != 0, open) << "a second end changes nothing";
  }
}
}  // namespace

namespace {

// A saved project with tracks opens unmodified: loading it, making its
// tracks ready and showing the first one is no edit.
TEST_F(MainWindowEvents, OpeningAProjectWithTracksLeavesItUnmodified) {
  host->open(nullptr, nullptr, String("Main"), UI::Rect(0, 399, 0, 299), false, false, UI::Native::HostWindowStyle(),
             false);
  build();
  importAndWait({source("a.wav"), source("b.wav")}, 2);
  // The saved settings differ from those in place when the file opens, so
  // the load changes parameters that controls are bound to.
  DSP::Element* ops = dsp->getDSPSet()->GetElementPointer(String("ChannelOps"));
  ASSERT_NE(ops, nullptr);
  Controller::BoolParam* mono = ops->GetBoolController(String("Mono"));
  ASSERT_NE(mono, nullptr);
  mono->set(true);
  ASSERT_TRUE(project->saveProject());
  ASSERT_EQ(project->getState(), State::Saved);
  const Util::FilePath saved = project->getStateFilePath();
  mono->set(false);
  std::vector<unsigned> states;
  listen(project->stateChanged, [&](unsigned state) { states.push_back(state); });
  window->openFiles({saved.GetPathString()}, project.get(), true);
  ASSERT_TRUE(pumpUntil([&]() { return project->getTrackCount() == 2 && allReady(); }));
  for (int i = 0; i < 20; ++i) {
    pump();
    turnLoop();
  }
  EXPECT_EQ(project->getState(), State::Saved) << "states " << ::testing::PrintToString(states);
  EXPECT_TRUE(mono->get()) << "the saved settings are in place";
  EXPECT_EQ(host->getTitle().StdString(), "Mix");
}

// Once a project is created or opened the history window shows the current
// track's steps.
TEST_F(MainWindowEvents, TheHistoryListIsRebuiltWhenAProjectOpens) {
  build();
  UI::TavroAppHistoryWindow* history = window->getHistoryWindow();
  ASSERT_NE(history, nullptr);
  UI::ListBox* list = history->getListBox();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath saved = project->getStateFilePath();
  // A list that no longer shows the history: a row the history has not.
  list->addItem(String("Stale Row"));
  project->openProject(saved);
  ASSERT_TRUE(pumpUntil([&]() { return project->getState() == State::Saved; }));
  const Util::HistoryState* state = history->getHistoryState();
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(list->getItemCount(), state->entries.size());
  for (unsigned i = 0; i < list->getItemCount(); ++i)
    EXPECT_EQ(list->getItemText(i), state->entries[i].name) << "row " << i;
}

// The DSP holder hears of every new rate: the exciter's two spectrum meters
// it links are the set's own after the set was rebuilt.
TEST_F(MainWindowEvents, ANewRateReachesTheDSPHolder) {
  build();
  const auto exciterChild = [this](const char* name) -> std::shared_ptr<DSP::Element> {
    auto* exciter = dynamic_cast<DSP::CompositeElement*>(dsp->getDSPSet()->GetElementPointer(String("Exciter")));
    if (!exciter) return nullptr;
    const auto it = exciter->GetChildren().find(String(name));
    return it == exciter->GetChildren().end() ? nullptr : it->second.element;
  };
  ASSERT_NE(exciterChild("PreExciterSpectrum"), nullptr);
  for (float rate : {96000.0f, 48000.0f}) {
    SCOPED_TRACE(rate);
    engine->setSampleRate(checked_value<float>(rate));
    EXPECT_EQ(std::static_pointer_cast<DSP::Element>(dsp->getLinkedExciterSpectrum(false)),
              exciterChild("PreExciterSpectrum"));
    EXPECT_EQ(std::static_pointer_cast<DSP::Element>(dsp->getLinkedExciterSpectrum(true)),
              exciterChild("PostExciterSpectrum"));
  }
}

// A stop of the engine's transport ends a running matching capture of an
// equalizer page; a start leaves it running.
TEST_F(MainWindowEvents, AStoppedTransportEndsARunningMatchingCapture) {
  build();
  auto* suite = dynamic_cast<DSP::TavroDSPSet*>(dsp->getDSPSet().get());
  ASSERT_NE(suite, nullptr);
  Controller::MatchingEQController* matching = suite->matchingEQController.get();
  ASSERT_NE(matching, nullptr);
  UI::TavroMainWindow* panel = window->getTavroMainWindow();
  ASSERT_NE(panel, nullptr);
  matching->startSourceCapture();
  panel->setTransportStopped(false);
  EXPECT_TRUE(matching->captureFlags[0]->get());
  panel->setTransportStopped(true);
  EXPECT_FALSE(matching->captureFlags[0]->get());
  matching->startTargetCapture();
  engine->transportChanged();
  EXPECT_FALSE(engine->isPlaying());
  EXPECT_FALSE(matching->captureFlags[1]->get()) << "the engine's stopped transport reaches the panel";
}

}  // namespace

namespace {

// The window's layouts load more than once (its own, the frame's, a rebuild
// for a new rate): a change of Mono still marks the session once.
TEST_F(MainWindowEvents, AChangeOfMonoMovesTheDirtyFlagOnce) {
  build();
  for (float rate : {44100.0f, 48000.0f}) {
    SCOPED_TRACE(rate);
    engine->setSampleRate(checked_value<float>(rate));
    ASSERT_GT(turnsUntilThePanelStands(), 0);  // the suite panel, rebuilt on later turns
    ASSERT_NE(dirtyFlag(), nullptr);
    DSP::Element* ops = dsp->getDSPSet()->GetElementPointer(String("ChannelOps"));
    ASSERT_NE(ops, nullptr);
    Controller::BoolParam* mono = ops->GetBoolController(String("Mono"));
    ASSERT_NE(mono, nullptr);
    int moves = 0;
    ScopedConnection counting(dirtyFlag()->valueChanged.connect([&moves](float) { ++moves; }));
    mono->set(!mono->get());
    EXPECT_EQ(moves, 1);
  }
}

}  // namespace

namespace {

// A track removed from the project, first, middle or last, takes its own
// history along: each remaining track keeps the history it had.
TEST_F(MainWindowEvents, ARemovedTrackTakesItsHistoryAndTheOthersKeepTheirs) {
  build();
  UI::TavroAppHistoryWindow* history = window->getHistoryWindow();
  ASSERT_NE(history, nullptr);
  for (unsigned removed : {0u, 1u, 2u}) {
    SCOPED_TRACE(removed);
    while (project->getTrackCount() > 0) project->removeTrack(0);
    pump();
    importAndWait(sourcesNamed({"a.wav", "b.wav", "c.wav"}), 3);
    ASSERT_TRUE(pumpUntil([&]() { return project->getTrackCount() == 3 && allReady(); }));
    auto histories = [&] {
      std::vector<const void*> out;
      for (const auto& h : history->getTrackHistories()) out.push_back(h.get());
      return out;
    };
    std::vector<const void*> kept = histories();
    ASSERT_EQ(kept.size(), 3u);
    project->removeTrack(removed);
    ASSERT_TRUE(pumpUntil([&]() { return project->getTrackCount() == 2; }));
    pump();
    kept.erase(kept.begin() + removed);
    EXPECT_EQ(histories(), kept) << "the histories left are not the remaining tracks'";
  }
}

}  // namespace

namespace {

// A saved project whose chain and values differ from those in place when it
// opens again (the defaults of a new start, another project's): its
// history starts from the project as it opened, so one edit and one undo
// leave its chain and its values, and the undone state is what a save
// writes.
TEST_F(MainWindowEvents, AReopenedProjectsHistoryStartsFromTheProjectAsItOpened) {
  build();
  UI::TavroAppHistoryWindow* history = window->getHistoryWindow();
  ASSERT_NE(history, nullptr);
  importAndWait({source("a.wav")}, 1);
  DSP::SerialChainController* chain = dsp->getDSPSet()->GetSerialChainController();
  ASSERT_NE(chain, nullptr);
  const auto order = [&] {
    std::vector<std::string> names;
    for (const String& name : chain->getOrderedElements(DSP::kUIThread)) names.push_back(name.StdString());
    return names;
  };
  const auto mono = [&]() -> Controller::BoolParam* {
    DSP::Element* ops = dsp->getDSPSet()->GetElementPointer(String("ChannelOps"));
    return ops ? ops->GetBoolController(String("Mono")) : nullptr;
  };
  chain->addElementByName(DSP::kUIThread, String("Vintage EQ"));
  ASSERT_NE(mono(), nullptr);
  mono()->set(true);
  const std::vector<std::string> saved = order();
  ASSERT_NE(std::find(saved.begin(), saved.end(), "Vintage EQ"), saved.end());
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath file = project->getStateFilePath();

  // What stands before it opens: the defaults.
  dsp->resetToDefaults();
  ASSERT_NE(order(), saved);
  ASSERT_FALSE(mono()->get());

  window->openFiles({file.GetPathString()}, project.get(), true);
  ASSERT_TRUE(pumpUntil([&]() { return project->getTrackCount() == 1 && allReady(); }));
  pump();
  ASSERT_EQ(order(), saved) << "the project did not open with its chain";
  ASSERT_TRUE(mono()->get());
  ASSERT_NE(history->getHistoryState(), nullptr);
  EXPECT_EQ(history->getHistoryState()->entries.size(), 1u);

  mono()->set(false);
  history->addHistoryStep(String("Mono"));
  chain->removeElement(DSP::kUIThread, String("Vintage EQ"));
  history->addHistoryStep(String("Vintage EQ Removed"));
  history->undo();
  history->undo();
  pump();
  EXPECT_EQ(order(), saved) << "the undo went past the project as it opened";
  EXPECT_TRUE(mono()->get()) << "the undo went past the project as it opened";
}

}  // namespace

namespace {

// A saved project whose only track cannot open again (its audio gone, or
// replaced by bytes no decoder reads): an edit and an undo never bring back
// a state the user did not see (the defaults of a new start in place of the
// project's chain).
TEST_F(MainWindowEvents, AnUndoAfterAProjectWhoseTracksFailToOpenKeepsWhatWasShown) {
  for (const bool garbled : {false, true}) {
    SCOPED_TRACE(garbled ? "audio replaced by other bytes" : "audio gone");
    window.reset();
    dsp->resetToDefaults();
    project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())),
                        String(garbled ? "Garbled" : "Gone"), false);
    build();
    UI::TavroAppHistoryWindow* history = window->getHistoryWindow();
    ASSERT_NE(history, nullptr);
    importAndWait({source("a.wav")}, 1);
    DSP::SerialChainController* chain = dsp->getDSPSet()->GetSerialChainController();
    ASSERT_NE(chain, nullptr);
    const auto order = [&] {
      std::vector<std::string> names;
      for (const String& name : chain->getOrderedElements(DSP::kUIThread)) names.push_back(name.StdString());
      return names;
    };
    chain->addElementByName(DSP::kUIThread, String("Vintage EQ"));
    ASSERT_TRUE(project->saveProject());
    const Util::FilePath file = project->getStateFilePath();
    const std::vector<Util::FilePath> audio = TavroApp::TavroProject::getImportedAudioFiles(project->getProjectFolder());
    ASSERT_FALSE(audio.empty());

    dsp->resetToDefaults();
    const std::vector<std::string> defaults = order();
    window.reset();
    project->newUntitledProject();
    for (const Util::FilePath& a : audio) {
      ::unlink(a.GetPathString().CStr());
      if (garbled) {
        FILE* f = std::fopen(a.GetPathString().CStr(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 20000; ++i) std::fputc((i * 7919 + 13) & 0xff, f);
        std::fclose(f);
      }
    }
    build();
    history = window->getHistoryWindow();
    chain = dsp->getDSPSet()->GetSerialChainController();
    window->openFiles({file.GetPathString()}, project.get(), true);
    ASSERT_TRUE(pumpUntil([&]() { return !project->isOpeningTracks() && allReady(); }));
    pump();
    const std::vector<std::string> shown = order();
    chain->addElementByName(DSP::kUIThread, String("Exciter"));
    history->addHistoryStep(String("Exciter Added"));
    ASSERT_NE(order(), shown);
    history->undo();
    pump();
    const std::vector<std::string> after = order();
    EXPECT_TRUE(after == shown || after == [&] {
      std::vector<std::string> edited = shown;
      edited.push_back("Exciter");
      return edited;
    }()) << "the undo brought a state that was not shown (defaults: " << (after == defaults) << ")";
  }
}

}  // namespace
