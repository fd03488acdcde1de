/*
 * Drives a two-state button from both ends, by clicks and by setting its bool parameter, and
 * checks the value, the order of the emitted events and what gets drawn. Four faces, a caption
 * with four colours, overlays and a pulsing overlay follow the value and the pressed look. The
 * pulse depends on a separate timer window, which the button joins while it is on and which may be
 * deleted before it. The last test makes the button and its pixmap relative through the window
 * factory.
 */
#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/core/UIClock.h"
#include "ui/core/WindowAnimator.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::OnOffButton;
using UI::PixmapButton;
using UI::Point;
using UI::Rect;

// Counts the gesture calls. The overrides do not call the base class, so a test that needs an open
// gesture sets grabbed itself.
class CountingBool : public Controller::BoolParamMemory {
 public:
  // The default is separate from the initial value, so a test can start away from it and watch it
  // being restored.
  explicit CountingBool(bool initial, bool defaultValue = false) : BoolParamMemory(initial), m_default(defaultValue) {}
  void beginGrab() override { ++grabs; }
  void endGrab() override { ++ends; }
  bool getDefault() const override { return m_default; }
  int grabs = 0, ends = 0;

 private:
  bool m_default;
};

std::shared_ptr<UI::DIBits> bitmap(int w, int h, unsigned color) { return UI::DIBits::create(UI::Size(w, h), color); }

class OnOffButtons : public widget_test::WidgetFixture {
 protected:
  OnOffButtons() { useTestFonts(); }
  OnOffButton* make(Controller::BoolParam* param) {
    // The parameter belongs to the test and the button gets a plain pointer to it. Both signals
    // write into one list, which is what makes their order visible.
    auto* b = new OnOffButton(frame, root, "Bypass", param);
    b->setImages(on, onPressed, off, offPressed);
    b->setPosition(10, 10);
    b->getUndoStepSignal().connect(b, [this](const String& s) { events.push_back("undo " + s.StdString()); });
    b->toggled.connect(b, [this]() { events.push_back("toggled"); });
    return b;
  }
  // Each face has its own width, 30 to 33, so a test can tell by the width which one is shown. The
  // off face is 32 wide, and that becomes the width of the button.
  std::shared_ptr<UI::DIBits> on = bitmap(30, 20, 0xFF00FF00u), onPressed = bitmap(31, 20, 0xFF008000u),
                              off = bitmap(32, 20, 0xFF404040u), offPressed = bitmap(33, 20, 0xFF202020u);
  std::vector<std::string> events;
};

TEST_F(OnOffButtons, AClickInvertsAsOneGestureThenNamesTheEdit) {
  CountingBool param(false);
  OnOffButton* b = make(&param);
  EXPECT_EQ(32, b->getWidth());
  b->setProperty<String>("UndoPrefix", String("Bypass"));
  b->click();
  EXPECT_TRUE(param.get());
  EXPECT_EQ(1, param.grabs);
  EXPECT_EQ(1, param.ends);
  EXPECT_FALSE(param.grabbed);
  EXPECT_EQ((std::vector<std::string>{"toggled", "undo Bypass: On"}), events);

  // Inside a gesture that is already open: no second pair.
  param.grabbed = true;
  // The value still flips, but whoever opened the gesture closes it, so the count of grabs stays
  // at 1.
  b->click();
  EXPECT_FALSE(param.get());
  EXPECT_EQ(1, param.grabs);
  param.grabbed = false;

  events.clear();
  // The parameter is already off after the second click, so this is no change and emits nothing.
  // Turning it on emits toggled but no undo step, although the prefix is still set.
  b->setOn(false);
  EXPECT_TRUE(events.empty());
  b->setOn(true);
  EXPECT_EQ(std::vector<std::string>{"toggled"}, events);
  // An empty prefix leaves the edit without a name, and then a click emits no undo step.
  b->setProperty<String>("UndoPrefix", String(""));
  events.clear();
  b->click();
  EXPECT_EQ(std::vector<std::string>{"toggled"}, events);
}

TEST_F(OnOffButtons, OptionClickRestoresTheDefaultWithoutToggled) {
  CountingBool param(true, false);
  OnOffButton* b = make(&param);
  b->setProperty<String>("UndoPrefix", String("Solo"));
  // The modifier state is set around the press and release and cleared afterwards, so that it
  // cannot leak into later events.
  const auto optionClick = [&]() {
    setModifierKeys(0x40);
    mouse(UI::MouseLeftDown, 15, 15, 0);
    mouse(UI::MouseLeftUp, 15, 15, 0);
    setModifierKeys(0);
  };
  optionClick();
  EXPECT_FALSE(param.get());
  EXPECT_EQ(std::vector<std::string>{"undo Solo: Off"}, events);
  events.clear();
  EXPECT_EQ(1, param.grabs);
  // The parameter now holds its default of false, so the second click has nothing to restore.
  optionClick();
  EXPECT_FALSE(param.get());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(1, param.grabs) << "the default it holds opens no gesture";
}

TEST_F(OnOffButtons, FacesAndCaptionColoursFollowValueAndPressedLook) {
  CountingBool param(true);
  OnOffButton* b = make(&param);
  b->setCaptionWithColors("S", 0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 2, -1);
  struct Case {
    bool value, pressed;
    std::shared_ptr<UI::DIBits> face;
    unsigned caption;
  };
  // The rows run in the order of the setImages arguments: on, on pressed, off, off pressed. The
  // last number is the low byte of the expected caption colour.
  const Case cases[] = {{true, false, on, 1}, {true, true, onPressed, 2}, {false, false, off, 3}, {false, true, offPressed, 4}};
  for (const Case& c : cases) {
    param.set(c.value);
    b->setPressed(c.pressed);
    std::shared_ptr<UI::Image> face = b->getFaceImage();
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(c.face->getWidth(), face->getWidth());
    widget_test::RecordingDrawContext dc;
    b->draw(dc);
    ASSERT_EQ(1u, dc.texts.size());
    EXPECT_EQ(0xFF000000u | c.caption, dc.texts[0].color);
    UI::Font* font = canvas->getFont();
    // The caption is centred in the 32 x 20 button, not in the face shown, and then moved by (2,
    // -1). The same point holds for the pressed rows, so the caption does not sink with the
    // button.
    EXPECT_EQ(Point((32 - font->getTextWidth(String("S"))) / 2 + 2, (20 - font->getLineHeight()) / 2 - 1),
              dc.texts[0].at);
  }
  // Only released faces: a pressed button shows none.
  b->setImages(on, nullptr, off, nullptr);
  // There is no fall back to the released face.
  b->setPressed(true);
  EXPECT_EQ(nullptr, b->getFaceImage());
  b->setPressed(false);
  // A release outside leaves the value.
  const bool before = param.get();
  mouse(UI::MouseLeftDown, 15, 15);
  EXPECT_TRUE(b->isPressed());
  mouse(UI::MouseLeftUp, 300, 250);
  EXPECT_EQ(before, param.get());
  // The off face fixes the size even after skins turned auto size off.
  b->setSkins("", "", "", "", 1, 1, 1, 1);
  EXPECT_FALSE(b->isAutoSize());
  b->setImages(on, onPressed, bitmap(40, 24, 0xFF000000u), offPressed);
  EXPECT_EQ(40, b->getWidth());
  EXPECT_EQ(24, b->getHeight());
}

TEST_F(OnOffButtons, OverlaysSitCentredOrWhereTheyAreToldAndSinkWhenPressed) {
  CountingBool param(false);
  OnOffButton* b = make(&param);  // 32 x 20
  auto offOverlay = bitmap(10, 6, 0xFFFFFFFFu), onOverlay = bitmap(8, 8, 0xFFFFFFFFu);
  struct Case {
    bool absolute, value, pressed;
    Point expected;
  };
  // Centred places the middle of the overlay at the middle of the button, (16, 10), plus the
  // offset: the 10 x 6 overlay lands at (16 + 1 - 5, 10 + 2 - 3) = (12, 9). Absolute takes the
  // point as the top left corner. In both modes the pressed look adds one pixel downwards.
  const Case cases[] = {
      {false, false, false, Point(16 + 1 - 5, 10 + 2 - 3)},
      {false, true, false, Point(16 - 1 - 4, 10 - 2 - 4)},
      {false, true, true, Point(16 - 1 - 4, 10 - 2 - 4 + 1)},
      {true, false, false, Point(1, 2)},
      {true, true, true, Point(-1, -2 + 1)},
  };
  for (const Case& c : cases) {
    if (c.absolute)
      b->setOverlays(offOverlay, onOverlay, Point(1, 2), Point(-1, -2));
    else
      b->setOverlaysCentred(offOverlay, onOverlay, Point(1, 2), Point(-1, -2));
    param.set(c.value);
    b->setPressed(c.pressed);
    // A point that no row expects, so a call that forgets to write it is noticed.
    Point at(99, 99);
    ASSERT_NE(nullptr, b->getOverlayImage(at));
    EXPECT_EQ(c.expected, at);
  }
  // The pixmap button's overlay setters do nothing here.
  b->setOverlays(nullptr, nullptr, Point(), Point());
  b->setOverlayBitmaps(onOverlay, onOverlay, Point(), Point());
  Point untouched(7, 7);
  EXPECT_EQ(nullptr, b->getOverlayImage(untouched));
  EXPECT_EQ(Point(7, 7), untouched);
}

TEST_F(OnOffButtons, ThePulseFollowsTheTimerWhileOnAndNeverDimsBelow95) {
  UI::ManualUIClock clock;
  CountingBool param(false);
  OnOffButton* b = make(&param);
  auto* timer = new UI::PulseOverlayTimer(frame, root, "Pulse");
  b->setPulseOverlay(timer, bitmap(6, 6, 0xFFFF0000u), nullptr, Point(3, 4), Point(3, 5));
  EXPECT_FALSE(b->isPulseRegistered());
  param.set(true);
  EXPECT_TRUE(b->isPulseRegistered());
  EXPECT_TRUE(timer->hasClient(b));
  // Gives the alpha of the last blit, or -1 when there was none. The faces do not appear among the
  // blits, since a button that is off gives -1 too.
  const auto pulseAlpha = [&]() -> int {
    widget_test::RecordingDrawContext dc;
    b->draw(dc);
    return dc.blits.empty() ? -1 : static_cast<int>(dc.blits.back().alpha);
  };
  EXPECT_EQ(255, pulseAlpha());
  // Into the fade-out: level 200, then 40.
  const auto runTo = [&](uint32_t ms) {
    // Steps one millisecond at a time with a tick after each, so the cycle never jumps past a
    // change of phase.
    const uint32_t end = clock.now() + ms;
    while (clock.now() < end) {
      clock.advance(1);
      frame->getAnimator()->tick();
    }
  };
  // The first half second is the steady phase at full level; the fade-out starts at its end.
  runTo(500);
  runTo(108);  // 255 x (1 - 108 / 500) = 199.9
  EXPECT_EQ(200, timer->getClientLevel(b));
  EXPECT_EQ(200, pulseAlpha());
  runTo(422 - 108);  // 255 x (1 - 422 / 500) = 39.8
  EXPECT_EQ(40, timer->getClientLevel(b));
  // The timer goes on reporting 40; the lower limit of 95 is applied by the button when it paints.
  EXPECT_EQ(95, pulseAlpha());
  param.set(false);
  EXPECT_FALSE(timer->hasClient(b));
  EXPECT_EQ(-1, pulseAlpha());

  // A timer that goes first leaves the button without it.
  param.set(true);
  delete timer;
  EXPECT_EQ(nullptr, b->getPulseTimer());
  EXPECT_FALSE(b->isPulseRegistered());
  EXPECT_EQ(-1, pulseAlpha());
  param.set(false);
  // With the overlay cleared, turning the value on no longer registers the button anywhere.
  b->setPulseOverlay(nullptr, nullptr, nullptr, Point(), Point());
  param.set(true);
  EXPECT_FALSE(b->isPulseRegistered());
}

TEST_F(OnOffButtons, LayoutsMakeBothButtonsAndImageNamesSizeAPixmapButton) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  auto* pixmap = dynamic_cast<PixmapButton*>(factory.create("PixmapButton", frame, root, "Logo"));
  ASSERT_NE(nullptr, pixmap);
  EXPECT_EQ(UI::Window::LayoutFactoryMade, pixmap->getDynamicLayout());
  EXPECT_EQ(String("Button"), pixmap->getTypeName());
  auto* toggle = dynamic_cast<OnOffButton*>(factory.create("OnOffButton", frame, root, "Toggle"));
  ASSERT_NE(nullptr, toggle);
  // No parameter was given here, yet the button still keeps a value that a click can invert.
  EXPECT_FALSE(toggle->isOn());
  toggle->click();
  EXPECT_TRUE(toggle->isOn());
  // Until there is a caption, the window's name serves as the accessibility text.
  EXPECT_EQ(String("Toggle"), toggle->getAccessibilityText());
  toggle->setCaption("Solo");
  EXPECT_EQ(String("Solo"), toggle->getAccessibilityText());

  pixmap->setImages(bitmap(17, 9, 0xFF112233u), bitmap(5, 5, 0xFF332211u));
  EXPECT_EQ(17, pixmap->getWidth());
  EXPECT_EQ(9, pixmap->getHeight());
  pixmap->setOverlayBitmaps(bitmap(4, 4, 0xFFFFFFFFu), nullptr, Point(1, 0), Point());
  widget_test::RecordingDrawContext dc;
  pixmap->draw(dc);
  ASSERT_EQ(2u, dc.bitmaps.size());
  EXPECT_EQ(Point(0, 0), dc.bitmaps[0].at);
  // Halves are rounded down: the middle of 17 x 9 is (8, 4). The 4 x 4 overlay with offset (1, 0)
  // therefore starts at (7, 2), in the second bitmap, after the face.
  EXPECT_EQ(Point(8 + 1 - 2, 4 - 2), dc.bitmaps[1].at);
  pixmap->setPressed(true);
  Point at;
  // The pressed overlay was given as null, and the released one does not stand in for it.
  EXPECT_EQ(nullptr, pixmap->getOverlayImage(at));
  EXPECT_EQ(5, pixmap->getFaceImage()->getWidth());
}

}  // namespace
