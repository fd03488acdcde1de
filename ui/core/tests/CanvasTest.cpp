/*
 * Pins down what a canvas owns and shares with its frames: fonts, palette, key-value objects,
 * commands, the text filter, input blocking, ticks and text cache roots. Tests on CanvasTest use a
 * bare canvas, which has no fonts until one is created or a frame is built on it. Tests on
 * CanvasFrameTest use the canvas, frame, host window and log of FrameFixture. Many checks compare
 * pointers rather than contents, because the point is that the same object is kept or handed back.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "app-frame/CommandManager.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/Palette.h"
#include "ui/graphics/Font.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;

namespace {

class CanvasTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so fonts, palette entries and filters
  // set in one test do not reach the next.
  UI::Canvas canvas{"CanvasTest", 7000, 0, "", "UI/Layout"};
};

class CanvasFrameTest : public FrameFixture {};

// Counts the calls that reach the token, so a test can tell nested entries from real acquisitions.
class CountingToken : public UI::CanvasUICodeToken {
 public:
  void acquire() override { ++acquired; }
  void release() override { ++released; }
  int acquired = 0;
  int released = 0;
};

}  // namespace

TEST_F(CanvasTest, FontLookupFallsBackToFontZeroUnlessStrict) {
  EXPECT_EQ(canvas.getFont(checked_value<unsigned>(3u)), nullptr);  // no fonts at all
  UI::FontDescription description;
  description.faceName = "DejaVu Sans";
  canvas.createFont(0, description);
  // Indices 1 to 4 stay empty, so index 3 below is a gap between two fonts that exist. An invalid
  // index and the gap both give font zero; the strict flag turns the gap into null.
  canvas.createFont(5, description);
  UI::Font* zero = canvas.getFont(checked_value<unsigned>(0u));
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(canvas.getFont(checked_value<unsigned>()), zero);
  EXPECT_EQ(canvas.getFont(checked_value<unsigned>(3u)), zero);
  EXPECT_EQ(canvas.getFont(checked_value<unsigned>(3u), true), nullptr);
  EXPECT_NE(canvas.getFont(checked_value<unsigned>(5u), true), zero);
}

// The standard fonts fill indices 0 to 5 that hold none; a font already set
// stays, and a second call changes nothing.
TEST_F(CanvasTest, DefaultFontsFillOnlyTheFreeIndices) {
  UI::FontDescription mine;
  mine.faceName = "Arial";
  mine.size = 20.0f;
  canvas.createFont(2, mine);
  // Remembered by pointer, so the later comparison shows that the font at index 2 was not
  // replaced, even by an equal one.
  UI::Font* kept = canvas.getFont(checked_value<unsigned>(2u), true);
  canvas.setDefaultFonts(1);
  for (unsigned i = 0; i < 6; ++i) EXPECT_NE(canvas.getFont(checked_value<unsigned>(i), true), nullptr) << i;
  EXPECT_EQ(canvas.getFont(checked_value<unsigned>(2u), true), kept);
  EXPECT_EQ(canvas.getFont(checked_value<unsigned>(6u), true), nullptr);
  // An unchanged generation shows that the second call created no font at all, which the pointer
  // check on index 5 alone could not show for the other indices.
  const uint64_t generation = canvas.getFontGeneration();
  UI::Font* five = canvas.getFont(checked_value<unsigned>(5u), true);
  canvas.setDefaultFonts(1);
  EXPECT_EQ(canvas.getFontGeneration(), generation);
  EXPECT_EQ(canvas.getFont(checked_value<unsigned>(5u), true), five);
}

TEST_F(CanvasTest, FallbackFontsAreMadeOnceAndBeyondTwoGiveFontZero) {
  UI::Font* f0 = canvas.getFallbackFont(checked_value<unsigned>(0u));
  ASSERT_NE(f0, nullptr);
  EXPECT_EQ(canvas.getFallbackFont(checked_value<unsigned>(0u)), f0);
  // Index 7 lies past the last fallback index, 2, and gives the same object as index 0.
  EXPECT_EQ(canvas.getFallbackFont(checked_value<unsigned>(7u)), f0);
  UI::Font* f2 = canvas.getFallbackFont(checked_value<unsigned>(2u));
  EXPECT_NE(f2, f0);
}

TEST_F(CanvasTest, FirstFrameGivesTheDefaultFontsAndASecondKeepsThem) {
  {
    UI::Frame first(&canvas, Point(0, 0), Rect(0, 9, 0, 9));
    UI::Font* f = canvas.getFont(checked_value<unsigned>(0u), true);
    ASSERT_NE(f, nullptr);
    // Indices 0 and 2 share one font object after the first frame, while a strict lookup of index
    // 3 finds nothing. This is a smaller set than setDefaultFonts(1) makes, which fills 0 to 5.
    EXPECT_EQ(canvas.getFont(checked_value<unsigned>(2u), true), f);
    EXPECT_EQ(canvas.getFont(checked_value<unsigned>(3u), true), nullptr);
    UI::Frame second(&canvas, Point(0, 0), Rect(0, 9, 0, 9));
    EXPECT_EQ(canvas.getFont(checked_value<unsigned>(0u), true), f);
  }
}

TEST_F(CanvasTest, KeyValueObjectsKeepTheirFirstValue) {
  int a = 1, b = 2;
  canvas.registerKeyValueObject("dsp", &a);
  canvas.registerKeyValueObject("dsp", &b);
  // The stored value is an int*, so the cast must name exactly that type; boost::any_cast throws
  // on any other. Getting &a shows that the second registration was ignored.
  EXPECT_EQ(boost::any_cast<int*>(canvas.valueForKey("dsp")), &a);
  EXPECT_TRUE(canvas.valueForKey("meter").empty());
  EXPECT_EQ(canvas.allKeys(), (std::set<String>{"dsp"}));
  UI::Frame frame(&canvas, Point(0, 0), Rect(0, 9, 0, 9));
  // The frame has registered nothing itself, so this value comes from its canvas.
  EXPECT_EQ(boost::any_cast<int*>(frame.valueForKey("dsp")), &a);
  canvas.unregisterKeyValueObject("dsp");
  EXPECT_TRUE(canvas.valueForKey("dsp").empty());
}

TEST_F(CanvasTest, PaletteCallsForwardAndDoNothingWithoutPalette) {
  canvas.setPaletteColor("Back", 0xFF112233);
  EXPECT_EQ(canvas.getPaletteColor("Back").get(), 0xFF112233u);
  canvas.setPaletteInt("Gap", checked_value<int>(4));
  // Setting an invalid value removes the entry, so "Gap" goes from 4 to absent.
  canvas.setPaletteInt("Gap", checked_value<int>());
  EXPECT_FALSE(canvas.hasPaletteInt("Gap"));
  std::vector<String> names{"kept"};
  canvas.getPaletteColorNames(names);
  // Names are appended to the caller's vector, so "kept" stays in front.
  EXPECT_EQ(names, (std::vector<String>{"kept", "Back"}));
  canvas.setPalette(nullptr);
  // Without a palette the setter has no effect, and the getters report an absent or invalid value.
  canvas.setPaletteColor("Back", 1);
  EXPECT_FALSE(canvas.hasPaletteColor("Back"));
  EXPECT_FALSE(canvas.getPaletteAlpha("X").valid());
  canvas.setPalette(new UI::Palette());
}

TEST_F(CanvasTest, PaintingStackPopsOnlyItsTop) {
  // These are made-up addresses, not windows. The test holds only while the stack stores and
  // compares the pointers without following them.
  auto* a = reinterpret_cast<UI::Window*>(0x10);
  auto* b = reinterpret_cast<UI::Window*>(0x20);
  canvas.pushPaintingWindow(a);
  canvas.pushPaintingWindow(b);
  // Popping a while b is on top changes nothing; the next check still finds b.
  canvas.popPaintingWindow(a);
  EXPECT_EQ(canvas.getPaintingWindow(), b);
  canvas.popPaintingWindow(b);
  EXPECT_EQ(canvas.getPaintingWindow(), a);
}

TEST_F(CanvasTest, TextFilterAppliesToEveryText) {
  EXPECT_EQ(canvas.filterText("abc"), String("abc"));
  canvas.setTextFilter([](const String& s) { return s.ToUpper(); });
  EXPECT_TRUE(canvas.hasTextFilter());
  EXPECT_EQ(canvas.filterText("abc"), String("ABC"));
  // A null filter clears the current one, after which hasTextFilter is false again.
  canvas.setTextFilter(nullptr);
  EXPECT_FALSE(canvas.hasTextFilter());
}

TEST_F(CanvasTest, CommandsRunThroughTheCommandManager) {
  Command::CommandManager::CommandDescription description;
  bool bCalled = false;
  // The handler captures bCalled by reference, so that variable has to outlive every execution of
  // the command; here both end with the test.
  canvas.getCommandManager()->registerCommand("Test.Run", description)
      .connect([&bCalled](const Command::CommandInvocation&, bool& handled) {
        bCalled = true;
        handled = true;
      });
  EXPECT_TRUE(canvas.executeCommand("Test.Run", nullptr));
  EXPECT_TRUE(bCalled);
  EXPECT_FALSE(canvas.executeCommand("Test.Unknown", nullptr));
}

TEST_F(CanvasTest, DefaultOptionsMakeNoStringWidthCache) {
  EXPECT_EQ(canvas.getStringWidthCache(), nullptr);
  EXPECT_NE(canvas.getTranslator(), nullptr);
  EXPECT_EQ(canvas.getTranslator(), canvas.getTranslator());
}

TEST(CanvasUICodeTokenTest, OnlyTheOutermostEntryAcquiresAndReleases) {
  CountingToken token;
  {
    UI::ScopedUICode outer(&token);
    // The nesting goes 0, 1, 2 while acquire runs once. On leaving the block inner goes first,
    // from 2 to 1 without a release, then outer goes from 1 to 0 and releases once.
    UI::ScopedUICode inner(&token);
    EXPECT_EQ(token.acquired, 1);
    EXPECT_EQ(token.getNesting(), 2);
  }
  EXPECT_EQ(token.released, 1);
  EXPECT_EQ(token.getNesting(), 0);
}

TEST_F(CanvasFrameTest, InputBlockersNestAndSkipFramesWithoutViewOrDestroyed) {
  UI::Frame viewless(canvas.get(), Point(0, 0), Rect(0, 9, 0, 9));
  // Ownership is taken out of the smart pointer because the test deletes this host itself, in the
  // middle of the blockers' lifetime.
  RecordingHostWindow* second = openHost("Second", Rect(0, 9, 0, 9)).release();
  UI::Frame* secondFrame = second->getFrame();
  {
    UI::Canvas::InputBlocker outer(canvas.get(), nullptr);
    // The second argument is the frame to leave out. The null in outer leaves none out, while
    // inner skips frame, so frame is blocked once and secondFrame twice.
    UI::Canvas::InputBlocker inner(canvas.get(), frame);
    EXPECT_EQ(frame->getInputBlockDepth(), 1);
    EXPECT_EQ(secondFrame->getInputBlockDepth(), 2);
    EXPECT_EQ(viewless.getInputBlockDepth(), 0);
    // After the move the blockers end in the order moved, inner, outer, and by then the second
    // frame is gone. The releases must cope with both an emptied blocker and a destroyed frame.
    UI::Canvas::InputBlocker moved(std::move(inner));
    delete second;  // destroyed before the blockers are released
  }
  EXPECT_EQ(frame->getInputBlockDepth(), 0);
}

TEST_F(CanvasFrameTest, TickRunsEveryFrameIncludingOnesAddedDuringTheTick) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  frame->addTimer(w, 0);
  // Declared outside the hook so that the new frame outlives the callback that creates it and is
  // still there for the rest of the tick.
  std::unique_ptr<UI::Frame> added;
  std::vector<std::string> order;
  w->onTimerHook = [&](unsigned) {
    // The guard creates the late frame only once, however often the timer fires.
    if (!added) {
      added = std::make_unique<UI::Frame>(canvas.get(), Point(0, 0), Rect(0, 9, 0, 9));
      auto* late = new ProbeWindow(added.get(), nullptr, "Late", &log);
      added->addTimer(late, 0);
    }
  };
  canvas->tick();
  // Both windows write to the same log, so it shows order as well as count. Each timer has id 1
  // because ids are counted per frame.
  EXPECT_EQ(log, (std::vector<std::string>{"W:timer1", "Late:timer1"}));
}

TEST_F(CanvasFrameTest, ParentViewIsTheMainWindowsWhenItIsOursElseTheDefaultFrames) {
  EXPECT_EQ(canvas->getParentNativeView(), nullptr);
  canvas->setDefaultFrame(frame);
  EXPECT_EQ(canvas->getParentNativeView(), host->getNativeView());
  std::unique_ptr<RecordingHostWindow> mainHost = openHost("Main", Rect(0, 9, 0, 9));
  RecordingHostWindow& main = *mainHost;
  UI::Native::setMainWindowContentView(main.getNativeView());
  // The main window's view now wins over the default frame, since its host was opened on this
  // canvas.
  EXPECT_EQ(canvas->getParentNativeView(), main.getNativeView());
  UI::Canvas otherCanvas("Other", 0, 0, "", "UI/Layout");
  // The same main window does not count for another canvas, and with no default frame there the
  // result is null.
  EXPECT_EQ(otherCanvas.getParentNativeView(), nullptr);
  main.close();
  // Once the main host is closed, the answer falls back to the default frame's view.
  EXPECT_EQ(canvas->getParentNativeView(), host->getNativeView());
}

// A text cache root that is destroyed leaves the canvas's roots: the fonts
// look owners up through them while they draw.
TEST_F(CanvasFrameTest, ADestroyedTextCacheRootIsForgotten) {
  UI::Window* kept = new UI::Window(frame, nullptr, "Kept");
  UI::Window* gone = new UI::Window(frame, nullptr, "Gone");
  UI::Window* child = new UI::Window(frame, gone, "Child");
  canvas->setTextCacheRoot(kept, true);
  canvas->setTextCacheRoot(gone, true);
  UI::Window* owner = nullptr;
  EXPECT_TRUE(canvas->findTextCacheOwner(child, owner));
  // The child is not a root itself; the search goes up to its parent and returns that through the
  // out parameter.
  EXPECT_EQ(owner, gone);
  delete gone;
  EXPECT_EQ(canvas->getTextCacheRoots(), std::vector<UI::Window*>{kept});
  // A new window may be allocated at the address just freed, so a stale root entry could be
  // mistaken for it. The lookup must come back invalid.
  UI::Window* later = new UI::Window(frame, nullptr, "Later");
  EXPECT_FALSE(canvas->findTextCacheRoot(later).valid());
  delete later;
  delete kept;
  EXPECT_TRUE(canvas->getTextCacheRoots().empty());
}
