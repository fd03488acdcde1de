/*
 * Checks a push button by recording its drawing and its signals. The button paints fill, border,
 * images and caption itself, and keeps a text label above it as a sibling window that it has to
 * move, dim, hide and delete on its own. The caption can also be painted from a cached bitmap,
 * which has to be dropped whenever something it depends on changes. The last test compares a
 * rendered button with a stored image.
 */
#include "ui/widgets/controls/PushButton.h"

#include <functional>
#include <string>
#include <vector>

#include "ui/core/WindowFactory.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::PushButton;
using UI::Point;
using UI::Rect;

class PushButtons : public widget_test::WidgetFixture {
 protected:
  PushButtons() { useTestFonts(); }
  // A null label becomes an empty checked_value, which means no label window at all; this differs
  // from a label with empty text. The expected positions below are derived from the bounds set
  // here, 100 x 20 at (20, 40).
  PushButton* make(const char* caption = "OK", const char* label = nullptr) {
    auto* b = new PushButton(frame, root, "Go", checked_value<String>(String(caption)),
                             label ? checked_value<String>(String(label)) : checked_value<String>());
    b->setBounds(20, 40, 100, 20);
    return b;
  }
  UI::Font* font0() const { return canvas->getFont(checked_value<unsigned int>(0u)); }
};

TEST_F(PushButtons, TheFactoryMakesABlackButtonWithAWhiteBorderAndNoLabel) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  auto* b = dynamic_cast<PushButton*>(factory.create("PushButton", frame, root, "Made"));
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(100, b->getWidth());
  EXPECT_EQ(20, b->getHeight());
  EXPECT_EQ(UI::Button::MODE_DEFAULT, b->getMode());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, b->getDynamicLayout());
  EXPECT_EQ(String("PushButton"), b->getTypeName());
  EXPECT_EQ(nullptr, b->getLabelWindow());
  b->setCaptionText("Go");
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(2u, dc.fills.size());
  // The rectangle reads left, right, top, bottom with inclusive edges, so a width of 100 ends at
  // 99. The body is filled first and the border comes over it.
  EXPECT_EQ(Rect(0, 99, 0, 19), dc.fills[0].rect);
  EXPECT_EQ(1, dc.fills[0].style);
  EXPECT_EQ(0xFF000000u, dc.fills[0].color);
  EXPECT_EQ(255u, dc.fills[0].alpha);
  EXPECT_EQ(0, dc.fills[1].style);
  EXPECT_EQ(0xFFFFFFFFu, dc.fills[1].color);
  ASSERT_EQ(1u, dc.texts.size());
  EXPECT_EQ(0xFFFFFFFFu, dc.texts[0].color);
}

TEST_F(PushButtons, TheCaptionIsCentredAndMovedByItsOffset) {
  PushButton* b = make();
  struct Case {
    const char* caption;
    Point offset;
    unsigned color;
    unsigned char groupAlpha;
    unsigned alpha;
  };
  // The alpha is the top byte of the colour scaled by the group alpha, and it is rounded down. The
  // wide caption gets a negative x and so starts left of the button: it is centred, not clipped to
  // the left edge.
  const Case cases[] = {
      {"OK", Point(0, 0), 0xFFFFFFFFu, 255, 255},
      {"OK", Point(3, -2), 0x80FFFFFFu, 255, 128},
      {"A caption far wider than the button is", Point(0, 0), 0xFF00FF00u, 255, 255},
      {"Dim", Point(0, 0), 0x80FFFFFFu, 100, 50},  // 128 x 100 / 255 = 50.2
  };
  const int h = font0()->getLineHeight();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    b->setCaptionText(c.caption);
    b->setProperty<Point>("Caption Offset", c.offset);
    b->setProperty<unsigned>("Caption Color", c.color);
    b->setGroupAlpha(c.groupAlpha);
    widget_test::RecordingDrawContext dc;
    b->draw(dc);
    ASSERT_EQ(1u, dc.texts.size());
    const int w = font0()->getTextWidth(String(c.caption));
    EXPECT_EQ(Point((100 - w) / 2 + c.offset.x, (20 - h) / 2 + c.offset.y), dc.texts[0].at);
    EXPECT_EQ(c.alpha, dc.texts[0].alpha);
    EXPECT_EQ(static_cast<unsigned>(w), b->getCaptionWidth());
  }
  b->setCaptionText("");
  widget_test::RecordingDrawContext empty;
  // An empty caption makes no text call, rather than one with an empty string.
  b->draw(empty);
  EXPECT_TRUE(empty.texts.empty());
}

TEST_F(PushButtons, TheLabelSitsAboveAsAnOwnedSiblingAndDimsWhenDisabled) {
  PushButton* b = make("OK");
  EXPECT_EQ(nullptr, b->getLabelWindow());
  // The label window is created at the moment the text first becomes non-empty.
  b->setProperty<String>("Label Text", String("Threshold"));
  UI::MultiText* label = b->getLabelWindow();
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(String("Go Label Text"), label->getName());
  EXPECT_EQ(root, label->getParent());
  EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, label->getDynamicLayout());
  // The label ends 4 pixels above the button's top and starts 1 pixel in from its left edge. With
  // the offset (5, -3) set below, its bottom becomes 40 - 3 - 4 = 33 and its left 26.
  EXPECT_EQ(40 - 4, label->getRect().bottom);
  EXPECT_EQ(20 + 1, label->getRect().left);
  EXPECT_EQ(label->getLine(0)->getWidth(), b->getLabelWidth());
  b->setProperty<Point>("Label Offset", Point(5, -3));
  EXPECT_EQ(40 - 3 - 4, label->getRect().bottom);
  EXPECT_EQ(20 + 5 + 1, label->getRect().left);
  // A sibling does not move with the button, so the button has to place it again when its own
  // bounds change, with the offset kept.
  b->setBounds(60, 80, 100, 20);
  EXPECT_EQ(80 - 3 - 4, label->getRect().bottom);

  b->setProperty<String>("Label Text", String(""));
  // Empty text keeps the window and just blanks it, so a pointer to the label stays valid.
  EXPECT_EQ(label, b->getLabelWindow());
  EXPECT_EQ(String(""), label->getText());

  // Disabling dims the two separately: the label gets its own alpha of 150, while the button's
  // group alpha becomes 135.
  b->setEnabled(false);
  EXPECT_EQ(150, label->getOwnAlpha());
  EXPECT_EQ(135, b->getGroupAlpha());
  b->setEnabled(true);
  EXPECT_EQ(255, label->getOwnAlpha());
  b->hide();
  EXPECT_FALSE(label->isVisible());
  b->show();
  EXPECT_TRUE(label->isVisible());
  b->setProperty<unsigned>("Label Color", 0xFF123456u);
  EXPECT_EQ(0xFF123456u, label->getColor());

  // The parent's destruction leaves the label to the button.
  delete b;
  EXPECT_EQ(0u, root->getChildCount());
}

TEST_F(PushButtons, EveryReleaseOfATakenPressNamesTheEditBeforeTheClick) {
  PushButton* b = make();
  std::vector<std::string> events;
  b->getUndoStepSignal().connect(b, [&events](const String& s) { events.push_back("undo " + s.StdString()); });
  b->clicked.connect(b, [&events]() { events.push_back("clicked"); });
  struct Case {
    const char* prefix;
    const char* units;
    bool releaseInside;
    std::vector<std::string> expected;
  };
  // The name is the prefix, a colon with a space, and the units. So " all" gives two spaces, and
  // no units leaves one at the end. A release outside still names the edit but is no click, and an
  // empty prefix names nothing.
  const Case cases[] = {
      {"Reset", nullptr, true, {"undo Reset: ", "clicked"}},
      {"Bands", " all", false, {"undo Bands:  all"}},
      {"", nullptr, true, {"clicked"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    events.clear();
    b->setProperty<String>("UndoPrefix", String(c.prefix));
    b->setProperty<String>("UndoUnits", String(c.units ? c.units : ""));
    mouse(UI::MouseLeftDown, 30, 45);
    EXPECT_TRUE(b->isPressed());
    if (c.releaseInside)
      mouse(UI::MouseLeftUp, 30, 45);
    else
      mouse(UI::MouseLeftUp, 300, 250);
    EXPECT_EQ(c.expected, events);
  }
}

TEST_F(PushButtons, ImagesFollowThePressedLook) {
  PushButton* b = make("");
  auto normal = UI::DIBits::create(UI::Size(10, 6), 0xFF0000FFu);
  auto pressed = UI::DIBits::create(UI::Size(8, 4), 0xFFFF0000u);
  struct Case {
    const char* what;
    bool withNormal, withPressed, isPressed;
    int expectedWidth;  // 0: no image
    Point at;
  };
  // The 10 x 6 image is centred at (45, 7) and the 8 x 4 one at (46, 8), each then moved by its
  // own offset. The fallback works one way: a released button shows the pressed image when it has
  // no other, but a pressed button without a pressed image shows none.
  const Case cases[] = {
      {"released", true, true, false, 10, Point(45 + 2, 7 - 1)},
      {"pressed", true, true, true, 8, Point(46 - 1, 8 + 3)},
      {"pressed without a pressed image", true, false, true, 0, Point()},
      {"released with only a pressed image", false, true, false, 8, Point(46 - 1, 8 + 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b->setImages(c.withNormal ? normal : nullptr, c.withPressed ? pressed : nullptr, Point(2, -1), Point(-1, 3));
    b->setPressed(c.isPressed);
    b->setGroupAlpha(200);
    widget_test::RecordingDrawContext dc;
    b->draw(dc);
    if (!c.expectedWidth) {
      EXPECT_TRUE(dc.blits.empty());
      continue;
    }
    ASSERT_EQ(1u, dc.blits.size());
    // The right edge of the source is inclusive, so the width less one tells which image was
    // drawn.
    EXPECT_EQ(c.expectedWidth - 1, dc.blits[0].source.right);
    EXPECT_EQ(c.at, dc.blits[0].at);
    EXPECT_EQ(200u, dc.blits[0].alpha);
  }
}

TEST_F(PushButtons, ThePreRenderedCaptionIsACoverageMaskInTheCaptionColour) {
  PushButton* b = make("Mix");
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  // Without the property the caption is drawn as text and no bitmap is kept.
  EXPECT_EQ(nullptr, b->getPrerenderedCaption());

  b->setProperty<bool>("Enable Pre-rendered Caption Text", true);
  b->setProperty<unsigned>("Caption Color", 0x80336699u);
  b->draw(dc);
  std::shared_ptr<UI::DIBits> mask = b->getPrerenderedCaption();
  ASSERT_NE(nullptr, mask);
  EXPECT_EQ(font0()->getTextWidth(String("Mix")), mask->getWidth());
  EXPECT_EQ(font0()->getLineHeight(), mask->getHeight());
  int opaque = 0, clear = 0;
  for (int y = 0; y < mask->getHeight(); ++y)
    for (int x = 0; x < mask->getWidth(); ++x) {
      const uint32_t p = mask->getPixel(x, y);
      // The colour is the same in every pixel, clear ones included, and just the alpha byte varies
      // with the glyphs. Pixels with alpha FF must exist although the caption colour has alpha 80,
      // so that alpha is not baked into the mask.
      EXPECT_EQ(0x336699u, p & 0xFFFFFFu);
      if ((p >> 24) == 0xFF) ++opaque;
      if ((p >> 24) == 0) ++clear;
    }
  EXPECT_GT(opaque, 0);
  EXPECT_GT(clear, 0);

  // Each of these drops the cached caption; the next paint builds it anew.
  canvas->createFont(2, widget_test::testFont("DejaVuSans-Bold.ttf", 14.0f));
  // The rows run on one button and their changes remain: after the loop the colour is 0xFF00FF00
  // and the font is 2, which the checks below rely on. Font 2 is created first, because an unknown
  // font number is not accepted.
  const std::vector<std::pair<const char*, std::function<void()>>> drops = {
      {"caption", [b]() { b->setCaptionText("Other"); }},
      {"caption colour", [b]() { b->setProperty<unsigned>("Caption Color", 0xFF00FF00u); }},
      {"caption font", [b]() { b->setCaptionFont(2); }},
      {"palette", [b]() { b->onPaletteChanged(); }},
  };
  for (const auto& d : drops) {
    SCOPED_TRACE(d.first);
    // Holding the old bitmap keeps its memory in use, so the new one cannot get the same address
    // and pass for it.
    const std::shared_ptr<UI::DIBits> before = b->getPrerenderedCaption();
    d.second();
    EXPECT_EQ(nullptr, b->getPrerenderedCaption());
    b->draw(dc);
    ASSERT_NE(nullptr, b->getPrerenderedCaption());
    EXPECT_NE(before, b->getPrerenderedCaption());
  }
  EXPECT_EQ(0xFF00FF00u & 0xFFFFFFu, b->getPrerenderedCaption()->getPixel(0, 0) & 0xFFFFFFu);
  // An unknown number leaves the current font in place.
  b->setCaptionFont(99);  // no such font
  EXPECT_EQ(2u, b->getCaptionFont());
}

TEST_F(PushButtons, LooksAsItShould) {
  PushButton* b = make("Apply");
  // Fill, border and caption get distinct colours, so a mistake in one of them shows up in the
  // image.
  b->setProperty<unsigned>("Fill Color", 0xFF303848u);
  b->setProperty<unsigned>("Border Color", 0xFFB0B8C8u);
  b->setProperty<unsigned>("Caption Color", 0xFFF0F0F0u);
  EXPECT_TRUE(matchesGolden(render(b), "push-button"));
}

}  // namespace
