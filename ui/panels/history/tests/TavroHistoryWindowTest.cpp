/*
 * Drives a TavroHistoryWindow through its public calls, its buttons and the canvas's commands, and
 * checks what it shows, restores and leaves on disk. The shared fixture owns an in-memory delegate
 * whose state is a number as text, so a test can tell from the value which step is in effect. A
 * step first changes the delegate and then asks the window to record it; rows, letters, snapshot
 * sizes and state are read back through small helpers. A persistent window is checked by
 * destroying it and then looking at its files or building the next one, so the order of
 * destruction is part of several tests.
 */
#include "ui/panels/history/TavroHistoryWindow.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/Plugin.h"
#include "PluginCore/UI/Model/HistoryFile.h"
#include "PluginCore/tests/PluginTestSupport.h"
#include "TsBase/Util/Path.h"
#include "app-frame/CommandManager.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/history/HistoryAdaptor.h"
#include "ui/panels/history/tests/HistoryTestSupport.h"
#include "tests/support/DrawnTexts.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/StretchableBitmap.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/saffron/SaffronDivider.h"
#include "ui/widgets/product/TavroListBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using history_test::MemoryDelegate;
using Strings = std::vector<std::string>;

// The product adaptor with a depth choice set by the test (3: no limit).
class ProductDepthAdaptor : public UI::TavroHistoryAdaptor {
 public:
  ProductDepthAdaptor() : UI::TavroHistoryAdaptor(nullptr) {}
  // Tests also change the field while a window is open; steps recorded afterwards are trimmed to
  // the new depth.
  unsigned int getHistoryDepthIndex() override { return depthIndex; }
  unsigned int depthIndex = 3;
};

// Copies the rows into std::string, which gtest compares and prints directly, so one EXPECT_EQ
// covers both the row count and the texts.
Strings texts(const UI::ListBox* list) {
  Strings out;
  for (const String& s : list->getItemTexts()) out.push_back(s.StdString());
  return out;
}

// The window is handed plain pointers to the delegate, the adaptor and the base fixture's frame
// and root, so it has to be gone before any of them.
class ProductHistoryTest : public widget_test::HostedFixture {
 public:
  // The state is a number as text, so that snapshot sizes follow its digits.
  ProductHistoryTest() : delegate(scratch.file("Ts7.hst")) {
    // The window's layout and picture come from the embedded resources.
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    // Has to be a number: state() parses this text, and a new window takes its first entry from
    // it.
    delegate.value = "0";
  }
  // Runs before the members and the base fixture are torn down, while what the window points to is
  // still alive.
  ~ProductHistoryTest() override { window.reset(); }

  // The first reset matters. With reset(new ...) alone the new window would be built while the old
  // one is still alive, and a persistent window would load its history before the old one had
  // finished with the files.
  void make(bool persistent) {
    window.reset();
    window.reset(new UI::TavroHistoryWindow(frame, root, &delegate, &adaptor, persistent, nullptr));
    window->setBounds(0, 0, 370, 460);
  }
  // The value is set before addState because the window snapshots the delegate's current state. If
  // the delegate refuses the snapshot, the value stays changed although no row is added.
  void step(const char* name, uint32_t value) {
    delegate.value = std::to_string(value);
    window->addState(String(name));
  }
  // Both ends are included. On a new, untrimmed window, steps(1, n) puts value v on row v, below
  // the initial state on row 0; the tests rely on this when they select a row by its value.
  void steps(uint32_t from, uint32_t to) {
    for (uint32_t v = from; v <= to; ++v) step(("s" + std::to_string(v)).c_str(), v);
  }
  // The selected row is the one storePreset then puts a letter on.
  void select(unsigned row) { window->getListBox()->setSelectedIndex(row, true); }
  Strings names() const { return texts(window->getListBox()); }
  Strings letters() const { return texts(window->getPresetIndicator()); }
  std::vector<uint32_t> sizes() const { return window->getSnapshotSizes(); }
  // std::stoul throws if the delegate holds text that doesn't start with a number, which ends the
  // test with an error.
  uint32_t state() const { return static_cast<uint32_t>(std::stoul(delegate.value)); }
  // A snapshot's size is the digit count of its value plus the delegate's padding: {0, 49, 120}
  // gives 1, 2 and 3 plus padding. 49 and 50 give the same size, so sizes alone do not identify a
  // row; the names do that.
  std::vector<uint32_t> sizesOf(std::vector<uint32_t> values) const {
    for (uint32_t& v : values) v = static_cast<uint32_t>(std::to_string(v).size() + delegate.padding);
    return values;
  }
  // Where the product history goes for a delegate that is not a plug-in: the framework file's name
  // with ".product" added.
  std::string productFile() const { return scratch.file("Ts7.hst.product"); }

  // Declared before delegate, whose initialiser asks it for a path; members are built in this
  // order.
  history_test::TempFolder scratch;
  MemoryDelegate delegate;
  ProductDepthAdaptor adaptor;
  std::unique_ptr<UI::TavroHistoryWindow> window;
};

// Every path that changes the entries keeps one snapshot size per entry and
// one indicator row per entry.
TEST_F(ProductHistoryTest, TheSizesAndTheIndicatorFollowTheEntries) {
  struct Case {
    const char* what;
    // Index 0 keeps 50 entries and index 3 has no limit; the initial state counts as an entry.
    unsigned depthIndex;
    std::function<void(ProductHistoryTest&)> script;
    Strings names;  // first and last two when longer than 4
    size_t count;
    std::vector<uint32_t> sizeValues;  // the state values whose sizes are kept (first and last two)
    uint32_t value;                    // the state in effect at the end
  } cases[] = {
      {"depth 50 drops the oldest with its size", 0,
       [](ProductHistoryTest& t) {
         // The initial state and 49 steps make exactly 50 rows, so nothing is dropped yet. s50
         // would be the 51st, so "<Initial State>" goes and s1 becomes the first row.
         t.steps(1, 49);
         t.step("s50", 50);
       },
       {"s1", "s49", "s50"}, 50, {1, 49, 50}, 50},
      {"no limit never trims", 3, [](ProductHistoryTest& t) { t.steps(1, 120); },
       {"<Initial State>", "s119", "s120"}, 121, {0, 119, 120}, 120},
      {"a step after an undo discards the redo rows and their sizes", 3,
       [](ProductHistoryTest& t) {
         // Five rows, then two undos from s4 make s2 current. Recording s9 there drops s3 and s4
         // and leaves the initial state, s1, s2 and s9: 4 rows.
         t.steps(1, 4);
         t.window->undo();
         t.window->undo();
         t.step("s9", 9);
       },
       {"<Initial State>", "s2", "s9"}, 4, {0, 2, 9}, 9},
      {"a step after recalling a letter discards nothing", 3,
       [](ProductHistoryTest& t) {
         // Recalling B brings back value 2 but leaves row 4 current. The next step is therefore
         // appended after s4, giving 6 rows; had the recall moved to row 2, s3 and s4 would have
         // been dropped as redo rows.
         t.steps(1, 4);
         t.select(2);
         t.window->storePreset(1);
         t.select(4);
         t.window->recallPreset(1);
         EXPECT_EQ(2u, t.state());
         EXPECT_EQ(4u, t.window->getListBox()->getCurrentItem().get());
         EXPECT_EQ(4u, t.window->getPresetIndicator()->getCurrentItem().get());
         t.step("s7", 7);
       },
       {"<Initial State>", "s4", "s7"}, 6, {0, 4, 7}, 7},
      {"a step the delegate cannot snapshot changes neither", 3,
       [](ProductHistoryTest& t) {
         // The delegate already holds 3 when the snapshot is refused, so the case ends with state
         // 3 while the last row is still s2.
         t.steps(1, 2);
         t.delegate.failWrites = true;
         t.step("refused", 3);
         t.delegate.failWrites = false;
       },
       {"<Initial State>", "s1", "s2"}, 3, {0, 1, 2}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Depth and value are set before make(), because the new window takes its initial entry from
    // the delegate; a value left over from the previous case would give row 0 the wrong size.
    adaptor.depthIndex = c.depthIndex;
    delegate.value = "0";
    make(false);
    c.script(*this);
    const Strings all = names();
    // Guards the size() - 2 index below, which would wrap around for fewer than two rows. A
    // failure here leaves the whole test, so later cases do not run.
    ASSERT_EQ(c.count, all.size());
    EXPECT_EQ(c.names, (Strings{all.front(), all[all.size() - 2], all.back()}));
    ASSERT_EQ(c.count, sizes().size());
    const std::vector<uint32_t> s = sizes();
    EXPECT_EQ(sizesOf(c.sizeValues), (std::vector<uint32_t>{s.front(), s[s.size() - 2], s.back()}));
    EXPECT_EQ(c.count, letters().size());
    EXPECT_EQ(c.value, state());
  }
}

TEST_F(ProductHistoryTest, TheIndicatorShowsEachLetterOnTheRowItStores) {
  make(false);
  steps(1, 6);
  // Slots 0 to 3 are the letters A to D, so slot 1 stored on row 3 shows "B" there.
  select(3);
  window->storePreset(1);
  EXPECT_EQ((Strings{"", "", "", "B", "", "", ""}), letters());

  // Storing a letter again moves it: row 3 loses its B and row 5 gets it.
  select(5);
  window->storePreset(1);
  EXPECT_EQ((Strings{"", "", "", "", "", "B", ""}), letters());

  // Two letters on one row: the one stored last shows, after a rebuild the higher.
  select(2);
  // C goes in first and A second, so A shows. The rebuild shows C instead, yet A stays stored: the
  // loop below still finds its button enabled.
  window->storePreset(2);
  window->storePreset(0);
  EXPECT_EQ("A", letters()[2]);
  window->refreshList();
  EXPECT_EQ((Strings{"", "", "C", "", "", "B", ""}), letters());
  for (unsigned slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const bool set = slot != 3;
    EXPECT_EQ(set, window->getLetterButton(slot)->isEnabled());
    EXPECT_EQ(set ? 255 : 68, window->getLetterButton(slot)->getGroupAlpha());
  }

  // The depth moves the letters with their rows and empties the dropped one.
  adaptor.depthIndex = 0;
  // D goes on the oldest row, the one the trim will drop. Row 6 is selected again first, since a
  // step recorded from row 0 would discard the rows after it.
  select(0);
  window->storePreset(3);
  select(6);
  // Seven rows plus 43 steps fill the 50 entries. s50 then drops row 0, and the others move up by
  // one: C from row 2 to 1, B from row 5 to 4, while D goes with its row.
  steps(7, 49);
  step("s50", 50);
  ASSERT_EQ(50u, names().size());
  const Strings shown = letters();
  EXPECT_EQ("C", shown[1]);
  EXPECT_EQ("B", shown[4]);
  EXPECT_FALSE(window->getLetterButton(3)->isEnabled());
  EXPECT_EQ(68, window->getLetterButton(3)->getGroupAlpha());
}

TEST_F(ProductHistoryTest, APersistentWindowKeepsItsHistoryAcrossRuns) {
  make(true);
  ASSERT_EQ((Strings{"<Initial State>"}), names());
  steps(1, 9);
  select(3);
  window->storePreset(1);
  select(9);
  // Closes the first run; the files are looked at once the window is gone.
  window.reset();

  // The framework file holds the single first step, the product file all ten.
  std::ifstream framework(scratch.file("Ts7.hst"));
  ASSERT_TRUE(framework.good());
  Util::HistoryState own;
  HistoryFile::Read(delegate, own);
  ASSERT_EQ(1u, own.entries.size());
  EXPECT_EQ("<Initial State>", own.entries[0].name.StdString());

  // A value no recorded step had, so that whatever comes back below can't be taken from the
  // delegate's present state.
  delegate.value = "77";
  make(true);
  const Strings all = names();
  ASSERT_EQ(10u, all.size());
  EXPECT_EQ("s9", all.back());
  // Without a product file the first step is the default state.
  std::vector<uint32_t> expected = sizesOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  expected[0] = static_cast<uint32_t>(delegate.defaultValue.size() + delegate.padding);
  EXPECT_EQ(expected, sizes());
  EXPECT_EQ("B", letters()[3]);
  EXPECT_TRUE(window->getLetterButton(1)->isEnabled());
  // The letter comes back with its snapshot as well as its place: recalling it turns 77 into 3.
  window->recallPreset(1);
  EXPECT_EQ(3u, state());

  // Clear removes the product file and keeps the present state as the only step.
  delegate.value = "5";
  window->resetHistory();
  EXPECT_EQ((Strings{"<Initial State>"}), names());
  EXPECT_EQ(sizesOf({5}), sizes());
  EXPECT_FALSE(std::ifstream(productFile()).good());
  EXPECT_FALSE(window->getLetterButton(1)->isEnabled());
}

TEST_F(ProductHistoryTest, ClearResetsBothFilesAndKeepsTheButtonsCommand) {
  unsigned int commandRuns = 0;
  // Connected to root, not to the history window, so the command survives the window being rebuilt
  // below.
  Command::CommandManager::connectCommandImpl(
      canvas->getCommandManager()->registerCommand(String("History Clear Test"),
                                                   Command::CommandManager::CommandDescription()),
      root, [&commandRuns](const Command::CommandInvocation&) {
        ++commandRuns;
        return true;
      });
  make(true);
  steps(1, 3);
  // Closing and reopening proves that there is a product file and that it was loaded, so its
  // absence after the click is the work of Clear.
  window.reset();
  make(true);
  ASSERT_TRUE(std::ifstream(productFile()).good());
  ASSERT_EQ(4u, names().size());
  auto* clear = dynamic_cast<UI::Button*>(window->getClearButton());
  ASSERT_TRUE(clear);
  // One click has to do two things: run the command named here and clear the history. The counter
  // at the end shows that the command ran exactly once.
  clear->setProperty<String>("CommandID", String("History Clear Test"));
  delegate.value = "5";
  clear->clicked();
  EXPECT_EQ((Strings{"<Initial State>"}), names());
  EXPECT_EQ(sizesOf({5}), sizes());
  EXPECT_FALSE(std::ifstream(productFile()).good());
  EXPECT_EQ(1u, commandRuns);
}

// A plug-in keeps its product history as "Tessaly <module>.hst" in its
// support folder, beside the framework file "Ts<module>.hst".
TEST_F(ProductHistoryTest, APlugInKeepsItsProductHistoryInItsSupportFolder) {
  PluginLaunchOptions options{};
  Plugin plugin(*PluginTest::ProbeFactory(options), &PluginTest::HostRecorder::Callback, 0, String(), options, 1,
                44100.0f, false, false);
  const String module = plugin.GetPluginDefinition().GetShortName();
  const std::string product =
      plugin.GetSupportFolder().GetFilePath(String("Tessaly %1.hst").Arg(module)).GetPathString().StdString();
  const std::string framework = plugin.GetHistoryFilePath().StdString();
  ASSERT_NE(product, framework);
  // These paths come from the plug-in and not from the scratch folder, so files of an earlier run
  // could still be there and be loaded as history.
  std::remove(product.c_str());
  std::remove(framework.c_str());
  std::remove((framework + ".product").c_str());

  window.reset(new UI::TavroHistoryWindow(frame, root, &plugin, &adaptor, true, nullptr));
  for (int i = 1; i <= 4; ++i) window->addState(String("p%1").Arg(i));
  window.reset();
  EXPECT_TRUE(std::ifstream(product).good());
  EXPECT_FALSE(std::ifstream(framework + ".product").good());

  window.reset(new UI::TavroHistoryWindow(frame, root, &plugin, &adaptor, true, nullptr));
  EXPECT_EQ((Strings{"<Initial State>", "p1", "p2", "p3", "p4"}), names());
  window->resetHistory();
  EXPECT_FALSE(std::ifstream(product).good());
  // The plug-in is a local and dies at the end of this body, before the fixture's destructor runs,
  // so the window that uses it has to go first. It also goes before the files are removed.
  window.reset();
  std::remove(product.c_str());
  std::remove(framework.c_str());
}

TEST_F(ProductHistoryTest, ADamagedOrMissingProductFileGivesTheInitialState) {
  // The last entry gives its length, 8, because it contains zero bytes; without the length the
  // string would end at the first one.
  const std::vector<std::string> contents = {std::string("not a history file at all"), std::string(),
                                             std::string("\x5D\x60\x3B\x00\x01\x00\x00\x00", 8)};
  for (const std::string& content : contents) {
    SCOPED_TRACE(content.size());
    std::ofstream(productFile(), std::ios::binary) << content;
    make(true);
    EXPECT_EQ((Strings{"<Initial State>"}), names());
    EXPECT_EQ(1u, sizes().size());
    EXPECT_EQ(1u, letters().size());
  }
  // The file is removed with no window alive, so its absence at the end shows that a window that
  // isn't persistent writes none.
  window.reset();
  std::remove(productFile().c_str());
  make(false);
  steps(1, 3);
  window.reset();
  EXPECT_FALSE(std::ifstream(productFile()).good());
}

TEST_F(ProductHistoryTest, TheToolWindowAndTheCommands) {
  std::unique_ptr<UI::Native::HostWindow> tool(UI::Native::createHostWindow(canvas.get(), "History Host Window"));
  UI::Frame* toolFrame = tool->getFrame();
  // Built without a parent and then made the root of the tool window's frame, while frame still
  // ties it to the main host, the one that keys are forwarded to.
  window.reset(new UI::TavroHistoryWindow(frame, nullptr, &delegate, &adaptor, false, nullptr));
  window->setParent(nullptr, toolFrame);
  toolFrame->setRootWindow(window.get());
  window->setBounds(0, 0, 370, 460);
  steps(1, 3);

  int shown = 0, closed = 0;
  window->shown.connect([&] { ++shown; });
  window->closed.connect([&] { ++closed; });
  Command::CommandManager* commands = canvas->getCommandManager();
  ASSERT_NE(nullptr, commands);

  // The same command opens and closes: the first call emits shown once, the second emits closed
  // once.
  EXPECT_TRUE(commands->invokeCommand(String("File.History"), nullptr));
  EXPECT_TRUE(window->isToolWindowOpen());
  EXPECT_EQ("Tavro 7 History", tool->getStoredTitle().StdString());
  EXPECT_EQ(370, tool->getContentRect().width());
  EXPECT_EQ(460, tool->getContentRect().height());
  EXPECT_EQ(host->getNativeView(), tool->getKeyForwardTarget());
  EXPECT_EQ(1, shown);
  EXPECT_EQ(0, closed);

  EXPECT_TRUE(commands->invokeCommand(String("File.History"), nullptr));
  EXPECT_FALSE(window->isToolWindowOpen());
  EXPECT_EQ(1, shown);
  EXPECT_EQ(1, closed);

  // From step 3, undo gives 2, the second undo 1 and redo 2 again; list and indicator both follow
  // to row 2.
  EXPECT_TRUE(commands->invokeCommand(String("Edit.Undo"), nullptr));
  EXPECT_EQ(2u, state());
  EXPECT_TRUE(commands->invokeCommand(String("Edit.Undo"), nullptr));
  EXPECT_TRUE(commands->invokeCommand(String("Edit.Redo"), nullptr));
  EXPECT_EQ(2u, state());
  EXPECT_EQ(2u, window->getListBox()->getCurrentItem().get());
  EXPECT_EQ(2u, window->getPresetIndicator()->getCurrentItem().get());

  // The Close button.
  window->showToolWindow();
  ASSERT_TRUE(window->isToolWindowOpen());
  ASSERT_NE(nullptr, window->getCloseButton());
  EXPECT_EQ("Close", window->getCloseButton()->getName().StdString().substr(0, 5));
  window->closeToolWindow();
  EXPECT_FALSE(window->isToolWindowOpen());
  EXPECT_EQ(2, closed);

  // The window's commands go with it: invoking them afterwards answers false. It is also destroyed
  // before the tool window, a local of this test, whose root it is.
  window.reset();
  EXPECT_FALSE(commands->invokeCommand(String("File.History"), nullptr));
  EXPECT_FALSE(commands->invokeCommand(String("Edit.Undo"), nullptr));
}

// In a plug-in every recorded step writes a new "Global Dirty Flag" in 0 to 1,
// and the connections the owner registered do not hear that write.
TEST_F(ProductHistoryTest, EveryStepInAPlugInWritesANewDirtyFlagUnheardBySuppressedConnections) {
  eq_panel_test::FakeProductOptions o;
  o.dirtyFlagCommand = false;
  eq_panel_test::FakeProductSet product(canvas.get(), o);
  auto* global = dynamic_cast<DSP::ElementDispatcher*>(product.element("Global"));
  ASSERT_NE(nullptr, global);
  Controller::FloatParam* flag = global->GetFloatController(String("Global Dirty Flag"));
  ASSERT_NE(nullptr, flag);

  // The lambdas capture these by reference, and product, declared earlier, outlives them. The two
  // plain connections are therefore disconnected by hand at the end, while the scoped one drops
  // itself.
  int suppressedHeard = 0, blockedBefore = 0, otherHeard = 0, heardOutsideAGrab = 0;
  SignalConnection suppressed = flag->valueChanged.connect([&](const float&) { ++suppressedHeard; });
  SignalConnection alreadyBlocked = flag->valueChanged.connect([&](const float&) { ++blockedBefore; });
  ScopedConnection other(flag->valueChanged.connect([&](const float&) {
    ++otherHeard;
    if (!flag->grabbed) ++heardOutsideAGrab;
  }));
  // Blocks the second connection before the window sees it, to show that the window's own blocking
  // and unblocking leaves the owner's block in place.
  ConnectionBlock ownBlock(alreadyBlocked);

  window.reset(new UI::TavroHistoryWindow(frame, root, &delegate, &adaptor, true, global));
  window->addSuppressedConnection(suppressed);
  window->addSuppressedConnection(alreadyBlocked);
  std::vector<float> values;
  for (uint32_t v = 1; v <= 6; ++v) {
    step("edit", v);
    values.push_back(flag->get());
    EXPECT_GE(values.back(), 0.0f);
    EXPECT_LE(values.back(), 1.0f);
    // Two equal values in a row would leave the flag unchanged, and the step would go unnoticed by
    // a listener that looks for a change.
    if (values.size() > 1) { EXPECT_NE(values[values.size() - 2], values.back()); }
  }
  EXPECT_EQ(6, otherHeard);
  EXPECT_EQ(0, heardOutsideAGrab) << "each write is one gesture";
  EXPECT_FALSE(flag->grabbed);
  // Inside a gesture already in progress the write is a plain set.
  flag->grabbed = true;
  step("held", 7);
  EXPECT_EQ(7, otherHeard);
  EXPECT_TRUE(flag->grabbed);
  flag->grabbed = false;
  EXPECT_EQ(0, suppressedHeard);
  EXPECT_EQ(0, blockedBefore);
  // Unblocked after each write; the owner's own block stays.
  EXPECT_FALSE(suppressed.blocked());
  EXPECT_TRUE(alreadyBlocked.blocked());
  // An ordinary write reaches the first connection again, so the suppression lasted only for the
  // window's own writes.
  flag->set(0.5f);
  EXPECT_EQ(1, suppressedHeard);

  // A refused snapshot records nothing and writes no flag.
  delegate.failWrites = true;
  const float before = flag->get();
  step("refused", 9);
  EXPECT_EQ(before, flag->get());
  delegate.failWrites = false;
  window.reset();
  suppressed.disconnect();
  alreadyBlocked.disconnect();
}

TEST_F(ProductHistoryTest, AWindowThatIsNotPersistentWritesNoDirtyFlag) {
  eq_panel_test::FakeProductOptions o;
  o.dirtyFlagCommand = false;
  eq_panel_test::FakeProductSet product(canvas.get(), o);
  auto* global = dynamic_cast<DSP::ElementDispatcher*>(product.element("Global"));
  ASSERT_NE(nullptr, global);
  Controller::FloatParam* flag = global->GetFloatController(String("Global Dirty Flag"));
  window.reset(new UI::TavroHistoryWindow(frame, root, &delegate, &adaptor, false, global));
  steps(1, 3);
  EXPECT_EQ(0.0f, flag->get());
  // product and its Global element are locals that die before the fixture, so the window that was
  // given them is released here.
  window.reset();
}

TEST_F(ProductHistoryTest, TheLayoutPlacesTheColumnBesideTheListAndTheButtonsInTheBottomStrip) {
  useTestFonts();
  make(false);
  window->setBounds(0, 0, 400, 500);
  const UI::Rect indicator = window->getPresetIndicator()->getRect();
  const UI::Rect list = window->getListBox()->getRect();
  EXPECT_EQ(8, indicator.left);
  EXPECT_EQ(12, indicator.top);
  EXPECT_EQ(500 - 79, indicator.height());
  EXPECT_EQ(indicator.left + indicator.width() + 1, list.left);  // the divider between
  EXPECT_EQ(indicator.top, list.top);
  EXPECT_EQ(400 - 16 - indicator.width(), list.width());
  EXPECT_EQ(list.height(), window->getDivider()->getRect().height());
  // The rectangle's arguments are left, right, top, bottom, and the far edges are inclusive: 400
  // by 500 is 0 to 399 and 0 to 499. This is why the checks here add 1 to right and bottom.
  EXPECT_EQ(UI::Rect(0, 399, 0, 499), window->getBackground()->getRect());

  const UI::Rect close = window->getCloseButton()->getRect();
  const UI::Rect clear = window->getClearButton()->getRect();
  EXPECT_EQ(400 - 10, close.right + 1);
  EXPECT_EQ(500 - 10, close.bottom + 1);
  EXPECT_EQ(close.left - 10, clear.right + 1);
  EXPECT_EQ(close.top, clear.top);
  // Each letter with its set button under it, in the bottom strip, the set
  // buttons ending where Clear ends: all of them inside the window.
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const UI::Rect letter = window->getLetterButton(i)->getRect();
    const UI::Rect set = window->getSetButton(i)->getRect();
    // Letters start at 10 and repeat at their width plus a gap of 5; a width of 20 would give 10,
    // 35, 60 and 85.
    EXPECT_EQ(10 + static_cast<int>(i) * (letter.width() + 5), letter.left);
    EXPECT_EQ(letter.left, set.left);
    EXPECT_EQ(letter.bottom + 1 + 2, set.top);
    EXPECT_EQ(clear.bottom, set.bottom);
    EXPECT_GE(letter.top, 500 - 66) << "in the bottom strip";
    EXPECT_LT(set.right + 1, clear.left) << "clear of the Clear button";
  }
  // Drawn at the window's own size, every caption of the bottom strip lies
  // whole inside its button and the window.
  frame->setRect(UI::Rect(0, 369, 0, 459));
  root->setBounds(0, 0, 370, 460);
  window->setBounds(0, 0, 370, 460);
  std::vector<std::string> captions;
  for (const TestSupport::DrawnText& t : TestSupport::paintedTexts(*frame)) {
    // Leaves out texts that start above 394, such as the list's rows, so that just the bottom
    // strip's captions are counted.
    if (t.box.top < 460 - 66) continue;
    captions.push_back(t.text);
    EXPECT_EQ(TestSupport::cutBy(t, window.get()), nullptr)
        << TestSupport::describe(t.window->getName().StdString() + " \"" + t.text + "\"", t.box);
  }
  EXPECT_EQ(std::count(captions.begin(), captions.end(), std::string("Set")), 4) << ::testing::PrintToString(captions);
  for (const char* letter : {"A", "B", "C", "D", "Clear", "Close"})
    EXPECT_EQ(std::count(captions.begin(), captions.end(), std::string(letter)), 1) << letter;
  EXPECT_FALSE(window->getPresetIndicator()->isVerticalScrollBarVisible());

  // Tab order: the list, each letter with its set button, Clear, Close.
  std::vector<UI::Window*> order;
  window->appendFocusChain(order);
  // One list, four letters with four set buttons, Clear and Close: 1 + 8 + 2 = 11.
  ASSERT_EQ(11u, order.size());
  EXPECT_EQ(window->getListBox(), order.front());
  EXPECT_EQ(window->getCloseButton(), order.back());
}

}  // namespace
