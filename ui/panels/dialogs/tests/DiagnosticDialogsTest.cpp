/*
 * Drives three diagnostic dialogs (buffer sizes, delay compensation, host sync) against a live
 * plugin instance and checks what they show. A test changes the plugin, by processing host blocks
 * or through its setters, or clicks a dialog button. It then calls pass() so that the dialog's
 * timer refresh runs, and reads the widgets back as text, enabled state, alpha or position. Where
 * pass() is left out before a check, the test expects the click or setter itself to have updated
 * the widget. The fixtures open their dialog in the constructor, so test bodies start with it
 * visible.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/tests/PluginTestSupport.h"
#include "TsBase/Util/Pasteboard.h"
#include "ui/panels/dialogs/BufferSizeDialog.h"
#include "ui/panels/dialogs/DelayCompensationDialog.h"
#include "ui/panels/dialogs/HostSyncViewer.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using PluginTest::Instance;

std::string text(const String& s) { return s.StdString(); }

// Runs host blocks of the given sizes through the entry's process operation.
void processBlocks(Instance& i, const std::vector<uint32_t>& sizes, const PluginTransportInfo* transport = nullptr) {
  // One set of buffers serves all the blocks; the largest block sent by these tests is 1185 frames
  // (1024 + 7 * 23).
  PluginTest::Audio audio(2, 4096);
  for (uint32_t frames : sizes) {
    // Value-initialised, so the fields not set below are zero for each block.
    PluginProcessBlock block{};
    block.frames = frames;
    block.channels = audio.get();
    block.transport = transport;
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
    // remaining blocks unsent.
    ASSERT_EQ(PluginTest::Call(22, 0, i.core, &block), kPluginDone);
  }
}

// Null when the name is missing or belongs to another kind of widget. The failure is recorded with
// EXPECT because ASSERT cannot be used in a function that returns a value.
UI::PushButton* button(UI::Window& dialog, const char* name) {
  auto* b = dynamic_cast<UI::PushButton*>(dialog.findChild(String(name)));
  EXPECT_NE(b, nullptr) << name;
  return b;
}

// Triggers the button's clicked() directly, without mouse events. A missing button has already
// been reported by button(), so here it is merely skipped.
void click(UI::Window& dialog, const char* name) {
  if (UI::PushButton* b = button(dialog, name)) b->clicked();
}

// Holds the plugin as a member of the base class, so it exists before a derived constructor hands
// its address to a dialog.
class DiagnosticDialogTest : public widget_test::WidgetFixture {
 protected:
  // One pass of the frame's timers, as the UI loop runs them.
  void pass() { frame->onIdle(); }
  Instance plugin;
};

// ---- Buffer sizes ---------------------------------------------------------------------------

class BufferSizeDialogTest : public DiagnosticDialogTest {
 protected:
  BufferSizeDialogTest() : dialog(new UI::Dialog::BufferSize(frame, nullptr, &plugin.plugin())) { dialog->open(); }
  // Reads the rows from the list box rather than from the plugin's log, so a size that was
  // recorded but not yet shown does not appear here.
  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    for (unsigned k = 0; k < dialog->getListBox()->getItemCount(); ++k)
      out.push_back(text(dialog->getListBox()->getItemText(k)));
    return out;
  }
  // Relies on the first entry of getButtons() being the Start/Stop button, whose caption changes
  // with the capture.
  std::string caption() const { return text(dialog->getButtons()[0]->getCaptionText()); }
  UI::Dialog::BufferSize* dialog;  // the frame's
};

TEST_F(BufferSizeDialogTest, CapturesListWhatTheProcessingRecorded) {
  // One action followed by a pass(); sizes is used only by Blocks.
  struct Step {
    enum Kind { Blocks, StartStop, Clear } kind;
    std::vector<uint32_t> sizes;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> listed;
    bool capturing;
  };
  std::vector<uint32_t> mixed;
  std::vector<std::string> first19;
  for (uint32_t k = 0; k < 25; ++k) {
    // Cycles through three kinds of size: k = 0, 1, 2 give 512, 65, 1038. The 512 comes back at
    // every third block, so the expected list also shows that equal sizes are listed again and not
    // merged.
    mixed.push_back(k % 3 == 0 ? 512 : k % 3 == 1 ? 64 + k : 1024 + 7 * k);
    if (k < 19) first19.push_back(std::to_string(mixed.back()));
  }
  // In the restart case the second StartStop ends the capture, so the block of 100 is not
  // recorded; the third resumes it and 128 lands behind 512 and 256.
  const std::vector<Case> cases = {
      {"nothing without a capture", {{Step::Blocks, {512, 256}}}, {}, false},
      {"25 mixed blocks list the first 19", {{Step::StartStop, {}}, {Step::Blocks, mixed}}, first19, true},
      {"a restart appends after the earlier sizes",
       {{Step::StartStop, {}}, {Step::Blocks, {512, 256}}, {Step::StartStop, {}}, {Step::Blocks, {100}},
        {Step::StartStop, {}}, {Step::Blocks, {128}}},
       {"512", "256", "128"},
       true},
      {"clear during a capture starts from the first entry",
       {{Step::StartStop, {}}, {Step::Blocks, {512, 256}}, {Step::Clear, {}}, {Step::Blocks, {64}}},
       {"64"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one dialog and plugin, and a case may end with the capture on. As the button
    // toggles, a capture left on would make the next StartStop step stop instead of start.
    if (plugin.plugin().IsBlockSizeLogging()) click(*dialog, "Start/Stop Button");
    click(*dialog, "Clear Button");
    for (const Step& s : c.steps) {
      if (s.kind == Step::Blocks) processBlocks(plugin, s.sizes);
      if (s.kind == Step::StartStop) click(*dialog, "Start/Stop Button");
      if (s.kind == Step::Clear) {
        click(*dialog, "Clear Button");
        // Checked before the pass(), so Clear has to empty the list itself and not wait for the
        // timer.
        EXPECT_TRUE(listed().empty());
      }
      pass();
    }
    EXPECT_EQ(listed(), c.listed);
    EXPECT_EQ(plugin.plugin().IsBlockSizeLogging(), c.capturing);
    EXPECT_EQ(caption(), c.capturing ? "Stop" : "Start");
    // Entry 19 still reads -1 even after 25 blocks, which is why the list ends at 19 rows, indexes
    // 0 to 18.
    EXPECT_EQ(plugin.plugin().GetBlockSizeLog().first[19].load(), -1) << "the last entry is never written";
  }
}

TEST_F(BufferSizeDialogTest, CopyPutsEachSizeWithALineEndOnThePasteboard) {
  // Seeds the pasteboard with a known string; if copying an empty list wrote anything, even an
  // empty string, "kept" would be gone.
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("kept"));
  click(*dialog, "Copy Button");
  EXPECT_EQ(text(Util::GetPasteboardString(nullptr, 1000)), "kept") << "an empty list copies nothing";

  click(*dialog, "Start/Stop Button");
  processBlocks(plugin, {512, 256});
  pass();
  click(*dialog, "Copy Button");
  // The last size has its line end too, so the text ends in "\r\n".
  EXPECT_EQ(text(Util::GetPasteboardString(nullptr, 1000)), "512\r\n256\r\n");
}

TEST_F(BufferSizeDialogTest, TheSelectionStaysAtItsIndexWhileSizesArrive) {
  click(*dialog, "Start/Stop Button");
  processBlocks(plugin, {512, 256, 128});
  pass();
  // Row 1 is "256"; the block of 64 below adds a fourth row behind it.
  dialog->getListBox()->setSelectedIndex(1, false);
  processBlocks(plugin, {64});
  pass();
  // Makes sure the refresh really took place; with the old three rows the selection check would
  // prove nothing.
  ASSERT_EQ(listed().size(), 4u);
  EXPECT_EQ(dialog->getListBox()->getCurrentItem(), checked_value<unsigned int>(1u));

  // Fewer rows than the selected index: nothing is selected.
  plugin.plugin().ClearBlockSizeLog();
  // Clearing the log leaves the capture on, so this block becomes the only row, and the selected
  // index 1 no longer exists.
  processBlocks(plugin, {32});
  pass();
  ASSERT_EQ(listed(), std::vector<std::string>{"32"});
  EXPECT_FALSE(dialog->getListBox()->getCurrentItem().valid());
}

// Two ways to close differ on purpose in this check: close() hides the dialog and drops its timer,
// while the Close button also ends the capture.
TEST_F(BufferSizeDialogTest, CloseButtonStopsTheCaptureAndCloseLeavesItRunning) {
  EXPECT_TRUE(dialog->isTimerRegistered());
  click(*dialog, "Start/Stop Button");
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->isTimerRegistered());
  EXPECT_TRUE(plugin.plugin().IsBlockSizeLogging()) << "close() leaves the capture running";

  // Turned off elsewhere and on again: the first refresh after open follows the flag.
  plugin.plugin().SetBlockSizeLogging(false);
  // The dialog has no registered timer now, so this pass runs with the flag off while the dialog
  // is closed. The flag is on again before open().
  pass();
  plugin.plugin().SetBlockSizeLogging(true);
  dialog->open();
  pass();
  EXPECT_EQ(caption(), "Stop");

  click(*dialog, "Close Button");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->isTimerRegistered());
  EXPECT_FALSE(plugin.plugin().IsBlockSizeLogging()) << "the Close button stops the capture";
  // No pass() comes between the click and this check, so the button resets the caption itself.
  EXPECT_EQ(caption(), "Start");
}

TEST_F(BufferSizeDialogTest, ControlsSitAtTheirPlacesAndHelpSendsItsId) {
  // A width or height of -1 means that the size is not checked, as for the label.
  struct Place {
    const char* name;
    int x, y, w, h;
  };
  const Place places[] = {
      {"ListBox Label", 10, 38, -1, -1},      {"Buffer Size ListBox", 10, 51, 132, 92},
      {"Start/Stop Button", 10, 147, 42, 14}, {"Clear Button", 55, 147, 42, 14},
      {"Copy Button", 100, 147, 42, 14},      {"Close Button", 71, 172, 50, 18},
      {"Help Button", 126, 172, 18, 18},
  };
  EXPECT_EQ(text(dialog->getName()), "Dialog BufferSize");
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    UI::Window* w = dialog->findChild(String(p.name));
    // Ends the test at a missing widget, before the pointer is used below.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getRect().left, p.x);
    EXPECT_EQ(w->getRect().top, p.y);
    if (p.w >= 0) { EXPECT_EQ(w->getWidth(), p.w); }
    if (p.h >= 0) { EXPECT_EQ(w->getHeight(), p.h); }
  }
  std::vector<UI::Window*> order;
  dialog->collectTabOrder(order);
  // Six equals the five buttons plus the list box, which comes last.
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(order.back(), dialog->getListBox());

  std::vector<unsigned> ids;
  // Collecting the ids in a vector checks both the value and that one click sends exactly one
  // request.
  dialog->helpRequested.connect(root, [&](unsigned id) { ids.push_back(id); });
  click(*dialog, "Help Button");
  EXPECT_EQ(ids, std::vector<unsigned>{3});
}

// ---- Delay compensation ---------------------------------------------------------------------

TEST(DelayCompensationReadout, SamplesAndMilliseconds) {
  struct Case {
    unsigned delay;
    float rate;
    const char* text;
  };
  // Milliseconds are delay / rate * 1000 with one decimal: 1024 / 48000 gives 21.33, shown as
  // 21.3, and 512 / 44100 gives 11.61, shown as 11.6. With a rate of 0 the bracket is dropped, as
  // there is nothing to divide by.
  const Case cases[] = {
      {1024, 48000.0f, "1024 samples (21.3 ms)"},
      {512, 44100.0f, "512 samples (11.6 ms)"},
      {0, 48000.0f, "0 samples (0.0 ms)"},
      {1024, 0.0f, "1024 samples"},  // no rate, no milliseconds
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(UI::Dialog::DelayCompensationBase::readoutText(c.delay, c.rate)), c.text) << c.delay << " " << c.rate;
}

class DelayCompensationDialogTest : public DiagnosticDialogTest {
 protected:
  DelayCompensationDialogTest() {
    // A new instance starts from the stored settings, so both are put into a known state before
    // the dialog is built: not frozen, and compensation on.
    plugin.plugin().SetFrozenSystemDelay(checked_value<unsigned>());
    plugin.plugin().SetDelayCompensationEnabled(true);
    setLatency(1024);
    dialog = new UI::Dialog::DelayCompensation(frame, nullptr, &plugin.plugin());
    dialog->open();
  }
  // Sets the probe's latency and then makes the plugin take it up. The readout follows at the next
  // pass().
  void setLatency(unsigned samples) {
    plugin.probe().latency = float(samples);
    plugin.plugin().UpdateLatency(1, true);
  }
  std::string readout() const { return text(dialog->getReadout()->getText()); }
  unsigned storedFrozen() {
    // The fallback 12345 tells a missing preference apart from a stored one; an unfrozen delay is
    // stored as 0xFFFFFFFF.
    return plugin.plugin().GetPreferences().GetUInt(String("FrozenSystemDelay"), 12345u);
  }
  // Check box, Freeze, Unfreeze enabled; label and readout alpha.
  std::string state() const {
    // Packs the controls into one string for a single comparison: "on F - 255/255" means checked,
    // Freeze enabled, Unfreeze disabled, label and readout at full alpha.
    std::string s = dialog->getCheckBox()->isChecked() ? "on" : "off";
    s += dialog->getFreezeButton()->isEnabled() ? " F" : " -";
    s += dialog->getUnfreezeButton()->isEnabled() ? " U" : " -";
    s += " " + std::to_string(dialog->getLabel()->getGroupAlpha()) + "/" +
         std::to_string(dialog->getReadout()->getGroupAlpha());
    return s;
  }
  UI::Dialog::DelayCompensation* dialog = nullptr;
};

// Walks through on and unfrozen, on and frozen, off with a frozen value, and off without one.
TEST_F(DelayCompensationDialogTest, TheControlsFollowTheFourStates) {
  pass();
  EXPECT_EQ(readout(), "1024 samples (21.3 ms)");
  EXPECT_EQ(state(), "on F - 255/255");

  click(*dialog, "Freeze Button");
  EXPECT_EQ(storedFrozen(), 1024u);
  EXPECT_EQ(state(), "on - U 255/255");

  // Off disables both buttons and reports a latency of 0, yet the frozen 1024 is kept underneath.
  dialog->getCheckBox()->setChecked(false);
  EXPECT_FALSE(plugin.plugin().GetDelayCompensationEnabled());
  EXPECT_EQ(plugin.plugin().GetReportedLatency(), 0u);
  EXPECT_EQ(state(), "off - - 120/120");
  // The actual latency moves away from the frozen value, so the checks that follow can tell 1024
  // from 2048.
  setLatency(2048);
  pass();
  EXPECT_EQ(readout(), "1024 samples (21.3 ms)") << "the frozen value shows while off";

  dialog->getCheckBox()->setChecked(true);
  EXPECT_EQ(state(), "on - U 255/255") << "the frozen value was kept";
  EXPECT_EQ(plugin.plugin().GetReportedLatency(), 1024u);

  click(*dialog, "Unfreeze Button");
  EXPECT_EQ(storedFrozen(), 0xFFFFFFFFu);
  EXPECT_EQ(state(), "on F - 255/255");
  // The buttons change at the click, but the readout needs this refresh to move to the actual
  // delay: 2048 / 48000 is 42.7 ms.
  pass();
  EXPECT_EQ(readout(), "2048 samples (42.7 ms)");
  dialog->getCheckBox()->setChecked(false);
  pass();
  EXPECT_EQ(readout(), "2048 samples (42.7 ms)") << "the readout is kept up to date while off";
}

TEST_F(DelayCompensationDialogTest, ANewInstanceStartsFromTheStoredSettings) {
  struct Case {
    const char* name;
    bool enabled;
    bool freeze;
    const char* state;
  };
  const Case cases[] = {
      {"frozen", true, true, "on - U 255/255"},
      {"unfrozen", true, false, "on F - 255/255"},
      {"off", false, false, "off - - 120/120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plugin.plugin().SetDelayCompensationEnabled(true);
    plugin.plugin().SetFrozenSystemDelay(c.freeze ? checked_value<unsigned>(1024u) : checked_value<unsigned>());
    // Written last, after the frozen value, and before the next instance is constructed, since
    // that one picks its settings up at construction.
    plugin.plugin().SetDelayCompensationEnabled(c.enabled);
    Instance next;
    EXPECT_EQ(next.plugin().GetFrozenSystemDelay(), c.freeze ? checked_value<unsigned>(1024u) : checked_value<unsigned>());
    auto* other = new UI::Dialog::DelayCompensation(frame, nullptr, &next.plugin());
    // state() reads the member dialog, so the new one is swapped in for the check and the
    // fixture's own is put back afterwards.
    std::swap(dialog, other);
    EXPECT_EQ(state(), c.state);
    std::swap(dialog, other);
    // Deleted inside the loop body because it was given the plugin of next, which is destroyed at
    // the end of the iteration.
    delete other;
  }
}

TEST_F(DelayCompensationDialogTest, TheReadoutIsSetOnlyWhenTheShownDelayChanges) {
  pass();
  // Counted after a first pass(), so the initial fill of the readout is not part of the
  // comparison.
  const unsigned updates = dialog->getReadoutUpdates();
  pass();
  click(*dialog, "Freeze Button");  // frozen at the total delay: same number
  pass();
  click(*dialog, "Unfreeze Button");
  pass();
  EXPECT_EQ(dialog->getReadoutUpdates(), updates);
  setLatency(512);
  pass();
  // Exactly one update for the change from 1024 to 512.
  EXPECT_EQ(dialog->getReadoutUpdates(), updates + 1);
  EXPECT_EQ(readout(), "512 samples (10.7 ms)");
}

// ---- Host sync ------------------------------------------------------------------------------

class HostSyncViewerTest : public DiagnosticDialogTest {
 protected:
  HostSyncViewerTest() : dialog(new UI::Dialog::HostSyncViewer(frame, nullptr, &plugin.plugin())) { dialog->open(); }
  // k is the position in getTexts(), 0 to 11: 0 is the tempo, 1 the transport state, 11 the
  // position in ticks.
  std::string line(unsigned k) const { return text(dialog->getTexts()[k]->getText()); }
  // 255 marks a line that has a value, 120 a dimmed line that shows its label alone.
  unsigned alpha(unsigned k) const { return dialog->getTexts()[k]->getGroupAlpha(); }
  UI::Dialog::HostSyncViewer* dialog;
};

void setHostDouble(uint64_t& field, uint32_t& valid, double value) {
  // The field is a 64-bit integer that carries the bits of a double. Assigning the value would
  // convert it, turning 960.5 into 960, so the bytes are copied.
  std::memcpy(&field, &value, sizeof value);
  valid = 1;
}

TEST_F(HostSyncViewerTest, WithoutTimeInformationOnlyTheTransportLineIsBright) {
  // The block sent at the end of the first round sets up the second, in which a block has been
  // processed but carried no transport record.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "no block yet" : "a block without a record");
    pass();
    EXPECT_EQ(line(1), "Transport state: Unknown");
    EXPECT_EQ(alpha(1), 255u);
    const char* labels[] = {"Tempo:", nullptr, "Time signature:", "Absolute pos:", "Measure pos:",
                            "Samples to next beat:", "Samples to next bar:", "Looping:", "Loop start:", "Loop end:",
                            "Position (samples):", "Position (ticks):"};
    for (unsigned i = 0; i < 12; ++i) {
      // The null label stands at index 1, the transport line, which was checked above and is the
      // bright one.
      if (!labels[i]) continue;
      EXPECT_EQ(line(i), labels[i]);
      EXPECT_EQ(alpha(i), 120u) << labels[i];
    }
    processBlocks(plugin, {256}, nullptr);
  }
}

TEST_F(HostSyncViewerTest, EachLineShowsTheLastBlocksRecord) {
  struct Case {
    const char* name;
    std::function<void(PluginTransportInfo&)> set;
    unsigned line;
    const char* text;
    unsigned alpha;
  };
  // At 120 beats per minute and 48000 samples per second a beat lasts 24000 samples: position 1000
  // leaves 23000, and position 48000 is exactly on a beat, giving 0.0 and not 24000. Tempo and
  // time signature have no valid flag set here; a tempo of 0 or below, or a denominator of 0,
  // counts as missing.
  const std::vector<Case> cases = {
      {"position rounds up", [](PluginTransportInfo& t) { t.samplePosition = 1234.5; t.samplePositionValid = 1; }, 10,
       "Position (samples): 1235", 255},
      {"negative half away from zero",
       [](PluginTransportInfo& t) { t.samplePosition = -2.5; t.samplePositionValid = 1; }, 10,
       "Position (samples): -3", 255},
      {"next beat from the position",
       [](PluginTransportInfo& t) { t.tempo = 120; t.samplePosition = 1000; t.samplePositionValid = 1; }, 5,
       "Samples to next beat: 23000.0", 255},
      {"on a beat",
       [](PluginTransportInfo& t) { t.tempo = 120; t.samplePosition = 48000; t.samplePositionValid = 1; }, 5,
       "Samples to next beat: 0.0", 255},
      {"the host's next beat wins",
       [](PluginTransportInfo& t) {
         t.tempo = 120; t.samplePosition = 1000; t.samplePositionValid = 1;
         // The position alone would give 23000.0, so 12.2 can only come from the host's value;
         // 12.25 lies halfway between two decimals.
         t.samplesToNextBeat = 12.25; t.samplesToNextBeatValid = 1;
       },
       5, "Samples to next beat: 12.2", 255},
      {"tempo", [](PluginTransportInfo& t) { t.tempo = 98.5; }, 0, "Tempo: 98.500", 255},
      {"tempo 0 is missing", [](PluginTransportInfo& t) { t.tempo = 0; }, 0, "Tempo:", 120},
      {"negative tempo is missing", [](PluginTransportInfo& t) { t.tempo = -4; }, 0, "Tempo:", 120},
      {"time signature", [](PluginTransportInfo& t) { t.numerator = 7; t.denominator = 8; }, 2,
       "Time signature: 7/8", 255},
      {"denominator 0", [](PluginTransportInfo& t) { t.numerator = 4; t.denominator = 0; }, 2, "Time signature:", 120},
      {"playing", [](PluginTransportInfo& t) { t.state = 2; }, 1, "Transport state: Playing", 255},
      {"paused", [](PluginTransportInfo& t) { t.state = 4; }, 1, "Transport state: Paused", 255},
      {"unknown state value", [](PluginTransportInfo& t) { t.state = 9; }, 1, "Transport state: Unknown", 255},
      {"loop start without end",
       [](PluginTransportInfo& t) { t.rangeStart = 2.125; t.rangeStartValid = 1; }, 8, "Loop start: 2.1250", 255},
      {"loop end missing", [](PluginTransportInfo& t) { t.rangeStart = 2.125; t.rangeStartValid = 1; }, 9,
       "Loop end:", 120},
      {"looping", [](PluginTransportInfo& t) { t.hostFlag = 1; t.hostFlagValid = 1; }, 7, "Looping: yes", 255},
      {"not looping", [](PluginTransportInfo& t) { t.hostFlag = 0; t.hostFlagValid = 1; }, 7, "Looping: no", 255},
      {"ticks", [](PluginTransportInfo& t) { setHostDouble(t.valueA, t.valueAValid, 960.5); }, 11,
       "Position (ticks): 960.5000", 255},
      {"absolute", [](PluginTransportInfo& t) { setHostDouble(t.valueB, t.valueBValid, 12.0625); }, 3,
       "Absolute pos: 12.0625", 255},
      {"measure", [](PluginTransportInfo& t) { setHostDouble(t.valueC, t.valueCValid, 3.5); }, 4,
       "Measure pos: 3.5000", 255},
      {"next bar", [](PluginTransportInfo& t) { setHostDouble(t.valueE, t.valueEValid, 4410.0); }, 6,
       "Samples to next bar: 4410.0", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh zeroed record per case, so only the fields set by the case are marked valid and
    // nothing carries over from the case before.
    PluginTransportInfo t{};
    c.set(t);
    processBlocks(plugin, {512}, &t);
    pass();
    EXPECT_EQ(line(c.line), c.text);
    EXPECT_EQ(alpha(c.line), c.alpha);
  }
}

TEST_F(HostSyncViewerTest, TheLinesStackUnderTheFirstAndTheButtonsSitInTheCorner) {
  ASSERT_EQ(dialog->getTexts().size(), 12u);
  EXPECT_EQ(dialog->getWidth(), 185);
  EXPECT_EQ(dialog->getHeight(), 260);
  const UI::Text* first = dialog->getTexts()[0];
  EXPECT_EQ(first->getRect().left, 13);
  EXPECT_EQ(first->getRect().top, 39);
  for (unsigned k = 1; k < 12; ++k) {
    const UI::Text* t = dialog->getTexts()[k];
    const UI::Text* p = dialog->getTexts()[k - 1];
    EXPECT_EQ(text(t->getName()), UI::Dialog::HostSyncViewerBase::kTextNames[k]);
    EXPECT_EQ(t->getRect().left, 13) << k;
    // Each line starts 2 units below the bottom of the one before, with equal left edge, width and
    // height, so the position of the first line fixes all the others.
    EXPECT_EQ(t->getRect().top, p->getRect().top + p->getHeight() + 2) << k;
    EXPECT_EQ(t->getWidth(), p->getWidth()) << k;
    EXPECT_EQ(t->getHeight(), p->getHeight()) << k;
  }
  EXPECT_EQ(dialog->getCloseButton()->getRect().left, 106);
  EXPECT_EQ(dialog->getCloseButton()->getRect().top, 236);
  EXPECT_EQ(dialog->getHelpButton()->getRect().left, 160);
  EXPECT_EQ(dialog->getHelpButton()->getRect().top, 236);

  std::vector<unsigned> ids;
  dialog->helpRequested.connect(root, [&](unsigned id) { ids.push_back(id); });
  dialog->getHelpButton()->clicked();
  EXPECT_EQ(ids, std::vector<unsigned>{4});
  // Comes after the Help check because it hides the dialog and unregisters its timer.
  dialog->getCloseButton()->clicked();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->isTimerRegistered());
}

}  // namespace
