/*
 * Keeps the undo history as a list of state snapshots, shows it in a list box, and restores a
 * snapshot when a row is chosen, undone, redone or recalled by letter. New steps enter through
 * addState, which cuts off the redo rows, trims the oldest ones and rebuilds the list. Letter
 * slots hold row indices into the entries, so whatever removes entries must also correct the
 * slots. currentRow_ is the row whose state is in effect; it moves only after a restore succeeds,
 * when the list is rebuilt, or through selectRowInEffect. The history is read from its file on
 * construction and written back on destruction.
 */
#include "ui/panels/history/HistoryWindow.h"

#include <cstdint>
#include <utility>

#include "PluginCore/UI/Model/HistoryDelegate.h"
#include "PluginCore/UI/Model/HistoryFile.h"
#include "ui/panels/history/HistoryAdaptor.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/controls/ListBox.h"

namespace UI {

namespace {

const char* const kLetters[HistoryWindow::kLetterCount] = {"A", "B", "C", "D"};

// The adaptor hands out plain Window pointers, hence the cast; a window that is not a Button is
// left unconnected.
void connectClick(Window* button, Window* owner, std::function<void()> action) {
  if (auto* b = dynamic_cast<Button*>(button)) b->clicked.connect(owner, std::move(action));
}

void setToolTip(Window* window, const char* text) {
  if (window) window->setProperty<String>("ToolTip", String(text));
}

}  // namespace

HistoryWindow::HistoryWindow(Frame* frame, Window* parent, Util::HistoryDelegate* delegate, HistoryAdaptor* adaptor)
    : Window(frame, parent, String("HistoryWindow")), delegate_(delegate), adaptor_(adaptor) {
  init();
}

HistoryWindow::~HistoryWindow() {
  // The write has to come before the delete, because writeHistoryFile reads state_ and does
  // nothing once it is null.
  writeHistoryFile();
  delete state_;
  state_ = nullptr;
}

void HistoryWindow::init() {
  setDynamicLayout(LayoutOwnFile);
  state_ = new Util::HistoryState();
  if (adaptor_) {
    Frame* frame = getFrame();
    clearButton_ = adaptor_->createButton(frame, this, String("Clear Button"), String("Clear"));
    clearButton_->setFixedSize(46, 18);
    connectClick(clearButton_, this, [this]() { onClearClicked(); });
    setToolTip(clearButton_, "Removes all history and makes the current settings the 'Initial State'");

    listBox_ = adaptor_->createListBox(frame, this);
    listBox_->setDimItemsAfterSelection(true);

    for (unsigned int i = 0; i < kLetterCount; ++i) {
      Window* letter = adaptor_->createButton(frame, this, String("Preset %1 Button").Arg(i), String(kLetters[i]));
      letter->setFixedSize(22, 20);
      // i is captured by value, so each button keeps its own slot number after the loop ends.
      connectClick(letter, this, [this, i]() { recallPreset(i); });
      setToolTip(letter, "Recalls the stored setting for each corresponding letter");
      letterButtons_.push_back(letter);

      Window* set = adaptor_->createButton(frame, this, String("Set %1 Button").Arg(i), String("Set"));
      set->setFixedSize(22, 12);
      connectClick(set, this, [this, i]() { storePreset(i); });
      setToolTip(set, "Stores the current settings to the corresponding letter");
      setButtons_.push_back(set);
    }
  }

  if (delegate_) {
    HistoryFile::Read(*delegate_, *state_);
  } else {
    // Without a delegate there is no state to capture, so the list gets one named row with empty
    // data.
    Util::HistoryEntry initial;
    initial.name = String("<Initial State>");
    state_->entries.push_back(std::move(initial));
  }
  // The qualified call bypasses virtual dispatch: init runs from the constructor, when a derived
  // part does not exist yet.
  HistoryWindow::updatePresetButtons();
  if (listBox_)
    listBox_->selectionChanged.connect(this,
                                       [this](const checked_value<unsigned int>& row) { onSelectionChanged(row); });
  HistoryWindow::refreshList();
}

// Positions are fixed offsets from the right and bottom edges. For a 300 by 200 window the list is
// 290 by 148, the letters start at x 5, 32, 59 and 86 with y 158, the Set buttons sit below them
// at y 183, and Clear is at 198, 177.
void HistoryWindow::layoutChildren() {
  const int w = getWidth();
  const int h = getHeight();
  if (listBox_) listBox_->setBounds(5, 5, w - 10, h - 52);
  for (unsigned int i = 0; i < letterButtons_.size(); ++i) {
    Window* letter = letterButtons_[i];
    letter->setBounds(5 + 27 * static_cast<int>(i), h - 42, letter->getWidth(), letter->getHeight());
    Window* set = setButtons_[i];
    set->setBounds(5 + 27 * static_cast<int>(i), h - 17, set->getWidth(), set->getHeight());
  }
  if (clearButton_) clearButton_->setBounds(w - 102, h - 23, clearButton_->getWidth(), clearButton_->getHeight());
}

void HistoryWindow::setLetterButtonState(unsigned int slot, bool set) {
  Window* button = getLetterButton(slot);
  if (!button) return;
  button->setEnabled(set);
  button->setGroupAlpha(set ? kLetterAlphaSet : kLetterAlphaEmpty);
}

// Moves the selection and currentRow_ without calling RestoreState itself, for a row whose state
// is already in effect.
void HistoryWindow::selectRowInEffect(unsigned int row) {
  if (!listBox_ || row >= listBox_->getItemCount()) return;
  currentRow_ = row;
  listBox_->setSelectedIndex(row, true);
  listBox_->scrollToItem();
}

void HistoryWindow::addState(const String& name) {
  Util::HistoryState* state = getHistoryState();
  if (!delegate_ || !state) {
    ++unrecordedSteps_;
    return;
  }
  delegate_->RequestEditorRefresh();
  willAddState();

  // The snapshot comes first: a step the delegate cannot write leaves the
  // history (and its redo rows) as it was.
  const uint64_t size = delegate_->GetStateSize();
  std::vector<uint8_t> snapshot(static_cast<size_t>(size), 0);
  if (!delegate_->WriteState(size, snapshot.data())) {
    ++unrecordedSteps_;
    return;
  }

  auto& entries = state->entries;
  auto& slots = state->storedSettings;
  // The list's selection decides where the new step goes; currentRow_ stands in when there is no
  // list.
  const checked_value<unsigned int> selected = listBox_ ? listBox_->getCurrentItem() : currentRow_;
  // A new step after an undo discards the rows that could have been redone. With 5 entries and row
  // 2 selected, rows 3 and 4 go, and slots pointing at them are cleared. With no valid selection
  // nothing is cut and the step is appended.
  if (!entries.empty() && selected.valid() && selected.get() + 1 < entries.size()) {
    const unsigned int s = selected.get();
    entries.erase(entries.begin() + s + 1, entries.end());
    for (unsigned int i = 0; i < slots.size(); ++i) {
      if (slots[i].isSet && slots[i].entryIndex > static_cast<int32_t>(s)) {
        slots[i].isSet = false;
        setLetterButtonState(i, false);
      }
    }
  }

  const unsigned int depth = getHistoryDepthIndex();
  if (adaptor_ && depth < adaptor_->getHistoryDepthCount()) {
    const unsigned int limit = adaptor_->getHistoryDepth(depth);
    // A limit of 0 means unlimited, so it must not reach the loop, where size >= 0 would empty the
    // history.
    if (limit > 1) {
      // Room is made before the push, so the total ends at the limit: at limit 50, 50 entries drop
      // to 49 and the new one makes 50. A loop is needed because the choice may have been lowered;
      // 300 entries under limit 50 lose 251.
      while (!entries.empty() && entries.size() >= limit) {
        const auto& oldest = entries.front().data;
        // stateDropped gets a pointer into the oldest entry, so it has to run before the erase.
        stateDropped(static_cast<unsigned int>(oldest.size()), oldest.data());
        entries.erase(entries.begin());
        for (unsigned int i = 0; i < slots.size(); ++i) {
          if (!slots[i].isSet) continue;
          // Removing the front shifts each remaining row down by one: a slot on row 3 must now say
          // 2, while a slot on row 0 has lost its entry and is cleared.
          if (slots[i].entryIndex == 0) {
            slots[i].isSet = false;
            setLetterButtonState(i, false);
          } else {
            --slots[i].entryIndex;
          }
        }
      }
    }
  }

  Util::HistoryEntry entry;
  entry.data = std::move(snapshot);
  entry.name = name;
  entries.push_back(std::move(entry));
  // Rebuilding also selects the last row, so the step just added becomes the one in effect.
  refreshList();
  // The second entry is the first one that undo can step back from, since undo stops at row 0.
  if (entries.size() == 2) delegate_->RequestEditorRefresh();
}

// The order is the list, then each letter followed by its Set button, then Clear. The two button
// vectors are filled in pairs by init, so one index serves both.
void HistoryWindow::appendFocusChain(std::vector<Window*>& windows) {
  if (listBox_) windows.push_back(listBox_);
  for (unsigned int i = 0; i < letterButtons_.size(); ++i) {
    windows.push_back(letterButtons_[i]);
    windows.push_back(setButtons_[i]);
  }
  if (clearButton_) windows.push_back(clearButton_);
}

unsigned int HistoryWindow::getHistoryDepthIndex() { return adaptor_ ? adaptor_->getHistoryDepthIndex() : 0u; }

Util::HistoryState* HistoryWindow::getHistoryState() { return state_; }

void HistoryWindow::updatePresetButtons() {
  Util::HistoryState* state = getHistoryState();
  for (unsigned int i = 0; i < kLetterCount; ++i) {
    // A missing state or a slot beyond the stored ones counts as empty, which disables its letter.
    const bool set = state && i < state->storedSettings.size() && state->storedSettings[i].isSet;
    setLetterButtonState(i, set);
  }
}

void HistoryWindow::recallPreset(unsigned int slot) {
  Util::HistoryState* state = getHistoryState();
  if (!state || !delegate_ || slot >= state->storedSettings.size()) return;
  const Util::StoredSetting& stored = state->storedSettings[slot];
  // entryIndex is signed, so the negative test must precede the cast to size_t, which would turn
  // -1 into a huge index.
  if (!stored.isSet || stored.entryIndex < 0 || static_cast<size_t>(stored.entryIndex) >= state->entries.size()) return;
  const unsigned int index = static_cast<unsigned int>(stored.entryIndex);
  stateRestoredAt(index);
  const auto& data = state->entries[index].data;
  if (!delegate_->RestoreState(data.size(), data.data(), delegate_->GetStateVersion())) {
    // On failure currentRow_ and the list selection stay where they were, and stateRestored is not
    // called.
    ++failedRestores_;
    return;
  }
  currentRow_ = index;
  if (listBox_) {
    listBox_->setSelectedIndex(index, true);
    listBox_->scrollToItem();
  }
  invalidate();
  stateRestored();
}

// Stores the selected row's index, not a copy of its settings. With row 3 selected, storing slot 1
// makes "B" recall entry 3 for as long as that entry exists; addState keeps the index in step when
// rows are removed.
void HistoryWindow::storePreset(unsigned int slot) {
  Util::HistoryState* state = getHistoryState();
  if (!state || slot >= state->storedSettings.size()) return;
  const checked_value<unsigned int> selected = listBox_ ? listBox_->getCurrentItem() : currentRow_;
  state->storedSettings[slot].isSet = selected.valid();
  state->storedSettings[slot].entryIndex = selected.valid() ? static_cast<int32_t>(selected.get()) : 0;
  Window* button = getLetterButton(slot);
  if (button) {
    button->setEnabled(true);
    button->setGroupAlpha(kLetterAlphaSet);
  }
}

// Rebuilds every row from the entries and puts the last one in effect. With no entries currentRow_
// becomes invalid and the list stays empty.
void HistoryWindow::refreshList() {
  Util::HistoryState* state = getHistoryState();
  const size_t count = state ? state->entries.size() : 0;
  currentRow_ = count ? checked_value<unsigned int>(static_cast<unsigned int>(count - 1))
                      : checked_value<unsigned int>();
  if (!listBox_) return;
  listBox_->clear();
  for (size_t i = 0; i < count; ++i) listBox_->addItem(state->entries[i].name);
  if (count) listBox_->setSelectedIndex(static_cast<unsigned int>(count - 1), false);
  if (isVisible()) listBox_->scrollToItem();
}

void HistoryWindow::onSelectionChanged(const checked_value<unsigned int>& row) {
  if (!row.valid()) return;
  // Called before the row is checked against the entries, so it can receive a row for which no
  // restore follows.
  stateRestoredAt(row.get());
  Util::HistoryState* state = getHistoryState();
  if (!state || !delegate_ || row.get() >= state->entries.size()) return;
  const auto& data = state->entries[row.get()].data;
  if (!delegate_->RestoreState(data.size(), data.data(), delegate_->GetStateVersion())) {
    ++failedRestores_;
    // The step in effect stays selected.
    if (listBox_ && currentRow_.valid() && currentRow_.get() < listBox_->getItemCount())
      listBox_->setSelectedIndex(currentRow_.get(), true);
    return;
  }
  currentRow_ = row;
  delegate_->RequestEditorRefresh();
  stateRestored();
}

// Steps back one row and restores it through onSelectionChanged. willUndoOrRedo runs first, even
// if there is nothing to undo. If the restore fails, onSelectionChanged puts the selection back:
// from row 3 the list moves to 2 and returns to 3.
void HistoryWindow::undo() {
  willUndoOrRedo();
  if (!listBox_ || listBox_->getItemCount() == 0) return;
  const checked_value<unsigned int> selected = listBox_->getCurrentItem();
  if (!selected.valid() || selected.get() == 0) return;
  listBox_->setSelectedIndex(selected.get() - 1, true);
  onSelectionChanged(listBox_->getCurrentItem());
}

void HistoryWindow::redo() {
  willUndoOrRedo();
  if (!listBox_ || listBox_->getItemCount() == 0) return;
  const checked_value<unsigned int> selected = listBox_->getCurrentItem();
  // The last row has nothing after it: with 4 items and row 3 selected, 3 + 1 >= 4 ends the call.
  if (!selected.valid() || selected.get() + 1 >= listBox_->getItemCount()) return;
  listBox_->setSelectedIndex(selected.get() + 1, true);
  onSelectionChanged(listBox_->getCurrentItem());
}

void HistoryWindow::clearHistory() {
  Util::HistoryState* state = getHistoryState();
  if (!state) return;
  // The slots are cleared along with the history because their indices refer to its rows. Without
  // a delegate only the letters are cleared and the entries remain.
  for (unsigned int i = 0; i < state->storedSettings.size(); ++i) {
    state->storedSettings[i].isSet = false;
    setLetterButtonState(i, false);
  }
  if (delegate_) {
    HistoryFile::Remove(*delegate_);
    HistoryFile::ResetToCurrentState(*delegate_, *state);
  }
  refreshList();
  historyCleared();
  if (delegate_) delegate_->RequestEditorRefresh();
}

bool HistoryWindow::writeHistoryFile() {
  // Having nothing to write counts as success and leaves lastWriteOk_ at its previous value.
  if (!delegate_ || !state_) return true;
  lastWriteOk_ = HistoryFile::Write(*delegate_, *state_);
  return lastWriteOk_;
}

}  // namespace UI
