// Design mode's keyboard commands and geometry history, driven by key events
// through the frame of a shown headless host window.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/SimpleTimer.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/mode/Design.h"
#include "ui/design/mode/tests/StandInDesignAid.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::Window;

// Modifier bits of the headless platform.
constexpr unsigned kShift = 0x10, kControl = 0x08, kCommand = 0x20, kOption = 0x40;

// Yields a std::string so that EXPECT_EQ compares with a C string by content and prints readable
// text on failure.
std::string text(const String& s) { return s.StdString(); }

class DesignCommandsTest : public widget_test::HostedFixture {
 protected:
  // The order matters: the aid factory and both preferences are in place before reloadPreferences,
  // and Caps Lock is on before updateActiveState looks at the conditions for design mode.
  DesignCommandsTest() {
    configHome = testing::TempDir() + "design-commands-prefs";
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    layoutFolder = testing::TempDir() + "design-commands-layouts";
    // Creates missing parent folders too and accepts a folder that is already there, which happens
    // because the fixture is built anew for each test.
    std::filesystem::create_directories(layoutFolder + "/" + canvas->getLayoutFolder().StdString());
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    // The lambda captures this fixture, so the destructor has to unregister it. The returned
    // shared_ptr owns the aid; the fixture keeps just a raw pointer for reading its state.
    UI::Canvas::setDesignAidFactory([this](UI::Frame*) {
      auto spAid = std::make_shared<StandInDesignAid>();
      aid = spAid.get();
      return spAid;
    });
    canvas->getPreferences()->SetBool("RuntimeDesignEnable", true);
    canvas->getPreferences()->SetBool("PreventRuntimeDesign", false);
    frame->setRootWindow(root);
    UI::registerSimpleWindowTypes(*canvas->getWindowFactory());
    frame->getDesign()->reloadPreferences();
    platform().setCapsLock(true);
    frame->getDesign()->updateActiveState();
    // Keys F, X and Y open the modal inline editor: one left open with nothing
    // scripted for it fails the test and is cancelled instead of waiting forever.
    editorGuard = std::make_unique<UI::SimpleTimer>(
        [this] {
          Rect field;
          String shown;
          // An open editor with events still queued is about to be fed by them, so the guard steps
          // in when the editor is open and the queue is empty.
          if (!UI::Native::getInlineEditorState(field, shown) || platform().hasQueuedEvents()) return;
          ADD_FAILURE() << "the inline editor opened with nothing typed for it";
          // 27 is the Escape character. It goes through the platform queue, which the modal editor
          // reads, and not through the frame.
          queueKey(27);
        },
        250);
  }
  ~DesignCommandsTest() override {
    // Goes first because the timer's callback uses this fixture and its platform.
    editorGuard.reset();
    platform().setCapsLock(false);
    // Clears a modifier that a test may have left behind, so that the next test starts with none
    // held.
    platform().setModifiers(0);
    // The registered factory writes to this fixture's aid member and must not be called once the
    // fixture is gone.
    UI::Canvas::setDesignAidFactory(nullptr);
  }

  UI::Design& design() { return *frame->getDesign(); }

  // A window made by the window factory (so design mode may delete and
  // reparent it) at x, y in the parent.
  Window* made(const char* name, int x, int y, int width, int height, Window* parent = nullptr) {
    Window* w = canvas->getWindowFactory()->create("Window", frame, parent ? parent : root, name);
    w->setBounds(x, y, width, height);
    return w;
  }
  // Builds the window directly, without the factory. The tests use such windows where the delete
  // and reparent commands are expected to refuse. As with made, x and y are relative to the
  // parent.
  Window* plain(const char* name, int x, int y, int width, int height, Window* parent = nullptr) {
    Window* w = new Window(frame, parent ? parent : root, name);
    w->setBounds(x, y, width, height);
    return w;
  }

  // A key press through the frame, with the platform's modifiers held.
  void key(unsigned code, unsigned modifiers = 0, bool repeat = false) {
    // The frame gets no modifier argument, so the platform must report them while both events are
    // handled. They are cleared afterwards, or a later mouse drag would run with them still held.
    platform().setModifiers(modifiers);
    // Just the press carries the repeat flag; the release is an ordinary one.
    frame->handleKeyEvent(UI::KeyDown, code, 0, 0, repeat);
    frame->handleKeyEvent(UI::KeyUp, code, 0, 0, false);
    platform().setModifiers(0);
  }
  // Text typed into the inline editor that the next command opens, then Return.
  void typeIntoEditor(const char* s) {
    // Call this before the key that opens the editor, because that key press does not return until
    // the modal editor closes. An empty string queues Return alone, which accepts the editor
    // without typing anything.
    for (const char* p = s; *p; ++p) queueKey(static_cast<uint16_t>(*p));
    queueKey(13);
  }
  // Queues a press and a release aimed at the host window. Printable ASCII, 32 to 126, also
  // carries its text; control characters such as 13 and 27 carry the character code alone.
  void queueKey(uint16_t character) {
    for (auto kind : {UI::Native::ScriptedEvent::KeyDown, UI::Native::ScriptedEvent::KeyUp}) {
      UI::Native::ScriptedEvent e;
      e.kind = kind;
      e.target = host.get();
      e.key.hasCharacter = true;
      e.key.character = character;
      if (character >= 32 && character < 127) {
        const char t[2] = {static_cast<char>(character), 0};
        e.key.text = t;
      }
      platform().queue(std::move(e));
    }
  }
  // A left drag through the frame's mouse dispatch.
  bool mouseDrag(Point from, Point to) {
    bool taken = frame->handleMouseEvent(UI::MouseLeftDown, from, UI::EventFlagButton, 0);
    // The dispatch stands to the left of && so that it runs even when an earlier event was not
    // taken. The result is true if the frame took all three events.
    taken = frame->handleMouseEvent(UI::MouseMove, to, UI::EventFlagButton, 0) && taken;
    return frame->handleMouseEvent(UI::MouseLeftUp, to, 0, 0) && taken;
  }
  // Reads left edges in frame coordinates, in the order of the given list: a window at 5 inside a
  // panel at 10 gives 15. getRect, used elsewhere, is relative to the parent.
  static std::vector<int> lefts(const std::vector<Window*>& windows) {
    std::vector<int> out;
    for (Window* w : windows) out.push_back(w->getFrameRect().left);
    return out;
  }

  std::unique_ptr<UI::SimpleTimer> editorGuard;
  std::string configHome;
  std::string layoutFolder;
  // Not owned, and null until the frame asks the factory for an aid.
  StandInDesignAid* aid = nullptr;
};

// Checks the fixture's own setup, since the other tests use aid without testing it for null.
TEST_F(DesignCommandsTest, DesignModeIsOnWithAnAid) {
  ASSERT_TRUE(design().isActive());
  ASSERT_NE(aid, nullptr);
}

TEST_F(DesignCommandsTest, SpacingEvenlyLaysTheWindowsOutWithEqualGaps) {
  // Three windows at 0, 50 and 200 (widths 10, 10, 20): start 0, end 219,
  // total 40, gap 89.
  Window* a = made("A", 0, 10, 10, 10);
  // C is made and selected before B, so the expected result depends on the windows' positions and
  // not on the order of creation or selection.
  Window* c = made("C", 200, 10, 20, 10);
  Window* b = made("B", 50, 10, 10, 10);
  design().setSelection({a, c, b});
  key('S');
  key('H');
  // The gap is (219 - 0 - 40) / 2 = 89 with the half dropped. B starts at 0 + 10 + 89 = 99 and C
  // at 99 + 10 + 89 = 198, two pixels left of where it was.
  EXPECT_EQ(lefts({a, b, c}), (std::vector<int>{0, 99, 198}));
  EXPECT_EQ(aid->status, "Spaced windows evenly horizontally");
  EXPECT_FALSE(design().isPromptActive());
}

TEST_F(DesignCommandsTest, AligningRightEdgesUsesTheSmallestOrTheLargest) {
  const struct {
    unsigned modifiers;
    int right;
  } cases[] = {{0, 100}, {kShift, 140}};
  // Each round builds a fresh pair, because aligning moves the windows. Without Shift B goes to
  // 71..100; with Shift A goes to 131..140.
  for (const auto& c : cases) {
    Window* a = made("A", 91, 0, 10, 10);   // right edge 100
    Window* b = made("B", 111, 30, 30, 10);  // right edge 140
    design().setSelection({a, b});
    // Shift belongs to the key that opens the prompt; the R that answers it is pressed without
    // modifiers.
    key('A', c.modifiers);
    key('R');
    EXPECT_EQ(a->getFrameRect().right, c.right) << c.modifiers;
    EXPECT_EQ(b->getFrameRect().right, c.right) << c.modifiers;
    EXPECT_EQ(a->getWidth(), 10);
    EXPECT_EQ(b->getFrameRect().top, 30);
    EXPECT_EQ(aid->status, "Aligned right");
    // The windows are deleted directly here and not by a design command, so they are taken out of
    // the selection first.
    design().clearSelection();
    delete a;
    delete b;
  }
}

TEST_F(DesignCommandsTest, PromptsRefuseWithTooFewWindowsAndEndOnAnUnknownKey) {
  Window* a = made("A", 0, 0, 10, 10);
  Window* b = made("B", 40, 20, 10, 10);
  // One window is too few for either command, and the refusal must come before a prompt opens.
  // Otherwise the S below would be read as an answer to A.
  design().setSelection({a});
  key('A');
  EXPECT_EQ(aid->status, "Select two or more windows to align them");
  EXPECT_FALSE(design().isPromptActive());
  key('S');
  EXPECT_EQ(aid->status, "Select two or more windows to space them evenly");

  design().setSelection({a, b});
  key('A');
  ASSERT_TRUE(design().isPromptActive());
  EXPECT_EQ(design().getPromptKind(), UI::Design::PromptAlignMinimum);
  // Escape has no meaning of its own in this prompt: it counts as an unknown key, ends the prompt
  // and moves nothing.
  key(UI::KEY_ESCAPE);
  EXPECT_EQ(aid->status, "Unknown key");
  EXPECT_FALSE(design().isPromptActive());
  EXPECT_EQ(b->getFrameRect().left, 40);
}

TEST_F(DesignCommandsTest, SpacingByAValueStartsAtTheFirstWindowAndStaysInTheParent) {
  Window* panel = plain("Panel", 10, 10, 100, 50);
  Window* a = made("A", 5, 0, 10, 10, panel);
  Window* b = made("B", 30, 0, 50, 10, panel);
  Window* c = made("C", 60, 0, 30, 10, panel);
  // In frame coordinates the windows start at 15, 40 and 70. With a spacing of 5, B belongs at 15
  // + 10 + 5 = 30 and C at 30 + 50 + 5 = 85.
  design().setSelection({a, b, c});
  key('S');
  // Queued before X is pressed, because X opens the editor and blocks until Return arrives.
  typeIntoEditor("5");
  key('X');
  // A stays at 15; B after it at 30; C would start at 85, but its edge may
  // go no further than the panel's right edge (109) minus its width: 79.
  EXPECT_EQ(lefts({a, b, c}), (std::vector<int>{15, 30, 79}));
  EXPECT_EQ(aid->status, "Spaced windows horizontally by 5 pixels");

  // Negative, non-numeric and empty text must each leave the windows where they are and end the
  // prompt, so that the next round's S opens a new one.
  for (const char* bad : {"-5", "x1", ""}) {
    key('S');
    typeIntoEditor(bad);
    key('X');
    EXPECT_EQ(lefts({a, b, c}), (std::vector<int>{15, 30, 79})) << bad;
    EXPECT_FALSE(design().isPromptActive());
  }
}

TEST_F(DesignCommandsTest, FindByNameMatchesCharactersInOrderAndMovesOn) {
  Window* panel = plain("Panel", 0, 0, 200, 200);
  Window* big = plain("Big Button", 0, 0, 20, 20, panel);
  plain("Label", 30, 0, 20, 20, panel);
  Window* bottom = plain("bottom Tone", 60, 0, 20, 20);
  // The editor that F opens reads the queued keys.
  typeIntoEditor("b t n");
  key('F');
  ASSERT_EQ(design().getSelection().size(), 1u);
  EXPECT_EQ(design().getSelection().front(), big);
  // Again with the remembered text: the next match in tree order.
  typeIntoEditor("");
  key('F');
  ASSERT_EQ(design().getSelection().size(), 1u);
  EXPECT_EQ(design().getSelection().front(), bottom);
  // No name contains a z, so the search finds nothing and the selection must stay as it was.
  typeIntoEditor("zzz");
  key('F');
  EXPECT_EQ(design().getSelection().front(), bottom);
}

TEST_F(DesignCommandsTest, TheTreeDumpListsEveryWindowWithItsDepth) {
  Window* panel = plain("Panel", 0, 0, 100, 100);
  plain("Knob", 0, 0, 10, 10, panel);
  // Capture has to start before the key press, since the dump goes to stderr. Depth shows as
  // leading tabs: one for Root, two for its child Panel, three for Knob.
  testing::internal::CaptureStderr();
  key('J');
  const std::string dump = testing::internal::GetCapturedStderr();
  EXPECT_NE(dump.find("\t\tPanel\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\t\t\tKnob\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\tRoot\n"), std::string::npos) << dump;
  EXPECT_EQ(aid->status, "Window tree dumped to debug console");
}

TEST_F(DesignCommandsTest, ArrowKeysMoveResizeAndStepByTen) {
  Window* a = made("A", 50, 50, 20, 10);
  design().setSelection({a});
  // The steps build on each other. Rect takes left, right, top, bottom with inclusive edges, so A
  // starts as 50, 69, 50, 59. Right moves it by 1, Shift+Down by 10, and Control+Left pulls the
  // right edge in from 70 to 69.
  const struct {
    unsigned code, modifiers;
    Rect after;
  } cases[] = {
      {UI::KEY_RIGHT, 0, Rect(51, 70, 50, 59)},
      {UI::KEY_DOWN, kShift, Rect(51, 70, 60, 69)},
      {UI::KEY_LEFT, kControl, Rect(51, 69, 60, 69)},
  };
  for (const auto& c : cases) {
    key(c.code, c.modifiers);
    EXPECT_EQ(a->getRect(), c.after) << c.code;
  }
  key(UI::KEY_RIGHT, 0, true);  // a repeated arrow keeps acting
  EXPECT_EQ(a->getRect().left, 52);
  // Arrow moves are expected to add no undo step of their own.
  EXPECT_EQ(design().getUndoDepth(), 0u);
}

TEST_F(DesignCommandsTest, RepeatedLettersOtherThanTheListedOnesDoNothing) {
  Window* a = made("A", 0, 0, 10, 10);
  Window* b = made("B", 40, 0, 10, 10);
  design().setSelection({a, b});
  key('A', 0, true);
  EXPECT_FALSE(design().isPromptActive());
  // Tab is among the keys that act on repeat: from A, the first selected window, it goes on to B,
  // while the repeated A above opens no prompt.
  key(UI::KEY_TAB, 0, true);
  EXPECT_EQ(design().getSelection(), (std::vector<Window*>{b}));
}

TEST_F(DesignCommandsTest, AidSwitchesReportTheirNewState) {
  // The switch starts off, so the first G reports on and the second reports off.
  key('G');
  EXPECT_TRUE(aid->snap);
  EXPECT_EQ(aid->status, "Snap to guides turned on");
  key('G');
  EXPECT_EQ(aid->status, "Snap to guides turned off");
  key('F', kOption);  // the pixel zoom's freeze, not the search
  EXPECT_EQ(aid->freezeToggles, 1);
  // The starting state is read and not assumed; the checks then ask for a flip, a message that
  // fits the new state, and a return to the start.
  const bool shown = aid->shown;
  key('H');
  EXPECT_NE(aid->shown, shown);
  EXPECT_EQ(aid->status, aid->shown ? "Design Aid shown" : "Design Aid hidden (press H to show)");
  key('H');
  EXPECT_EQ(aid->shown, shown);
}

TEST_F(DesignCommandsTest, SelectionNavigationWrapsAndGoesBackwards) {
  Window* panel = plain("Panel", 0, 0, 100, 100);
  Window* x = plain("X", 0, 0, 10, 10, panel);
  Window* y = plain("Y", 20, 0, 10, 10, panel);
  design().setSelection({y});
  // Y is the last child of Panel, so Tab wraps round to X, and Shift+Tab from X wraps back to Y.
  key(UI::KEY_TAB);
  EXPECT_EQ(design().getSelection(), (std::vector<Window*>{x}));
  key(UI::KEY_TAB, kShift);
  EXPECT_EQ(design().getSelection(), (std::vector<Window*>{y}));
  // P selects the parent, and C then goes down to the first child, X, although Y was selected
  // before P.
  key('P');
  EXPECT_EQ(design().getSelection(), (std::vector<Window*>{panel}));
  key('C');
  EXPECT_EQ(design().getSelection(), (std::vector<Window*>{x}));
  key('D', kCommand);
  EXPECT_TRUE(design().getSelection().empty());
  // With nothing selected there is no sibling to move to, so Tab is expected to start at the
  // frame's first top-level window.
  key(UI::KEY_TAB);
  ASSERT_FALSE(design().getSelection().empty());
  EXPECT_EQ(design().getSelection().front(), frame->getTopLevelWindows().front());
}

TEST_F(DesignCommandsTest, UndoRedoAndABRestoreGeometry) {
  Window* a = made("A", 50, 50, 60, 40);
  // Press on the window arms a drag and takes the snapshot; drag 20 right.
  design().setSelection({a});
  // The press at (80, 70) lies inside A, which covers 50..109 by 50..89. Moving 20 to the right
  // takes its left edge from 50 to 70.
  EXPECT_TRUE(mouseDrag(Point(80, 70), Point(100, 70)));
  EXPECT_EQ(a->getRect().left, 70);
  key(UI::KEY_RIGHT);
  EXPECT_EQ(a->getRect().left, 71);
  // One undo is expected to take back both the drag and the arrow step, from 71 to 50, because the
  // arrow key adds no step.
  key('Z', kCommand);
  EXPECT_EQ(a->getRect(), Rect(50, 109, 50, 89));
  EXPECT_EQ(design().getSelection(), (std::vector<Window*>{a}));
  key('Z', kCommand | kShift);
  EXPECT_EQ(a->getRect().left, 71);
  key('Z');  // without Command nothing
  EXPECT_EQ(a->getRect().left, 71);

  // B shows the geometry of the first selection, B again the current one.
  key('B');
  EXPECT_EQ(a->getRect(), Rect(50, 109, 50, 89));
  key('B');
  EXPECT_EQ(a->getRect().left, 71);
}

TEST_F(DesignCommandsTest, CommandBSwitchesEveryKnownWindow) {
  Window* a = made("A", 0, 0, 10, 10);
  Window* b = made("B", 30, 0, 10, 10);
  // Both windows are selected in turn, so the expectation for Command+B covers A as well, although
  // B alone is still selected when the key is pressed.
  design().setSelection({a});
  design().setSelection({b});
  a->setBounds(5, 5, 10, 10);
  b->setBounds(35, 5, 10, 10);
  key('B', kCommand);
  EXPECT_EQ(a->getRect().left, 0);
  EXPECT_EQ(b->getRect().left, 30);
  key('B', kCommand);
  EXPECT_EQ(a->getRect().left, 5);
  EXPECT_EQ(b->getRect().left, 35);
  // Nothing selected, empty store: nothing moves but a snapshot is pushed.
  design().clearSelection();
  const size_t depth = design().getUndoDepth();
  key('B');
  EXPECT_EQ(design().getUndoDepth(), depth + 1);
  EXPECT_EQ(a->getRect().left, 5);
}

TEST_F(DesignCommandsTest, DeletingDestroysOnlyFactoryMadeWindowsAndEmptiesTheHistory) {
  Window* keep = plain("Keep", 0, 0, 10, 10);
  Window* gone = made("Gone", 20, 0, 30, 30);
  made("Inner", 2, 2, 5, 5, gone);
  design().setSelection({gone});
  design().pushUndoSnapshot();
  // The selection mixes a directly built window with a factory one. Keep must survive and stay
  // selected, while Gone is destroyed together with its child Inner.
  design().setSelection({keep, gone});
  key(UI::KEY_DELETE);
  EXPECT_EQ(design().getSelection(), (std::vector<Window*>{keep}));
  EXPECT_EQ(root->findChild("Gone"), nullptr);
  EXPECT_EQ(design().getUndoDepth(), 0u);
  EXPECT_EQ(design().getRedoDepth(), 0u);
  // The history may not refer to the destroyed window.
  key('B', kCommand);
  // Nothing is asserted after these two keys; they are pressed to show that neither reaches for
  // the destroyed window.
  key('Z', kCommand);
}

TEST_F(DesignCommandsTest, DeletingAWindowWithASelectedDescendantDestroysEachOnce) {
  // Destroying Outer takes its children with it, so a selected Inner must not be deleted a second
  // time. Both selection orders are tried, as either end of the list could go first. Plain Inner
  // is not factory made but goes with its parent.
  for (bool outerFirst : {true, false}) {
    Window* outer = made("Outer", 20, 0, 30, 30);
    Window* inner = made("Inner", 2, 2, 5, 5, outer);
    Window* plainInner = plain("Plain Inner", 10, 10, 5, 5, outer);
    design().setSelection(outerFirst ? std::vector<Window*>{outer, plainInner, inner}
                                     : std::vector<Window*>{inner, plainInner, outer});
    key(UI::KEY_BACKSPACE);
    EXPECT_TRUE(design().getSelection().empty()) << outerFirst;
    EXPECT_EQ(root->findChild("Outer"), nullptr) << outerFirst;
  }
}

TEST_F(DesignCommandsTest, ReparentingMovesFactoryWindowsAndRefusesItselfOrADescendant) {
  Window* plainOne = plain("Plain", 0, 0, 10, 10);
  Window* a = made("A", 150, 150, 10, 10);
  Window* b = made("B", 170, 150, 10, 10);
  Window* target = plain("Target", 0, 100, 50, 50);
  // One window that the factory did not make is enough to refuse the whole selection, even though
  // A alone would qualify.
  design().setSelection({plainOne, a});
  key('R');
  EXPECT_EQ(aid->status, "Select one or more dynamically created windows to allow reparenting");
  EXPECT_FALSE(design().isPromptActive());

  design().setSelection({a, b});
  key('R');
  ASSERT_TRUE(design().isPromptActive());
  EXPECT_EQ(design().getPromptKind(), UI::Design::PromptReparent);
  key('L');  // keys do not answer it
  EXPECT_TRUE(design().isPromptActive());
  int reparented = 0;
  // Declared after the counter it refers to, so the connection is released before the counter goes
  // out of scope.
  ScopedConnection c = aid->windowsReparented.connect([&reparented] { ++reparented; });
  // While the reparent prompt is open, selecting a window answers it: the selected window becomes
  // the new parent.
  design().selectWindow(target);
  EXPECT_EQ(a->getParent(), target);
  EXPECT_EQ(b->getParent(), target);
  // B was at 170 and Target is 50 wide, with inner positions 0 to 49, so B has to be shifted to
  // fit.
  EXPECT_LE(b->getRect().right, 49);  // kept inside the new parent
  EXPECT_EQ(aid->status, "Reparented A and B");
  EXPECT_EQ(reparented, 1);

  // Into itself or into a descendant: refused, nothing moves.
  Window* child = made("Child", 0, 0, 5, 5, a);
  // Either choice would make a cycle in the window tree. The refusal must still end the prompt and
  // must not signal a reparenting, so the count stays 1.
  for (Window* into : {a, child}) {
    design().setSelection({a});
    key('R');
    design().selectWindow(into);
    EXPECT_EQ(a->getParent(), target);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_FALSE(design().isPromptActive());
    EXPECT_EQ(reparented, 1);
  }
}

TEST_F(DesignCommandsTest, JoiningNamesUsesAndAndCommas) {
  Window* a = plain("A", 0, 0, 1, 1);
  Window* b = plain("B", 0, 0, 1, 1);
  Window* c = plain("C", 0, 0, 1, 1);
  // Covers each form of the list: empty, a single name, two joined by "and", and three with a
  // comma before the "and" as well.
  const struct {
    std::vector<Window*> windows;
    const char* joined;
  } cases[] = {{{}, ""}, {{a}, "A"}, {{a, b}, "A and B"}, {{a, b, c}, "A, B, and C"}};
  for (const auto& k : cases) EXPECT_EQ(text(UI::Design::joinWindowNames(k.windows)), k.joined);
}

TEST_F(DesignCommandsTest, SavingAndReloadingALayoutReportsTheOutcome) {
  // Without an override folder nothing can be written.
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  key('S', kShift);
  EXPECT_EQ(aid->status, "SaveLayout failed - frame has no layout key");
  // With a layout key on the root the first obstacle is gone, and the failure now comes from
  // having no folder to write to.
  root->setLayoutName("DesignCommandsTest");
  key('S', kShift);
  EXPECT_EQ(aid->status, "SaveLayout failed");
  key('L', kCommand);
  EXPECT_EQ(aid->status, "LoadLayout failed");
}

// The frame's layout window, when it has one, is where saving starts; the
// target's own geometry is written when its layout is always saved.
TEST_F(DesignCommandsTest, SavingStartsFromTheFramesLayoutWindow) {
  Util::ResourceManager::GetInstance().SetOverrideFolder(
      checked_value<Util::FolderPath>(Util::FolderPath(String(layoutFolder))));
  const std::string folder = layoutFolder + "/" + canvas->getLayoutFolder().StdString() + "/";
  // Returns the layout's root element from its opening bracket up to, but not including, the
  // closing one, so attributes of nested elements cannot satisfy the checks. The result is empty
  // if the file cannot be read or has no such element.
  auto rootElementOf = [&folder](const char* name) {
    std::ifstream in(folder + name + ".layout");
    std::string line, all;
    while (std::getline(in, line)) all += line + "\n";
    const size_t at = all.find("<TsCanvasLayout-1");
    return at == std::string::npos ? std::string() : all.substr(at, all.find('>', at) - at);
  };
  Window* first = plain("First", 0, 0, 100, 100);
  first->setLayoutName("DesignCommandsFirst");
  plain("Inner", 5, 5, 10, 10, first);
  Window* second = plain("Second", 100, 0, 100, 100);
  second->setLayoutName("DesignCommandsSecond");
  Window* chosen = plain("Chosen", 5, 5, 10, 10, second);
  // The selection lies in Second while the frame's layout window is First, which tells the two
  // rules for where saving starts apart.
  design().setSelection({chosen});
  frame->setLayoutWindow(first);
  key('S', kShift);
  EXPECT_EQ(aid->status, "Saved layout to DesignCommandsFirst.layout");
  EXPECT_EQ(rootElementOf("DesignCommandsFirst").find("Width"), std::string::npos);
  // The same window is saved twice: its own width must be absent from the root element before this
  // setting and present after it.
  first->setDynamicLayout(Window::LayoutAlwaysSaved);
  key('S', kShift);
  EXPECT_NE(rootElementOf("DesignCommandsFirst").find("Width=\"100\""), std::string::npos)
      << rootElementOf("DesignCommandsFirst");
  // A destroyed layout window is forgotten: the selection decides again.
  delete first;
  EXPECT_EQ(frame->getLayoutWindow(), nullptr);
  key('S', kShift);
  EXPECT_EQ(aid->status, "Saved layout to DesignCommandsSecond.layout");
  // The resource manager is shared by the whole process, so the override is taken back for the
  // tests that follow.
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
}

TEST_F(DesignCommandsTest, ReloadingALayoutDestroysAndRemakesTheFactoryWindows) {
  Util::ResourceManager::GetInstance().SetOverrideFolder(
      checked_value<Util::FolderPath>(Util::FolderPath(String(layoutFolder))));
  root->setLayoutName("DesignCommandsTest");
  Window* panel = plain("Panel", 0, 0, 200, 200);
  panel->setLayoutName("DesignCommandsPanel");
  Window* a = made("A", 10, 10, 30, 30, panel);
  design().setSelection({a});
  key('S', kShift);
  // The outermost window with a layout key is saved.
  EXPECT_EQ(aid->status, "Saved layout to DesignCommandsTest.layout");
  int changes = 0;
  ScopedConnection c = aid->layoutChanged.connect([&changes] { ++changes; });
  // Moves A after the save, so finding it at 10 again shows that the position came from the file.
  a->setBounds(60, 60, 30, 30);
  design().setSelection({a});
  key('L', kCommand);
  EXPECT_EQ(aid->status, "Loaded layout from DesignCommandsTest.layout");
  EXPECT_EQ(changes, 1);
  // The pointer a is dangling after the reload, so the new window is looked up by name. Panel was
  // built directly and is still there to search in.
  Window* again = panel->findChild("A");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getRect().left, 10);
  // Nothing of the destroyed window may be left in design mode.
  key('B', kCommand);
  key('Z', kCommand);
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
}

}  // namespace
