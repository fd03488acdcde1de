/*
 * Drives the export dialog and its controller together and checks that they stay in step in both
 * directions. User actions are simulated on the widgets and read back from the controller, and
 * controller setters are called directly and read back from the widgets. Counters on the signals
 * of both sides show that a change arrives once and does not bounce back. Other tests cover
 * keyboard focus, the names offered on showing, the folder chooser and the rendered look. Many
 * tables run in order on one dialog, so a row may depend on the state the row before it left.
 */
#include "app/dialogs/ExportDialog.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/ExportDialogController.h"
#include "app/dialogs/tests/DialogHostSupport.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "controller/ParamMemory.h"
#include "dsp/element/Element.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace {

using UI::Dialog::ExportDialog;
using UIControllers::ExportDialogController;

// This note wins over the 32 bit one: with dither off it is expected at every depth tested.
const char* const kDitherOff = "Dither is currently disabled and will not be applied during export.";

// Joins a project fixture with a host frame sized to the dialog, and builds a fresh controller and
// dialog for each test. Both sides are watched apart: one counter per controller signal, and a
// single counter for the user signals of all the widgets.
class ExportDialogTest : public project_test::Fixture, protected dialog_test::DialogHost {
 protected:
  ExportDialogTest() : DialogHost(ExportDialog::kWidth, ExportDialog::kHeight) {}

  // The base fixture comes first because the controller is built from its project and the DSP set.
  // The dialog in turn takes a raw pointer to the controller, so the controller has to exist
  // before it.
  void SetUp() override {
    Fixture::SetUp();
    controller = std::make_unique<ExportDialogController>(project.get(), dsp->getDSPSet().get());
    dialog = new ExportDialog(frame, nullptr, controller.get());
    frame->setRootWindow(dialog);
    const std::pair<const char*, std::function<void(dialog_test::Counter&)>> signals[] = {
        {"exportAllTracks", [this](dialog_test::Counter& c) { c.watch(controller->exportAllTracksChanged); }},
        {"appendTextPosition", [this](dialog_test::Counter& c) { c.watch(controller->appendTextPositionChanged); }},
        {"ditherEnabled", [this](dialog_test::Counter& c) { c.watch(controller->ditherEnabledChanged); }},
        {"writeTrackNumbers", [this](dialog_test::Counter& c) { c.watch(controller->writeTrackNumbersChanged); }},
        {"filename", [this](dialog_test::Counter& c) { c.watch(controller->filenameChanged); }},
        {"appendText", [this](dialog_test::Counter& c) { c.watch(controller->appendTextChanged); }},
        {"savePath", [this](dialog_test::Counter& c) { c.watch(controller->savePathChanged); }},
        {"sampleRate", [this](dialog_test::Counter& c) { c.watch(controller->sampleRateChanged); }},
        {"bitDepth", [this](dialog_test::Counter& c) { c.watch(controller->bitDepthChanged); }},
        {"format", [this](dialog_test::Counter& c) { c.watch(controller->formatChanged); }},
    };
    // Indexing the map creates the counter in place. A std::map does not move its elements when
    // more are added, so a counter being watched keeps its address.
    for (const auto& s : signals) s.second(emitted[s.first]);
    // One counter sums the user signals of the widgets from here on. A test that expects 1 after
    // one action therefore also proves that no other watched widget spoke up.
    userSignals.watch(dialog->getTrackSelection()->selected);
    for (UI::ComboBox* box : {static_cast<UI::ComboBox*>(dialog->getAppendTextPositionBox()),
                              static_cast<UI::ComboBox*>(dialog->getFormatBox()),
                              static_cast<UI::ComboBox*>(dialog->getSampleRateBox()),
                              static_cast<UI::ComboBox*>(dialog->getBitDepthBox()),
                              static_cast<UI::ComboBox*>(dialog->getBitRateBox())})
      userSignals.watch(box->userSelectedIndex);
    userSignals.watch(dialog->getDitherBox()->userToggled);
    userSignals.watch(dialog->getTrackNumbersBox()->userToggled);
    userSignals.watch(dialog->getFilenameBox()->editCommitted);
    userSignals.watch(dialog->getAppendTextBox()->editCommitted);
  }

  // Takes things down in the reverse of their dependencies. The counters go first, while the
  // signals they watch still exist. The frame lets go of the dialog before it is deleted, so it is
  // not left with a dangling root window. The dialog goes before the controller it points to, and
  // the controller before the project that the base fixture tears down.
  void TearDown() override {
    UI::Native::getHeadlessPlatform().setWindowServer(false);
    emitted.clear();
    userSignals.held.clear();
    frame->setRootWindow(nullptr);
    delete dialog;
    controller.reset();
    Fixture::TearDown();
  }

  // Each controller signal's emissions since the last call, the silent ones left out.
  std::map<std::string, int> takeEmitted() {
    // Reading also resets, so each call reports only what happened since the one before. Signals
    // with a count of 0 are dropped, which lets a test compare against a short map such as
    // {{"filename", 1}} and still fail on any extra signal.
    std::map<std::string, int> out;
    for (auto& e : emitted) {
      if (e.second.count) out[e.first] = e.second.count;
      e.second.count = 0;
    }
    return out;
  }

  // Stands for one showing of the dialog without running it. Calling it again counts as showing it
  // again.
  void show() { static_cast<UI::DialogWindow*>(dialog)->prepareToRun(); }

  // The text is scripted before the edit begins, since the edit takes its input from the script.
  // Callers rely on the edit being committed by the time this returns.
  void commit(UI::SaffronEditBox* box, const String& text) {
    scriptEdits({text});
    box->beginInlineEdit();
  }

  // Imports one track and selects it, which also gives the controller the file name "Song.wav".
  // The fatal check ends only this helper, not the test that called it.
  void importSong() {
    makeProject();
    importAndWait(sourcesNamed({"Song.wav"}), 1);
    project->selectTrack(0, false);
    ASSERT_EQ(controller->getCurrentTrackName(), String("Song"));
  }

  // Lists the widgets the frame has in its tab order, disabled ones included. Which of them Tab
  // really stops at is seen through focusName().
  std::vector<std::string> tabOrder() const {
    std::vector<std::string> names;
    for (UI::Window* w : frame->getTabOrder()) names.push_back(w->getName().StdString());
    return names;
  }

  std::string focusName() const {
    return frame->getFocusWindow() ? frame->getFocusWindow()->getName().StdString() : std::string("none");
  }

  std::unique_ptr<ExportDialogController> controller;
  // Owned by the fixture and deleted in TearDown, once the frame has released it.
  ExportDialog* dialog = nullptr;
  std::map<std::string, dialog_test::Counter> emitted;
  dialog_test::Counter userSignals;
};

using Emitted = std::map<std::string, int>;

// Every user change reaches the controller once; the widgets that the
// controller then sets raise none of their own signals, so nothing echoes.
TEST_F(ExportDialogTest, EachUserChangeReachesTheControllerOnceWithNoEcho) {
  // The rows build on each other. "all tracks" comes before "current track" so that both are real
  // changes, and the name "Mix.wav" from the file name row becomes "Mix.aiff" in the AIFF row,
  // which is why that row expects two signals. The bit rate row expects none of the counted
  // signals, so only its value is checked; it has to get through although the box is disabled for
  // AIFF.
  const struct {
    const char* what;
    std::function<void()> act;
    std::function<bool()> holds;
    Emitted expected;
  } cases[] = {
      {"all tracks", [&] { dialog->getAllTracksButton()->click(); }, [&] { return controller->getExportAllTracks(); },
       {{"exportAllTracks", 1}}},
      {"current track", [&] { dialog->getCurrentTrackButton()->click(); },
       [&] { return !controller->getExportAllTracks(); }, {{"exportAllTracks", 1}}},
      {"before names", [&] { dialog->getAppendTextPositionBox()->selectByUser(1); },
       [&] { return controller->getAppendTextBeforeName(); }, {{"appendTextPosition", 1}}},
      {"file name", [&] { commit(dialog->getFilenameBox(), String("Mix")); },
       [&] { return controller->getFilename() == String("Mix.wav"); }, {{"filename", 1}}},
      {"append text", [&] { commit(dialog->getAppendTextBox(), String("_v2")); },
       [&] { return controller->getAppendText() == String("_v2"); }, {{"appendText", 1}}},
      {"format AIFF", [&] { dialog->getFormatBox()->selectByUser(1); },
       [&] { return controller->getFormat() == 1 && controller->getFilename() == String("Mix.aiff"); },
       {{"filename", 1}, {"format", 1}}},
      {"rate 96000", [&] { dialog->getSampleRateBox()->selectByUser(5); },
       [&] { return controller->getSampleRate() == 96000.0f; }, {{"sampleRate", 1}}},
      {"depth 24", [&] { dialog->getBitDepthBox()->selectByUser(1); },
       [&] { return controller->getBitDepth() == 24u; }, {{"bitDepth", 1}}},
      {"bit rate 320", [&] { dialog->getBitRateBox()->selectByUser(7); },
       [&] { return controller->getBitRate() == 320u; }, {}},
      {"dither", [&] { dialog->getDitherBox()->click(); }, [&] { return !controller->getDitherEnabled(); },
       {{"ditherEnabled", 1}}},
      {"track numbers", [&] { dialog->getTrackNumbersBox()->click(); },
       [&] { return controller->getWriteTrackNumbers(); }, {{"writeTrackNumbers", 1}}},
  };
  // Drops whatever was counted before the first row.
  takeEmitted();
  for (const auto& c : cases) {
    userSignals.count = 0;
    c.act();
    EXPECT_TRUE(c.holds()) << c.what;
    EXPECT_EQ(takeEmitted(), c.expected) << c.what;
    // The 1 is the signal of the simulated action itself. A count of 2 would mean that a widget
    // set in response raised its signal as if the user had changed it.
    EXPECT_EQ(userSignals.count, 1) << c.what << ": the widgets the controller set raised user signals";
  }
  EXPECT_EQ(dialog->getFilenameBox()->getText(), String("Mix.aiff"));
  EXPECT_EQ(dialog->getBitRateBox()->getSelectedText(), String("320 kbps"));
}

// The other direction: the setters are called on the controller, the widgets have to follow, and
// the user signal counter has to stay at 0 throughout.
TEST_F(ExportDialogTest, ControllerChangesSetTheWidgetsWithoutTheirUserSignals) {
  takeEmitted();
  controller->setExportAllTracks(true);
  // The fallback 9 differs from the expected id, so a group with no selection fails the check.
  EXPECT_EQ(dialog->getTrackSelection()->getSelectedId().value_or(9), 1u);
  EXPECT_FALSE(dialog->getFilenameBox()->isVisible());
  controller->setAppendTextBeforeName(true);
  EXPECT_EQ(dialog->getAppendTextPositionBox()->getSelectedText(), String("Before File Names"));
  controller->setDitherEnabled(false);
  EXPECT_FALSE(dialog->getDitherBox()->isChecked());
  EXPECT_EQ(dialog->getMessage()->getText(), String(kDitherOff));
  controller->setFilename(String("Take"));
  EXPECT_EQ(dialog->getFilenameBox()->getText(), String("Take.wav"));
  controller->setAppendText(String("_m"));
  EXPECT_EQ(dialog->getAppendTextBox()->getText(), String("_m"));
  controller->setSavePath(Util::FolderPath(String("/srv/masters/")));
  EXPECT_EQ(dialog->getSavePathText()->getText(), String("/srv/masters/"));
  EXPECT_EQ(dialog->getSavePathText()->getProperty<String>("ToolTip").value_or(String("")), String("/srv/masters/"));
  controller->setSampleRate(48000.0f);
  EXPECT_EQ(dialog->getSampleRateBox()->getSelectedText(), String("48000"));
  controller->setBitDepth(24);
  EXPECT_EQ(dialog->getBitDepthBox()->getSelectedText(), String("24 bit"));
  controller->setFormat(1);
  EXPECT_EQ(dialog->getFormatBox()->getSelectedText(), String("AIFF"));
  EXPECT_EQ(dialog->getFilenameBox()->getText(), String("Take.aiff"));
  EXPECT_EQ(userSignals.count, 0);
  // "filename" counts 2 because setFilename() stores "Take.wav" and setFormat(1) then changes it
  // to "Take.aiff". Every other setter was called once with a new value.
  EXPECT_EQ(takeEmitted(), (Emitted{{"exportAllTracks", 1},
                                    {"appendTextPosition", 1},
                                    {"ditherEnabled", 1},
                                    {"filename", 2},
                                    {"appendText", 1},
                                    {"savePath", 1},
                                    {"sampleRate", 1},
                                    {"bitDepth", 1},
                                    {"format", 1}}));

  // A rate off the list is free text with no item; one on it selects it.
  controller->setSampleRate(32000.0f);
  EXPECT_FALSE(dialog->getSampleRateBox()->getSelection().valid());
  EXPECT_EQ(dialog->getSampleRateBox()->getFreeText(), String("32000"));
  controller->setSampleRate(48000.0f);
  // 48000 is item 3 of the list. The fallback 99 makes a missing selection fail.
  EXPECT_EQ(dialog->getSampleRateBox()->getSelection().value_or(99), 3u);
  // A depth off the list leaves the box.
  controller->setBitDepth(20);
  EXPECT_EQ(dialog->getBitDepthBox()->getSelectedText(), String("24 bit"));
}

// MP3 and AAC force the rate and depth and disable their boxes; the bit rate
// box takes over. Back on a lossless format the boxes are free again.
TEST_F(ExportDialogTest, TheFormatForcesRateAndDepthAndSwapsWhichBoxesAreEnabled) {
  controller->setFilename(String("Song"));
  // 96000 and 24 bit are values that neither forced format uses, so the first row can only pass if
  // the format really replaces them.
  dialog->getSampleRateBox()->selectByUser(5);
  dialog->getBitDepthBox()->selectByUser(1);
  // The order of the rows matters, because forced values stay when a lossless format returns.
  // Format 2 forces 44100 and 16 bit, format 3 then 32 bit. Going to format 0 keeps 44100 and 32
  // bit and does not bring back 96000 and 24. Format 2 is visited again so that format 1 inherits
  // 16 bit. The dither box follows the depth and not the format: it is off in the two 32 bit rows
  // and on in the 16 bit ones.
  const struct {
    unsigned format;
    const char *name, *rate, *depth;
    bool lossless, ditherBox;
  } cases[] = {
      {2, "Song.mp3", "44100", "16 bit", false, true},  {3, "Song.m4a", "44100", "32 bit", false, false},
      {0, "Song.wav", "44100", "32 bit", true, false},  {2, "Song.mp3", "44100", "16 bit", false, true},
      {1, "Song.aiff", "44100", "16 bit", true, true},
  };
  for (const auto& c : cases) {
    dialog->getFormatBox()->selectByUser(c.format);
    EXPECT_EQ(controller->getFilename(), String(c.name)) << c.format;
    EXPECT_EQ(dialog->getFilenameBox()->getText(), String(c.name)) << c.format;
    EXPECT_EQ(dialog->getSampleRateBox()->getSelectedText(), String(c.rate)) << c.format;
    EXPECT_EQ(dialog->getBitDepthBox()->getSelectedText(), String(c.depth)) << c.format;
    EXPECT_EQ(dialog->getSampleRateBox()->isEnabled(), c.lossless) << c.format;
    EXPECT_EQ(dialog->getBitDepthBox()->isEnabled(), c.lossless) << c.format;
    EXPECT_EQ(dialog->getBitRateBox()->isEnabled(), !c.lossless) << c.format;
    EXPECT_EQ(dialog->getBitRateBox()->getSelectedText(), String("192 kbps")) << c.format;
    EXPECT_EQ(dialog->getDitherBox()->isEnabled(), c.ditherBox) << c.format;
  }
}

// A name that is not one usable file name is refused like an empty one: the
// stored name comes back into the box.
TEST_F(ExportDialogTest, NamesThatAreNoSingleFileNameAreRefused) {
  commit(dialog->getFilenameBox(), String("Song"));
  ASSERT_EQ(controller->getFilename(), String("Song.wav"));
  // Only an empty name, a name with a slash, and exactly "." or ".." are refused. Dots elsewhere
  // are fine, as in "..Take" and "a..b". The extension is appended without regard to a look-alike
  // in other case, so "Song.WAV" becomes "Song.WAV.wav".
  const struct {
    String typed;
    const char* stored;
  } cases[] = {
      {String(""), "Song.wav"},        {String("/"), "Song.wav"},          {String("a/b"), "Song.wav"},
      {String("Song/"), "Song.wav"},   {String("."), "Song.wav"},          {String(".."), "Song.wav"},
      {String("Take"), "Take.wav"},    {String("..Take"), "..Take.wav"},
      {String(".hidden"), ".hidden.wav"}, {String("Song.WAV"), "Song.WAV.wav"}, {String("a..b"), "a..b.wav"},
  };
  // This name already has its extension. Setting it back must leave "Song.wav" without a second
  // ".wav", or the refused rows after the first would fail.
  String before = controller->getFilename();
  for (const auto& c : cases) {
    takeEmitted();
    commit(dialog->getFilenameBox(), c.typed);
    EXPECT_EQ(controller->getFilename(), String(c.stored)) << c.typed.StdString();
    EXPECT_EQ(dialog->getFilenameBox()->getText(), String(c.stored)) << c.typed.StdString();
    // A refused name is expected to emit once as well, although the stored name has not changed.
    EXPECT_EQ(takeEmitted(), (Emitted{{"filename", 1}})) << c.typed.StdString();
    // Put the case's starting name back for the next refusal.
    controller->setFilename(before);
  }

  // The append text goes into every name: a folder separator in it is refused.
  commit(dialog->getAppendTextBox(), String("_v"));
  for (const String& typed : {String("/x"), String("a/b"), String("/")}) {
    commit(dialog->getAppendTextBox(), typed);
    EXPECT_EQ(controller->getAppendText(), String("_v")) << typed.StdString();
    EXPECT_EQ(dialog->getAppendTextBox()->getText(), String("_v")) << typed.StdString();
  }
  // Spaces, brackets and dots pass; of the texts tried here only those with a slash are turned
  // down.
  commit(dialog->getAppendTextBox(), String(" (.)"));
  EXPECT_EQ(controller->getAppendText(), String(" (.)"));
}

TEST_F(ExportDialogTest, TrackModeSwapsTheNameRowsAndTheTabOrderFollowsWhatIsShown) {
  // The bit rate box is in both lists although the starting format leaves it disabled: the order
  // depends on what is shown, and disabled widgets are passed over only when Tab is pressed.
  const std::vector<std::string> single = {"Current Track Button",   "All Tracks Button",  "Filename Edit Box",
                                           "Export Format ComboBox", "Bit Rate Combobox",  "Set Save Path Button",
                                           "Sample Rate Combobox",   "Bit Depth Combobox", "Enable Dither Checkbox",
                                           "Cancel Button",          "Save Button"};
  const std::vector<std::string> all = {
      "Current Track Button",  "All Tracks Button",      "Write Track Numbers Checkbox", "Append Text Edit Box",
      "Append Text Combobox",  "Export Format ComboBox", "Bit Rate Combobox",            "Set Save Path Button",
      "Sample Rate Combobox",  "Bit Depth Combobox",     "Enable Dither Checkbox",       "Cancel Button",
      "Save Button"};
  EXPECT_EQ(tabOrder(), single);
  // Labels and the example text are checked for visibility too, though they do not appear in the
  // tab order.
  std::vector<UI::Window*> allOnly = {dialog->getAppendTextBox(), dialog->getAppendTextLabel(),
                                      dialog->getAppendTextPositionBox(), dialog->getAppendTextExample(),
                                      dialog->getTrackNumbersBox()};
  std::vector<UI::Window*> singleOnly = {dialog->getFilenameBox(), dialog->getFilenameLabel()};
  // The dialog starts on the current track, so each of the three clicks is a real switch. The last
  // one proves that rows which were hidden come back in the same order.
  for (bool allTracks : {true, false, true}) {
    (allTracks ? dialog->getAllTracksButton() : dialog->getCurrentTrackButton())->click();
    for (UI::Window* w : allOnly) EXPECT_EQ(w->isVisible(), allTracks) << w->getName().StdString();
    for (UI::Window* w : singleOnly) EXPECT_EQ(w->isVisible(), !allTracks) << w->getName().StdString();
    EXPECT_EQ(tabOrder(), allTracks ? all : single);
    EXPECT_EQ(dialog->getAllTracksButton()->isPressed(), allTracks);
    EXPECT_EQ(dialog->getCurrentTrackButton()->isPressed(), !allTracks);
  }
}

// The dialog sets no focus: the first Tab lands on the first track button,
// Tab and Shift-Tab cycle over what is shown and enabled. Return accepts
// wherever the focus is; each button raises its own request.
TEST_F(ExportDialogTest, TabCyclesFromTheTrackButtonsAndReturnAcceptsAnywhere) {
  show();
  EXPECT_EQ(focusName(), "none");
  dialog_test::Counter accepted, cancelled, help, ditherHelp;
  accepted.watch(dialog->acceptRequested);
  cancelled.watch(dialog->cancelRequested);
  help.watch(dialog->helpRequested);
  ditherHelp.watch(dialog->ditherHelpRequested);

  std::vector<std::string> visited;
  // There are ten stops, since the single track list has eleven entries and the bit rate box is
  // disabled. The eleventh press shows the wrap back to the first button.
  for (int i = 0; i < 11; ++i) {
    press(9);
    visited.push_back(focusName());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"Current Track Button", "All Tracks Button", "Filename Edit Box",
                                               "Export Format ComboBox", "Set Save Path Button",
                                               "Sample Rate Combobox", "Bit Depth Combobox",
                                               "Enable Dither Checkbox", "Cancel Button", "Save Button",
                                               "Current Track Button"}))
      << "the disabled bit rate box is passed over";
  // Going backwards from the first button wraps to the last, then moves on to the one before it.
  press(9, 0x10);
  EXPECT_EQ(focusName(), "Save Button");
  press(9, 0x10);
  EXPECT_EQ(focusName(), "Cancel Button");
  // Moving the focus over the buttons must not trigger them.
  EXPECT_EQ(accepted.count + cancelled.count, 0);

  // Focus is on the Cancel button here, so this shows that Return is not treated as a click on the
  // focused button.
  EXPECT_TRUE(keyDown(13));
  keyUp(13);
  EXPECT_EQ(accepted.count, 1) << "Return on the Cancel button accepts";
  EXPECT_EQ(cancelled.count, 0);
  // An edit box has the focus now, the place where Return could be taken for the start of an edit.
  // It has to raise the accept request and leave the list of opened edits empty.
  frame->setFocus(dialog->getFilenameBox());
  scriptEdits({});
  press(13);
  EXPECT_EQ(accepted.count, 2);
  EXPECT_TRUE(opened.empty()) << "Return opens no edit box";

  dialog->getSaveButton()->click();
  dialog->getCancelButton()->click();
  dialog->getHelpButton()->click();
  dialog->getDitherHelpButton()->click();
  // Two Returns and one click on the Save button make 3.
  EXPECT_EQ(accepted.count, 3);
  EXPECT_EQ(cancelled.count, 1);
  EXPECT_EQ(help.count, 1);
  EXPECT_EQ(ditherHelp.count, 1);
}

TEST_F(ExportDialogTest, TheExampleShowsTheSelectedTracksNameWithNumberAndAppendText) {
  // No track, no append text, numbers on: the number alone.
  dialog->getTrackNumbersBox()->click();
  // Number, space, empty track name and extension give "01 .wav".
  EXPECT_EQ(dialog->getAppendTextExample()->getText(), String("Example: 01 .wav"));

  importSong();
  commit(dialog->getAppendTextBox(), String("_x"));
  // The text is built from the optional number and a space, then the append text before or after
  // the track name, then the extension. With numbers on and the text in front, "Song" and "_x"
  // give "01 _xSong.wav". The rows with formats 2 and 3 expect ".wav" as well.
  const struct {
    bool numbers, before;
    unsigned format;
    const char* example;
  } cases[] = {
      {true, false, 0, "Example: 01 Song_x.wav"}, {true, true, 0, "Example: 01 _xSong.wav"},
      {false, false, 0, "Example: Song_x.wav"},   {false, false, 2, "Example: Song_x.wav"},
      {false, true, 3, "Example: _xSong.wav"},
  };
  for (const auto& c : cases) {
    // A click toggles the box, so it is clicked only when its state differs from the row. It is
    // still checked from the start of the test, and the third row is the first to click it.
    if (dialog->getTrackNumbersBox()->isChecked() != c.numbers) dialog->getTrackNumbersBox()->click();
    dialog->getAppendTextPositionBox()->selectByUser(c.before ? 1 : 0);
    dialog->getFormatBox()->selectByUser(c.format);
    EXPECT_EQ(dialog->getAppendTextExample()->getText(), String(c.example));
    EXPECT_EQ(dialog->getAppendTextExample()->getProperty<String>("ToolTip").value_or(String("")),
              String(c.example));
  }
}

// The example keeps the room the dialog gives it after the interface scale
// changes: sized to its text, it shrank to the short example shown then and
// cut every longer one in the middle.
TEST_F(ExportDialogTest, TheExampleKeepsItsRoomAcrossAScaleChange) {
  importSong();
  UI::Text* example = dialog->getAppendTextExample();
  // The width before the scale change is the reference; it has to be the same afterwards even
  // though the text has grown.
  const int room = example->getWidth();
  frame->scaleFactorDidChange();
  commit(dialog->getAppendTextBox(), String("_mastered_x"));
  EXPECT_EQ(example->getText().StdString(), "Example: Song_mastered_x.wav");
  EXPECT_EQ(example->getWidth(), room);
  // A name longer than the room is still cut to it.
  commit(dialog->getAppendTextBox(), String(std::string(120, 'x').c_str()));
  EXPECT_NE(example->getText().StdString().find("\xE2\x80\xA6"), std::string::npos) << example->getText().StdString();
  // Finding the cut mark is not enough: the shortened text also has to fit when measured.
  EXPECT_LE(example->measureTextWidth(example->getText()), room);
}

TEST_F(ExportDialogTest, TheDitherNoteFollowsDitherAndDepth) {
  // Depth items 0, 1 and 2 are 16, 24 and 32 bit. The note looks at dither first and at the depth
  // second, so dither off at 32 bit gives the "currently disabled" text. The box is enabled by
  // depth alone: with dither off at 16 bit it stays usable and can be switched on again, while at
  // 32 bit it is disabled but keeps its check mark.
  const struct {
    bool dither;
    unsigned depthIndex;
    const char* note;
    bool boxEnabled;
  } cases[] = {
      {true, 1, "Dither bit depth will be automatically set to 24 bit during export.", true},
      {true, 0, "Dither bit depth will be automatically set to 16 bit during export.", true},
      {true, 2, "Dither is disabled when set to 32 bit.", false},
      {false, 2, kDitherOff, false},
      {false, 0, kDitherOff, true},
  };
  for (const auto& c : cases) {
    controller->setDitherEnabled(c.dither);
    dialog->getBitDepthBox()->selectByUser(c.depthIndex);
    EXPECT_EQ(dialog->getMessage()->getText(), String(c.note)) << c.depthIndex;
    EXPECT_EQ(dialog->getDitherBox()->isChecked(), c.dither);
    EXPECT_EQ(dialog->getDitherBox()->isEnabled(), c.boxEnabled) << c.depthIndex;
  }
}

// Each showing takes the dither choice from the live chain, fills an empty
// name with the track's and hands the track numbers box back.
TEST_F(ExportDialogTest, ShowingFillsAnEmptyNameAndTakesDitherFromTheChain) {
  importSong();
  ASSERT_EQ(controller->getFilename(), String("Song.wav"));
  // Back to the settings of construction: no name, and no signal for it.
  controller->restoreSettings();
  // The name must be empty at this point, otherwise the showing below would have nothing to fill
  // in.
  ASSERT_TRUE(controller->getFilename().IsEmpty());

  // This is the element of the same DSP set the controller was built with, so a change to its
  // bypass is what the next showing reads.
  DSP::Element* dither = dsp->getDSPSet()->GetElementPointer(String("Dither"));
  ASSERT_NE(dither, nullptr);
  Controller::BoolParam* bypass = dither->GetBoolController(String("Bypass"));
  ASSERT_NE(bypass, nullptr);
  // Bypass is the inverse of the check box: true means that dither is off.
  bypass->set(true);
  // The click switches on both the box and the controller's value. The controller's value alone is
  // then switched off, so the two disagree and the showing has to settle it in favour of the box.
  dialog->getTrackNumbersBox()->click();
  controller->setWriteTrackNumbers(false);
  show();
  EXPECT_EQ(dialog->getFilenameBox()->getText(), String("Song.wav"));
  EXPECT_FALSE(dialog->getDitherBox()->isChecked());
  EXPECT_EQ(dialog->getMessage()->getText(), String(kDitherOff));
  EXPECT_TRUE(controller->getWriteTrackNumbers()) << "the box is the source of the choice";

  commit(dialog->getFilenameBox(), String("Typed"));
  // The second showing must pick up the new bypass but leave "Typed.wav" alone, because the name
  // is no longer empty.
  bypass->set(false);
  show();
  EXPECT_EQ(controller->getFilename(), String("Typed.wav"));
  EXPECT_TRUE(dialog->getDitherBox()->isChecked());
}

// Showing never offers a file that is already there, the track's own
// source above all: the name gets the first free number; a free name, and
// the name in another folder, stay as they are. A format change offers the
// name again for the new format's file, and back again.
TEST_F(ExportDialogTest, ShowingOffersANameNoFileHasYet) {
  // Leaves Song.wav in the sources folder, the file the rows for that folder collide with.
  importSong();
  const std::string& root = project_test::Fixture::root;
  const std::string folder = sources + "/";
  struct Case {
    const char* savePath;
    const char* name;
    std::vector<const char*> present;  // files made in the sources folder first
    const char* offered;
    const char* asMP3;
  };
  // In the third row Song.wav and Song_1.wav are taken, so Song_2.wav is offered; as MP3 the plain
  // Song.mp3 is taken, which gives Song_1.mp3. The search for a new format starts again from the
  // plain name: in the second row Song_3.wav becomes Song.mp3 and not Song_3.mp3. "Other" and the
  // other folder have no clash and get no number.
  const Case cases[] = {
      {"sources", "Song", {}, "Song_1.wav", "Song.mp3"},
      {"sources", "Song", {"Song_1.wav", "Song_2.wav"}, "Song_3.wav", "Song.mp3"},
      {"sources", "Song", {"Song.mp3", "Song_1.wav"}, "Song_2.wav", "Song_1.mp3"},
      {"sources", "Other", {}, "Other.wav", "Other.mp3"},
      {"elsewhere", "Song", {}, "Song.wav", "Song.mp3"},
  };
  std::filesystem::create_directory(root + "/elsewhere");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.savePath << "/" << c.name << " with " << c.present.size() << " taken");
    // The stream is a temporary, so the file is written and closed by the end of the statement,
    // before the dialog looks for it.
    for (const char* name : c.present) std::ofstream(folder + name) << "x";
    controller->setSavePath(Util::FolderPath(String((root + "/" + c.savePath + "/").c_str())));
    controller->setFilename(String(c.name));
    show();
    EXPECT_EQ(controller->getFilename().StdString(), c.offered);
    EXPECT_EQ(dialog->getFilenameBox()->getText().StdString(), c.offered);
    // A second showing must not count on from its own offer: Song_1.wav stays and does not turn
    // into Song_2.wav.
    show();
    EXPECT_EQ(controller->getFilename().StdString(), c.offered) << "shown again";
    controller->setFormat(UIControllers::ExportDialogController::kMP3);
    EXPECT_EQ(controller->getFilename().StdString(), c.asMP3);
    EXPECT_EQ(dialog->getFilenameBox()->getText().StdString(), c.asMP3);
    // Besides checking the way back, this leaves the format on WAV for the next row.
    controller->setFormat(UIControllers::ExportDialogController::kWAV);
    EXPECT_EQ(controller->getFilename().StdString(), c.offered) << "back to WAV";
    // Leaves only the imported file, so that the next row starts from the files it lists itself.
    for (const char* name : c.present) std::filesystem::remove(folder + name);
  }
  // Offering names must not have removed or renamed the track's source.
  EXPECT_TRUE(std::filesystem::exists(folder + "Song.wav"));
}

TEST_F(ExportDialogTest, TheFolderChooserSetsThePathAndItsCancelLeavesIt) {
  const std::string& root = project_test::Fixture::root;
  std::filesystem::create_directory(root + "/out");
  // The setting belongs to the platform and not to this test. TearDown switches it off again, even
  // when a fatal check ends the test early.
  UI::Native::getHeadlessPlatform().setWindowServer(true);
  controller->setSavePath(Util::FolderPath(String((root + "/").c_str())));
  const String start = dialog->getSavePathText()->getProperty<String>("ToolTip").value_or(String(""));
  ASSERT_EQ(start, String((root + "/").c_str()));

  // An empty pick stands for cancelling. That row runs first, while the path is still the root
  // folder, so an unchanged path can be told from the "out" folder chosen next.
  const struct {
    const char* pick;
    std::string shown;
  } cases[] = {{"", root + "/"}, {"out", root + "/out/"}};
  for (const auto& c : cases) {
    const std::string sub = c.pick;
    // The answer is queued before the click, because the path is checked as soon as the click
    // returns and the chooser must have been dealt with by then. A fatal check in the lambda
    // leaves only the lambda. The folder name is copied into it, so it does not depend on the
    // loop's variable.
    UI::Native::getHeadlessPlatform().queueRun([sub] {
      UI::Native::FilePanelControl* p = UI::Native::getShowingFilePanel();
      ASSERT_NE(p, nullptr) << "no folder chooser is showing";
      if (sub.empty()) {
        p->cancel();
        return;
      }
      // The name is relative to the folder the chooser shows: "out/" under the root has to come
      // back as the full path.
      p->select(String((sub + "/").c_str()), false);
      p->confirm();
    });
    dialog->getSetSavePathButton()->click();
    EXPECT_EQ(controller->getSavePathText(), String(c.shown.c_str())) << c.pick;
    EXPECT_EQ(dialog->getSavePathText()->getProperty<String>("ToolTip").value_or(String("")),
              String(c.shown.c_str()))
        << c.pick;
  }
  // Both ways of closing, cancel and confirm, must leave no chooser behind.
  EXPECT_EQ(UI::Native::getShowingFilePanel(), nullptr);
}

// Every text field shows where it is, empty or not: its outline stands off
// the dialog's background all round, and the user sees where typing goes.
TEST_F(ExportDialogTest, TheTextFieldsShowWhereTheyAreWhenEmpty) {
  controller->setAppendText(String());
  for (bool allTracks : {true, false}) {
    (allTracks ? dialog->getAllTracksButton() : dialog->getCurrentTrackButton())->click();
    // No track is imported in this test, so the showing has no track name to put into the emptied
    // field.
    if (!allTracks) controller->setFilename(String());
    show();
    UI::SaffronEditBox* box = allTracks ? dialog->getAppendTextBox() : dialog->getFilenameBox();
    SCOPED_TRACE(box->getName().StdString());
    ASSERT_TRUE(box->isVisible());
    const golden::Pixels shown = widget_test::renderAlone(dialog);
    // The dialog is rendered alone, so the field's position is taken relative to the dialog to
    // match the picture's own coordinates.
    const UI::Point at = box->getAbsolutePosition() - dialog->getAbsolutePosition();
    const int w = box->getWidth(), h = box->getHeight();
    // The loops below leave out 4 pixels at each end. A width of 21 still gives 13 columns and a
    // height of 11 gives 3 rows, so the outline count cannot be 0 and pass for nothing.
    ASSERT_GT(w, 20);
    ASSERT_GT(h, 10);
    ASSERT_TRUE(at.x >= 2 && at.y >= 2 && at.x + w + 2 <= shown.width && at.y + h + 2 <= shown.height);
    // The background just outside the field, and the field's outline and
    // inside.
    const uint32_t background = shown.at(at.x - 2, at.y + h / 2);
    // Counts the pixels on the four edges and how many of them differ from the background. The
    // stretch next to each corner is left out, so a corner may show background. A field of 100 by
    // 20 would give 2 x 92 pixels along the top and bottom and 2 x 12 along the sides, 208 in all.
    int outline = 0, outlineOff = 0;
    for (int x = at.x + 4; x < at.x + w - 4; ++x)
      for (int y : {at.y, at.y + h - 1}) {
        ++outline;
        outlineOff += shown.at(x, y) != background;
      }
    for (int y = at.y + 4; y < at.y + h - 4; ++y)
      for (int x : {at.x, at.x + w - 1}) {
        ++outline;
        outlineOff += shown.at(x, y) != background;
      }
    // Both counts have to match, so a single edge pixel in the background colour fails the test.
    EXPECT_EQ(outlineOff, outline) << "of the field's outline, this many pixels stand off the background";
    EXPECT_NE(shown.at(at.x + w / 2, at.y + h / 2), background) << "the empty field is not filled";
  }
}

// Rate, name and path are set explicitly so that the picture does not hang on their starting
// values. The second picture is taken from the same dialog after the switch to all tracks, so it
// carries the same rate and path.
TEST_F(ExportDialogTest, LooksAsDesigned) {
  controller->setSampleRate(44100.0f);
  controller->setFilename(String("Master"));
  controller->setSavePath(Util::FolderPath(String("/home/user/Documents/Tavro/Exported Audio Files/")));
  show();
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(dialog), "export_dialog"));
  dialog->getAllTracksButton()->click();
  controller->setAppendText(String("_master"));
  show();
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(dialog), "export_dialog_all_tracks"));
}

}  // namespace
