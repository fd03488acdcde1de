// Module page controls moved on the application's main window and undone
// through its history, as Edit > Undo and Ctrl+Z undo them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/PluginManager.h"
#include "Vodove/PluginWindow/GenericPluginEditor.h"
#include "Vodove/PluginWindow/HostedPluginWindowController.h"
#include "app/engine/EngineHistoryTrim.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroPluginHost.h"
#include "tests/support/ScopedEnv.h"
#include "ui/panels/plugins/AddModulePanel.h"
#include "ui/panels/plugins/AddModulePluginList.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"
#include "ui/core/ParamView.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/panels/chain/FilterGraphThumbnail.h"
#include "ui/panels/chain/FilterGraphView.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"

namespace {

// A shown window of that name under the window, through shown windows; null
// when none.
UI::Window* findUnder(UI::Window* in, const String& name) {
  for (UI::Window* child : in->getChildren()) {
    if (!child->isVisible()) continue;
    if (child->getName() == name) return child;
    if (UI::Window* w = findUnder(child, name)) return w;
  }
  return nullptr;
}

// The value of the parameter the control edits, as a number; NaN when it
// edits none.
double boundValue(UI::Window* w) {
  if (auto* v = dynamic_cast<UI::ParamView<float>*>(w)) return v->getParam()->get();
  if (auto* v = dynamic_cast<UI::ParamView<bool>*>(w)) return v->getParam()->get() ? 1.0 : 0.0;
  if (auto* v = dynamic_cast<UI::ParamView<unsigned int>*>(w)) return v->getParam()->get();
  return std::nan("");
}

enum class Move { EndKey, Click };

struct Control {
  const char* page;
  const char* name;
  Move move;
};

class MainWindowUndo : public main_window_test::Fixture {
 protected:
  UI::TavroMainWindow* panel() const { return window->getTavroMainWindow(); }

  const Vodove::PluginID kControlsID = Vodove::PluginID::makeLV2(String("urn:tavro:test:lv2-controls"));

  // The test plug-in with controls, found by an in-process scan of the
  // pinned folder (as the application's scan finds it), added through the
  // Add Module page's list while an element of its name is in the chain
  // already (what is left of it in a project where it did not load). Its
  // editor opens; its elements leave before the fixture's instantiator.
  void addHostedControls() {
    ASSERT_NE(panel(), nullptr);
    lv2Path = std::make_unique<TestSupport::ScopedEnv>("LV2_PATH", TAVRO_TEST_LV2_EDITOR_FOLDER);
    const String name("Tavro Test Controls");
    Vodove::PluginManager* manager = instantiator->GetPluginManager();
    manager->setOutOfProcess(false);
    manager->setLV2Folders({Util::FolderPath(String(TAVRO_TEST_LV2_EDITOR_FOLDER))});
    std::shared_ptr<Tasks::TaskImpl> scan = manager->ScanPlugins(Vodove::PluginManager::FullRescan);
    ASSERT_TRUE(scan);
    pumpUntil([&] { return manager->getPluginInfo(kControlsID).isUsable(); });
    ASSERT_EQ(manager->getPluginInfo(kControlsID).text, name) << "the scan did not find the plug-in";
    DSP::AutoDSPSet* set = dsp->getDSPSet().get();
    ASSERT_NE(set->GetSerialChainController(), nullptr);
    hostedAdded = name + String(" 1");
    leave = std::make_unique<Leave>(Leave{set, {hostedAdded, name}});
    instantiator->CreatePlaceholderElement(name, set);
    ASSERT_TRUE(inChain(name));

    Command::registerInstantiatePluginCommand(commands(), *instantiator, set);
    ASSERT_NE(panel()->addModulePanel, nullptr);
    ASSERT_NE(panel()->addModulePanel->pluginList, nullptr);
    UI::ListBox* steps = window->getHistoryWindow()->getListBox();
    ASSERT_NE(steps, nullptr);
    stepsBeforeAdding = steps->getItemCount();
    panel()->addModulePanel->pluginList->pluginChosen()(kControlsID);
    turnLoop();
    commands().unregisterCommand(String(Command::InstantiatePluginCommand::kId));
    ASSERT_TRUE(inChain(hostedAdded));
    ASSERT_EQ(panel()->hostedPluginWindows.count(hostedAdded), 1u);
    ASSERT_TRUE(panel()->hostedPluginWindows[hostedAdded]->isOpen());
    ASSERT_NE(hostedPlugin(), nullptr);
  }
  bool inChain(const String& element) {
    const std::vector<String> names =
        dsp->getDSPSet()->GetSerialChainController()->getOrderedElements(DSP::kUIThread);
    return std::find(names.begin(), names.end(), element) != names.end();
  }
  // The added plug-in as the set hosts it now.
  Vodove::LV2Plugin* hostedPlugin() {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(dsp->getDSPSet()->GetElementPointer(hostedAdded));
    if (!composite) return nullptr;
    auto member = composite->GetChildren().find(hostedAdded);
    if (member == composite->GetChildren().end()) return nullptr;
    auto* host = dynamic_cast<Tavro::TavroPluginHost*>(member->second.element.get());
    return host ? dynamic_cast<Vodove::LV2Plugin*>(host->getPlugin()) : nullptr;
  }
  struct Leave {
    DSP::AutoDSPSet* set;
    std::vector<String> names;
    ~Leave() {
      for (const String& n : names) {
        set->GetSerialChainController()->removeElement(DSP::kUIThread, n);
        set->ForgetElement(DSP::kUIThread, n);
      }
      if (Preset::OstrelPresetDSPSetInterface* presets = set->GetPresetDSPInterface()) presets->RefreshElementTable();
    }
  };
  void TearDown() override {
    leave.reset();
    lv2Path.reset();
    main_window_test::Fixture::TearDown();
  }
  std::unique_ptr<TestSupport::ScopedEnv> lv2Path;
  String hostedAdded;
  unsigned stepsBeforeAdding = 0;
  std::unique_ptr<Leave> leave;

  // The control on its page, the page shown.
  UI::Window* show(const Control& c) {
    const checked_value<unsigned int> index = UI::TavroMainWindow::getPanelIndex(String(c.page));
    EXPECT_TRUE(index.valid()) << c.page;
    if (!index.valid()) return nullptr;
    panel()->setVisiblePanel(index.get());
    turnLoop();
    UI::Window* page = panel()->getPanel(index.get());
    UI::Window* control = page ? findUnder(page, String(c.name)) : nullptr;
    EXPECT_NE(control, nullptr) << c.page << " / " << c.name;
    return control;
  }

  // Moves the control as a user does: End through the frame on the focused
  // control (its slider when it has one), or a click at its centre.
  void move(UI::Window* control, const Control& c) {
    UI::Frame* frame = window->getFrame();
    if (c.move == Move::EndKey) {
      UI::Window* slider = findUnder(control, String(c.name) + String(" Slider"));
      frame->setFocus(slider ? slider : control);
      frame->handleKeyEvent(UI::KeyDown, 35, 0, 0, false);
      frame->handleKeyEvent(UI::KeyUp, 35, 0, 0, false);
    } else {
      const UI::Rect r = control->getFrameRect();
      const UI::Point at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
      frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
    }
    turnLoop();
  }
};

constexpr unsigned kCtrl = UI::Native::NativeCommand;

// For each control, after a named move of another: the move changes the
// parameter, one undo puts it back and leaves the earlier move, a second
// undo takes that back too. A control that names no step records nothing,
// so the first undo takes the earlier move back instead.
TEST_F(MainWindowUndo, EachModulePageMoveIsUndoneAloneByTheHistory) {
  ASSERT_NE(panel(), nullptr);
  const Control earlier{"Maximizer", "Character", Move::EndKey};
  const Control controls[] = {
      {"Vintage Limiter", "Character Slider", Move::EndKey},
      {"Vintage Tape", "InputSlider", Move::EndKey},
      {"Stereo Imager", "Band 1 Widening", Move::EndKey},  // band 2 is disabled at rest
      {"Dither", "Bit Depth Button 20", Move::Click},
      {"Codec Preview", "Bit Rate Button Group 2 Button", Move::Click},
      {"Exciter", "Retro Mode Button", Move::Click},
      {"Dynamics", "Single Band 1 Comp Attack", Move::EndKey},
      {"Equalizer", "Band 1 Enable Button", Move::Click},
      {"Post Equalizer", "Digital Mode Button", Move::Click},
      {"Dynamic EQ", "Digital Mode Button", Move::Click},
      {"Vintage EQ", "Mid/Side Mode Selection", Move::Click},
      {"Vintage Compressor", "Mid/Side Mode Selection", Move::Click},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(std::string(c.page) + " / " + c.name);
    UI::Window* first = show(earlier);
    ASSERT_NE(first, nullptr);
    const double firstBefore = boundValue(first);
    ASSERT_FALSE(std::isnan(firstBefore));
    move(first, earlier);
    const double firstMoved = boundValue(first);
    ASSERT_NE(firstMoved, firstBefore) << "the earlier move";

    UI::Window* control = show(c);
    ASSERT_NE(control, nullptr);
    const double before = boundValue(control);
    ASSERT_FALSE(std::isnan(before)) << "edits no parameter";
    move(control, c);
    EXPECT_NE(boundValue(control), before) << "the move changed nothing";

    // Ctrl+Z on the host window, then Edit > Undo's command.
    press('z', kCtrl);
    turnLoop();
    EXPECT_EQ(boundValue(control), before) << "undo left the move";
    EXPECT_EQ(boundValue(first), firstMoved) << "undo took the earlier move back";

    EXPECT_TRUE(invoke("Edit.Undo"));
    turnLoop();
    EXPECT_EQ(boundValue(first), firstBefore) << "the second undo";
  }
}

// A double click on each module page's reset button, with the pointer as a
// user clicks twice: the page's module returns to its defaults (the control
// moved before it too) in exactly one undo step.
TEST_F(MainWindowUndo, ADoubleClickOnEachPagesResetResetsItsModuleInOneStep) {
  ASSERT_NE(panel(), nullptr);
  ASSERT_NE(window->getHistoryWindow(), nullptr);
  UI::ListBox* steps = window->getHistoryWindow()->getListBox();
  ASSERT_NE(steps, nullptr);
  struct Page {
    Control moved;
    const char* reset;
  } pages[] = {
      {{"Equalizer", "Band 1 Enable Button", Move::Click}, "Reset PushButton"},
      {{"Post Equalizer", "Digital Mode Button", Move::Click}, "Reset PushButton"},
      {{"Dynamic EQ", "Digital Mode Button", Move::Click}, "Reset PushButton"},
      {{"Dynamics", "Single Band 1 Comp Attack", Move::EndKey}, "Reset PushButton"},
      {{"Maximizer", "Character", Move::EndKey}, "Reset PushButton"},
      {{"Stereo Imager", "Band 1 Widening", Move::EndKey}, "Reset PushButton"},
      {{"Dither", "Bit Depth Button 20", Move::Click}, "Dither Reset Button"},
  };
  UI::ManualUIClock clock;
  UI::Frame* frame = window->getFrame();
  for (const Page& p : pages) {
    SCOPED_TRACE(p.moved.page);
    UI::Window* control = show(p.moved);
    ASSERT_NE(control, nullptr);
    const double before = boundValue(control);
    ASSERT_FALSE(std::isnan(before)) << "edits no parameter";
    move(control, p.moved);
    ASSERT_NE(boundValue(control), before) << "the move changed nothing";
    UI::Window* page = panel()->getPanel(UI::TavroMainWindow::getPanelIndex(String(p.moved.page)).get());
    UI::Window* reset = findUnder(page, String(p.reset));
    ASSERT_NE(reset, nullptr) << p.reset;
    const unsigned stepsBefore = steps->getItemCount();

    const UI::Rect r = reset->getFrameRect();
    const UI::Point at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
    clock.advance(120);
    frame->onIdle();
    frame->handleMouseEvent(UI::MouseLeftDoubleClick, at, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
    clock.advance(2000);
    frame->onIdle();
    turnLoop();

    EXPECT_EQ(boundValue(control), before) << "the module is back at its defaults";
    EXPECT_EQ(steps->getItemCount(), stepsBefore + 1) << "one undo step";
    press('z', kCtrl);
    turnLoop();
    EXPECT_NE(boundValue(control), before) << "one undo takes the whole reset back";
  }
}

// Switching what the equalizer page shows changes no sound: no undo step,
// so Ctrl+Z after a dynamics edit and a switch of the view takes the edit
// back.
TEST_F(MainWindowUndo, SwitchingTheEqualizersViewIsNoUndoStep) {
  ASSERT_NE(panel(), nullptr);
  UI::ListBox* steps = window->getHistoryWindow()->getListBox();
  ASSERT_NE(steps, nullptr);
  const Control edit{"Dynamics", "Single Band 1 Comp Attack", Move::EndKey};
  UI::Window* attack = show(edit);
  ASSERT_NE(attack, nullptr);
  const double before = boundValue(attack);
  move(attack, edit);
  const double edited = boundValue(attack);
  ASSERT_NE(edited, before);
  const unsigned stepsAfterEdit = steps->getItemCount();
  for (const char* view : {"Show Full View Button", "Show All Bands View Button", "Show Main View Button"}) {
    SCOPED_TRACE(view);
    UI::Window* button = show({"Equalizer", view, Move::Click});
    ASSERT_NE(button, nullptr);
    const double shown = boundValue(button);
    move(button, {"Equalizer", view, Move::Click});
    EXPECT_NE(boundValue(button), shown) << "the view switched";
    EXPECT_EQ(steps->getItemCount(), stepsAfterEdit) << "the switch is no step";
  }
  press('z', kCtrl);
  turnLoop();
  EXPECT_EQ(boundValue(attack), before) << "the undo took the dynamics edit back";
}

// A hosted plug-in added through the Add Module page's list while an element
// of its name is in the chain already (what is left of it in a project
// where it did not load), a control moved in its editor: one undo puts the
// control back and keeps the plug-in with its editor; the next takes the
// plug-in out.
TEST_F(MainWindowUndo, AnEditorControlOfAHostedPluginIsUndoneAndThePluginStays) {
  ASSERT_NO_FATAL_FAILURE(addHostedControls());
  const String added = hostedAdded;
  UI::ListBox* steps = window->getHistoryWindow()->getListBox();
  const unsigned stepsBefore = stepsBeforeAdding;
  ASSERT_EQ(steps->getItemCount(), stepsBefore + 1) << "adding the plug-in is no step";
  EXPECT_EQ(steps->getItemText(stepsBefore).StdString(), "Tavro Test Controls Module: Added");
  std::shared_ptr<UI::HostedPluginWindowController> editor = panel()->hostedPluginWindows[added];
  UI::GenericPluginEditor* generic = editor->getGenericEditor();
  ASSERT_NE(generic, nullptr);
  const uint32_t bypass = 2;
  ASSERT_EQ(hostedPlugin()->getPortValue(bypass), 0.0f);

  // The bypass switch, clicked.
  const UI::Rect box = generic->controlRect(bypass);
  const UI::Point at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  generic->onMouseLeftPress(at, 0);
  generic->onMouseLeftRelease(at, 0);
  turnLoop();
  ASSERT_EQ(hostedPlugin()->getPortValue(bypass), 1.0f);
  ASSERT_EQ(steps->getItemCount(), stepsBefore + 2);
  EXPECT_EQ(steps->getItemText(stepsBefore + 1).StdString(), "Tavro Test Controls Bypass: On");

  press('z', kCtrl);
  turnLoop();
  EXPECT_TRUE(inChain(added)) << "the undo took the plug-in out";
  ASSERT_NE(hostedPlugin(), nullptr) << "the undo removed the plug-in";
  EXPECT_EQ(hostedPlugin()->getPortValue(bypass), 0.0f) << "the undo left the control";
  EXPECT_EQ(panel()->hostedPluginWindows.count(added), 1u) << "the plug-in lost its editor";

  press('z', kCtrl);
  turnLoop();
  EXPECT_FALSE(inChain(added)) << "the second undo keeps the plug-in";
}

// A change of the project's rate with a hosted plug-in's editor open: once
// the panel stands again the plug-in is in the chain with its setting, and
// its editor is open again.
TEST_F(MainWindowUndo, AnOpenPluginEditorOpensAgainAfterARateChange) {
  ASSERT_NO_FATAL_FAILURE(addHostedControls());
  const uint32_t bypass = 2;
  hostedPlugin()->setPortValue(bypass, 1.0f);
  for (float rate : {96000.0f, 44100.0f}) {
    SCOPED_TRACE(rate);
    engine->setSampleRate(checked_value<float>(rate));
    ASSERT_TRUE(pumpUntil([&] {
      turnLoop();
      return !window->isTavroMainWindowTornDown() && panel() && dsp->getDSPSet()->GetSampleRate() == rate;
    }));
    turnLoop();
    ASSERT_TRUE(inChain(hostedAdded));
    ASSERT_NE(hostedPlugin(), nullptr);
    EXPECT_EQ(hostedPlugin()->getPortValue(bypass), 1.0f);
    ASSERT_EQ(panel()->hostedPluginWindows.count(hostedAdded), 1u);
    EXPECT_TRUE(panel()->hostedPluginWindows[hostedAdded]->isOpen());
  }
  // Taken out, the plug-in's element goes once the preset table, which
  // keeps the elements of the set's last rebuild, is rebuilt: nothing of the
  // rate changes holds it.
  std::weak_ptr<DSP::Element> element = dsp->getDSPSet()->GetElement(hostedAdded);
  ASSERT_FALSE(element.expired());
  DSP::AutoDSPSet* set = dsp->getDSPSet().get();
  set->GetSerialChainController()->removeElement(DSP::kUIThread, hostedAdded);
  turnLoop();
  set->ForgetElement(DSP::kUIThread, hostedAdded);
  set->GetPresetDSPInterface()->RefreshElementTable();
  EXPECT_TRUE(element.expired()) << "held by " << element.use_count();
}


// ---- Steps of chain edits, vintage resets and the dynamics curve -------------------------------

class MainWindowUndoSteps : public MainWindowUndo {
 protected:
  std::vector<std::string> stepNames() {
    std::vector<std::string> out;
    for (const String& t : window->getHistoryWindow()->getListBox()->getItemTexts()) out.push_back(t.StdString());
    return out;
  }
  // The steps recorded since the given count.
  std::vector<std::string> stepsSince(size_t count) {
    const std::vector<std::string> all = stepNames();
    return count < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(count), all.end())
                              : std::vector<std::string>();
  }
  std::vector<String> chain() {
    return dsp->getDSPSet()->GetSerialChainController()->getOrderedElements(DSP::kUIThread);
  }
  UI::Point centre(UI::Window* w) {
    const UI::Rect r = w->getFrameRect();
    return UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void undo() {
    press('z', kCtrl);
    turnLoop();
  }
};

// Each chain edit through the mouse is one named step: a module dragged to
// another place in the lane, then a built-in module added through the Add
// Module page. One undo takes back the adding alone (the module leaves, the
// moved order stays), the next the move.
TEST_F(MainWindowUndoSteps, MovingAModuleAndAddingOneAreTwoSteps) {
  ASSERT_NE(panel(), nullptr);
  DSP::SerialChainController* controller = dsp->getDSPSet()->GetSerialChainController();
  // Room for one more module on the Add Module page.
  while (chain().size() >= UI::Panel::AddModule::kMaxChainElements)
    controller->removeElement(DSP::kUIThread, chain().back());
  settleLane();
  const std::vector<String> addable = controller->getAvailableElements(DSP::kUIThread);
  ASSERT_FALSE(addable.empty());
  ASSERT_GE(chain().size(), 2u);
  const String added = addable.front();
  const std::vector<String> original = chain();
  const size_t stepsBefore = stepNames().size();
  const std::string movedShort =
      UI::Panel::getModuleShortName(UI::TavroMainWindow::getPanelIndex(original[0]).get()).StdString();
  const std::string addedShort =
      UI::Panel::getModuleShortName(UI::TavroMainWindow::getPanelIndex(added).get()).StdString();

  // The first tile dragged past the second one's centre.
  UI::FilterGraphView* lane = panel()->lane;
  ASSERT_NE(lane, nullptr);
  ASSERT_GE(lane->getShownTiles().size(), 3u);
  UI::Frame* frame = window->getFrame();
  const UI::Point from = centre(lane->getShownTiles()[0].tile.get());
  const UI::Point to = centre(lane->getShownTiles()[1].tile.get());
  frame->handleMouseEvent(UI::MouseLeftDown, from, UI::EventFlagButton, 0);
  for (int x = from.x; x <= to.x + 20; x += 10) {
    frame->handleMouseEvent(UI::MouseMove, UI::Point(x, from.y), UI::EventFlagButton, 0);
    settleLane();
  }
  frame->handleMouseEvent(UI::MouseLeftUp, UI::Point(to.x + 20, from.y), 0, 0);
  settleLane();
  const std::vector<String> moved = chain();
  ASSERT_NE(moved, original) << "the drag moved nothing";
  EXPECT_EQ(stepsSince(stepsBefore), std::vector<std::string>{movedShort + " Module: Moved"});

  // The module's button on the Add Module page.
  panel()->setVisiblePanel(UI::TavroMainWindow::getPanelIndex(String("Add Module")).get());
  turnLoop();
  UI::Window* button = findUnder(panel()->addModulePanel, added + String(" PushButton"));
  ASSERT_NE(button, nullptr) << added.StdString();
  frame->handleMouseEvent(UI::MouseLeftDown, centre(button), UI::EventFlagButton, 0);
  frame->handleMouseEvent(UI::MouseLeftUp, centre(button), 0, 0);
  settleLane();
  ASSERT_EQ(chain().size(), moved.size() + 1) << "the button added nothing";
  EXPECT_EQ(stepsSince(stepsBefore),
            (std::vector<std::string>{movedShort + " Module: Moved", addedShort + " Module: Added"}));

  undo();
  EXPECT_EQ(chain(), moved) << "the undo did not take back the adding alone";
  undo();
  EXPECT_EQ(chain(), original) << "the second undo left the move";
}

// The exciter's oversampling, which the saved state leaves out, follows the
// history, set with a step of its own or after the last step: each case is
// a run of edits, undos and redos, each followed by the exciter's state;
// the track's record the export reads holds the value in effect.
TEST_F(MainWindowUndoSteps, TheExcitersOversamplingComesBackWithEachUndoAndRedo) {
  ASSERT_NE(panel(), nullptr);
  DSP::SerialChainController* controller = dsp->getDSPSet()->GetSerialChainController();
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  const auto track = project->getTracks()[0];
  UI::TavroAppHistoryWindow* history = window->getHistoryWindow();
  const String exciter("Exciter");
  const String names[] = {String("Oversample"), String("Aux: Oversample")};
  enum State { Out, Off, On };
  auto set = [&](bool on) {
    for (const String& n : names) dsp->getDSPSet()->GetElement(exciter)->SetParamValue(DSP::kUIThread, n, on);
  };
  // Out of the chain, or both values off or on; Out for a mixed pair too,
  // with a failure.
  auto state = [&]() {
    if (!inChain(exciter)) return Out;
    const std::shared_ptr<DSP::Element> e = dsp->getDSPSet()->GetElement(exciter);
    std::vector<bool> values;
    for (const String& n : names) {
      const DSP::ParamValue v = e->GetParamValue(DSP::kUIThread, n);
      const bool* b = boost::get<bool>(&v);
      values.push_back(b && *b);
    }
    EXPECT_EQ(values[0], values[1]) << "the two paths differ";
    return values[0] ? On : Off;
  };
  auto step = [&](const char* name) {
    settleLane();
    history->addHistoryStep(String(name));
  };
  enum Edit { SetOn, SetOnStep, Add, Remove, Undo, Redo };
  auto run = [&](Edit e) {
    switch (e) {
      case SetOn: set(true); break;
      case SetOnStep: set(true); step("Exciter: Oversample Changed"); break;
      case Add: controller->addElementByName(DSP::kUIThread, exciter); step("Exciter Module: Added"); break;
      case Remove: controller->removeElement(DSP::kUIThread, exciter); step("Exciter Module: Removed"); break;
      case Undo: undo(); break;
      case Redo: press('z', kCtrl | UI::Native::NativeShift); turnLoop(); break;
    }
    settleLane();
  };
  struct Case {
    const char* what;
    std::vector<std::pair<Edit, State>> runs;
  } const cases[] = {
      {"the exciter added, then set on",
       {{Remove, Out}, {Add, Off}, {SetOn, On}, {Undo, Out}, {Redo, On}}},
      {"set on in a step", {{SetOnStep, On}, {Undo, Off}, {Redo, On}}},
      {"set on in a step, then the exciter removed",
       {{SetOnStep, On}, {Remove, Out}, {Undo, On}, {Undo, Off}, {Redo, On}, {Redo, Out}, {Undo, On}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the exciter in the chain, off, in a step.
    if (!inChain(exciter)) controller->addElementByName(DSP::kUIThread, exciter);
    set(false);
    step("Exciter Module: Edited");
    ASSERT_EQ(state(), Off);
    for (size_t i = 0; i < c.runs.size(); ++i) {
      SCOPED_TRACE("edit " + std::to_string(i));
      run(c.runs[i].first);
      EXPECT_EQ(state(), c.runs[i].second);
    }
    project->captureTrackState();
    ASSERT_EQ(track->unsavedSettings.size(), 2u);
    for (const Controller::UnsavedSetting& kept : track->unsavedSettings)
      EXPECT_EQ(kept.value, DSP::ParamValue(true)) << kept.parameter.StdString();
  }
}

// A press on each vintage page's reset button, then a double click on it:
// the page's module back at its defaults in one named step each time; one
// undo brings back the control moved before, the next undoes that move.
TEST_F(MainWindowUndoSteps, EachVintagePagesResetIsOneNamedStep) {
  ASSERT_NE(panel(), nullptr);
  struct Page {
    Control moved;
    const char* step;
  } pages[] = {
      {{"Vintage Limiter", "Character Slider", Move::EndKey}, "VLIM Module Reset"},
      {{"Vintage Tape", "InputSlider", Move::EndKey}, "TAPE Module Reset"},
      {{"Vintage EQ", "Mid/Side Mode Selection", Move::Click}, "VEQ Module Reset"},
      {{"Vintage Compressor", "Mid/Side Mode Selection", Move::Click}, "VCOMP Module Reset"},
  };
  UI::ManualUIClock clock;
  UI::Frame* frame = window->getFrame();
  for (bool doubleClick : {false, true}) {
    for (const Page& p : pages) {
      SCOPED_TRACE(std::string(p.moved.page) + (doubleClick ? ", double click" : ", press"));
      UI::Window* control = show(p.moved);
      ASSERT_NE(control, nullptr);
      const double before = boundValue(control);
      ASSERT_FALSE(std::isnan(before)) << "edits no parameter";
      move(control, p.moved);
      const double moved = boundValue(control);
      ASSERT_NE(moved, before) << "the move changed nothing";
      UI::Window* page = panel()->getPanel(UI::TavroMainWindow::getPanelIndex(String(p.moved.page)).get());
      UI::Window* reset = findUnder(page, String("Reset PushButton"));
      ASSERT_NE(reset, nullptr);
      const size_t stepsBefore = stepNames().size();

      const UI::Point at = centre(reset);
      frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
      frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
      if (doubleClick) {
        clock.advance(120);
        frame->onIdle();
        frame->handleMouseEvent(UI::MouseLeftDoubleClick, at, UI::EventFlagButton, 0);
        frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
      }
      clock.advance(2000);
      frame->onIdle();
      turnLoop();

      EXPECT_EQ(boundValue(control), before) << "the module is back at its defaults";
      EXPECT_EQ(stepsSince(stepsBefore), std::vector<std::string>{p.step});
      undo();
      EXPECT_EQ(boundValue(control), moved) << "one undo takes the reset back";
      undo();
      EXPECT_EQ(boundValue(control), before) << "the next undo takes the move back";
    }
  }
}

// A joint of the dynamics page's curve dragged: the step names the band as
// the page's sliders do, and the value as the band's slider shows it. A
// double click on the joint resets it in a step of its own.
TEST_F(MainWindowUndoSteps, TheDynamicsCurvesStepsReadAsTheBandsSliders) {
  ASSERT_NE(panel(), nullptr);
  UI::Window* curve = show({"Dynamics", "Band 1 Dynamics Curve", Move::Click});
  ASSERT_NE(curve, nullptr);
  struct Joint {
    unsigned joint;
    int dx, dy;
    const char* label;
    const char* slider;
    float start;  // the parameter's value before the drag
  } joints[] = {
      {1, 17, 0, "Comp Threshold", "Single Band 1 Threshold Group Left Slider", -20.0f},
      // The low end on the curve's left edge, at a slope below 1.
      {0, 0, -13, "Comp Ratio", "Single Band 1 Comp Ratio", 0.5f},
  };
  UI::Frame* frame = window->getFrame();
  UI::Window* page = panel()->getPanel(UI::TavroMainWindow::getPanelIndex(String("Dynamics")).get());
  for (const Joint& j : joints) {
    SCOPED_TRACE(j.label);
    UI::Window* joint = curve->findChild(String("Joint %1").Arg(j.joint));
    ASSERT_NE(joint, nullptr);
    auto* slider = dynamic_cast<UI::SliderGroup*>(findUnder(page, String(j.slider)));
    ASSERT_NE(slider, nullptr) << j.slider;
    // The starting point is a step of its own.
    slider->getParam()->setInOneGesture(j.start);
    window->getHistoryWindow()->addHistoryStep(String("Start"));
    turnLoop();
    const double before = slider->getParam()->get();
    const size_t stepsBefore = stepNames().size();
    // Inside the curve: a joint on its edge lies half outside.
    const UI::Rect inside = curve->getFrameRect();
    UI::Point at = centre(joint);
    at.x = std::max(at.x, inside.left + 2);
    at.y = std::min(at.y, inside.bottom - 2);
    frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseMove, UI::Point(at.x + j.dx, at.y + j.dy), UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, UI::Point(at.x + j.dx, at.y + j.dy), 0, 0);
    turnLoop();
    ASSERT_NE(slider->getParam()->get(), before) << "the drag changed nothing";
    const std::vector<std::string> steps = stepsSince(stepsBefore);
    ASSERT_EQ(steps.size(), 1u);
    const std::string shown = slider->formatValue(slider->getParam()->get()).value_or(String("?")).StdString();
    EXPECT_EQ(steps[0].substr(0, std::string("DYN Band 1 ").size() + strlen(j.label) + 2 + shown.size()),
              std::string("DYN Band 1 ") + j.label + ": " + shown);
    undo();
    EXPECT_EQ(slider->getParam()->get(), before);
  }

  // The compressor's joint reset by a double click: its own step, which one
  // undo takes back.
  UI::Window* joint = curve->findChild(String("Joint 1"));
  auto* threshold =
      dynamic_cast<UI::SliderGroup*>(findUnder(page, String("Single Band 1 Threshold Group Left Slider")));
  ASSERT_NE(threshold, nullptr);
  threshold->getParam()->setInOneGesture(-30.0f);
  window->getHistoryWindow()->addHistoryStep(String("Start"));
  turnLoop();
  const size_t stepsBefore = stepNames().size();
  UI::ManualUIClock clock;
  const UI::Point at = centre(joint);
  frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
  frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
  clock.advance(120);
  frame->onIdle();
  frame->handleMouseEvent(UI::MouseLeftDoubleClick, at, UI::EventFlagButton, 0);
  frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
  turnLoop();
  EXPECT_NE(threshold->getParam()->get(), -30.0f) << "the double click reset nothing";
  const std::vector<std::string> steps = stepsSince(stepsBefore);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), "DYN Band 1 Compressor Reset");
  undo();
  EXPECT_EQ(threshold->getParam()->get(), -30.0f) << "the undo left the reset";
}

// After the project's rate changed (the suite's pages made anew), each
// change is still one step: the window's history hears every window once.
TEST_F(MainWindowUndoSteps, AfterARateChangeEachChangeIsOneStep) {
  for (float rate : {96000.0f, 44100.0f}) {
    engine->setSampleRate(checked_value<float>(rate));
    ASSERT_TRUE(pumpUntil([&] {
      turnLoop();
      return !window->isTavroMainWindowTornDown() && panel() && dsp->getDSPSet()->GetSampleRate() == rate;
    }));
    turnLoop();
  }
  ASSERT_NE(panel(), nullptr);
  const Control controls[] = {
      {"Maximizer", "Character", Move::EndKey},
      {"Vintage Tape", "InputSlider", Move::EndKey},
      {"Vintage Limiter", "Reset PushButton", Move::Click},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    UI::Window* control = show(c);
    ASSERT_NE(control, nullptr);
    const size_t before = stepNames().size();
    move(control, c);
    EXPECT_EQ(stepsSince(before).size(), 1u);
  }
  const size_t before = stepNames().size();
  const UI::Point at = centre(panel()->monoButton);
  window->getFrame()->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
  window->getFrame()->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
  turnLoop();
  EXPECT_EQ(stepsSince(before), std::vector<std::string>{"Mono: On"});
}

// After the only track is removed, a file of another rate and length is
// imported into the untitled project and MONO pressed: the undo puts MONO
// back alone. The new track keeps its whole length (the removed one was
// shorter, its samples counted at the other rate), and a module moved on the
// removed track stays at its default.
TEST_F(MainWindowUndoSteps, AnUndoAfterAnImportAtAnotherRateKeepsTheNewTracksLengthAndNothingOfTheRemovedOne) {
  project->newUntitledProject();
  const std::string shortFile = sources + "/short44.wav", longFile = sources + "/long96.wav";
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(shortFile, 2, 44100, 4410));
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(longFile, 2, 96000, 19200));
  auto importAt = [&](const std::string& file, float rate) {
    ASSERT_NO_FATAL_FAILURE(importAndWait({Util::FilePath(String(file.c_str()))}, 1));
    ASSERT_TRUE(pumpUntil([&] {
      turnLoop();
      return !window->isTavroMainWindowTornDown() && panel() && dsp->getDSPSet()->GetSampleRate() == rate &&
             engine->getCurrentTrack() == project->getTracks()[0].get();
    })) << "no track current at " << rate;
    turnLoop();
  };
  ASSERT_NO_FATAL_FAILURE(importAt(shortFile, 44100.0f));
  const Control character{"Exciter", "Retro Mode Button", Move::Click};
  UI::Window* control = show(character);
  ASSERT_NE(control, nullptr);
  const double atDefault = boundValue(control);
  move(control, character);
  ASSERT_NE(boundValue(control), atDefault) << "the removed track's module was not moved";

  project->removeTrack(0);
  turnLoop();
  ASSERT_EQ(project->getTrackCount(), 0u);
  ASSERT_NO_FATAL_FAILURE(importAt(longFile, 96000.0f));
  const auto track = project->getTracks()[0];
  ASSERT_EQ(engine->getTrimRange(), AudioEngine::AudioEngine::SampleRange(0, 19199));

  const size_t before = stepNames().size();
  const UI::Point at = centre(panel()->monoButton);
  window->getFrame()->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
  window->getFrame()->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
  turnLoop();
  ASSERT_EQ(stepsSince(before), std::vector<std::string>{"Mono: On"});
  undo();
  EXPECT_EQ(stepNames().size(), before + 1) << "the undo took a step away";
  EXPECT_EQ(window->getHistoryWindow()->getListBox()->getCurrentItem().value_or(99u), before - 1);
  EXPECT_FALSE(panel()->monoButton->getParam()->get()) << "MONO stayed on";
  EXPECT_EQ(engine->getTrimRange(), AudioEngine::AudioEngine::SampleRange(0, 19199))
      << "the undo changed the new track's whole range";
  EXPECT_EQ(track->clipInfo.croppedSamples.start, 0u);
  EXPECT_EQ(track->clipInfo.croppedSamples.end, 19199u);
  control = show(character);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(boundValue(control), atDefault) << "the undo brought back the removed track's module";
  EXPECT_EQ(window->getHistoryTrim()->refusedRestores(), 0u) << "a step held another track's range";

  // A range goes back onto the track it was read from at the rate it was
  // read at; one of another track or rate changes nothing.
  AudioEngine::EngineHistoryTrim trims(engine.get());
  const Util::HistoryTrimRange own = trims.present();
  ASSERT_EQ(own.track, track->identity());
  ASSERT_EQ(own.rate, 96000.0);
  struct Case {
    const char* what;
    uint64_t track;
    double rate;
    bool applied;
  } const cases[] = {
      {"its own track at its rate", own.track, own.rate, true},
      {"a range from a file, naming neither", 0, 0.0, true},
      {"another rate", own.track, 44100.0, false},
      {"another track", own.track + 1, own.rate, false},
  };
  unsigned refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine->restoreTrimRange(AudioEngine::TrimRange::of(0, 19199));
    Util::HistoryTrimRange range = Util::HistoryTrimRange::of(100, 2000);
    range.track = c.track;
    range.rate = c.rate;
    EXPECT_EQ(trims.restore(range), c.applied);
    refused += !c.applied;
    EXPECT_EQ(trims.refusedRestores(), refused);
    EXPECT_EQ(engine->getTrimRange(), c.applied ? AudioEngine::AudioEngine::SampleRange(100, 2000)
                                                : AudioEngine::AudioEngine::SampleRange(0, 19199));
  }
}

// Each step of the main window's history keeps the track's trim with its
// fades: a jump back to an earlier step puts both back (the track's crop,
// which the export reads, too), a jump forward the later ones.
TEST_F(MainWindowUndo, AHistoryJumpPutsBackTheTrimWithTheFadesOfItsStep) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));  // 4410 frames
  const auto track = project->getTracks()[0];
  ASSERT_EQ(engine->getCurrentTrack(), track.get());
  UI::TavroAppHistoryWindow* history = window->getHistoryWindow();
  ASSERT_NE(history, nullptr);
  typedef value_range<long long> Range;
  const boost::any published = engine->getKeyValueCodingMap().getValueForKey(String("FadeInRange"));
  Controller::Param<Range>* const* fadeIn = boost::any_cast<Controller::Param<Range>*>(&published);
  ASSERT_NE(fadeIn, nullptr);

  // What the overlay's handles write, each with the step it names.
  struct Edit {
    long long start, end;
    Range fade;
  };
  const Edit edits[] = {{100, 4000, Range(100, 599)}, {1500, 3000, Range(1500, 1999)}};
  std::vector<unsigned> rows;
  for (const Edit& e : edits) {
    engine->getTrimEndParam().setInOneGesture(e.end);
    engine->getTrimStartParam().setInOneGesture(e.start);
    history->addHistoryStep(String("Trim Start Changed"));
    (*fadeIn)->setInOneGesture(e.fade);
    history->addHistoryStep(String("Fade-In Length Changed"));
    rows.push_back(history->getListBox()->getItemCount() - 1);
  }
  ASSERT_EQ(rows[1], rows[0] + 2);
  for (size_t i : {0u, 1u, 0u}) {
    SCOPED_TRACE("to the step of edit " + std::to_string(i));
    history->onSelectionChanged(checked_value<unsigned int>(rows[i]));
    turnLoop();
    const Edit& e = edits[i];
    EXPECT_EQ(engine->getTrimStartParam().get(), e.start);
    EXPECT_EQ(engine->getTrimEndParam().get(), e.end);
    EXPECT_EQ(track->clipInfo.croppedSamples.start, static_cast<unsigned long long>(e.start));
    EXPECT_EQ(track->clipInfo.croppedSamples.end, static_cast<unsigned long long>(e.end));
    EXPECT_EQ((*fadeIn)->get().min, e.fade.min);
    EXPECT_EQ((*fadeIn)->get().max, e.fade.max);
  }
}



// With two tracks open and the first one's trim moved, a file of another
// rate is imported (resampled to the project's rate) and chosen: its
// history starts from its own whole range. Its trim moved and undone comes
// back whole, nothing is refused, and the first track keeps its own trim.
TEST_F(MainWindowUndo, ATrackImportedBesideOthersStartsItsHistoryFromItsOwnTrim) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav"), source("b.wav")}, 2));  // 4410 frames each
  const auto first = project->getTracks()[0];
  ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() == first.get(); }));
  UI::TavroAppHistoryWindow* history = window->getHistoryWindow();
  ASSERT_NE(history, nullptr);
  engine->getTrimEndParam().setInOneGesture(3000);
  engine->getTrimStartParam().setInOneGesture(200);
  history->addHistoryStep(String("Trim Start Changed"));

  const std::string other = sources + "/c96.wav";
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(other, 2, 96000, 19200));
  project->importAudio({Util::FilePath(String(other.c_str()))}, {});
  ASSERT_TRUE(pumpUntil([&] {
    if (project->getTrackCount() != 3 || !allReady()) return false;
    const auto& third = project->getTracks()[2];
    return !third->resamplePending && third->getSampleRate().value_or(0.0f) == 44100.0f;
  })) << "the third file was not resampled";
  const auto third = project->getTracks()[2];
  const uint64_t length = third->getLengthInSamples().value_or(0);
  ASSERT_EQ(length, 8820u);
  project->selectTrack(2, true);
  ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() == third.get(); }));
  turnLoop();
  const AudioEngine::AudioEngine::SampleRange whole(0, length - 1);
  ASSERT_EQ(engine->getTrimRange(), whole);
  ASSERT_EQ(history->getTrackHistories().size(), 3u);
  const Util::AppHistoryState& own = *history->getTrackHistories()[2];
  ASSERT_FALSE(own.trimRanges.empty());
  EXPECT_EQ(own.trimRanges[0].track, third->identity()) << "the first step holds another track's range";
  EXPECT_EQ(own.trimRanges[0].start, 0);
  EXPECT_EQ(own.trimRanges[0].end, int64_t(length - 1));

  engine->getTrimEndParam().setInOneGesture(6000);
  engine->getTrimStartParam().setInOneGesture(300);
  history->addHistoryStep(String("Trim Start Changed"));
  press('z', kCtrl);
  turnLoop();
  EXPECT_EQ(engine->getTrimRange(), whole) << "the undo left the moved trim";
  EXPECT_EQ(third->clipInfo.croppedSamples.start, 0u);
  EXPECT_EQ(third->clipInfo.croppedSamples.end, length - 1);
  EXPECT_EQ(window->getHistoryTrim()->refusedRestores(), 0u) << "a step held another track's range";

  project->selectTrack(0, true);
  ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() == first.get(); }));
  turnLoop();
  EXPECT_EQ(engine->getTrimRange(), AudioEngine::AudioEngine::SampleRange(200, 3000));
}

}  // namespace

namespace {

// Unsaved edits a signal kept, opened at the next start (Yes): the track's
// history comes back whole, with each of the kept steps, and an undo goes
// back to the step before the last. This system's own rule: the kept copy's
// history is read from a file of the current version, which a plain open
// still ignores.
TEST_F(MainWindowUndoSteps, KeptEditsOpenWithTheirWholeHistory) {
  const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", temporary + "/state");
  makeProject();
  importAndWait({source("a.wav")}, 1);
  ASSERT_TRUE(project->saveProject());
  ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() != nullptr; }));
  for (int i = 0; i < 5; ++i) turnLoop();
  Controller::BoolParam* mono = dsp->getDSPSet()->GetElementPointer(String("ChannelOps"))->GetBoolController(String("Mono"));
  Controller::BoolParam* swap =
      dsp->getDSPSet()->GetElementPointer(String("ChannelOps"))->GetBoolController(String("Switch L/R"));
  ASSERT_TRUE(mono && swap);
  for (const char* command : {"Audio.Sum to Mono", "Audio.Left/Right Swap"}) {
    ASSERT_TRUE(invoke(command));
    pump();
    turnLoop();
  }
  ASSERT_TRUE(mono->get() && swap->get());
  const std::vector<std::string> kept = stepNames();
  ASSERT_GE(kept.size(), 3u) << "the two edits are no steps";
  ASSERT_EQ(project->getState(), TavroApp::TavroProject::State::SavedModified);
  ASSERT_FALSE(project->keepEditsForRecovery().IsEmpty());

  // The next start: a new window over the project, which opens the edits.
  window.reset();
  turnLoop();
  project->closeProject(false);
  pump();
  mono->setInOneGesture(false);
  swap->setInOneGesture(false);
  buildWindow();
  turnLoop();
  const std::vector<TavroApp::KeptEdits> found = TavroApp::TavroProject::findKeptEdits();
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(project->recoverKeptEdits(found[0]));
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady() && engine->getCurrentTrack(); }));
  for (int i = 0; i < 5; ++i) {
    pump();
    turnLoop();
  }
  mono = dsp->getDSPSet()->GetElementPointer(String("ChannelOps"))->GetBoolController(String("Mono"));
  swap = dsp->getDSPSet()->GetElementPointer(String("ChannelOps"))->GetBoolController(String("Switch L/R"));
  EXPECT_TRUE(mono->get() && swap->get()) << "the kept edits are not in place";
  EXPECT_EQ(stepNames(), kept) << "the history of the kept edits";
  undo();
  pump();
  EXPECT_TRUE(mono->get()) << "the undo went back past the step before";
  EXPECT_FALSE(swap->get()) << "the undo did not take back the last step";
}

}  // namespace
