/*
 * Drives a history window against an in-memory delegate and checks the list rows, the stored
 * entries, the letter slots and the signals together. The fixture owns the delegate, the adaptor
 * and a temporary folder; it builds the window on demand and records what its signals announce.
 * Destroying a window writes its history to the folder and building the next one reads it back, so
 * destroyWindow followed by makeWindow is how the tests go through the file. A table of cases
 * covers trimming, redo discarding and file loading with one shared set of checks. The single
 * tests after it cover layout, restoring, failures, clearing and file replacement.
 */
#include "ui/panels/history/HistoryWindow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/UI/Model/HistoryFile.h"
#include "ui/panels/history/tests/HistoryTestSupport.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using history_test::DepthAdaptor;
using history_test::MemoryDelegate;
using history_test::TempFolder;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error, so
// callers that depend on the file check for it first.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Public members: the table's cases act on the fixture.
class HistoryWindowTest : public widget_test::WidgetFixture {
 public:
  HistoryWindowTest() : delegate(folder.file("history.hst")) {}
  // The window writes its file on destruction, so it has to go here, while the delegate, the
  // adaptor and the folder still exist.
  ~HistoryWindowTest() override { destroyWindow(); }

  // Does not delete an earlier window: call destroyWindow first when rebuilding. The signals are
  // connected after construction, so what the constructor does is not recorded in the fixture's
  // lists.
  UI::HistoryWindow* makeWindow() {
    window = new UI::HistoryWindow(frame, root, &delegate, &adaptor);
    window->setBounds(0, 0, 200, 300);
    // The signal hands over a pointer and a size; the text is copied out at once, so the test
    // keeps nothing of the window's buffer.
    window->stateDropped.connect(window, [this](unsigned int size, const unsigned char* bytes) {
      dropped.push_back(MemoryDelegate::textOf(std::vector<uint8_t>(bytes, bytes + size)));
    });
    window->stateRestored.connect(window, [this]() { ++restored; });
    window->stateRestoredAt.connect(window, [this](unsigned int row) { restoredAt.push_back(row); });
    window->historyCleared.connect(window, [this]() { ++cleared; });
    // Stores how many writes the delegate had seen when the signal came, which shows whether the
    // announcement precedes the snapshot.
    window->willAddState.connect(window, [this]() { willAdd.push_back(delegate.writes); });
    return window;
  }
  // Resetting the pointer lets the fixture's destructor call this again after a test has already
  // done so.
  void destroyWindow() {
    delete window;
    window = nullptr;
  }

  // Steps "Step first" .. "Step last", each with the state "s<n>".
  void addSteps(int first, int last) {
    // The value is set before addState because the snapshot is taken from the delegate during that
    // call.
    for (int i = first; i <= last; ++i) {
      delegate.value = "s" + std::to_string(i);
      window->addState(String("Step %1").Arg(i));
    }
  }
  // Letter slot at row, then the last row selected again.
  void letterAt(unsigned int slot, unsigned int row) {
    // storePreset stores the selected row, hence the selection first. Passing false moves the
    // selection without restoring an entry, so the delegate's value and restoredAt stay as they
    // were. Going back to the last row matters too: a step added from an earlier row would discard
    // the rows after it.
    UI::ListBox* list = window->getListBox();
    list->setSelectedIndex(row, false);
    window->storePreset(slot);
    list->setSelectedIndex(list->getItemCount() - 1, false);
  }

  // A history file of n entries "Row 0".. holding "r<i>", in the delegate's version.
  void writeHistoryOf(int n) {
    Util::HistoryState state;
    for (int i = 0; i < n; ++i) {
      // Each text is shorter than 16 bytes, so at least one zero follows it and textOf finds its
      // end.
      std::vector<uint8_t> bytes(16, 0);
      const std::string text = "r" + std::to_string(i);
      std::copy(text.begin(), text.end(), bytes.begin());
      state.entries.push_back({bytes, String("Row %1").Arg(i)});
    }
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(HistoryFile::WriteFile(Util::FilePath(String(folder.file("history.hst").c_str())), delegate.version,
                                       16, state));
  }

  // Reads the list box and not the history, so a list that has fallen out of step with the entries
  // shows up.
  std::vector<std::string> rowTexts() const {
    std::vector<std::string> texts;
    for (unsigned int i = 0; i < window->getListBox()->getItemCount(); ++i)
      texts.push_back(window->getListBox()->getItemText(i).StdString());
    return texts;
  }
  // -1 for an empty slot.
  std::vector<int> letters() const {
    std::vector<int> out;
    for (const Util::StoredSetting& s : window->getHistoryState()->storedSettings)
      out.push_back(s.isSet ? s.entryIndex : -1);
    return out;
  }
  int selectedRow() const {
    const checked_value<unsigned int> row = window->getListBox()->getCurrentItem();
    return row.valid() ? static_cast<int>(row.get()) : -1;
  }
  // The letter buttons follow the slots: enabled at 255 when set, disabled at 68.
  void expectLetterButtonsFollowSlots() const {
    // The slots are indexed by letter, so the history must hold at least kLetterCount stored
    // settings, even when none is set.
    const std::vector<int> slots = letters();
    for (unsigned int i = 0; i < UI::HistoryWindow::kLetterCount; ++i) {
      UI::Window* b = window->getLetterButton(i);
      EXPECT_EQ(slots[i] >= 0, b->isEnabled()) << "letter " << i;
      EXPECT_EQ(slots[i] >= 0 ? 255 : 68, b->getGroupAlpha()) << "letter " << i;
    }
  }

  // Must stay declared before the delegate: members are built in this order, and the delegate's
  // constructor argument asks the folder for a path.
  TempFolder folder;
  MemoryDelegate delegate;
  DepthAdaptor adaptor;
  UI::HistoryWindow* window = nullptr;
  std::vector<std::string> dropped;
  std::vector<unsigned int> restoredAt;
  std::vector<int> willAdd;
  int restored = 0;
  int cleared = 0;
};

// ---- The history as a table of cases ----------------------------------------

struct HistoryCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Index 0 keeps 50 entries, 1 keeps 100, and 3 has no limit.
  unsigned int depthIndex;
  // Runs while no window exists, which is the time to put a history file in place for the
  // constructor to read.
  std::function<void(HistoryWindowTest&)> beforeWindow;
  std::function<void(HistoryWindowTest&)> act;
  // Expected count for both the stored entries and the list rows.
  size_t rows;
  // Texts announced by stateDropped, oldest first. Entries lost to trimming appear here; redo rows
  // discarded by a new step do not.
  std::vector<std::string> droppedTexts;
  std::vector<int> letters;
  const char* firstRow;
  const char* lastRow;
  int selected;  // -1: the last row
  std::function<void(HistoryWindowTest&)> check;
};

class HistoryTable : public HistoryWindowTest, public ::testing::WithParamInterface<HistoryCase> {};

// Per-entry (size, text) of the history, for the round trip.
std::vector<std::pair<size_t, std::string>> entrySizes(UI::HistoryWindow* w) {
  std::vector<std::pair<size_t, std::string>> out;
  for (const Util::HistoryEntry& e : w->getHistoryState()->entries)
    out.emplace_back(e.data.size(), MemoryDelegate::textOf(e.data));
  return out;
}

// Carries the entries from a case's act to its check. The two are separate functions without
// captures, so they have no local state in common.
std::vector<std::pair<size_t, std::string>> g_beforeDestruction;

const HistoryCase kHistoryCases[] = {
    {"Depth50TrimsTheOldestOnceAndShiftsTheLetters", 0, nullptr,
     [](HistoryWindowTest& t) {
       t.addSteps(1, 49);  // 50 entries
       t.letterAt(0, 0);
       t.letterAt(1, 10);
       // The 51st entry pushes out the oldest, which holds "default". Slot 0 pointed at it and is
       // emptied; slot 1 follows its entry from row 10 to row 9.
       t.window->addState(String("New"));
     },
     50, {"default"}, {-1, 9, -1, -1}, "Step 1", "New", -1, nullptr},
    {"UnlimitedNeverTrims", 3, [](HistoryWindowTest& t) { t.writeHistoryOf(600); },
     [](HistoryWindowTest& t) {
       // The 600 entries come from the file, with no initial row added in front, so row 0 is "Row
       // 0" and two steps make 602.
       t.letterAt(2, 0);
       t.addSteps(601, 602);
     },
     602, {}, {-1, -1, 0, -1}, "Row 0", "Step 602", -1, nullptr},
    {"ADepthChoicePastTheTableTrimsNothing", 4, nullptr, [](HistoryWindowTest& t) { t.addSteps(1, 120); },
     121, {}, {-1, -1, -1, -1}, "<Initial State>", "Step 120", -1, nullptr},
    {"AStepAfterAnUndoDiscardsTheRedoRowsAndTheirLetters", 1, nullptr,
     [](HistoryWindowTest& t) {
       t.addSteps(1, 4);
       t.letterAt(0, 3);
       t.letterAt(1, 1);
       t.letterAt(2, 4);
       // Two undos go from row 4 to row 2. The new step then removes rows 3 and 4 and empties
       // slots 0 and 2, which pointed at them; slot 1 on row 1 stays. Rows 0 to 2 and the new one
       // make four.
       t.window->undo();
       t.window->undo();
       EXPECT_EQ("s2", t.delegate.value);
       // Differs from "s2" so that the check can tell the new snapshot from the one undone to.
       t.delegate.value = "edited";
       t.window->addState(String("New"));
     },
     4, {}, {-1, 1, -1, -1}, "<Initial State>", "New", -1,
     [](HistoryWindowTest& t) {
       auto sizes = entrySizes(t.window);
       EXPECT_EQ("s2", sizes[2].second);
       EXPECT_EQ("edited", sizes[3].second);
     }},
    {"ARecallDiscardsNothing", 1, nullptr,
     [](HistoryWindowTest& t) {
       t.addSteps(1, 4);
       t.letterAt(0, 1);
       t.window->recallPreset(0);
     },
     5, {}, {1, -1, -1, -1}, "<Initial State>", "Step 4", 1,
     [](HistoryWindowTest& t) { EXPECT_EQ("s1", t.delegate.value); }},
    {"TenEntriesSurviveDestructionWithTheirSizesAndLetters", 1, nullptr,
     [](HistoryWindowTest& t) {
       MemoryDelegate& d = t.delegate;
       for (int i = 1; i <= 9; ++i) {
         // Text and padding both grow, so the entries differ in size: step i takes 1 + 7i + 3i
         // bytes, which is 11 for the first and 64 + 27 = 91 for the ninth.
         d.value = "s" + std::string(static_cast<size_t>(i) * 7, 'x');
         d.padding = static_cast<uint64_t>(i) * 3;
         t.window->addState(String("Step %1").Arg(i));
       }
       t.letterAt(0, 2);
       t.letterAt(3, 9);
       g_beforeDestruction = entrySizes(t.window);
       t.destroyWindow();
       t.makeWindow();
     },
     10, {}, {2, -1, -1, 9}, "<Initial State>", "Step 9", -1,
     [](HistoryWindowTest& t) {
       EXPECT_EQ(g_beforeDestruction, entrySizes(t.window));
       EXPECT_EQ(64u + 27u, entrySizes(t.window)[9].first);
     }},
    {"ACorruptFileGivesOneInitialState", 1,
     [](HistoryWindowTest& t) {
       // The temporary stream closes at the end of this statement, so the bytes are on disk before
       // the window is built.
       std::ofstream(t.folder.file("history.hst"), std::ios::binary) << "not a history file at all";
     },
     nullptr, 1, {}, {-1, -1, -1, -1}, "<Initial State>", "<Initial State>", -1,
     [](HistoryWindowTest& t) { EXPECT_EQ("default", entrySizes(t.window)[0].second); }},
    {"ATruncatedFileGivesOneInitialState", 1,
     [](HistoryWindowTest& t) {
       Util::HistoryState state;
       for (int i = 0; i < 3; ++i) state.entries.push_back({std::vector<uint8_t>(40, 'a'), String("Row")});
       const std::string path = t.folder.file("history.hst");
       // Version 3 equals the delegate's own, so a version mismatch cannot be what makes the
       // window start afresh.
       ASSERT_TRUE(HistoryFile::WriteFile(Util::FilePath(String(path.c_str())), 3, 40, state));
       // The three states total 120 bytes, more than the 70 left.
       ASSERT_EQ(0, ::truncate(path.c_str(), 70));
     },
     nullptr, 1, {}, {-1, -1, -1, -1}, "<Initial State>", "<Initial State>", -1, nullptr},
};

TEST_P(HistoryTable, EndsWithTheExpectedRowsDropsAndLetters) {
  const HistoryCase& c = GetParam();
  // Set before the window is built, so the case's depth holds from the start.
  adaptor.depthIndex = c.depthIndex;
  if (c.beforeWindow) c.beforeWindow(*this);
  makeWindow();
  if (c.act) c.act(*this);

  EXPECT_EQ(c.rows, window->getHistoryState()->entries.size());
  // Stops here on a mismatch, because front and back below need at least one row.
  ASSERT_EQ(c.rows, window->getListBox()->getItemCount());
  const std::vector<std::string> rows = rowTexts();
  EXPECT_EQ(c.firstRow, rows.front());
  EXPECT_EQ(c.lastRow, rows.back());
  EXPECT_EQ(c.selected < 0 ? static_cast<int>(c.rows) - 1 : c.selected, selectedRow());
  EXPECT_EQ(c.droppedTexts, dropped);
  EXPECT_EQ(c.letters, letters());
  expectLetterButtonsFollowSlots();
  if (c.check) c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryTable, ::testing::ValuesIn(kHistoryCases),
                         [](const ::testing::TestParamInfo<HistoryCase>& info) { return info.param.name; });

// ---- Building ---------------------------------------------------------------

TEST_F(HistoryWindowTest, ANewWindowShowsTheInitialStateItsChildrenAndTheirPlaces) {
  makeWindow();
  EXPECT_EQ(String("HistoryWindow"), window->getName());
  EXPECT_EQ(std::vector<std::string>{"<Initial State>"}, rowTexts());
  EXPECT_EQ(0, selectedRow());
  EXPECT_EQ((std::vector<int>{-1, -1, -1, -1}), letters());
  expectLetterButtonsFollowSlots();

  EXPECT_EQ(String("History ListBox"), window->getListBox()->getName());
  EXPECT_EQ(UI::Rect(5, 194, 5, 252), window->getListBox()->getRect());
  const char* letterNames[] = {"A", "B", "C", "D"};
  for (unsigned int i = 0; i < 4; ++i) {
    UI::Window* letter = window->getLetterButton(i);
    UI::Window* set = window->getSetButton(i);
    EXPECT_EQ(String("Preset %1 Button").Arg(i), letter->getName());
    EXPECT_EQ(String("Set %1 Button").Arg(i), set->getName());
    EXPECT_EQ(window, letter->getParent());
    // The first pair is the horizontal extent and the second the vertical. Letters stand 27 apart
    // and each set button shares its letter's columns: for i = 2 both run from 59 to 80.
    EXPECT_EQ(UI::Rect(5 + 27 * i, 5 + 27 * i + 21, 258, 277), letter->getRect()) << letterNames[i];
    EXPECT_EQ(UI::Rect(5 + 27 * i, 5 + 27 * i + 21, 283, 294), set->getRect()) << letterNames[i];
    EXPECT_EQ(String("Recalls the stored setting for each corresponding letter"),
              letter->getProperty<String>("ToolTip").value_or(String()));
    EXPECT_EQ(String("Stores the current settings to the corresponding letter"),
              set->getProperty<String>("ToolTip").value_or(String()));
  }
  UI::Window* clear = window->getClearButton();
  EXPECT_EQ(String("Clear Button"), clear->getName());
  EXPECT_EQ(UI::Rect(98, 143, 277, 294), clear->getRect());

  std::vector<UI::Window*> chain;
  window->appendFocusChain(chain);
  std::vector<UI::Window*> expected{window->getListBox()};
  for (unsigned int i = 0; i < 4; ++i) {
    expected.push_back(window->getLetterButton(i));
    expected.push_back(window->getSetButton(i));
  }
  expected.push_back(clear);
  EXPECT_EQ(expected, chain);
}

// ---- Recording and restoring ------------------------------------------------

TEST_F(HistoryWindowTest, AStepAnnouncesItselfBeforeTheSnapshotAndRefreshesTheEditorAtTwoEntries) {
  makeWindow();
  // Taken as a baseline, so refreshes made during construction do not count. The step that brings
  // the history to two entries refreshes twice, later ones once.
  const int refreshesBefore = delegate.refreshes;
  delegate.value = "one";
  window->addState(String("First"));
  EXPECT_EQ(std::vector<int>{0}, willAdd);  // before the delegate's first write
  EXPECT_EQ(refreshesBefore + 2, delegate.refreshes);
  window->addState(String("Second"));
  EXPECT_EQ(refreshesBefore + 3, delegate.refreshes);
  window->addHistoryStep(String("Third"));
  EXPECT_EQ((std::vector<std::string>{"<Initial State>", "First", "Second", "Third"}), rowTexts());
}

TEST_F(HistoryWindowTest, UndoRedoAndRowClicksRestoreTheirEntries) {
  makeWindow();
  addSteps(1, 3);
  window->redo();  // on the last row: nothing
  EXPECT_EQ(0, delegate.restores);

  window->undo();
  EXPECT_EQ("s2", delegate.value);
  window->undo();
  window->undo();
  EXPECT_EQ("default", delegate.value);
  window->undo();  // on the first row: nothing
  EXPECT_EQ(3, delegate.restores);
  window->redo();
  EXPECT_EQ("s1", delegate.value);
  EXPECT_EQ(1, selectedRow());

  window->getListBox()->clickItem(3);
  EXPECT_EQ("s3", delegate.value);
  // Only moves that reached an entry are listed; the redo on the last row and the undo on the
  // first left no trace.
  EXPECT_EQ((std::vector<unsigned int>{2, 1, 0, 1, 3}), restoredAt);
  EXPECT_EQ(5, restored);
  EXPECT_EQ(4u, window->getHistoryState()->entries.size());  // no step recorded
}

TEST_F(HistoryWindowTest, ASelectionPastTheLastEntryRestoresNothing) {
  makeWindow();
  addSteps(1, 2);
  // Row 7 does not exist among the three entries, yet restoredAt still announces it: that signal
  // reports the request, while stateRestored reports success. The empty selection on the next line
  // announces neither.
  window->onSelectionChanged(checked_value<unsigned int>(7u));
  window->onSelectionChanged(checked_value<unsigned int>());
  EXPECT_EQ(std::vector<unsigned int>{7}, restoredAt);
  EXPECT_EQ(0, delegate.restores);
  EXPECT_EQ(0, restored);
}

TEST_F(HistoryWindowTest, AStepWhoseSnapshotFailsIsNotRecordedAndKeepsTheRedoRows) {
  makeWindow();
  addSteps(1, 4);
  letterAt(0, 4);
  window->undo();
  window->undo();
  delegate.failWrites = true;
  // A failed snapshot must leave everything as it was, so the redo rows may be discarded only once
  // the snapshot has succeeded.
  window->addState(String("Lost"));
  EXPECT_EQ(1u, window->getUnrecordedSteps());
  EXPECT_EQ((std::vector<std::string>{"<Initial State>", "Step 1", "Step 2", "Step 3", "Step 4"}), rowTexts());
  EXPECT_EQ(2, selectedRow());
  EXPECT_EQ((std::vector<int>{4, -1, -1, -1}), letters());

  delegate.failWrites = false;
  window->addState(String("Kept"));
  EXPECT_EQ((std::vector<std::string>{"<Initial State>", "Step 1", "Step 2", "Kept"}), rowTexts());
}

TEST_F(HistoryWindowTest, AFailedRestoreKeepsThePreviousStepSelectedAndIsNotAnnounced) {
  makeWindow();
  addSteps(1, 4);
  letterAt(1, 1);
  delegate.failRestores = true;

  // Each refused restore puts the selection back on row 4. That is why the undo after it asks for
  // row 3 and not row 1, and restoredAt reads 2, 3, 1.
  window->getListBox()->clickItem(2);
  window->undo();
  window->recallPreset(1);
  EXPECT_EQ(4, selectedRow());
  EXPECT_EQ(0, restored);
  EXPECT_EQ(3u, window->getFailedRestores());
  EXPECT_EQ((std::vector<unsigned int>{2, 3, 1}), restoredAt);

  delegate.failRestores = false;
  window->undo();
  EXPECT_EQ("s3", delegate.value);
  EXPECT_EQ(3, selectedRow());
  EXPECT_EQ(1, restored);
}

TEST_F(HistoryWindowTest, ADepthChangeTakesEffectAtTheNextStep) {
  adaptor.depthIndex = 1;  // 100
  makeWindow();
  // With the initial entry this makes 121, so 21 are dropped and "s21" becomes the oldest.
  addSteps(1, 120);
  EXPECT_EQ(100u, window->getHistoryState()->entries.size());
  adaptor.depthIndex = 0;  // 50
  EXPECT_EQ(100u, window->getHistoryState()->entries.size());
  dropped.clear();
  // The history grows to 101 and is cut to 50 in one go, dropping 51 entries, "s21" to "s71".
  addSteps(121, 121);
  EXPECT_EQ(50u, window->getHistoryState()->entries.size());
  EXPECT_EQ(51u, dropped.size());
  EXPECT_EQ("s72", MemoryDelegate::textOf(window->getHistoryState()->entries.front().data));
}

// ---- Clear and the history file ---------------------------------------------

TEST_F(HistoryWindowTest, ClearKeepsThePresentStateAloneAndRemovesTheFileUntilDestruction) {
  const std::string path = folder.file("history.hst");
  makeWindow();
  addSteps(1, 3);
  // Leaves a file on disk, so its removal by clearHistory can be seen.
  destroyWindow();
  ASSERT_TRUE(fileExists(path));

  makeWindow();
  letterAt(0, 1);
  delegate.value = "present";
  window->clearHistory();
  EXPECT_EQ(std::vector<std::string>{"<Initial State>"}, rowTexts());
  EXPECT_EQ("present", MemoryDelegate::textOf(window->getHistoryState()->entries[0].data));
  EXPECT_EQ((std::vector<int>{-1, -1, -1, -1}), letters());
  expectLetterButtonsFollowSlots();
  EXPECT_EQ(1, cleared);
  EXPECT_FALSE(fileExists(path));

  // Destruction writes the file again. The reopened window shows "present" and not "default", so
  // its entry came from that file.
  destroyWindow();
  makeWindow();
  EXPECT_EQ(std::vector<std::string>{"<Initial State>"}, rowTexts());
  EXPECT_EQ("present", MemoryDelegate::textOf(window->getHistoryState()->entries[0].data));
}

TEST_F(HistoryWindowTest, DestructionReplacesTheFileWholeThroughARename) {
  const std::string path = folder.file("history.hst");
  const std::string older = folder.file("older.hst");
  makeWindow();
  addSteps(1, 2);
  destroyWindow();
  const std::string first = readFile(path);
  // A hard link gives the same file a second name. Writing in place would change the bytes under
  // both names; a rename only repoints the path.
  ASSERT_EQ(0, ::link(path.c_str(), older.c_str()));

  makeWindow();
  addSteps(3, 5);
  destroyWindow();
  // The older name still holds the older bytes: the new file was written
  // beside it and renamed over the path, not rewritten in place.
  EXPECT_EQ(first, readFile(older));
  EXPECT_NE(first, readFile(path));
  EXPECT_FALSE(fileExists(path + ".tmp~"));
}

TEST_F(HistoryWindowTest, AFileThatCannotBeWrittenIsReportedAsFailed) {
  // The parent folder is never created, so no file can be opened for writing there.
  MemoryDelegate lost(folder.file("missing-folder/history.hst"));
  struct Probe : UI::HistoryWindow {
    using UI::HistoryWindow::HistoryWindow;
    using UI::HistoryWindow::writeHistoryFile;
  };
  // Declared after the delegate, so it is destroyed first and its destructor can still use the
  // delegate.
  Probe probe(frame, root, &lost, &adaptor);
  probe.addState(String("Step"));
  EXPECT_FALSE(probe.writeHistoryFile());
  EXPECT_FALSE(probe.lastWriteSucceeded());
}

TEST_F(HistoryWindowTest, AWindowWithoutDelegateCountsTheStepsItCannotRecord) {
  UI::HistoryWindow detached(nullptr, nullptr, nullptr, nullptr);
  detached.addHistoryStep(String("One"));
  detached.addState(String("Two"));
  detached.undo();
  EXPECT_EQ(2u, detached.getUnrecordedSteps());
  // The initial entry exists even without a delegate, and the undo on it has nowhere to go.
  EXPECT_EQ(1u, detached.getHistoryState()->entries.size());
}

}  // namespace
