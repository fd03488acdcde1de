#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Util {
class HistoryDelegate;
struct HistoryState;
}  // namespace Util

namespace UI {

class HistoryAdaptor;
class ListBox;

// The undo history of the whole processing state: one entry per recorded
// step (a full snapshot taken through the delegate and the step's name),
// listed oldest first; selecting a row restores it. Four letter slots
// "A" to "D" remember one row each. The history is read from the
// delegate's history file when the window is made and written back when it
// is destroyed. Every widget comes from the adaptor.
//
// A window made without delegate or adaptor (as test doubles of the panels
// are) has no widgets and records nothing; getUnrecordedSteps counts what
// it was asked to record.
class HistoryWindow : public Window {
 public:
  static constexpr unsigned int kLetterCount = 4;
  static constexpr unsigned char kLetterAlphaSet = 255;
  static constexpr unsigned char kLetterAlphaEmpty = 68;

  HistoryWindow(Frame* frame, Window* parent, Util::HistoryDelegate* delegate, HistoryAdaptor* adaptor);
  HistoryWindow(const HistoryWindow&) = delete;
  HistoryWindow& operator=(const HistoryWindow&) = delete;
  // Writes the window's own state to the history file.
  ~HistoryWindow() override;

  void layoutChildren() override;

  // Records the present state as a new step after the selected row (the
  // rows after it are discarded, the oldest dropped past the depth). A step
  // whose snapshot the delegate cannot write is not recorded.
  virtual void addState(const String& name);
  // List box, then each letter button with its set button, then Clear.
  virtual void appendFocusChain(std::vector<Window*>& windows);
  virtual unsigned int getHistoryDepthIndex();
  virtual Util::HistoryState* getHistoryState();
  virtual void updatePresetButtons();
  virtual void recallPreset(unsigned int slot);
  virtual void storePreset(unsigned int slot);
  virtual void refreshList();

  // The panels' name for addState.
  virtual void addHistoryStep(const String& text) { addState(text); }

  void undo();
  void redo();
  void clearHistory();
  // Restores the chosen row. When the delegate cannot restore it, the row
  // in effect before stays selected and no stateRestored is emitted.
  void onSelectionChanged(const checked_value<unsigned int>& row);

  ListBox* getListBox() const { return listBox_; }
  Window* getLetterButton(unsigned int slot) const { return slot < letterButtons_.size() ? letterButtons_[slot] : nullptr; }
  Window* getSetButton(unsigned int slot) const { return slot < setButtons_.size() ? setButtons_[slot] : nullptr; }
  Window* getClearButton() const { return clearButton_; }
  Util::HistoryDelegate* getDelegate() const { return delegate_; }
  HistoryAdaptor* getAdaptor() const { return adaptor_; }
  // Steps not recorded: no delegate, or the delegate's snapshot failed.
  unsigned int getUnrecordedSteps() const { return unrecordedSteps_; }
  // Restores the delegate refused (rows and letters).
  unsigned int getFailedRestores() const { return failedRestores_; }
  // False when the last write of the history file failed.
  bool lastWriteSucceeded() const { return lastWriteOk_; }

  // Size and bytes of the oldest entry just before the depth removes it.
  Signal<unsigned int, const unsigned char*> stateDropped;
  Signal<> historyCleared;
  Signal<> willAddState;
  // At the start of undo and redo, before the step to restore is chosen: a
  // change not yet recorded becomes a step now, so that it is the one undone.
  Signal<> willUndoOrRedo;
  Signal<> stateRestored;
  Signal<unsigned int> stateRestoredAt;

 protected:
  void init();
  // Writes this window's own state to the delegate's history file.
  bool writeHistoryFile();
  Util::HistoryState* ownState() const { return state_; }
  void setLetterButtonState(unsigned int slot, bool set);
  // Selects row without restoring it, for a state already in effect (as
  // after showing another history): a refused restore returns to it.
  void selectRowInEffect(unsigned int row);
  // What a click on Clear does.
  virtual void onClearClicked() { clearHistory(); }

 private:
  ListBox* listBox_ = nullptr;
  std::vector<Window*> letterButtons_;
  std::vector<Window*> setButtons_;
  Window* clearButton_ = nullptr;
  Util::HistoryDelegate* delegate_;
  HistoryAdaptor* adaptor_;
  Util::HistoryState* state_ = nullptr;
  // The row whose state is in effect.
  checked_value<unsigned int> currentRow_;
  unsigned int unrecordedSteps_ = 0;
  unsigned int failedRestores_ = 0;
  bool lastWriteOk_ = true;
};

}  // namespace UI
