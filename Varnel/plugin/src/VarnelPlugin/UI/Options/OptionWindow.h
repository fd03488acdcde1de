#pragma once

// The metering plug-in's options window: a row of tab headers over a stack
// of six option tabs, "Close", "Reset" and "?" buttons and a version line.
// Every control on a tab is bound to a parameter or a preference, so the
// window has no OK or Cancel; Reset returns the visible tab's parameters to
// their defaults. The tab shown last is kept in "LastOptionTab".
#include <functional>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

class Plugin;

namespace UI {

class Box;
class Line;
class SaffronDialogButton;
class SaffronProperTab;
class Text;
class WindowStack;

namespace Dialog {
namespace OptionTab {
class Base;
}
}  // namespace Dialog

class OptionWindow : public Window {
 public:
  static constexpr unsigned int kTabCount = 6;
  static constexpr int kTabWidth = 585;
  static constexpr int kTabHeight = 300;
  // A header's width beyond its caption's.
  static constexpr int kHeaderPadding = 30;
  // A header starts this far left of its left neighbour's last column.
  static constexpr int kHeaderOverlap = 7;

  // A top-level window of the frame when parent is null.
  OptionWindow(Frame* frame, Window* parent);
  ~OptionWindow() override;

  // Shows a tab; an index out of range or the current one does nothing.
  // Rebuilds the frame's Tab order and stores "LastOptionTab".
  void selectTab(unsigned int index);
  void onReset();
  void onHelp();
  // "Ormelin <one-line version>".
  String getVersionText() const;

  void layoutChildren() override;
  // Close, the headers, the current tab's controls, "?", Reset; nothing
  // without tabs.
  virtual void appendFocusChain(std::vector<Window*>& chain);

  unsigned int getCurrentTab() const { return currentTab_; }
  unsigned int getTabCount() const { return static_cast<unsigned int>(tabs_.size()); }
  Dialog::OptionTab::Base* getTab(unsigned int index) const { return index < tabs_.size() ? tabs_[index] : nullptr; }
  SaffronProperTab* getTabHeader(unsigned int index) const {
    return index < headers_.size() ? headers_[index] : nullptr;
  }
  Window* getTabParent() const { return tabParent_; }
  WindowStack* getTabStack() const { return tabStack_; }
  Box* getBackgroundBox() const { return backgroundBox_; }
  Line* getDividerLine() const { return dividerLine_; }
  SaffronDialogButton* getCloseButton() const { return closeButton_; }
  SaffronDialogButton* getResetButton() const { return resetButton_; }
  SaffronDialogButton* getHelpButton() const { return helpButton_; }
  Text* getVersionTextWindow() const { return versionText_; }

  Signal<int> helpRequested;
  Signal<> closeRequested;
  // The General tab's "Check Now": start the updater's interactive form.
  Signal<> updateCheckRequested;

 private:
  void addTab(Dialog::OptionTab::Base* tab, unsigned int index);
  void markSelectedHeader();

  Box* backgroundBox_ = nullptr;
  Line* dividerLine_ = nullptr;
  Plugin* plugin_ = nullptr;
  Text* versionText_ = nullptr;
  SaffronDialogButton* resetButton_ = nullptr;
  SaffronDialogButton* helpButton_ = nullptr;
  SaffronDialogButton* closeButton_ = nullptr;
  Window* tabParent_ = nullptr;
  std::vector<SaffronProperTab*> headers_;
  WindowStack* tabStack_ = nullptr;
  std::vector<Dialog::OptionTab::Base*> tabs_;
  unsigned int currentTab_ = 0;
};

}  // namespace UI
