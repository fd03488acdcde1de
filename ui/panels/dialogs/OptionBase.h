#pragma once

// The tabbed options dialog: a row of tab headers, a stack of tab pages of
// which one shows, the buttons OK, Cancel, Reset and Help and a version text.
// Edits apply at once: every tab binds its widgets to parameters, OK only
// closes, Cancel puts back the values captured when the dialog was last
// shown and Reset sets the current tab's parameters to their defaults. The
// subclass makes the buttons, tab headers and tabs.
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Dialog.h"
#include "ui/panels/dialogs/OptionTabBase.h"

namespace Util {
class ConfigFile;
}

namespace UI {

class PushButton;
class Tab;
class Text;
class WindowStack;

namespace Dialog {

class OptionBase : public Base {
 public:
  // The size a tab page gets when addTab is given none.
  static constexpr int kDefaultTabWidth = 585;
  static constexpr int kDefaultTabHeight = 300;
  // Headers overlap their left neighbour by this much.
  static constexpr int kHeaderOverlap = 7;
  // The least border a header keeps when the row is fitted to its parent.
  static constexpr int kMinTabBorder = 8;

  // Named "Dialog Option" with an empty caption. Nothing else is made until
  // init.
  OptionBase(Frame* frame, Window* parent, Util::ConfigFile* config, int style);
  ~OptionBase() override;

  // Builds the contents; once, after construction and before the first show.
  void init();
  // Appends a tab at the next position; index is not used.
  void addTab(OptionTab::Base* tab, unsigned int index, checked_value<Size> size = checked_value<Size>(),
              bool noHeaderSizing = false);
  // Makes a tab current; ignored out of range or when it is current already.
  // Remembers it in "LastOptionTab".
  void selectTab(unsigned int index);
  // selectTab when the index is set, then present.
  void showTab(checked_value<unsigned int> index);

  // A header's fixed width: the name's width in the default font plus the
  // border width, rounded half away from zero.
  int tabHeaderWidth(const String& tabName) const;

  // ---- Window and dialog operations --------------------------------------------------
  void layoutChildren() override;
  void collectTabOrder(std::vector<Window*>& order) override;
  bool onModalKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;
  void accept() override;
  void cancel() override;
  void willPresent() override;
  void didPresent() override;
  void didDismiss() override;

  // ---- Options dialog operations, in slot order -------------------------------------
  virtual void onInitialized();
  virtual void onTabsCreated();
  virtual void createOptionTabs();
  virtual PushButton* createButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;
  virtual Tab* createTabHeader(Frame* frame, Window* parent, const String& name, const String& caption) = 0;
  virtual String getVersionText(bool full) = 0;

  unsigned int getCurrentTab() const { return currentTab_; }
  unsigned int getNumTabs() const { return static_cast<unsigned int>(tabs_.size()); }
  OptionTab::Base* getTab(unsigned int index) const { return index < tabs_.size() ? tabs_[index] : nullptr; }
  Tab* getTabHeader(unsigned int index) const { return index < tabHeaders_.size() ? tabHeaders_[index] : nullptr; }
  const std::vector<OptionTab::Base*>& getTabs() const { return tabs_; }
  const std::vector<Tab*>& getTabHeaders() const { return tabHeaders_; }
  bool isModified() const { return modified_; }
  float getTabBorderWidth() const { return tabBorderWidth_; }

  // The windows init makes; null before init, and a button the subclass
  // did not make stays null.
  Util::ConfigFile* getConfigFile() const { return config_; }
  Window* getTabParent() const { return tabParent_; }
  WindowStack* getTabStack() const { return tabStack_; }
  Text* getVersionTextWindow() const { return versionText_; }
  PushButton* getOkButton() const { return okButton_; }
  PushButton* getCancelButton() const { return cancelButton_; }
  PushButton* getResetButton() const { return resetButton_; }
  PushButton* getHelpButton() const { return helpButton_; }

  // Emitted by accept when a tab parameter changed since the last accept or
  // cancel.
  Signal<> optionsChanged;
  // The Help button with the current tab's help id, and every tab's own
  // helpRequested.
  Signal<unsigned int> helpRequested;

 protected:
  // The current tab's onDialogHideStarted, unless the dialog is hidden
  // already; every road to a dismissal calls it first.
  void hideStarting();
  void updateHeaderSelection();
  void applyTabBorderWidth(float width);
  // Sizes the headers at the border width, or at a narrower one (down to
  // kMinTabBorder) where the row would pass the tab parent's width, and
  // lays them out left to right, tabHeaderGap apart.
  void fitTabHeaders();
  // Pixels between a header and the next; negative, they overlap.
  int tabHeaderGap = -kHeaderOverlap - 1;

 private:
  Util::ConfigFile* config_;
  Window* tabParent_ = nullptr;
  WindowStack* tabStack_ = nullptr;
  Text* versionText_ = nullptr;
  PushButton* okButton_ = nullptr;
  PushButton* cancelButton_ = nullptr;
  PushButton* resetButton_ = nullptr;
  PushButton* helpButton_ = nullptr;
  std::vector<OptionTab::Base*> tabs_;
  std::vector<Tab*> tabHeaders_;
  unsigned int currentTab_ = 0;
  float tabBorderWidth_ = 30.0f;
  bool modified_ = false;
};

}  // namespace Dialog
}  // namespace UI
