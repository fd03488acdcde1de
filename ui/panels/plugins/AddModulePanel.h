#pragma once
// The module page through which the user appends a built-in module or a
// hosted plug-in to the end of the user chain. Two pages chosen by two
// tabs: one button per module the chain can hold, and the list of hosted
// plug-ins with a scanning indicator and a button for the plug-in options.
// Without a plug-in manager only the module page exists and the tabs hide.
// The chain holds at most kMaxChainElements elements through this panel.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/widgets/controls/RadioButton.h"

namespace Controller {
class EnumParam;
class EnumParamConfigFile;
}  // namespace Controller
namespace DSP {
class AutoDSPSet;
class SerialChainController;
}  // namespace DSP
namespace Vodove {
class PluginID;
class PluginManager;
}  // namespace Vodove

namespace UI {

class AddModulePluginList;
class Bitmap;
class DIBits;
class TavroPushButton;
class WindowStack;

// One tab of the add-module panel: a radio button for one value of the
// panel's mode parameter, drawn from its "Image (Selected)" and
// "Image (Deselected)" pictures, or as a plain red field without them.
class AddModuleTab : public RadioButton {
 public:
  static constexpr unsigned int kEmptyFill = 0xFFC80000u;

  AddModuleTab(Frame* frame, Window* parent, String name, Controller::EnumParam* param, unsigned int value);
  ~AddModuleTab() override;

  void draw(DrawContext& dc) override;

  const std::shared_ptr<DIBits>& getSelectedImage() const { return m_selectedImage; }
  const std::shared_ptr<DIBits>& getDeselectedImage() const { return m_deselectedImage; }

 private:
  void loadImage(const char* property, std::shared_ptr<DIBits>& into);

  std::shared_ptr<DIBits> m_selectedImage;
  std::shared_ptr<DIBits> m_deselectedImage;
};

namespace Panel {

class AddModule : public Base {
 public:
  static constexpr const char* kPanelName = "Add Module";
  static constexpr const char* kModeKey = "AddModulePanelLastSelectedMode";
  static constexpr const char* kRescanCommand = "Rescan Plugins";
  static constexpr unsigned int kMaxChainElements = 6;
  // The options dialog's tab of hosted plug-ins.
  static constexpr unsigned int kPluginOptionsTab = 8;
  // The chain that the panel adds to: the user's serial chain.
  static constexpr unsigned int kChain = 1;

  // The main window passes itself as the parent and panel index 9; the
  // history window and pulse timer are kept by the panel base only.
  AddModule(Frame* frame, Window* mainWindow, DSP::AutoDSPSet* dspSet, DSP::SerialChainController* chain,
            Vodove::PluginManager* pluginManager, HistoryWindow* history, PulseOverlayTimer* pulseTimer,
            Util::ConfigFile* configFile, unsigned int panelIndex);
  ~AddModule() override;

  // ---- Window operations ------------------------------------------------------
  void draw(DrawContext& dc) override;
  void onShow() override;

  // ---- Panel operations -------------------------------------------------------
  void setBypass(bool on) override;
  void setSoloMute(bool on) override;
  bool isBypassed() override;
  bool isSoloMuted() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void onInit() override;

  // Enables the buttons of the modules that chain 1 does not hold while it
  // holds fewer than kMaxChainElements, disables the others, and tells the
  // plug-in list whether the chain is full.
  void updateModuleButtons();

  // The module's name after its button appended it to the chain, or the
  // hosted plug-in's element name after the user added it.
  Signal<const String&> moduleAdded;

  // Names a module in the undo step of its adding ("EXC" for "Exciter"); an
  // empty answer, or no function, names it by its element name.
  void setUndoPrefixFunction(std::function<String(const String&)> prefix) { undoPrefix_ = std::move(prefix); }

  // ---- Data -------------------------------------------------------------------
  std::vector<TavroPushButton*> moduleButtons;
  DSP::AutoDSPSet* dspSet;
  DSP::SerialChainController* chainController;
  Vodove::PluginManager* pluginManager;
  // 0 modules, 1 plug-ins; stored under kModeKey when the panel goes.
  std::unique_ptr<Controller::EnumParamConfigFile> modeParam;
  WindowStack* pageStack = nullptr;
  Bitmap* scanningIndicator = nullptr;
  AddModulePluginList* pluginList = nullptr;
  TavroPushButton* pluginOptionsButton = nullptr;

  // The tabs, "Tavro Modules" and "3rd Party Plugins".
  AddModuleTab* modulesTab = nullptr;
  AddModuleTab* pluginsTab = nullptr;

  // Scans started so far (with the scan type of the last one), and scans
  // whose end the panel still waits for.
  unsigned getScanCount() const { return scans_; }
  unsigned getPendingScanCount() const { return pendingScans_; }

 private:
  void buildPluginPage();
  void buildModuleButtons();
  void rebuildPluginList();
  void onPluginInfoChanged(const Vodove::PluginID& id);
  void onPluginChosen(const Vodove::PluginID& id);
  void onModuleButton(const String& element);
  // Shows the indicator, starts a scan and hides the indicator when it ends.
  void startScan(unsigned int scanType);
  void showPage(unsigned int mode);
  void onScanningIndicatorImage();
  void launchOptions();

  std::function<String(const String&)> undoPrefix_;
  bool commandRegistered_ = false;
  unsigned scans_ = 0;
  unsigned pendingScans_ = 0;
  std::vector<ScopedConnection> connections_;
};

}  // namespace Panel
}  // namespace UI
