// Design mode driven through the frame's input dispatch: activation, picking,
// selection, mouse editing, dropping destroyed windows and the overlay.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/mode/Design.h"
#include "ui/design/mode/tests/StandInDesignAid.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::Window;

// Preferences go to a folder of this test run, removed at its end.
struct ConfigHome {
  // mkdtemp replaces the X's in the writable array and returns null when it fails. In that case
  // folder stays empty, XDG_CONFIG_HOME is left as it was and the destructor has nothing to
  // remove.
  ConfigHome() {
    char pattern[] = "/tmp/tavro-design-mode-XXXXXX";
    if (const char* dir = ::mkdtemp(pattern)) {
      folder = dir;
      ::setenv("XDG_CONFIG_HOME", dir, 1);
    }
  }
  ~ConfigHome() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
};
const ConfigHome configHome;

// Shares ownership of the aid that the canvas's factory made last, so that a test can read what
// design mode told it. Null until the factory has run.
std::shared_ptr<StandInDesignAid>& lastAid() {
  static std::shared_ptr<StandInDesignAid> aid;
  return aid;
}

// Replaces the design tools by StandInDesignAid and steers design mode from outside: preferences
// and Caps Lock decide, the next onIdle or paint evaluates them, and mouse events enter through
// the frame's dispatch. The frame is 400 x 300, so its last pixel is (399, 299).
class DesignModeTest : public widget_test::HostedFixture {
 protected:
  // Both switches are put off first, so that no test inherits design mode from the platform's Caps
  // Lock state or from stored preferences. The factory must be in place before design mode is
  // first switched on, since that is when the aid is made.
  DesignModeTest() {
    UI::Canvas::setDesignAidFactory([](UI::Frame*) {
      lastAid() = std::make_shared<StandInDesignAid>();
      return std::shared_ptr<UI::DesignAidBase>(lastAid());
    });
    platform().setCapsLock(false);
    setPrefs(false, false);
  }
  // The factory is shared by all canvases and is taken back here, as is the Caps Lock state. This
  // body runs before the base class destructor, so the canvas still exists when the test's share
  // in the aid is dropped.
  ~DesignModeTest() override {
    platform().setCapsLock(false);
    UI::Canvas::setDesignAidFactory(nullptr);
    lastAid().reset();
  }

  UI::Design& design() { return *frame->getDesign(); }
  // Needs an aid to exist, so call it only after a switch on; lastAid() is null before that and
  // must not be dereferenced.
  StandInDesignAid& aid() { return *lastAid(); }

  // Storing the values changes nothing by itself: the reload makes design mode read them, and the
  // following onIdle acts on them.
  void setPrefs(bool enable, bool prevent) {
    canvas->getPreferences()->SetBool("RuntimeDesignEnable", enable);
    canvas->getPreferences()->SetBool("PreventRuntimeDesign", prevent);
    canvas->reloadDesignPreferences();
  }
  // Enabled by the preferences and switched on by Caps Lock.
  void switchOn() {
    setPrefs(true, false);
    platform().setCapsLock(true);
    frame->onIdle();
    // A failed ASSERT returns from this helper only; the calling test still runs on.
    ASSERT_TRUE(design().isActive());
  }
  // Coordinates are relative to the parent: a child at (5, 5) in a panel at (10, 10) starts at
  // frame point (15, 15). The window is marked factory-made; a test that needs another kind sets
  // it afterwards, as the picking test does for its panel.
  Window* child(Window* parent, const char* name, int x, int y, int w, int h) {
    Window* c = new Window(frame, parent, name);
    c->setBounds(x, y, w, h);
    c->setDynamicLayout(Window::LayoutFactoryMade);
    return c;
  }
  // The modifiers go to the platform and into the event, since either can be asked: a hover update
  // has no event and reads the platform, and the guide test gets a horizontal guide from platform
  // modifiers alone.
  void press(int x, int y, unsigned modifiers = 0) {
    platform().setModifiers(modifiers);
    frame->handleMouseEvent(UI::MouseLeftDown, Point(x, y), UI::EventFlagButton | modifiers, 0);
  }
  void moveTo(int x, int y, unsigned modifiers = 0) {
    platform().setModifiers(modifiers);
    frame->handleMouseEvent(UI::MouseMove, Point(x, y), UI::EventFlagButton | modifiers, 0);
  }
  // The platform's modifiers are cleared after the event, so that the release is still handled
  // with them held and the next gesture starts without them.
  void release(int x, int y) {
    frame->handleMouseEvent(UI::MouseLeftUp, Point(x, y), 0, 0);
    platform().setModifiers(0);
  }
  // The platform's pointer over a frame point.
  void pointAt(int x, int y) {
    // Only the pointer position is moved and no event is sent; updateHoverWindow reads it from the
    // platform. It is a screen position, hence the frame's origin is added.
    const Point o = frame->getScreenOrigin();
    platform().setMouseScreenPosition(Point(o.x + x, o.y + y));
  }
  void drag(int x0, int y0, int x1, int y1, unsigned modifiers = 0) {
    // A single move carries the whole distance, so a dragged window is expected at its start plus
    // the difference of the two points, before clamping.
    press(x0, y0, modifiers);
    moveTo(x1, y1, modifiers);
    release(x1, y1);
  }
};

// ---- Activation -------------------------------------------------------------------------

TEST_F(DesignModeTest, ActivationFollowsPreferencesSuppressionCapsLockAndForce) {
  // Read together, the rows say: active when enabled, not prevented, not suppressed, and either
  // Caps Lock or the force check box is on. Two rows switch everything else on to show that
  // prevention or suppression alone is enough to refuse.
  struct Case {
    const char* what;
    bool enable, prevent, caps, force, suppressed, active;
  };
  const Case cases[] = {
      {"nothing held", true, false, false, false, false, false},
      {"caps lock", true, false, true, false, false, true},
      {"caps lock without the enabling preference", false, false, true, false, false, false},
      {"force check box", true, false, false, true, false, true},
      {"prevented while forced", true, true, true, true, false, false},
      {"suppressed frame", true, false, true, true, true, false},
  };
  // The aid exists from the first switch on, so the force column can be read.
  switchOn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    aid().force = c.force;
    platform().setCapsLock(c.caps);
    setPrefs(c.enable, c.prevent);
    frame->setDesignSuppressed(c.suppressed);
    frame->onIdle();
    EXPECT_EQ(c.active, design().isActive());
    frame->setDesignSuppressed(false);
  }
}

// Caps Lock is on from the start, so the preferences alone decide: the first idle fails on the
// default, the second on a stored value not yet read, and the third, after the reload, switches
// on.
TEST_F(DesignModeTest, PreferencesTakeEffectOnlyAfterReloadAndAttachTheAid) {
  platform().setCapsLock(true);
  frame->onIdle();
  EXPECT_FALSE(design().isActive()) << "\"RuntimeDesignEnable\" is unset by default";
  canvas->getPreferences()->SetBool("RuntimeDesignEnable", true);
  frame->onIdle();
  EXPECT_FALSE(design().isActive()) << "read only by reloadPreferences";
  canvas->reloadDesignPreferences();
  frame->onIdle();
  ASSERT_TRUE(design().isActive());
  ASSERT_TRUE(lastAid());
  EXPECT_EQ(frame, aid().getLiveFrame());
  EXPECT_TRUE(aid().shown);
  EXPECT_EQ("No windows selected", aid().status);
  ASSERT_NE(nullptr, design().getDesignHostWindow());
  EXPECT_TRUE(design().getDesignHostWindow()->getFrame()->isDesignSuppressed());
}

// hideAllCalls is 1 after the first switch-off and still 1 after the second, which tells the two
// ways apart: Caps Lock takes the aid's windows away, the preference does not.
TEST_F(DesignModeTest, ReleasingCapsLockHidesTheAidButAPreferenceLeavesIt) {
  switchOn();
  platform().setCapsLock(false);
  frame->onIdle();
  EXPECT_FALSE(design().isActive());
  EXPECT_EQ(1, aid().hideAllCalls);
  EXPECT_EQ(nullptr, design().getDesignHostWindow());

  platform().setCapsLock(true);
  frame->onIdle();
  ASSERT_TRUE(design().isActive());
  setPrefs(true, true);
  frame->onIdle();
  EXPECT_FALSE(design().isActive());
  EXPECT_EQ(1, aid().hideAllCalls) << "switching off by preference leaves the aid alone";
}

TEST_F(DesignModeTest, HiddenHostWindowNeverEntersDesignMode) {
  setPrefs(true, false);
  platform().setCapsLock(true);
  host->hide();
  frame->onIdle();
  EXPECT_FALSE(design().isActive());
  host->show(false);
  frame->onIdle();
  EXPECT_TRUE(design().isActive());
}

TEST_F(DesignModeTest, FramesReportKeysZoomTargetsAndTheirEndToTheAid) {
  switchOn();
  // The list of keys must be exactly {76} at the end: the press made while design mode was on
  // would otherwise show up as a second entry.
  frame->handleKeyEvent(UI::KeyDown, 76, 'l', 0, false);
  EXPECT_TRUE(aid().keys.empty()) << "design mode takes every key while on";
  platform().setCapsLock(false);
  frame->onIdle();
  frame->handleKeyEvent(UI::KeyDown, 76, 'l', 0, false);
  EXPECT_EQ(std::vector<unsigned>{76}, aid().keys) << "a refused key goes to the aid";

  std::unique_ptr<UI::Native::HostWindow> second(UI::Native::createHostWindow(canvas.get(), "Second Host"));
  second->open(nullptr, nullptr, "Second", Rect(600, 799, 200, 399), false, true, UI::Native::HostWindowStyle(),
               false);
  UI::Frame* other = second->getFrame();
  platform().setCapsLock(true);
  other->onIdle();
  ASSERT_TRUE(other->getDesign()->isActive());
  EXPECT_EQ(other, aid().getLiveFrame());
  other->mouseEntered();
  EXPECT_EQ(other, aid().zoomTarget);
  second.reset();
  EXPECT_EQ(nullptr, aid().getLiveFrame()) << "a dying live frame leaves the aid";
  EXPECT_EQ(nullptr, aid().zoomTarget) << "a dying zoom target leaves the pixel zoom";
  frame->setDesignSuppressed(true);
  frame->mouseEntered();
  EXPECT_EQ(nullptr, aid().zoomTarget) << "a suppressed frame is never a target";
}

// ---- Picking and selection --------------------------------------------------------------

TEST_F(DesignModeTest, HitTestPicksControlsWholeAndLeavesTheWindowsAlone) {
  Window* panel = child(root, "Panel", 10, 10, 200, 100);
  panel->setDynamicLayout(Window::LayoutCodeMade);
  Window* leaf = child(panel, "Leaf", 5, 5, 20, 20);
  auto* button = new UI::PushButton(frame, panel, "Big Button", String("Go"), checked_value<String>());
  button->setBounds(50, 5, 60, 30);
  // Covers 62..71 by 17..26 in the frame, so the press at (63, 18) hits this part and has to be
  // passed up to its button.
  Window* part = child(button, "Button Part", 2, 2, 10, 10);
  switchOn();

  struct Case {
    const char* what;
    int x, y;
    Window* expected;
  };
  const Case cases[] = {
      {"a factory-made leaf", 20, 20, leaf},
      {"a control's child gives the control", 63, 18, button},
      {"a panel's free area gives the panel", 150, 90, panel},
      {"the root", 300, 250, root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    press(c.x, c.y);
    release(c.x, c.y);
    ASSERT_EQ(1u, design().getSelection().size());
    EXPECT_EQ(c.expected, design().getSelection().front());
    EXPECT_EQ(design().getSelection(), aid().getSelection());
  }
  (void)part;

}

TEST_F(DesignModeTest, StatusLineDescribesHoverSingleAndSeveral) {
  Window* a = child(root, "Alpha", 10, 20, 30, 40);
  Window* b = child(root, "Beta", 100, 50, 10, 10);
  switchOn();
  press(15, 25);
  release(15, 25);
  EXPECT_EQ("Alpha [10,20 30x40]", aid().status);
  press(105, 55, UI::EventFlagShift);
  release(105, 55);
  // The union of both windows: Alpha covers 10..39 by 20..59, Beta 100..109 by 50..59, together
  // 10..109 by 20..59, that is 100 x 40.
  EXPECT_EQ("2 windows [10,20 100x40]", aid().status);

  // The hover window (Command held, mouse inside) wins over the selection.
  frame->mouseEntered();
  pointAt(105, 55);
  platform().setModifiers(UI::EventFlagCommand);
  // The hover window is worked out from the platform's pointer and modifiers, so both are set
  // before this call; without Command it becomes null and the status goes back to the selection.
  design().updateHoverWindow();
  EXPECT_EQ(b, design().getHoverWindow());
  EXPECT_EQ("Beta [100,50 10x10]", aid().status);
  platform().setModifiers(0);
  design().updateHoverWindow();
  EXPECT_EQ(nullptr, design().getHoverWindow());
  EXPECT_EQ("2 windows [10,20 100x40]", aid().status);
  (void)a;
}

// ---- Mouse editing ----------------------------------------------------------------------

TEST_F(DesignModeTest, DraggingMovesAndResizesWithinTheParent) {
  // A Rect lists left, right, top, bottom, and both ends belong to it: Rect(120, 169, 110, 149) is
  // 50 x 40 at (120, 110).
  struct Case {
    const char* what;
    int pressX, pressY, toX, toY;
    unsigned modifiers;
    Rect expected;  // parent coordinates
  };
  // The window: (100, 100) 50 x 40 in the 400 x 300 root.
  const Case cases[] = {
      {"body by (20, 10)", 120, 120, 140, 130, 0, Rect(120, 169, 110, 149)},
      {"body with Shift keeps the larger component", 120, 120, 140, 130, UI::EventFlagShift,
       Rect(120, 169, 100, 139)},
      {"body cannot leave the parent", 120, 120, 600, 120, 0, Rect(350, 399, 100, 139)},
      {"right grip", 149, 120, 159, 120, 0, Rect(100, 159, 100, 139)},
      {"bottom-right corner", 149, 139, 139, 129, 0, Rect(100, 139, 100, 129)},
      {"left grip past the right edge leaves width 1", 100, 120, 300, 120, 0, Rect(149, 149, 100, 139)},
      {"top grip past the bottom edge leaves height 1", 120, 100, 120, 250, 0, Rect(100, 149, 139, 139)},
  };
  // With Shift the move (20, 10) keeps 20 and drops 10. A move by 480 would put the left edge at
  // 580, and it is held at 400 - 50 = 350. A side grip moves one edge and keeps the opposite one:
  // the left edge stops at the right edge 149, which leaves width 1.
  Window* w = child(root, "Mover", 100, 100, 50, 40);
  switchOn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->setBounds(100, 100, 50, 40);
    design().selectWindow(w);
    drag(c.pressX, c.pressY, c.toX, c.toY, c.modifiers);
    EXPECT_EQ(c.expected, w->getRect()) << Rect::toString(w->getRect()).StdString();
    EXPECT_EQ(nullptr, frame->getCaptureWindow()) << "the release ends the capture";
  }
}

TEST_F(DesignModeTest, CommandClickTogglesAndRubberBandSelects) {
  Window* a = child(root, "A", 10, 10, 20, 20);
  Window* b = child(root, "B", 60, 10, 20, 20);
  Window* c = child(root, "C", 200, 200, 20, 20);
  switchOn();
  press(15, 15);
  release(15, 15);
  press(65, 15, UI::EventFlagCommand);
  release(65, 15);
  EXPECT_EQ((std::vector<Window*>{a, b}), design().getSelection());
  press(65, 15, UI::EventFlagCommand);
  release(65, 15);
  EXPECT_EQ((std::vector<Window*>{a}), design().getSelection()) << "Command-click on a selected window";

  // Option-drag: a band over A and B inside the root (their container).
  press(5, 5, 0x40);
  // The band covers 5..70 by 5..20 and so cuts through both windows: touching is enough to be
  // selected. The selection is checked before the release, since it already follows the move.
  moveTo(70, 20, 0x40);
  EXPECT_EQ((std::vector<Window*>{a, b}), design().getSelection());
  release(70, 20);
  (void)c;
}

TEST_F(DesignModeTest, DoubleClickAddsGuidesAndAPressGrabsThem) {
  switchOn();
  // A vertical guide takes the x of the click; the y plays no part. With Option held, below, the y
  // of 70 makes a horizontal one.
  frame->handleMouseEvent(UI::MouseLeftDoubleClick, Point(120, 50), UI::EventFlagButton, 0);
  ASSERT_EQ(1u, design().getVerticalGuides().size());
  EXPECT_EQ(120, design().getVerticalGuides()[0]);
  platform().setModifiers(0x40);
  frame->handleMouseEvent(UI::MouseLeftDoubleClick, Point(10, 70), UI::EventFlagButton, 0);
  platform().setModifiers(0);
  ASSERT_EQ(1u, design().getHorizontalGuides().size());
  EXPECT_EQ(std::vector<int>{70}, design().getSelectedGuidePositions(1));
  EXPECT_TRUE(design().getSelectedGuidePositions(0).empty()) << "the new guide replaces the guide selection";

  // The guide goes to the pointer instead of keeping the 3 pixels between them: it ends at 160,
  // not at 157.
  drag(123, 200, 160, 200);  // within 4 pixels of the vertical guide
  EXPECT_EQ(160, design().getVerticalGuides()[0]);
  drag(160, 200, 900, 200);
  EXPECT_EQ(399, design().getVerticalGuides()[0]) << "clamped to the frame";
}

// ---- Destroyed windows ---------------------------------------------------------------------

TEST_F(DesignModeTest, DestroyedWindowsAreDroppedEverywhere) {
  Window* a = child(root, "A", 10, 10, 40, 40);
  Window* b = child(root, "B", 100, 10, 40, 40);
  Window* inner = child(b, "Inner", 5, 5, 10, 10);
  switchOn();
  press(20, 20);
  release(20, 20);
  // From here on B is put in four places that hold a window: the selection, an armed drag, the
  // hover window and the reparent list.
  press(120, 40, UI::EventFlagShift);
  release(120, 40);
  ASSERT_EQ(2u, design().getSelection().size());
  press(120, 40, UI::EventFlagCommand);  // arms a single drag of B
  frame->mouseEntered();
  pointAt(125, 45);
  platform().setModifiers(UI::EventFlagCommand);
  frame->handleMouseEvent(UI::MouseMove, Point(125, 45), UI::EventFlagButton, 0);
  design().updateHoverWindow();
  ASSERT_EQ(b, design().getHoverWindow());
  design().beginReparent({a, b});

  delete b;  // by code, while it is selected, dragged and hovered
  EXPECT_EQ((std::vector<Window*>{a}), design().getSelection());
  EXPECT_EQ(nullptr, design().getHoverWindow());
  EXPECT_EQ(0u, design().getKnownWindows().count(b));
  EXPECT_EQ(0u, design().getKnownWindows().count(inner));
  EXPECT_EQ((std::vector<Window*>{a}), aid().getSelection());

  // Everything that would touch B runs again: moves, the release, paint.
  frame->handleMouseEvent(UI::MouseMove, Point(140, 60), UI::EventFlagButton, 0);
  release(140, 60);
  frame->invalidateRect(Rect(0, 399, 0, 299));
  frame->paint(true);
  design().updateHoverWindow();
  drag(20, 20, 30, 30);
  EXPECT_EQ(Rect(20, 59, 20, 59), a->getRect());
}

TEST_F(DesignModeTest, AWindowMovedToAnotherFrameTakesItsSubtreeOutOfDesignMode) {
  Window* panel = child(root, "Panel", 100, 10, 100, 100);
  Window* inner = child(panel, "Inner", 5, 5, 10, 10);
  Window* deeper = child(inner, "Deeper", 1, 1, 4, 4);
  Window* a = child(root, "A", 10, 10, 40, 40);
  switchOn();
  design().setSelection({a, inner, deeper});
  // The undo below runs after Panel is deleted, so the snapshot's entries for the windows that
  // left must be gone by then.
  design().pushUndoSnapshot();
  std::vector<Window*> removed;
  ScopedConnection c = aid().windowRemoved.connect([&removed](Window* w) { removed.push_back(w); });

  UI::Frame other(canvas.get(), Point(0, 0), Rect(0, 199, 0, 199));
  panel->setParent(nullptr, &other);
  EXPECT_EQ((std::vector<Window*>{a}), design().getSelection());
  EXPECT_EQ(0u, design().getKnownWindows().count(inner));
  EXPECT_EQ(0u, design().getKnownWindows().count(deeper));
  // Reported from the innermost window outwards, children before their parent.
  EXPECT_EQ((std::vector<Window*>{deeper, inner, panel}), removed) << "the aid hears of every window that left";

  delete panel;  // in the other frame: this design mode hears nothing more of it
  design().undo();
  frame->invalidateRect(Rect(0, 399, 0, 299));
  frame->paint(true);
  drag(20, 20, 30, 30);
  EXPECT_EQ(Rect(20, 59, 20, 59), a->getRect());
}

TEST_F(DesignModeTest, ReparentingInsideTheFrameKeepsTheWindowKnown) {
  Window* a = child(root, "A", 10, 10, 40, 40);
  Window* b = child(root, "B", 100, 10, 100, 100);
  switchOn();
  design().selectWindow(a);
  a->setParent(b);
  EXPECT_EQ(1u, design().getKnownWindows().count(a));
  EXPECT_EQ((std::vector<Window*>{a}), design().getSelection());
}

// ---- Placement --------------------------------------------------------------------------

TEST_F(DesignModeTest, PlacementPutsTheNewWindowAtTheClickAndRefusesUnknownTypes) {
  Window* panel = child(root, "Panel", 100, 100, 200, 100);
  switchOn();
  int ended = 0;
  aid().placementEnded.connect([&ended]() { ++ended; });

  // The type is looked up at the click and not here: the placement starts and prompts as for a
  // known type, then ends without a window. placementEnded is emitted for this failure as well, so
  // its count is 1 now and 2 after the second placement.
  design().beginPlacement(String("NoSuchType"), panel, String("Ghost"));
  EXPECT_EQ("Click to place the new NoSuchType 'Ghost'", aid().status);
  press(150, 150);
  release(150, 150);
  EXPECT_FALSE(design().isPromptActive());
  EXPECT_EQ(1, ended);
  EXPECT_EQ(0u, panel->getChildCount()) << "nothing was made";
  EXPECT_EQ("Cannot create a window of type NoSuchType", aid().status);

  canvas->getWindowFactory()->registerType(
      String("Plain Test Window"),
      [](UI::Frame* f, Window* p, const String& n) {
        Window* w = new Window(f, p, n);
        w->setBounds(0, 0, 30, 20);
        return w;
      },
      typeid(Window));
  design().beginPlacement(String("Plain Test Window"), panel, String("New One"));
  // In the panel's coordinates the click is (190, 50). A width of 30 would reach 219 and the panel
  // ends at 199, so the left edge goes back to 170.
  press(290, 150);  // would stick out of the panel on the right
  release(290, 150);
  Window* made = panel->findChild(String("New One"));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(Rect(170, 199, 50, 69), made->getRect());
  EXPECT_EQ((std::vector<Window*>{made}), design().getSelection());
  EXPECT_EQ(2, ended);
}

}  // namespace

// ---- Overlay ---------------------------------------------------------------------------

class DesignOverlayTest : public DesignModeTest {
 protected:
  // Paints the whole frame and returns its pixels.
  golden::Pixels paintFrame() {
    frame->invalidateRect(Rect(0, 399, 0, 299));
    frame->paint(true);
    UI::MemoryDrawContext* dc = frame->getMemoryDrawContext();
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_NE(nullptr, dc);
    const std::shared_ptr<UI::Native::DIBSection> buffer = dc->getDIBSection();
    return golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                              static_cast<int>(buffer->getStride()));
  }
  // Rows follow one another without gaps: in a 400 wide picture (120, 150) is entry 150 * 400 +
  // 120 = 60120. The caller keeps x and y inside the picture.
  static uint32_t at(const golden::Pixels& p, int x, int y) {
    return p.argb[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
  }
  // Starts at the first pixel of r and steps by the full picture's width per row. Both ends of r
  // count, so Rect(280, 320, 198, 222) gives 41 x 25 pixels.
  static golden::Pixels crop(const golden::Pixels& p, const Rect& r) {
    return golden::copyPixels(p.argb.data() + r.top * p.width + r.left, r.width(), r.height(), p.width);
  }
};

TEST_F(DesignOverlayTest, SelectionFramesTakeTheWindowsColoursAndGrips) {
  useTestFonts();
  // Made directly and not through child(), which would mark it factory-made; this one must stay an
  // ordinary window.
  Window* plain = new Window(frame, root, "Plain");
  plain->setBounds(20, 20, 40, 30);
  Window* noGeometry = new Window(frame, root, "No Geometry");
  noGeometry->setBounds(100, 20, 40, 30);
  noGeometry->setDynamicLayout(Window::LayoutCodeMadeNoGeometry);
  Window* made = new Window(frame, root, "Made");
  made->setBounds(200, 20, 40, 30);
  made->setCreatedByFactory(true);
  Window* fixed = new Window(frame, root, "Fixed");
  fixed->setBounds(20, 100, 40, 30);
  fixed->setFixedWidth(40);
  switchOn();

  const golden::Pixels before = paintFrame();
  EXPECT_EQ(before.argb, paintFrame().argb);
  design().setSelection({plain, noGeometry, made, fixed});
  const golden::Pixels p = paintFrame();
  // F is the window grown by one pixel; the outline runs along it.
  EXPECT_EQ(0xFFFFFF00u, at(p, 19 + 10, 19)) << "ordinary window: yellow";
  EXPECT_EQ(0xFFFF0000u, at(p, 99 + 10, 19)) << "no-geometry window: red";
  EXPECT_EQ(0xFF00FFFFu, at(p, 199 + 10, 19)) << "factory-made window: cyan";
  // Corner grips (5 x 5 around F's corners) and middle grips.
  EXPECT_EQ(0xFFFFFF00u, at(p, 19 + 2, 19 + 2));
  // Plain covers 20..59 by 20..49, so F is 19..60 by 19..50; a grip is centred on its corner and
  // (62, 52) is its outermost pixel.
  EXPECT_EQ(0xFFFFFF00u, at(p, 60 + 2, 50 + 2));
  EXPECT_EQ(0xFFFFFF00u, at(p, 19 - 2, 19 + 16)) << "middle grip of the left side";
  EXPECT_EQ(0xFFFFFF00u, at(p, 19 + 21, 19 - 2)) << "middle grip of the top side";
  EXPECT_EQ(before.argb[0], at(p, 19 - 2, 99 + 16)) << "fixed width: no grip in the middle of the left side";
  EXPECT_EQ(0xFFFFFF00u, at(p, 19 + 21, 99 - 2)) << "fixed width keeps the top grip";
  EXPECT_EQ(before.argb[0], at(p, 40, 35)) << "the inside is left alone";

  // Off, nothing of it is painted.
  platform().setCapsLock(false);
  // Nothing calls onIdle after Caps Lock is released: the paint itself has to notice and switch
  // off.
  EXPECT_EQ(before.argb, paintFrame().argb);
}

TEST_F(DesignOverlayTest, APaintThatSwitchesDesignModeOffLeavesNoOverlayBehind) {
  frame->setBackgroundColor(checked_value<unsigned int>(0xFF202020u));
  switchOn();
  frame->handleMouseEvent(UI::MouseLeftDoubleClick, Point(120, 50), UI::EventFlagButton, 0);
  ASSERT_EQ(0xFF00FFFFu, at(paintFrame(), 120, 150)) << "the selected guide is drawn";
  // Caps Lock released; the next paint, for a corner far from the guide, is the
  // first to see it and must take the guide's strip along.
  platform().setCapsLock(false);
  frame->invalidateRect(Rect(0, 4, 0, 4));
  frame->paint(true);
  EXPECT_FALSE(design().isActive());
  UI::MemoryDrawContext* dc = frame->getMemoryDrawContext();
  ASSERT_NE(nullptr, dc);
  // The buffer is read directly. paintFrame would make the whole frame invalid and so wipe the
  // guide by itself, whatever the small paint did.
  const std::shared_ptr<UI::Native::DIBSection> buffer = dc->getDIBSection();
  const golden::Pixels p = golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                                              static_cast<int>(buffer->getStride()));
  EXPECT_EQ(0xFF202020u, at(p, 120, 150)) << "the guide of the switched-off design mode is still on screen";
}

TEST_F(DesignOverlayTest, RubberBandLabelReadsItsSize) {
  useTestFonts();
  switchOn();
  const golden::Pixels empty = paintFrame();
  press(300, 200, 0x40);
  moveTo(300, 200, 0x40);
  golden::Pixels p = paintFrame();
  EXPECT_EQ(crop(empty, Rect(270, 330, 201, 216)).argb, crop(p, Rect(270, 330, 201, 216)).argb)
      << "a 1 x 1 band draws no label";
  EXPECT_EQ(0xFFC8C8C8u, at(p, 300, 200));

  moveTo(300, 204, 0x40);
  p = paintFrame();
  EXPECT_EQ(0xFFC8C8C8u, at(p, 300, 204));
  EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/design_rubber_band_1x5.png",
                                    TAVRO_GOLDEN_OUTPUT_DIR, crop(p, Rect(280, 320, 198, 222)), 2));
  release(300, 204);
}

TEST_F(DesignOverlayTest, SpacingIndicatorsJoinAlignedEdgesOfTheHoverWindow) {
  useTestFonts();
  // A covers 20..59 and S 100..139 in the same rows 50..79, which leaves a gap of 40 columns,
  // 60..99.
  Window* a = new Window(frame, root, "A");
  a->setBounds(20, 50, 40, 30);
  Window* s = new Window(frame, root, "S");
  s->setBounds(100, 50, 40, 30);
  switchOn();
  design().setSelection({a, s});
  frame->mouseEntered();
  pointAt(30, 60);
  platform().setModifiers(UI::EventFlagCommand);
  design().updateHoverWindow();
  ASSERT_EQ(a, design().getHoverWindow());
  const golden::Pixels p = paintFrame();
  // Cleared only after the paint, so that Command is still held while the indicators are drawn.
  platform().setModifiers(0);
  // Tops, centres and bottoms are equal: three green lines across the gap 60..99.
  for (int row : {50, 65, 79}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(0xFF00FF00u, at(p, 62, row));
    EXPECT_EQ(0xFF00FF00u, at(p, 97, row));
  }
  EXPECT_EQ(0xFFFFFFFFu, at(p, 40, 49)) << "the hover frame is white";
  // The gap's label (40) sits above the first line in a dark box.
  bool bLabel = false;
  for (int x = 70; x < 90; ++x)
    for (int y = 30; y < 48; ++y)
      if (at(p, x, y) != 0xFF000000u) bLabel = true;
  EXPECT_TRUE(bLabel);

  // A drag hides the hover frame.
  press(30, 60, UI::EventFlagCommand);
  const golden::Pixels dragging = paintFrame();
  EXPECT_NE(0xFFFFFFFFu, at(dragging, 40, 49));
  release(30, 60);
}

TEST_F(DesignModeTest, PaletteEditorOpensOnceOnItsOwnSuppressedFrame) {
  canvas->openPaletteEditor(root);
  EXPECT_EQ(nullptr, canvas->getPaletteEditorHostWindow()) << "nothing without the design tools' factory";
  int made = 0;
  // Set for all canvases and holding a reference to the local counter, so it must be taken back
  // before the test ends.
  UI::Canvas::setPaletteEditorFactory([&made](UI::Frame* f, const std::shared_ptr<Util::ConfigFile>& prefs) {
    ++made;
    EXPECT_NE(nullptr, prefs.get());
    return new Window(f, nullptr, "Palette Editor Stand-in");
  });
  canvas->openPaletteEditor(root);
  UI::Native::HostWindow* host = canvas->getPaletteEditorHostWindow();
  ASSERT_NE(nullptr, host);
  EXPECT_EQ("PaletteEditor Host Window", host->getName().StdString());
  EXPECT_TRUE(host->isVisible());
  EXPECT_TRUE(host->getFrame()->isDesignSuppressed());
  ASSERT_NE(nullptr, host->getFrame()->getRootWindow());
  EXPECT_EQ("Palette Editor Stand-in", host->getFrame()->getRootWindow()->getName().StdString());
  host->hide();
  // The second call finds the host window still there: made stays 1 and the hidden window is shown
  // again.
  canvas->openPaletteEditor(root);
  EXPECT_EQ(host, canvas->getPaletteEditorHostWindow());
  EXPECT_TRUE(host->isVisible()) << "an open editor is only shown again";
  EXPECT_EQ(1, made);
  UI::Canvas::setPaletteEditorFactory(nullptr);
}
