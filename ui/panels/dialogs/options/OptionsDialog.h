#pragma once

// The product's options window: the tabbed options dialog filled in. A
// configuration value decides which module tabs it builds; it draws the
// product's backgrounds, styled buttons and tab headers, and lives in a
// native tool window of its own that "Launch Options Dialog" opens and
// closes.
//
// Owner's calling order: create the host window "Tavro Options Host Window",
// construct the dialog in its frame without a parent, init, setHostWindow,
// then make the dialog the frame's root window and switch drawing on.
#include <memory>

#include "TsBase/Util/String.h"
#include "ui/panels/dialogs/OptionBase.h"

class Plugin;

namespace Command {
class CommandInvocation;
}

namespace DSP {
class AutoDSPSet;
class ElementDispatcher;
}  // namespace DSP

namespace Vodove {
class PluginManager;
}

namespace UI {

class DIBits;

namespace Native {
class HostWindow;
class NativeView;
}  // namespace Native

namespace Dialog {

// Which module tabs the window has: 0 all (application, suite plug-in),
// 1 equalizer, 2 dynamics, 3 to 6 none (4 to 6 also hide the spectrum fill
// control), 7 imager, 8 dynamic EQ, 9 exciter; any other value none.
using OptionsConfig = unsigned int;

class Option : public OptionBase {
 public:
  static constexpr const char* kLaunchCommand = "Launch Options Dialog";
  static constexpr const char* kMenuCommand = "FIle.Options";
  static constexpr const char* kHostWindowName = "Tavro Options Host Window";
  static constexpr int kContentWidth = 690;
  static constexpr int kContentHeight = 460;
  static constexpr int kHeaderHeight = 25;

  Option(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, Util::ConfigFile* config, String versionText,
         Plugin* plugin, Vodove::PluginManager* pluginManager, OptionsConfig tabConfig);
  // Unregisters both commands.
  ~Option() override;

  void init() { OptionBase::init(); }
  void setHostWindow(Native::HostWindow* hostWindow, Native::NativeView* keyForwardView);
  // Opens the tool window on a tab.
  void showToolWindow(unsigned int tab);
  // Dismisses at once, reports the window hidden, closes the General tab's
  // host dialogs and asks the host window to close.
  void close();
  // The tool window's title.
  String windowTitle() const;

  // ---- Window, dialog and options dialog operations ---------------------------------
  // The layout placed the tab stack: the pages take its size.
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  void accept() override;
  void cancel() override;
  void onInitialized() override;
  void onTabsCreated() override;
  void createOptionTabs() override;
  PushButton* createButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
  Tab* createTabHeader(Frame* frame, Window* parent, const String& name, const String& caption) override;
  String getVersionText(bool full) override;

  OptionsConfig getConfig() const { return tabConfig; }
  Native::HostWindow* getHostWindow() const { return hostWindow; }

  DSP::AutoDSPSet* dspSet;
  Plugin* plugin;
  Vodove::PluginManager* pluginManager;
  String versionString;
  OptionsConfig tabConfig;
  Native::HostWindow* hostWindow = nullptr;
  Native::NativeView* keyForwardView = nullptr;
  std::shared_ptr<DIBits> lightBackground;
  std::shared_ptr<DIBits> selectedBackground;

 protected:
  // addTab at the next position with the default page size; the page and
  // its header are not saved with the dialog's layout.
  void appendTab(OptionTab::Base* tab);

 private:
  bool onLaunchCommand(const Command::CommandInvocation& invocation);
  bool onMenuCommand();
  void registerMenuCommand();
  // The set's element of that name; null without a set or such an element.
  DSP::ElementDispatcher* element(const char* name) const;
  OptionTab::Base* makeGeneralTab(DSP::ElementDispatcher* global);
  // The General tab's closeHostDialogs; nothing for another kind of tab.
  static void closeGeneralHostDialogs(OptionTab::Base* tab);
};

}  // namespace Dialog
}  // namespace UI
