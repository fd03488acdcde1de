#include "ui/core/ScopedCursor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using UI::Cursor;
using UI::NativeCursor;
using UI::NativeCursorPtr;

// A platform with every standard shape that keeps the current cursor.
class KeepingPlatform : public UI::CursorPlatform {
 public:
  KeepingPlatform() {
    // ShapeImage is the loop's bound and the array's size, so it has no entry of its own and must
    // not be asked for as a standard shape. Each shape gets one shared object, which lets the
    // tests compare cursors by pointer.
    for (int s = 0; s < NativeCursor::ShapeImage; ++s)
      standard[s] = std::make_shared<NativeCursor>(static_cast<NativeCursor::Shape>(s));
  }
  NativeCursorPtr getStandardCursor(NativeCursor::Shape shape) override { return standard[shape]; }
  NativeCursorPtr getCurrentCursor() const override { return current; }
  void setCurrentCursor(const NativeCursorPtr& cursor) override { current = cursor; }
  void getMouseLocation(double& x, double& y) const override { x = y = 0; }
  double getFirstScreenHeight() const override { return 0; }

  NativeCursorPtr standard[NativeCursor::ShapeImage];
  NativeCursorPtr current;
};

class ScopedCursorTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so platform exists before its address is installed.
  // The destructor body puts the earlier platform back before platform is destroyed.
  ScopedCursorTest() : previous(UI::setCursorPlatform(&platform)) {}
  ~ScopedCursorTest() override { UI::setCursorPlatform(previous); }
  KeepingPlatform platform;
  UI::CursorPlatform* previous;
};

TEST_F(ScopedCursorTest, ShowsItsCursorAndRestoresThePreviousOrTheGivenOne) {
  const struct {
    bool hadCursor;
    bool restorePrevious;
    NativeCursor::Shape after;
  } cases[] = {
      {true, true, NativeCursor::ShapeIBeam},        // the previous cursor comes back
      {false, true, NativeCursor::ShapeCrosshair},   // nothing was current: the restore cursor
      {true, false, NativeCursor::ShapeCrosshair},   // told to restore the given cursor
  };
  for (const auto& c : cases) {
    platform.current = c.hadCursor ? platform.standard[NativeCursor::ShapeIBeam] : nullptr;
    {
      UI::ScopedCursor scoped(Cursor(Cursor::PointingHand), Cursor(Cursor::Crosshair), c.restorePrevious);
      EXPECT_EQ(platform.current, platform.standard[NativeCursor::ShapePointingHand]);
    }
    EXPECT_EQ(platform.current, platform.standard[c.after]) << c.hadCursor << c.restorePrevious;
  }
}

TEST_F(ScopedCursorTest, NestedCursorsUnwindInOrder) {
  platform.current = platform.standard[NativeCursor::ShapeArrow];
  {
    UI::ScopedCursor outer{Cursor(Cursor::IBeam)};
    {
      // The inner object finds the I-beam current and the outer one found the arrow, so ending
      // them in reverse order brings back first the I-beam, then the arrow.
      UI::ScopedCursor inner{Cursor(Cursor::Crosshair)};
      EXPECT_EQ(platform.current, platform.standard[NativeCursor::ShapeCrosshair]);
    }
    EXPECT_EQ(platform.current, platform.standard[NativeCursor::ShapeIBeam]);
  }
  EXPECT_EQ(platform.current, platform.standard[NativeCursor::ShapeArrow]);
}

}  // namespace
