// The add-module panel with a plug-in manager (as the application opens
// it): the list fed from the manager, scans and the scanning indicator,
// "Rescan Plugins", the remembered page, and the two commands it raises.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/PluginManager.h"
#include "Vodove/Hosting/PluginScanner.h"
#include "app-frame/CommandManager.h"
#include "app-frame/TaskMaster.h"
#include "controller/ParamConfigFile.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "dsp/chain/tests/PluginTestSupport.h"
#include "tests/support/LayoutFaults.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/plugins/AddModulePanel.h"
#include "ui/panels/plugins/AddModulePluginList.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/saffron/SaffronMultiListBox.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace {

using UI::Panel::AddModule;
using Vodove::PluginID;
using Vodove::PluginInfo;
using Vodove::PluginManager;
using Vodove::PluginRecord;

PluginID fake(const char* name) {
  PluginID id;
  PluginID::FromString(id, ChainTest::FakePlugins::Identity(name));
  return id;
}
const PluginInfo kVerb(2, fake("Zeta Verb"), "Zeta Verb");
const PluginInfo kComp(2, fake("Acme Comp"), "Acme Comp");
const PluginInfo kEQ(2, fake("Acme EQ"), "Acme EQ");


// The names of the list's records, group by group.
std::vector<std::string> listedNames(const UI::AddModulePluginList& list) {
  std::vector<std::string> out;
  for (const auto& group : list.getGroups())
    for (const PluginInfo& r : group.records) out.push_back(r.text.StdString());
  return out;
}

// Hosted elements call their instantiator when they go, so the instantiator
// (and the task master its manager scans on) outlive the rig's set: a base
// before the rig is destroyed after it.
struct InstantiatorHolder {
  ~InstantiatorHolder() {
    master.shutdown();
    instantiator.reset();
  }
  Tasks::TaskMaster master;
  // Loads the records' testable-DSP identities as fake plug-ins.
  ChainTest::FakePlugins fakes;
  std::unique_ptr<TavroPluginInstantiator> instantiator;
  // The instantiator's.
  PluginManager* manager = nullptr;
};

class AddModulePluginPageTest : protected InstantiatorHolder, public module_page_test::ModulePageRig {
 protected:
  AddModulePluginPageTest() {
    folder = std::filesystem::temp_directory_path() / ("tavro-add-module-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  ~AddModulePluginPageTest() override {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // The plug-ins on disk: a file for each record of `onDisk`.
  class DiskFinds : public Vodove::PluginScanner {
   public:
    explicit DiskFinds(AddModulePluginPageTest* test) : test(test) {}
    void scanVST(std::vector<FoundPlugin>& out, const std::vector<Util::FolderPath>&) override {
      for (const PluginInfo& r : test->onDisk) {
        const std::filesystem::path file = test->folder / (r.text.StdString() + ".so");
        std::ofstream(file.string()) << "x";
        out.push_back({Util::FilePath(String(file.string())), r.text, r.id});
      }
    }
    AddModulePluginPageTest* test;
  };

  // A scan that waits while it is held and then reports `found`.
  class ReportingTask : public Tasks::TaskImpl {
   public:
    ReportingTask(AddModulePluginPageTest* test, std::set<PluginRecord> toScan)
        : Tasks::TaskImpl(String("scan"), 0.0f), test(test), toScan(std::move(toScan)) {}
    void execute() override {
      const int number = ++test->scans;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (number == test->holdScan && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void onFinished() override {
      for (const PluginInfo& r : test->found)
        for (const PluginRecord& given : toScan)
          if (given.id == r.id) {
            PluginRecord result = given;
            result.state = r.state;
            result.text = r.text;
            test->manager->updateKnownPlugin(result);
          }
    }
    AddModulePluginPageTest* test;
    std::set<PluginRecord> toScan;
  };

  // A manager (VST enabled, the plug-ins of `onDisk`, scans that report
  // `found`), an instantiator of pass-through plug-ins, then the panel.
  AddModule* open(bool background = false) {
    closePage();
    if (instantiator) {
      // A fresh set first: the old one's hosted elements name the old instantiator.
      useOptions(module_page_test::suiteOptions());
      instantiator.reset();
    }
    instantiator.reset(new TavroPluginInstantiator(static_cast<DSP::AutoDSPSet*>(set()), &product().host(), nullptr,
                                                   &master));
    manager = instantiator->GetPluginManager();
    manager->setRunsInBackground(background);
    manager->setPluginScanner(std::make_unique<DiskFinds>(this));
    manager->setScanTaskFactory(
        [this](std::set<PluginRecord> toScan) { return std::make_shared<ReportingTask>(this, std::move(toScan)); });
    manager->setPluginKindEnabled(PluginID::VST, true);
    AddModule* panel = makePage<AddModule>(static_cast<DSP::AutoDSPSet*>(set()), set()->GetSerialChainController(),
                                           manager, static_cast<UI::HistoryWindow*>(&history), pulse.get(),
                                           static_cast<Util::ConfigFile*>(&preferences), 9u);
    panel->getUndoStepSignal().connect([this](String text) { undoSteps.push_back(text.StdString()); });
    return panel;
  }
  AddModule* panel() { return static_cast<AddModule*>(page()); }

  // Polls the task master until its tasks are done (10 s at most).
  void finishTasks() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!master.getTasks().empty() && std::chrono::steady_clock::now() < until) {
      master.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    master.poll();
  }

  Command::CommandManager& commands() { return *canvas->getCommandManager(); }

  void setChain(const std::vector<const char*>& names) {
    std::vector<String> order;
    for (const char* n : names) order.emplace_back(n);
    set()->SetChainOrder(order);
  }
  std::vector<std::string> chainNames() {
    std::vector<std::string> out;
    for (const String& n : set()->GetSerialChainController()->getOrderedElements(DSP::kUIThread))
      out.push_back(n.StdString());
    return out;
  }

  std::filesystem::path folder;
  std::vector<PluginInfo> onDisk{kVerb, kComp, kEQ};
  std::vector<PluginInfo> found{kVerb, kComp, kEQ};
  // Scans run so far; the scan of number holdScan waits until it is reset.
  std::atomic<int> scans{0};
  std::atomic<int> holdScan{0};
  std::vector<std::string> undoSteps;
};

// ---- The list --------------------------------------------------------------------------

TEST_F(AddModulePluginPageTest, TheListShowsTheKnownPluginsAndFollowsTheirRecords) {
  AddModule* p = open();
  EXPECT_EQ(1, scans.load());
  EXPECT_EQ((std::vector<std::string>{"Acme Comp", "Acme EQ", "Zeta Verb"}), listedNames(*p->pluginList));

  // A scan that finds one record changed updates that row only.
  found = {PluginInfo(0, kEQ.id, kEQ.text)};
  manager->ScanPlugins(PluginManager::Update);
  bool seen = false;
  for (const auto& group : p->pluginList->getGroups())
    for (const PluginInfo& r : group.records)
      if (r.id == kEQ.id) {
        seen = true;
        EXPECT_EQ(PluginInfo::NotScanned, r.state);
      }
  EXPECT_TRUE(seen);
  EXPECT_EQ(3u, listedNames(*p->pluginList).size());
}

// Laid out by its layout file, the plug-in page shows every row of both
// columns whole: no window above a row clips it, and the page's windows lie
// inside their parents and clear of one another.
TEST_F(AddModulePluginPageTest, ThePluginPageShowsEveryRowWhole) {
  preferences.ints[AddModule::kModeKey] = 1;
  AddModule* p = open();
  ASSERT_TRUE(loadLayout("Layout_AddModule_Panel_Advanced"));
  for (const std::string& fault : TestSupport::layoutFaults(p, p->getFrameRect())) ADD_FAILURE() << fault;
  UI::SaffronMultiListBox* box = p->pluginList->getMultiListBox();
  struct Column {
    unsigned number;
    unsigned rows;
  };
  for (const Column& c : {Column{UI::AddModulePluginList::kManufacturerColumn, 2u},
                          Column{UI::AddModulePluginList::kPluginColumn, 2u}}) {
    UI::ListBox* column = box->getColumn(c.number);
    ASSERT_NE(column, nullptr);
    ASSERT_GE(column->getItemCount(), c.rows) << c.number;
    for (unsigned row = 0; row < column->getItemCount(); ++row) {
      UI::ListBoxItem* item = column->getItem(row);
      ASSERT_NE(item, nullptr);
      const UI::Rect whole = item->getFrameRect();
      UI::Rect seen = whole;
      for (const UI::Window* w = item->getParent(); w; w = w->getParent()) {
        EXPECT_TRUE(w->isVisible()) << w->getName().StdString();
        seen = UI::Rect::intersect(seen, w->getFrameRect());
      }
      EXPECT_FALSE(whole.isEmpty()) << item->getText().StdString();
      EXPECT_TRUE(seen == whole) << "column " << c.number << ", " << item->getText().StdString() << " at "
                                 << TestSupport::layout_faults::rect(whole) << " shows only "
                                 << TestSupport::layout_faults::rect(seen);
    }
  }
}

TEST_F(AddModulePluginPageTest, AFullChainDisablesThePluginRows) {
  std::vector<String> six;
  for (const char* n : {"Equalizer", "Dynamics", "Maximizer", "Exciter", "Post Equalizer", "Vintage EQ"}) six.emplace_back(n);
  set()->SetChainOrder(six);
  AddModule* p = open();
  EXPECT_TRUE(p->pluginList->isChainFull());
  set()->GetSerialChainController()->removeElement(DSP::kUIThread, String("Dynamics"));
  EXPECT_FALSE(p->pluginList->isChainFull());
}

// ---- Scans and the indicator ---------------------------------------------------------------

TEST_F(AddModulePluginPageTest, TheIndicatorShowsUntilABackgroundScanHasFinished) {
  AddModule* p = open(true);
  EXPECT_TRUE(p->scanningIndicator->isVisible());
  EXPECT_EQ(1u, p->getPendingScanCount());
  finishTasks();
  EXPECT_FALSE(p->scanningIndicator->isVisible());
  EXPECT_EQ(0u, p->getPendingScanCount());
  EXPECT_EQ(3u, listedNames(*p->pluginList).size());
}

// A scan that runs in place, and a manager that cannot scan, leave no
// indicator behind.
TEST_F(AddModulePluginPageTest, WithoutABackgroundTaskTheIndicatorHidesAtOnce) {
  AddModule* p = open(false);
  EXPECT_EQ(1, scans.load());
  EXPECT_FALSE(p->scanningIndicator->isVisible());

  manager->setInstantiator(nullptr);
  ASSERT_TRUE(commands().invokeCommand(String(AddModule::kRescanCommand), nullptr));
  EXPECT_EQ(1, scans.load());
  EXPECT_FALSE(p->scanningIndicator->isVisible());
  EXPECT_EQ(0u, p->getPendingScanCount());
}

TEST_F(AddModulePluginPageTest, RescanForgetsTheKnownPluginsAndScansAgain) {
  AddModule* p = open(true);
  finishTasks();
  ASSERT_EQ(3u, manager->getKnownPluginIDs().size());
  onDisk = found = {kComp};
  // The second scan holds until it is let go.
  holdScan = 2;
  EXPECT_TRUE(commands().invokeCommand(String(AddModule::kRescanCommand), nullptr));
  EXPECT_TRUE(p->scanningIndicator->isVisible());
  // What is on disk shows once a worker has listed it, while its scan waits.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (listedNames(*p->pluginList).size() != 1u && std::chrono::steady_clock::now() < until) {
    master.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(std::vector<std::string>{"Acme Comp"}, listedNames(*p->pluginList));
  EXPECT_EQ(PluginInfo::NotScanned, p->pluginList->getGroups().front().records.front().state);
  EXPECT_TRUE(p->scanningIndicator->isVisible());
  holdScan = 0;
  finishTasks();
  EXPECT_FALSE(p->scanningIndicator->isVisible());
  EXPECT_EQ(2, scans.load());
  EXPECT_EQ(std::vector<std::string>{"Acme Comp"}, listedNames(*p->pluginList));

  // The command goes with the panel.
  closePage();
  EXPECT_EQ(0u, commands().getAllCommands().count(String(AddModule::kRescanCommand)));
}

// Two scans overlap: the indicator stays until the last one has ended.
TEST_F(AddModulePluginPageTest, OverlappingScansKeepTheIndicatorUntilTheLastEnds) {
  holdScan = 2;
  AddModule* p = open(true);
  ASSERT_TRUE(commands().invokeCommand(String(AddModule::kRescanCommand), nullptr));
  EXPECT_EQ(2u, p->getPendingScanCount());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (p->getPendingScanCount() == 2u && std::chrono::steady_clock::now() < until) {
    master.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(1u, p->getPendingScanCount());
  EXPECT_TRUE(p->scanningIndicator->isVisible());
  holdScan = 0;
  finishTasks();
  EXPECT_FALSE(p->scanningIndicator->isVisible());
  EXPECT_EQ(0u, p->getPendingScanCount());
}

// ---- The remembered page ---------------------------------------------------------------------

TEST_F(AddModulePluginPageTest, ThePanelOpensOnThePageShownWhenItWasLastClosed) {
  struct Case {
    int stored;
    unsigned page;
  };
  // A stored value out of range is taken as the last page.
  for (const Case& c : {Case{0, 0u}, Case{1, 1u}, Case{5, 1u}}) {
    preferences.ints[AddModule::kModeKey] = c.stored;
    AddModule* p = open();
    EXPECT_EQ(checked_value<unsigned int>(c.page), p->pageStack->getCurrentIndex()) << c.stored;
    EXPECT_EQ(c.page == 1u, p->pluginOptionsButton->isVisible()) << c.stored;
    EXPECT_TRUE(p->modulesTab->isVisible() && p->pluginsTab->isVisible()) << c.stored;
    EXPECT_TRUE(p->modulesTab->isEnabled() && p->pluginsTab->isEnabled()) << c.stored;
    if (c.page == 1u) {
      EXPECT_EQ(p->getChildren().back(), p->pluginOptionsButton);
    }

    // The other tab, clicked, is what the next panel opens on.
    ASSERT_TRUE(loadLayout("Layout_AddModule_Panel_Advanced"));
    UI::AddModuleTab* other = c.page == 0u ? p->pluginsTab : p->modulesTab;
    const UI::Rect r = other->getFrameRect();
    mouse(UI::MouseLeftDown, r.left + 3, r.top + 3);
    mouse(UI::MouseLeftUp, r.left + 3, r.top + 3);
    EXPECT_EQ(checked_value<unsigned int>(1u - c.page), p->pageStack->getCurrentIndex()) << c.stored;
    closePage();
    EXPECT_EQ(int(1u - c.page), preferences.ints[AddModule::kModeKey]) << c.stored;
  }
}

// ---- Commands -----------------------------------------------------------------------------------

TEST_F(AddModulePluginPageTest, TheOptionsButtonAsksForThePluginTab) {
  preferences.ints[AddModule::kModeKey] = 1;
  AddModule* p = open();
  ASSERT_TRUE(loadLayout("Layout_AddModule_Panel_Advanced"));
  std::vector<std::pair<UI::Window*, unsigned>> asked;
  Command::CommandManager::connectCommandImpl(
      commands().registerCommand(String("Launch Options Dialog"), Command::CommandManager::CommandDescription()),
      nullptr, std::function<bool(const Command::CommandInvocation&)>([&](const Command::CommandInvocation& i) {
        auto* launch = dynamic_cast<const Command::LaunchOptionsCommand*>(&i);
        if (launch) asked.emplace_back(launch->sourceWindow, launch->tabIndex);
        return launch != nullptr;
      }));
  const UI::Rect r = p->pluginOptionsButton->getFrameRect();
  mouse(UI::MouseLeftDown, r.left + 5, r.top + 5);
  mouse(UI::MouseLeftUp, r.left + 5, r.top + 5);
  EXPECT_EQ((std::vector<std::pair<UI::Window*, unsigned>>{{p, 8u}}), asked);
  commands().unregisterCommand(String("Launch Options Dialog"));
}

// A chosen plug-in goes out whole in "Instantiate Plugin"; when the handler
// made its element, the panel names the step after the loaded plug-in.
TEST_F(AddModulePluginPageTest, AChosenPluginIsInstantiatedThroughTheCommand) {
  enum Made { Nothing, Placeholder, Plugin };
  struct Case {
    const char* what;
    Made made;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"element with the plug-in loaded", Plugin, {"Acme Comp Module: Added"}},
      {"no element", Nothing, {}},
      {"element whose plug-in did not load", Placeholder, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    undoSteps.clear();
    std::vector<PluginID> asked;
    std::vector<UI::Window*> sources;
    Command::CommandManager::connectCommandImpl(
        commands().registerCommand(String("Instantiate Plugin"), Command::CommandManager::CommandDescription()),
        nullptr, std::function<bool(const Command::CommandInvocation&)>([&](const Command::CommandInvocation& i) {
          auto* command = dynamic_cast<const Command::InstantiatePluginCommand*>(&i);
          if (!command) return false;
          asked.push_back(command->plugin);
          sources.push_back(command->sourceWindow);
          if (c.made == Plugin) instantiator->CreatePluginElement(command->plugin.ToString(), String(), set());
          if (c.made == Placeholder) instantiator->CreatePlaceholderElement(kComp.text, set());
          return true;
        }));
    panel()->pluginList->pluginChosen()(kComp.id);
    EXPECT_EQ(std::vector<PluginID>{kComp.id}, asked);
    EXPECT_EQ(std::vector<UI::Window*>{nullptr}, sources);
    EXPECT_EQ(c.steps, undoSteps);
    commands().unregisterCommand(String("Instantiate Plugin"));
  }
}

// The application's handler: a double-click on a plug-in puts its element at
// the end of the chain, files its state under "Plugin" in the presets and
// names the undo step; another invocation under that id is not its concern.
TEST_F(AddModulePluginPageTest, TheApplicationsHandlerMakesTheChosenPluginsElement) {
  setChain({"Equalizer"});
  open();
  auto* dspSet = static_cast<DSP::AutoDSPSet*>(set());
  Command::registerInstantiatePluginCommand(commands(), *instantiator, dspSet);
  undoSteps.clear();
  panel()->pluginList->pluginChosen()(kComp.id);

  EXPECT_EQ((std::vector<std::string>{"Equalizer", "Acme Comp"}), chainNames());
  auto* element = dynamic_cast<DSP::CompositeElement*>(dspSet->GetElementPointer(kComp.text));
  ASSERT_TRUE(element);
  EXPECT_TRUE(element->IsPluginElement());
  auto* metadata = dynamic_cast<Preset::PresetMetadata*>(dspSet->GetPresetMetadata());
  ASSERT_TRUE(metadata);
  EXPECT_TRUE(metadata->isStateOnlyElement(kComp.text));
  EXPECT_EQ("Plugin", metadata->getElementCategory(kComp.text).value_or(String()).StdString());
  EXPECT_EQ(std::vector<std::string>{"Acme Comp Module: Added"}, undoSteps);

  Command::CommandInvocation other{String(Command::InstantiatePluginCommand::kId)};
  EXPECT_FALSE(Command::instantiatePlugin(other, *instantiator, dspSet));
  EXPECT_EQ(2u, chainNames().size());
  commands().unregisterCommand(String(Command::InstantiatePluginCommand::kId));
}

}  // namespace
