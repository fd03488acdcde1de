#pragma once

// The history window the product shows: the undo history of HistoryWindow in
// a tool window of its own, with a narrow column beside the list that shows
// the letter stored on each row, the "Edit.Undo" / "Edit.Redo" /
// "File.History" commands, and, in a plug-in, the history kept across runs
// with each entry's snapshot size and a new "Global Dirty Flag" value after
// every recorded step.
#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "ui/panels/history/HistoryWindow.h"

namespace Util {
class Random;
struct TavroHistoryState;
}  // namespace Util

namespace DSP {
class ElementDispatcher;
}

namespace UI {

class Frame;
class SaffronDivider;
class StretchableBitmap;
class TavroListBox;
class Window;
class HistoryAdaptor;

namespace Native {
struct HostWindowStyle;
}

class TavroHistoryWindow : public HistoryWindow {
 public:
  static constexpr unsigned kToolWindowWidth = 370;
  static constexpr unsigned kToolWindowHeight = 460;
  // The letter column's width; the layout file may change it.
  static constexpr int kIndicatorWidth = 14;
  // The set buttons' height: a line of their caption's font.
  static constexpr int kSetButtonHeight = 16;

  // persistent: the product state is read from and written to the product
  // history file of the delegate (plug-ins). globalElement may be null; with
  // it, a persistent window sets its "Global Dirty Flag" after every step.
  TavroHistoryWindow(Frame* frame, Window* parent, Util::HistoryDelegate* delegate, HistoryAdaptor* adaptor,
                     bool persistent, DSP::ElementDispatcher* globalElement);
  ~TavroHistoryWindow() override;

  void layoutChildren() override;
  void addState(const String& name) override;
  void appendFocusChain(std::vector<Window*>& windows) override;
  Util::HistoryState* getHistoryState() override;
  void updatePresetButtons() override;
  void recallPreset(unsigned int slot) override;
  void storePreset(unsigned int slot) override;
  void refreshList() override;
  // The Clear button's action: removes the product history file as well.
  virtual void resetHistory();

  void showToolWindow();
  void toggleToolWindow();
  void closeToolWindow();
  bool isToolWindowOpen() const;

  // Blocked while addState writes "Global Dirty Flag"; released, not
  // disconnected, with the window.
  void addSuppressedConnection(const SignalConnection& connection);

  Signal<void> shown;
  Signal<void> closed;

  TavroListBox* getPresetIndicator() const { return indicator_; }
  SaffronDivider* getDivider() const { return divider_; }
  StretchableBitmap* getBackground() const { return background_; }
  Window* getCloseButton() const { return closeButton_; }
  const std::vector<uint32_t>& getSnapshotSizes() const;
  bool isPersistent() const { return persistent_; }

 protected:
  void onClearClicked() override;
  // The product history file: "Tessaly <module>.hst" in a plug-in's support
  // folder; a delegate that is no plug-in keeps it beside its own history
  // file, as that file's path + ".product".
  Util::FilePath productHistoryPath() const;
  Util::TavroHistoryState* productState() const { return productState_.get(); }

 private:
  void initProduct();
  void writeDirtyFlag();
  void followSelection();

  StretchableBitmap* background_ = nullptr;
  Window* closeButton_ = nullptr;
  Frame* ownerFrame_ = nullptr;
  TavroListBox* indicator_ = nullptr;
  SaffronDivider* divider_ = nullptr;
  std::unique_ptr<Native::HostWindowStyle> style_;
  std::unique_ptr<Util::TavroHistoryState> productState_;
  bool persistent_ = false;
  std::vector<SignalConnection> suppressed_;
  DSP::ElementDispatcher* globalElement_ = nullptr;
  std::unique_ptr<Util::Random> random_;
};

}  // namespace UI
