#include "ui/panels/plugins/AddModulePanel.h"

#include <algorithm>
#include <set>

#include "TsBase/Util/PropertyTypes.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/CommandManager.h"
#include "app-frame/Task.h"
#include "app-frame/TaskMaster.h"
#include "controller/ParamConfigFile.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroPluginHost.h"
#include "dsp/modules/TavroChainElement.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/plugins/AddModulePluginList.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {

namespace {

const char* const kImageSelected = "Image (Selected)";
const char* const kImageDeselected = "Image (Deselected)";
const char* const kScanningIndicator = "Scanning Indicator";
const char* const kModulesTab = "Tavro Modules";
const char* const kPluginsTab = "3rd Party Plugins";
// A module button's face: a check mark while its module is in the chain, an
// empty ring while it may be added.
const char* const kAddedImage = "UI/png/checkbutton.png";
const char* const kAddableImage = "UI/png/Panel/AddModule/module_addable.png";

// A picture of the archive, or null for an empty or unknown name.
std::shared_ptr<DIBits> embeddedImage(const String& name) {
  if (name.IsEmpty()) return nullptr;
  std::shared_ptr<DIBits> image = loadEmbeddedImage(name, true, 0.0f);
  return image && !image->isEmpty() ? image : nullptr;
}

String buttonName(const String& element) { return String("%1 PushButton").Arg(element); }

}  // namespace

// ---- The tab -------------------------------------------------------------------

AddModuleTab::AddModuleTab(Frame* frame, Window* parent, String name, Controller::EnumParam* param, unsigned int value)
    : RadioButton(frame, parent, std::move(name), param, value) {
  addStyledProperty<String>(kImageSelected, Util::PropertyTypeName::Image(), String(""));
  addStyledProperty<String>(kImageDeselected, Util::PropertyTypeName::Image(), String(""));
  getPropertyChangedSignal(kImageSelected).connect(this, [this]() { loadImage(kImageSelected, m_selectedImage); });
  getPropertyChangedSignal(kImageDeselected).connect(this,
                                                      [this]() { loadImage(kImageDeselected, m_deselectedImage); });
}

AddModuleTab::~AddModuleTab() = default;

void AddModuleTab::loadImage(const char* property, std::shared_ptr<DIBits>& into) {
  into = embeddedImage(getProperty<String>(property).value_or(String("")));
  invalidate();
}

void AddModuleTab::draw(DrawContext& dc) {
  DIBits* picture = (isSelected() ? m_selectedImage : m_deselectedImage).get();
  if (picture) {
    dc.drawDIBits(picture, Rect(0, picture->getWidth() - 1, 0, picture->getHeight() - 1), Point(0, 0), 255);
  } else {
    dc.fillRect(Rect(0, getWidth() - 1, 0, getHeight() - 1), 1, kEmptyFill, 255);
  }
}

namespace Panel {

// ---- Construction ------------------------------------------------------------------

AddModule::AddModule(Frame* frame, Window* mainWindow, DSP::AutoDSPSet* set, DSP::SerialChainController* chain,
                     Vodove::PluginManager* manager, HistoryWindow* history, PulseOverlayTimer* pulseTimer,
                     Util::ConfigFile* configFile, unsigned int index)
    : Base(frame, mainWindow, String(kPanelName), index, history, pulseTimer, configFile),
      dspSet(set),
      chainController(chain),
      pluginManager(manager) {
  finishInit();
}

AddModule::~AddModule() {
  if (commandRegistered_) {
    if (Canvas* canvas = getCanvas())
      if (Command::CommandManager* commands = canvas->getCommandManager())
        commands->unregisterCommand(String(kRescanCommand));
  }
  // The parameter stores the shown page as it goes.
  modeParam.reset();
  moduleButtons.clear();
}

void AddModule::onInit() {
  // 1. The pages and what the plug-in page holds.
  pageStack = new WindowStack(getFrame(), this, String("Module/Plugins Tabs"));
  Window* modules = new Window(getFrame(), pageStack, String("Modules"));
  pageStack->addWindow(modules, checked_value<unsigned int>(0u));
  Window* plugins = new Window(getFrame(), pageStack, String("Plugins"));
  pageStack->addWindow(plugins);
  pluginList = new AddModulePluginList(getFrame(), plugins, String("PluginsList"));
  scanningIndicator = new Bitmap(getFrame(), plugins, String(kScanningIndicator), LayoutFactoryMade);
  scanningIndicator->hide();
  pluginOptionsButton =
      new TavroPushButton(getFrame(), this, String("Launch Plugin Options Button"), String(""), ButtonOptionNone);

  // 2. The plug-in page's connections and the first scan.
  if (pluginManager) buildPluginPage();

  // 3., 4. The module buttons, refreshed with the chain.
  buildModuleButtons();
  if (chainController) {
    connections_.emplace_back(chainController->elementAdded.connect(this, [this](const String&) {
      guardedReaction("Add module panel", "element added", [this]() { updateModuleButtons(); });
    }));
    connections_.emplace_back(chainController->orderChanged.connect(this, [this]() {
      guardedReaction("Add module panel", "chain changed", [this]() { updateModuleButtons(); });
    }));
  }

  // 5.
  if (resetButton) resetButton->hide();

  // 6., 7. The remembered page and the tabs that choose it.
  modeParam.reset();
  modeParam.reset(new Controller::EnumParamConfigFile(0u, value_range<unsigned int>(0u, 1u),
                                                      {String(kModulesTab), String(kPluginsTab)}, configFile,
                                                      String(kModeKey)));
  modulesTab = new AddModuleTab(getFrame(), this, String(kModulesTab), modeParam.get(), 0u);
  pluginsTab = new AddModuleTab(getFrame(), this, String(kPluginsTab), modeParam.get(), 1u);
  connections_.emplace_back(modeParam->valueChanged.connect(this, [this](const unsigned int& mode) {
    guardedReaction("Add module panel", "page switch", [this, mode]() { showPage(mode); });
  }));

  // 8.
  if (pluginManager) {
    showPage(modeParam->get());
  } else {
    pageStack->setCurrentIndex(0u);
    pluginOptionsButton->hide();
    for (AddModuleTab* tab : {modulesTab, pluginsTab}) {
      tab->setEnabled(false);
      tab->hide();
    }
  }

  // 9.
  addStyledProperty<String>(kScanningIndicator, Util::PropertyTypeName::Image(), String(""));
  getPropertyChangedSignal(kScanningIndicator).connect(this, [this]() { onScanningIndicatorImage(); });

  // 10.
  setDynamicLayout(LayoutFactoryMade);

  // The buttons start with the chain's state even before the panel is
  // first shown: a panel made on a full chain offers no seventh module.
  updateModuleButtons();
}

void AddModule::buildPluginPage() {
  connections_.emplace_back(pluginManager->scanStateChanged.connect(pluginList, [this]() {
    guardedReaction("Add module panel", "known plug-ins", [this]() { rebuildPluginList(); });
  }));
  connections_.emplace_back(pluginList->pluginChosen().connect(this, [this](const Vodove::PluginID& id) {
    guardedReaction("Add module panel", "plug-in chosen", [this, &id]() { onPluginChosen(id); });
  }));
  connections_.emplace_back(pluginManager->pluginInfoChanged.connect(pluginList, [this](const Vodove::PluginID& id) {
    guardedReaction("Add module panel", "plug-in record", [this, &id]() { onPluginInfoChanged(id); });
  }));
  if (Canvas* canvas = getCanvas()) {
    if (Command::CommandManager* commands = canvas->getCommandManager()) {
      Command::CommandManager::HandlerSignal& rescan =
          commands->registerCommand(String(kRescanCommand), Command::CommandManager::CommandDescription());
      commandRegistered_ = true;
      Command::CommandManager::connectCommandImpl(rescan, pluginManager, std::function<bool()>([this]() {
                                                    guardedReaction("Add module panel", "rescan",
                                                                    [this]() { startScan(0u); });
                                                    return true;
                                                  }));
    }
  }
  // The list shows what is known before the scan reports.
  rebuildPluginList();
  startScan(1u);
  connections_.emplace_back(pluginOptionsButton->clicked.connect(this, [this]() {
    guardedReaction("Add module panel", "plug-in options", [this]() { launchOptions(); });
  }));
}

void AddModule::buildModuleButtons() {
  if (!chainController || !dspSet) return;
  Window* modules = pageStack->findWindow(0u);
  for (const String& name : chainController->getAllElementNames()) {
    DSP::Element* element = dspSet->GetElementPointer(name);
    const auto* composite = dynamic_cast<const DSP::CompositeElement*>(element);
    const bool module =
        dynamic_cast<const DSP::TavroChainElement*>(element) || (composite && !composite->IsPluginElement());
    if (!module) continue;
    auto* button = new TavroPushButton(getFrame(), modules, buttonName(name), String(""), ButtonOptionCheck);
    connections_.emplace_back(button->clicked.connect(this, [this, name]() {
      guardedReaction("Add module panel", "module button", [this, &name]() { onModuleButton(name); });
    }));
    moduleButtons.push_back(button);
  }
}

// ---- Window and panel operations ------------------------------------------------------

void AddModule::draw(DrawContext& dc) { Window::draw(dc); }

void AddModule::onShow() { updateModuleButtons(); }

void AddModule::setBypass(bool) {}

void AddModule::setSoloMute(bool) {}

bool AddModule::isBypassed() { return false; }

bool AddModule::isSoloMuted() { return false; }

void AddModule::appendFocusChain(std::vector<Window*>&) {}

// ---- Reactions -------------------------------------------------------------------------

void AddModule::updateModuleButtons() {
  if (!chainController) return;
  const size_t length = chainController->getOrderedElements(kChain).size();
  const bool roomLeft = length < kMaxChainElements;
  const std::vector<String> addable = chainController->getAvailableElements(kChain);
  for (TavroPushButton* button : moduleButtons) {
    const bool canAdd = std::any_of(addable.begin(), addable.end(),
                                    [button](const String& name) { return button->getName() == buttonName(name); });
    const String face(canAdd ? kAddableImage : kAddedImage);
    button->setImage(face, false);
    button->setImage(face, true);
    button->setEnabled(canAdd && roomLeft);
    // A module in the chain reads as checked at full strength; one that may
    // be added is faded only while the chain is full.
    button->setGroupAlpha(canAdd && !roomLeft ? button->getDisabledAlpha() : 255);
  }
  if (pluginList) pluginList->setChainFull(!roomLeft);
}

void AddModule::onModuleButton(const String& element) {
  if (!chainController) return;
  const auto inChain = [this, &element]() {
    const std::vector<String> names = chainController->getOrderedElements(kChain);
    return std::find(names.begin(), names.end(), element) != names.end();
  };
  const bool wasIn = inChain();
  chainController->addElementByName(kChain, element);
  moduleAdded(element);
  // The adding is a step of its own, taken after the page switch so that
  // undoing it also returns to the page shown before. A module already in
  // the chain is not added again and names no step.
  if (wasIn || !inChain()) return;
  String prefix = undoPrefix_ ? undoPrefix_(element) : String();
  if (prefix.IsEmpty()) prefix = element;
  getUndoStepSignal()(prefix + String(" Module: Added"));
}

void AddModule::rebuildPluginList() {
  if (!pluginManager || !pluginList) return;
  std::vector<Vodove::PluginInfo> records;
  for (const Vodove::PluginID& id : pluginManager->getKnownPluginIDs()) records.push_back(pluginManager->getPluginInfo(id));
  std::stable_sort(records.begin(), records.end(),
                   [](const Vodove::PluginInfo& a, const Vodove::PluginInfo& b) { return a.text < b.text; });
  pluginList->setPlugins(records);
}

void AddModule::onPluginInfoChanged(const Vodove::PluginID& id) {
  if (pluginManager && pluginList) pluginList->updatePlugin(pluginManager->getPluginInfo(id));
}

void AddModule::onPluginChosen(const Vodove::PluginID& id) {
  // The element the command adds to the chain, under whatever name it got:
  // another element may hold the plug-in's own name already.
  std::vector<String> added;
  {
    ScopedConnection watch;
    if (chainController)
      watch = chainController->elementAdded.connect([&added](const String& name) { added.push_back(name); });
    executeCommand(Command::InstantiatePluginCommand(id));
  }
  if (!pluginManager || !dspSet) return;
  for (const String& name : added) {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(dspSet->GetElementPointer(name));
    if (!composite || !composite->IsPluginElement()) continue;
    auto member = composite->GetChildren().find(name);
    if (member == composite->GetChildren().end()) continue;
    auto* host = dynamic_cast<Tavro::TavroPluginHost*>(member->second.element.get());
    if (!host || !host->HasPluginInstance()) continue;
    Vodove::PluginID hosted;
    Vodove::PluginID::FromString(hosted, host->GetPluginID());
    getUndoStepSignal()(pluginManager->getPluginInfo(hosted).text + String(" Module: Added"));
    moduleAdded(name);
    return;
  }
}

void AddModule::startScan(unsigned int scanType) {
  if (!pluginManager) return;
  if (scanningIndicator) scanningIndicator->show();
  ++scans_;
  std::shared_ptr<Tasks::Task> task = pluginManager->ScanPlugins(static_cast<Vodove::PluginManager::ScanType>(scanType));
  Tasks::TaskMaster* master = pluginManager->getTaskMaster();
  if (task && pluginManager->runsInBackground() && master) {
    // Overlapping scans (a rescan while one runs) keep the indicator until
    // the last has ended. The connection ends with the panel.
    ++pendingScans_;
    master->getFinishedSignal(task->getID()).connect(this, [this]() {
      if (pendingScans_ > 0) --pendingScans_;
      if (pendingScans_ == 0 && scanningIndicator) scanningIndicator->hide();
    });
    return;
  }
  if (pendingScans_ == 0 && scanningIndicator) scanningIndicator->hide();
}

void AddModule::showPage(unsigned int mode) {
  if (mode == 1u) {
    pluginOptionsButton->show();
    pluginOptionsButton->raise();
  } else {
    pluginOptionsButton->hide();
  }
  pageStack->setCurrentIndex(mode);
}

void AddModule::onScanningIndicatorImage() {
  std::shared_ptr<DIBits> image = embeddedImage(getProperty<String>(kScanningIndicator).value_or(String("")));
  if (image && scanningIndicator) scanningIndicator->setImage(image);
}

void AddModule::launchOptions() { executeCommand(Command::LaunchOptionsCommand(this, kPluginOptionsTab)); }

}  // namespace Panel
}  // namespace UI
