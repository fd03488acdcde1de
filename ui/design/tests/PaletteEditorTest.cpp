/*
 * Drives the palette editor with simulated clicks, drags and timers and checks what reaches the
 * canvas palette, the preferences store and other windows. Tests fill the palette first and then
 * call make, because the editor takes its entries and reference values when it is built. An edit
 * changes the palette at once, while the notification to the windows waits for a run loop timer
 * that the tests fire with invented times. Saving, loading and resetting go through a ConfigFile
 * whose domain is used once. The last test opens the editor through the canvas instead of the
 * fixture.
 */
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Pasteboard.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Palette.h"
#include "ui/core/RunLoop.h"
#include "ui/design/PaletteEditor.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::PaletteEditor;
using Clock = UI::RunLoop::Clock;

// The process id keeps parallel test runs apart and the counter keeps the stores of one run apart,
// so no test reads what another left on disk. The third call in process 4321 ends in "4321.3".
String uniqueDomain() {
  static int n = 0;
  return String("com.tessaly.palette-editor-test.%1.%2").Arg(static_cast<int>(::getpid())).Arg(++n);
}

// Counts the palette notifications that reach it.
class CountingWindow : public UI::Window {
 public:
  // Has to be in the window tree of the frame for the canvas's notification to get to it.
  CountingWindow(UI::Frame* frame, UI::Window* parent) : Window(frame, parent, "Counting") {}
  void onPaletteChanged() override { ++notified; }
  int notified = 0;
};

// A store that refuses numbers while asked to.
class RefusingStore : public Util::ConfigFile {
 public:
  RefusingStore() : ConfigFile(uniqueDomain()) {}
  // Only integers are refused; strings and booleans are still stored. A save therefore fails only
  // if it has a number to write, such as an alpha.
  bool SetInt(const String& key, int value) override { return refuse ? false : ConfigFile::SetInt(key, value); }
  bool refuse = true;
};

class PaletteEditorTest : public widget_test::WidgetFixture {
 protected:
  // The fresh palette makes the editor's list hold just the entries a test sets itself.
  PaletteEditorTest() : store(uniqueDomain()) {
    useTestFonts();
    canvas->setPalette(new UI::Palette);
    counter = new CountingWindow(frame, root);
  }
  ~PaletteEditorTest() override {
    // The headless platform is shared by the whole process, so a pixel callback left in place
    // would also serve later tests.
    UI::Native::getHeadlessPlatform().setScreenPixels(nullptr);
    // The editor was given a pointer to store, a member of this class that is gone by the time the
    // base destructor runs. Deleting the editor here ends it while the store still exists.
    delete editor;
  }

  // Call it once in a test, after the palette is filled. The explicit layout gives the child
  // widgets the positions that click and clickRow aim at.
  void make(Util::ConfigFile* config) {
    editor = new PaletteEditor(frame, root, config);
    editor->setBounds(0, 0, 400, 300);
    editor->layoutChildren();
  }
  void make() { make(&store); }

  UI::ListBox* list() const { return editor->getColorList(); }
  UI::Window* child(const char* name) const { return editor->findChild(name); }
  // The result is null both when no child has the name and when the child is of another type, so
  // helpers that dereference it at once rely on the right T.
  template <typename T>
  T* child(const char* name) const {
    return dynamic_cast<T*>(editor->findChild(name));
  }
  std::vector<String> rows() const { return list()->getItemTexts(); }
  // Names come in list order, not in the order of the clicks.
  std::vector<String> selectedRows() const {
    std::vector<String> out;
    for (unsigned i = 0; i < list()->getItemCount(); ++i)
      if (list()->isItemSelected(i)) out.push_back(list()->getItemText(i));
    return out;
  }
  // The reference points into the editor's own list, so it is fetched anew for each use. An
  // unknown name throws, which ends the test instead of returning a dangling reference.
  const PaletteEditor::Entry& entry(const char* name) const {
    for (const auto& e : editor->getEntries())
      if (e.name == String(name)) return e;
    throw std::runtime_error("no entry");
  }

  // A click on a window's centre through the frame's dispatch.
  void click(UI::Window* w, unsigned modifiers = 0) {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(w, nullptr);
    const UI::Point p = w->getAbsolutePosition();
    const int x = p.x + w->getWidth() / 2, y = p.y + w->getHeight() / 2;
    // The modifiers are platform state, not part of the event. They are set before the press and
    // cleared after the release, or the next click would inherit them.
    setModifierKeys(modifiers);
    mouse(UI::MouseLeftDown, x, y);
    mouse(UI::MouseLeftUp, x, y);
    setModifierKeys(0);
  }
  void clickRow(const char* name, unsigned modifiers = 0) {
    // Looks the row up by its text, so the row must be listed under the current search filter.
    const checked_value<unsigned> i = list()->findItem(String(name));
    ASSERT_TRUE(i.valid()) << name;
    UI::ListBoxItem* item = list()->getItem(i.get());
    const UI::Point p = item->getAbsolutePosition();
    const int x = p.x + 60, y = p.y + item->getHeight() / 2;  // clear of a row's scrub text
    setModifierKeys(modifiers);
    mouse(UI::MouseLeftDown, x, y);
    mouse(UI::MouseLeftUp, x, y);
    setModifierKeys(0);
  }
  String label(const char* name) const { return child<UI::Text>(name)->getText(); }
  bool enabled(const char* name) const { return child(name)->isEnabled(); }

  // Runs the loop's timers as if `ms` had passed since `start`.
  static void runTimers(Clock::time_point start, int ms) {
    // Passing the time in lets a test cover half a second without sleeping. Times count from the
    // same start and must not go backwards within a test.
    UI::RunLoop::current()->runDueTimers(start + std::chrono::milliseconds(ms));
  }

  Util::ConfigFile store;
  CountingWindow* counter = nullptr;
  PaletteEditor* editor = nullptr;
};

TEST_F(PaletteEditorTest, EntriesAreListedOnceInByteOrderAndFilteredByName) {
  canvas->setPaletteColor("Zeta", 0xFF000001u);
  canvas->setPaletteColor("panelAlpha", 0xFF000002u);
  // The name panelAlpha now stands for a colour and an alpha. The colour wins: there is one row,
  // of kind Color, without a float parameter.
  canvas->setPaletteAlpha("panelAlpha", 9);
  canvas->setPaletteAlpha("alpha", 3);
  canvas->setPaletteBool("Rounded", true);
  canvas->setPaletteInt("Gap", 4);
  make();
  // Byte order puts capitals before small letters, so Zeta comes before alpha.
  EXPECT_EQ(rows(), (std::vector<String>{"Gap", "Rounded", "Zeta", "alpha", "panelAlpha"}));
  EXPECT_EQ(entry("panelAlpha").kind, PaletteEditor::Color);
  EXPECT_FALSE(entry("panelAlpha").floatParam);
  EXPECT_TRUE(entry("alpha").floatParam);
  EXPECT_TRUE(entry("Rounded").boolParam);
  // Row 1 is Rounded, a boolean with a check box; row 0 is Gap, a number with scrub text.
  EXPECT_NE(list()->getItem(1)->getCheckBox(), nullptr);
  EXPECT_NE(list()->getItem(0)->getScrubText(), nullptr);

  auto* search = child<UI::SimpleEdit>("Search Edit");
  // The filter ignores case and matches anywhere in the name, so it finds both alpha and
  // panelAlpha.
  search->setText("ALPHA");
  search->editCommitted();
  EXPECT_EQ(rows(), (std::vector<String>{"alpha", "panelAlpha"}));
  search->setText("");
  search->editCommitted();
  EXPECT_EQ(rows().size(), 5u);
}

TEST_F(PaletteEditorTest, SelectionFollowsAutoSelectAndSetsButtonsAndCount) {
  canvas->setPaletteColor("A", 0xFF112233u);
  canvas->setPaletteColor("B", 0xFF112233u);
  // C has the same red, green and blue as A and B but alpha 0x80 instead of 0xFF. It must stay out
  // of the automatic selection, which compares alpha as well.
  canvas->setPaletteColor("C", 0x80112233u);
  canvas->setPaletteColor("D", 0xFF445566u);
  canvas->setPaletteAlpha("E", 10);
  make();
  EXPECT_FALSE(enabled("Color Set PushButton"));
  EXPECT_FALSE(enabled("Color Grab PushButton"));
  EXPECT_FALSE(enabled("Color Reset PushButton"));

  clickRow("A");
  EXPECT_EQ(selectedRows(), (std::vector<String>{"A", "B"}));
  EXPECT_EQ(label("Num Colors Label"), String("2 colors selected"));
  EXPECT_TRUE(enabled("Color Set PushButton"));
  // Both selected colours are remembered, ready for a cancel in the picker.
  EXPECT_EQ(editor->getCancelColors().size(), 2u);

  // Auto-select off: one colour and one alpha.
  click(child("Auto-Select Similar CheckBox"));
  clickRow("D");
  // A plain click replaces the selection; with modifier 0x20 the row is added to it.
  clickRow("E", 0x20);
  EXPECT_EQ(selectedRows(), (std::vector<String>{"D", "E"}));
  EXPECT_EQ(label("Num Colors Label"), String(""));
  EXPECT_TRUE(enabled("Color Set PushButton"));
  EXPECT_TRUE(enabled("Color Grab PushButton"));
  EXPECT_TRUE(enabled("Color Reset PushButton"));
  // The picker shows D although E was clicked last, because an alpha entry has no colour to show.
  EXPECT_EQ(editor->getColorPicker()->getColor(), 0xFF445566u);

  // Turning it back on with A selected adds B at once.
  clickRow("A");
  EXPECT_EQ(selectedRows(), (std::vector<String>{"A"}));
  click(child("Auto-Select Similar CheckBox"));
  EXPECT_EQ(selectedRows(), (std::vector<String>{"A", "B"}));
}

// Halves round away from zero: 254.5 gives 255, 2.5 gives 3 and -2.5 gives -3, where rounding to
// even would give 254, 2 and -2. The value -8388607 is exact in a float and has to pass through
// unchanged.
TEST_F(PaletteEditorTest, ParameterValuesReachThePaletteRounded) {
  canvas->setPaletteAlpha("Shade", 1);
  canvas->setPaletteInt("Step", 1);
  make();
  struct Case {
    const char* name;
    float value;
    int stored;
  } cases[] = {{"Shade", 254.5f, 255}, {"Shade", 0.4f, 0}, {"Shade", 127.5f, 128},
               {"Step", -2.5f, -3},    {"Step", 2.5f, 3},  {"Step", -8388607.0f, -8388607}};
  for (const Case& c : cases) {
    entry(c.name).floatParam->set(c.value);
    // The fallback -1 is none of the expected values, so an entry missing from the palette fails
    // the check too.
    const int got = String(c.name) == "Shade" ? canvas->getPaletteAlpha(c.name).value_or(-1)
                                               : canvas->getPaletteInt(c.name).value_or(-1);
    EXPECT_EQ(got, c.stored) << c.name << " " << c.value;
  }
}

TEST_F(PaletteEditorTest, TenChangesInAQuarterSecondGiveOneRepaint) {
  canvas->setPaletteAlpha("Shade", 1);
  make();
  const Clock::time_point start = Clock::now();
  // A pass at 0 ms shows that building the editor leaves no notification due.
  runTimers(start, 0);
  EXPECT_EQ(counter->notified, 0);
  for (int i = 0; i < 10; ++i) entry("Shade").floatParam->set(static_cast<float>(10 + i));
  // The palette already holds the last value, 10 + 9 = 19; only the notification is held back.
  EXPECT_EQ(canvas->getPaletteAlpha("Shade").value_or(0), 19);
  EXPECT_EQ(counter->notified, 0);
  runTimers(start, 100);
  EXPECT_EQ(counter->notified, 0);
  // 260 ms is past the quarter second, so the ten changes come out as one notification, and this
  // clears the dirty flag.
  runTimers(start, 260);
  EXPECT_EQ(counter->notified, 1);
  EXPECT_FALSE(editor->isPaletteDirty());
  // A further interval passes with nothing dirty, so the count has to stay at 1.
  runTimers(start, 520);
  EXPECT_EQ(counter->notified, 1);
}

TEST_F(PaletteEditorTest, ResetRestoresTheValuesTheEditorStartedWith) {
  canvas->setPaletteColor("Ink", 0xFF101010u);
  canvas->setPaletteAlpha("Shade", 40);
  make();
  canvas->setPaletteColor("Ink", 0xFF202020u);  // after the reference copy
  entry("Shade").floatParam->set(200.0f);
  clickRow("Ink");
  // Emitting the picker's signal stands in for choosing a colour and writes it to the selected
  // entry.
  editor->getColorPicker()->colorChanged(0xFF303030u);
  EXPECT_EQ(canvas->getPaletteColor("Ink").value_or(0), 0xFF303030u);
  clickRow("Shade", 0x20);
  click(child("Color Reset PushButton"));
  // Ink returns to 0xFF101010, its value when the editor was built, and not to the 0xFF202020 set
  // afterwards.
  EXPECT_EQ(canvas->getPaletteColor("Ink").value_or(0), 0xFF101010u);
  EXPECT_EQ(canvas->getPaletteAlpha("Shade").value_or(0), 40);
  // A reset is a change like any other, so the windows still have to be notified.
  EXPECT_TRUE(editor->isPaletteDirty());
}

TEST_F(PaletteEditorTest, CancelInThePickerPutsBackTheColoursOfTheLastSelection) {
  canvas->setPaletteColor("Ink", 0xFF101010u);
  canvas->setPaletteColor("Paper", 0xFFEEEEEEu);
  make();
  clickRow("Ink");
  clickRow("Paper", 0x20);
  // Showing the selection in the picker changes no entry.
  EXPECT_EQ(canvas->getPaletteColor("Ink").value_or(0), 0xFF101010u);
  EXPECT_EQ(canvas->getPaletteColor("Paper").value_or(0), 0xFFEEEEEEu);
  click(child("Color Set PushButton"));
  EXPECT_EQ(canvas->getPaletteColor("Paper").value_or(0), 0xFFEEEEEEu);
  ASSERT_TRUE(editor->getColorPickerHost()->isVisible());
  EXPECT_EQ(editor->getColorPicker()->getColor(), 0xFF101010u);  // the first in name order
  editor->getColorPicker()->colorChanged(0xFF00FF00u);
  editor->getColorPicker()->colorChanged(0xFF0000FFu);
  // Both entries are selected, so each takes the last colour the picker reported.
  EXPECT_EQ(canvas->getPaletteColor("Paper").value_or(0), 0xFF0000FFu);
  // The entries are both blue by now, yet each gets its own former colour back. That works only
  // because the colours were remembered for each entry at selection time.
  editor->getColorPicker()->onReject();
  EXPECT_EQ(canvas->getPaletteColor("Ink").value_or(0), 0xFF101010u);
  EXPECT_EQ(canvas->getPaletteColor("Paper").value_or(0), 0xFFEEEEEEu);
  // A cancel keeps the remembered colours for another round, whereas accepting drops them below.
  EXPECT_EQ(editor->getCancelColors().size(), 2u);
  editor->getColorPicker()->colorChanged(0xFF123456u);
  editor->getColorPicker()->onAccept();
  EXPECT_TRUE(editor->getCancelColors().empty());
  EXPECT_EQ(canvas->getPaletteColor("Ink").value_or(0), 0xFF123456u);
}

TEST_F(PaletteEditorTest, EyedropperGrabsAndFindsScreenColours) {
  canvas->setPaletteColor("Ink", 0xFF101010u);
  canvas->setPaletteColor("Faint", 0x40ABCDEFu);
  canvas->setPaletteColor("Other", 0xFF777777u);
  make();
  auto& platform = UI::Native::getHeadlessPlatform();
  // (500, 500) matches nothing; its right neighbour matches Faint but for alpha.
  platform.setScreenPixels([](const UI::Point& p) -> checked_value<unsigned int> {
    if (p.x == 501 && p.y == 500) return 0xFFABCDEFu;
    if (p.x == 900) return 0xFF0A0B0Cu;
    return 0xFF000001u;
  });
  platform.setMouseScreenPosition(UI::Point(500, 500));

  clickRow("Ink");
  auto* grab = child<UI::SimplePushButton>("Color Grab PushButton");
  const UI::Point g = grab->getAbsolutePosition();
  // The drag starts on the press, not on a full click, and the editor takes the frame's mouse
  // capture so that later moves reach it wherever the pointer goes.
  mouse(UI::MouseLeftDown, g.x + 5, g.y + 5);
  EXPECT_EQ(editor->getEyedropperMode(), PaletteEditor::Grab);
  EXPECT_EQ(frame->getCaptureWindow(), editor);
  platform.setMouseScreenPosition(UI::Point(900, 10));
  // The position in the event does not matter for the colour: the pixel comes from the platform's
  // screen position, here (900, 10).
  mouse(UI::MouseMove, 390, 290);
  EXPECT_EQ(canvas->getPaletteColor("Ink").value_or(0), 0xFF0A0B0Cu);
  EXPECT_EQ(label("Eyedropper Color Text"), String("0x0A0B0C"));
  EXPECT_TRUE(child("Eyedropper Swatch")->isVisible());
  mouse(UI::MouseLeftUp, 390, 290);
  EXPECT_EQ(editor->getEyedropperMode(), PaletteEditor::None);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  EXPECT_FALSE(child("Eyedropper Swatch")->isVisible());

  const UI::Point f = child("Color Find PushButton")->getAbsolutePosition();
  mouse(UI::MouseLeftDown, f.x + 5, f.y + 5);
  EXPECT_EQ(editor->getEyedropperMode(), PaletteEditor::Find);
  // A second press while the drag runs is ignored.
  mouse(UI::MouseLeftDown, g.x + 5, g.y + 5);
  // Find is still the mode although the press was on the Grab button.
  EXPECT_EQ(editor->getEyedropperMode(), PaletteEditor::Find);
  platform.setMouseScreenPosition(UI::Point(500, 500));
  mouse(UI::MouseMove, 0, 0);
  // Faint has alpha 0x40 and the pixel 0xFF, so finding compares only red, green and blue, unlike
  // the automatic selection.
  EXPECT_EQ(selectedRows(), (std::vector<String>{"Faint"}));
  EXPECT_EQ(label("Eyedropper Color Text"), String("0xABCDEF"));
  // Nothing matches anywhere: everything ends unselected.
  platform.setMouseScreenPosition(UI::Point(100, 100));
  mouse(UI::MouseMove, 0, 0);
  EXPECT_TRUE(selectedRows().empty());
  mouse(UI::MouseLeftUp, 0, 0);
  EXPECT_EQ(editor->getEyedropperMode(), PaletteEditor::None);
}

TEST_F(PaletteEditorTest, SaveLoadAndResetAllGoThroughThePreferences) {
  canvas->setPaletteColor("Ink", 0x801A2B3Cu);
  canvas->setPaletteAlpha("Shade", 40);
  make();
  click(child("Save PushButton"));
  // The colour is written first and the alpha after the dot: 0x801A2B3C becomes #1A2B3C.80.
  EXPECT_EQ(store.GetString("Palette/Color.Ink", ""), String("#1A2B3C.80"));
  EXPECT_TRUE(store.GetBool("Palette/CustomPaletteEnable", false));

  canvas->setPaletteColor("Ink", 0xFFFFFFFFu);
  entry("Shade").floatParam->set(3.0f);
  // Taken after the edits, and no timer runs before the check, so the extra notification can come
  // only from the load.
  const int before = counter->notified;
  click(child("Load PushButton"));
  EXPECT_EQ(canvas->getPaletteColor("Ink").value_or(0), 0x801A2B3Cu);
  // Loading has to refresh the editor's own entries and parameters as well as the canvas palette.
  EXPECT_EQ(entry("Shade").floatParam->get(), 40.0f);
  EXPECT_EQ(entry("Ink").color.value_or(0), 0x801A2B3Cu);
  EXPECT_EQ(counter->notified, before + 1);  // at once, not from the timer

  click(child("Reset PushButton"));
  EXPECT_FALSE(store.GetBool("Palette/CustomPaletteEnable", true));
  std::vector<String> keys;
  store.GetChildKeys(keys, "Palette");
  // The saved colours and alphas are removed, and the enable key stays behind with the value
  // false.
  EXPECT_EQ(keys, (std::vector<String>{"CustomPaletteEnable"}));

  // The code goes to the pasteboard only with Control, Shift and Option held.
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("before"));
  auto* save = child("Save PushButton");
  const UI::Point s = save->getAbsolutePosition();
  // The first mask has two of the three modifiers, the second all three; the pasteboard is read
  // after both clicks.
  for (unsigned mods : {0x08u | 0x10u, 0x08u | 0x10u | 0x40u}) {
    setModifierKeys(mods);
    mouse(UI::MouseRightDown, s.x + 5, s.y + 5);
    mouse(UI::MouseRightUp, s.x + 5, s.y + 5);
    setModifierKeys(0);
  }
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 100000), PaletteEditor::paletteCode(canvas.get()));
}

// What Save and Reset all write is on disk at once, so a crash or a kill
// after the click keeps it.
TEST_F(PaletteEditorTest, SaveAndResetAllReachTheFileAtOnce) {
  canvas->setPaletteColor("Ink", 0x801A2B3Cu);
  make();
  const std::string path = Util::ConfigFile::FileFor(store.GetDomain()).StdString();
  // Reads the file afresh on each call, past the store's copy in memory. A file that does not
  // exist yet reads as empty text.
  auto onDisk = [&path]() {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // Rules out a leftover file, which would make the check after the save pass for nothing.
  ASSERT_EQ(onDisk().find("Color.Ink"), std::string::npos);
  click(child("Save PushButton"));
  EXPECT_NE(onDisk().find("Color.Ink"), std::string::npos);
  EXPECT_NE(onDisk().find("1A2B3C.80"), std::string::npos);
  click(child("Reset PushButton"));
  EXPECT_EQ(onDisk().find("Color.Ink"), std::string::npos);
  EXPECT_NE(onDisk().find("CustomPaletteEnable"), std::string::npos);
}

TEST_F(PaletteEditorTest, SaveAndLoadFailuresAreReported) {
  // An alpha is saved as an integer, the one kind of value RefusingStore turns down.
  canvas->setPaletteAlpha("Shade", 40);
  RefusingStore refusing;
  make(&refusing);
  std::vector<String> titles;
  editor->failureReported.connect([&titles](const String& title, const String&) { titles.push_back(title); });
  auto& platform = UI::Native::getHeadlessPlatform();
  // Message boxes are shown only while the platform reports a window server, so it is switched on
  // just for the save.
  platform.setWindowServer(true);
  std::vector<UI::Native::ShowingMessageBox> boxes;
  // While the box shows: note it and press its buttons.
  auto dismiss = [&boxes, &platform]() {
    platform.queueRun([&boxes, &platform]() {
      UI::Native::ShowingMessageBox box;
      if (!UI::Native::getShowingMessageBox(box)) return;
      boxes.push_back(box);
      for (const UI::Rect& r : box.buttonRects) {
        UI::Native::ScriptedEvent e;
        e.target = box.host;
        e.mouse.x = (r.left + r.right) / 2;
        e.mouse.y = (r.top + r.bottom) / 2;
        for (auto k : {UI::Native::ScriptedEvent::LeftDown, UI::Native::ScriptedEvent::LeftUp}) {
          e.kind = k;
          platform.deliver(e);
        }
      }
    });
  };
  dismiss();
  click(child("Save PushButton"));
  platform.setWindowServer(false);
  ASSERT_EQ(titles, (std::vector<String>{"Palette Not Saved"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].alertStyle, UI::Native::alertStyleForIndex(1));

  refusing.refuse = false;
  refusing.SetBool("Palette/CustomPaletteEnable", true);
  // Five digits do not make a colour, so this entry cannot be loaded.
  refusing.SetString("Palette/Color.Broken", "#12345");
  titles.clear();
  // The window server is off again, so the failure arrives only through the signal and there is no
  // box to dismiss.
  click(child("Load PushButton"));
  EXPECT_EQ(titles, (std::vector<String>{"Palette Not Fully Loaded"}));
}

TEST_F(PaletteEditorTest, AMissingCanvasPaletteIsHarmless) {
  canvas->setPalette(nullptr);
  make();
  EXPECT_TRUE(editor->getEntries().empty());
  click(child("Save PushButton"));
  click(child("Load PushButton"));
  click(child("Reset PushButton"));
  click(child("Color Set PushButton"));
  // The default is true, so reading false proves that the reset wrote the key even without a
  // palette.
  EXPECT_TRUE(store.GetBool("Palette/CustomPaletteEnable", true) == false);
  EXPECT_FALSE(PaletteEditor::paletteCode(canvas.get()).IsEmpty());
}

}  // namespace

namespace {

// Uses a canvas of its own, since the canvas itself creates and keeps the editor's host window.
TEST(PaletteEditorFactory, TheCanvasOpensOneEditorInItsOwnHostWindow) {
  UI::Canvas canvas("Palette Factory Test", 1, 1, "", "UI/Layout");
  canvas.setPalette(new UI::Palette);
  canvas.setPaletteColor("Ink", 0xFF101010u);
  ASSERT_TRUE(UI::Canvas::hasPaletteEditorFactory());
  canvas.openPaletteEditor(nullptr);
  UI::Native::HostWindow* host = canvas.getPaletteEditorHostWindow();
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->isVisible());
  ASSERT_NE(host->getFrame(), nullptr);
  auto* editor = dynamic_cast<PaletteEditor*>(host->getFrame()->getRootWindow());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->getName(), String("PaletteEditor"));
  EXPECT_EQ(editor->getEntries().size(), 1u);
  EXPECT_EQ(editor->getEnableKey(), String("Palette/CustomPaletteEnable"));
  host->hide();
  // Opening again after a hide must show the same host window and editor, not build a second pair.
  canvas.openPaletteEditor(nullptr);
  EXPECT_EQ(canvas.getPaletteEditorHostWindow(), host);
  EXPECT_EQ(host->getFrame()->getRootWindow(), editor);
  EXPECT_TRUE(host->isVisible());
}

}  // namespace
