#include "ui/widgets/controls/MouseOverPixmapButton.h"

#include <map>
#include <string>

#include "controller/ParamMemory.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::MouseOverPixmapButton;
using Mode = UI::Button::Mode;

class CountingBool : public Controller::BoolParamMemory {
 public:
  explicit CountingBool(bool initial) : BoolParamMemory(initial) {}
  void beginGrab() override { ++grabs; }
  int grabs = 0;
};

const char* const kNotPressed = "Image Button Not Pressed Without Mouse Over";
const char* const kNotPressedHover = "Image Button Not Pressed With Mouse Over";
const char* const kPressed = "Image Button Pressed Without Mouse Over";
const char* const kPressedHover = "Image Button Pressed With Mouse Over";

// Named images served by the test instead of the embedded resources.
class MouseOverButtons : public widget_test::WidgetFixture {
 protected:
  MouseOverButtons() {
    images["base.png"] = UI::DIBits::create(UI::Size(10, 8), 0x80FF0000u);
    images["big.png"] = UI::DIBits::create(UI::Size(20, 14), 0xFF00FF00u);
    images["on.png"] = UI::DIBits::create(UI::Size(10, 8), 0xFF0000FFu);
    images["on-hover.png"] = UI::DIBits::create(UI::Size(10, 8), 0xFF00FFFFu);
    images["off-hover.png"] = UI::DIBits::create(UI::Size(10, 8), 0xFFFFFF00u);
    previous = UI::Image::setLoader([this](const String& name, bool, float) -> UI::DIBitsPtr {
      auto it = images.find(name.StdString());
      return it == images.end() ? nullptr : it->second;
    });
  }
  ~MouseOverButtons() override { UI::Image::setLoader(previous); }

  MouseOverPixmapButton* make(Controller::BoolParam* param) {
    auto* b = new MouseOverPixmapButton(frame, root, "Link");
    if (param) b->setParam(param);
    b->setPosition(20, 20);
    return b;
  }
  // The colour of the current look's first pixel.
  static unsigned look(MouseOverPixmapButton* b) {
    std::shared_ptr<UI::Image> image = b->getInternalPixmap()->getImage();
    if (!image) return 0;
    UI::DIBitsPtr bits = image->getBits(1.0f);
    return bits ? bits->getPixel(0, 0) : 0;
  }
  std::map<std::string, UI::DIBitsPtr> images;
  UI::Image::Loader previous;
};

TEST_F(MouseOverButtons, OneImageServesEveryLookAndSizesTheButton) {
  CountingBool param(false);
  MouseOverPixmapButton* b = make(&param);
  b->setProperty<String>(kNotPressed, String("base.png"));
  EXPECT_EQ(10, b->getWidth());
  EXPECT_EQ(8, b->getInternalPixmap()->getHeight());
  for (bool on : {false, true})
    for (bool over : {false, true}) {
      param.set(on);
      over ? b->onMouseEnter() : b->onMouseLeave();
      EXPECT_EQ(0x80FF0000u, look(b)) << on << over;
    }
  b->setProperty<String>(kNotPressed, String("big.png"));
  EXPECT_EQ(20, b->getWidth());
  EXPECT_EQ(14, b->getHeight());
  b->setProperty<bool>("Auto-resize when \"Not Pressed Without Mouse Over\" image is changed.", false);
  b->setProperty<String>(kNotPressed, String("base.png"));
  EXPECT_EQ(10, b->getInternalPixmap()->getWidth());
  EXPECT_EQ(20, b->getWidth());
}

TEST_F(MouseOverButtons, ColourOverlaysRecolourCopiesOfTheOneImage) {
  CountingBool param(false);
  MouseOverPixmapButton* b = make(&param);
  b->setProperty<String>(kNotPressed, String("base.png"));
  const unsigned colours[4] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
  const char* const overlays[4] = {"Color Overlay For Button Not Pressed Without Mouse Over",
                                   "Color Overlay For Button Not Pressed With Mouse Over",
                                   "Color Overlay For Button Pressed Without Mouse Over",
                                   "Color Overlay For Button Pressed With Mouse Over"};
  for (int i = 0; i < 4; ++i) b->setProperty<checked_value<unsigned>>(overlays[i], checked_value<unsigned>(colours[i]));
  EXPECT_EQ(0x80FF0000u, look(b)) << "overlays are off";
  b->setProperty<bool>("Use Color Overlays For Button States", true);
  struct Case {
    bool on, over;
    unsigned colour;
  };
  const Case cases[] = {{false, false, colours[0]}, {false, true, colours[1]}, {true, false, colours[2]},
                        {true, true, colours[3]}};
  for (const Case& c : cases) {
    param.set(c.on);
    c.over ? b->onMouseEnter() : b->onMouseLeave();
    // Shape and alpha of the image, colour of the overlay (its alpha unused).
    EXPECT_EQ(0x80000000u | (c.colour & 0xFFFFFFu), look(b)) << c.on << c.over;
  }
  EXPECT_EQ(0x80FF0000u, images["base.png"]->getPixel(0, 0));
}

TEST_F(MouseOverButtons, ADisabledButtonShowsNoHoverAndTakesTheDisabledAlpha) {
  CountingBool param(true);
  MouseOverPixmapButton* b = make(&param);
  b->setProperty<String>(kNotPressed, String("base.png"));
  b->setProperty<String>(kPressed, String("on.png"));
  b->setProperty<String>(kPressedHover, String("on-hover.png"));
  b->setProperty<String>(kNotPressedHover, String("off-hover.png"));
  b->onMouseEnter();
  EXPECT_EQ(0xFF00FFFFu, look(b));
  b->setEnabled(false);
  EXPECT_EQ(0xFF0000FFu, look(b));
  EXPECT_EQ(135, b->getGroupAlpha());
  b->setProperty<unsigned>("Disabled Alpha Value (0->255)", 256u + 60u);
  EXPECT_EQ(60, b->getGroupAlpha());
  b->setEnabled(true);
  EXPECT_EQ(255, b->getGroupAlpha());
  EXPECT_EQ(0xFF00FFFFu, look(b));
  // Inverted: a true parameter shows the off looks.
  b->setProperty<bool>("Invert UI State (off when controller is on, on when controller is off)", true);
  EXPECT_FALSE(b->isOn());
  EXPECT_EQ(0xFFFFFF00u, look(b));
}

TEST_F(MouseOverButtons, TheModeDecidesWhetherClicksWriteTheParameter) {
  CountingBool param(false);
  MouseOverPixmapButton* b = make(&param);
  b->setProperty<String>(kNotPressed, String("base.png"));
  b->setProperty<String>(kPressed, String("on.png"));
  EXPECT_EQ(UI::Button::MODE_DEFAULT, b->getMode());
  b->click();
  EXPECT_FALSE(param.get());
  EXPECT_EQ(0, param.grabs);

  b->setProperty<Mode>("Button Mode", UI::Button::MODE_TOGGLEONMOUSEPRESS);
  EXPECT_EQ(UI::Button::MODE_TOGGLEONMOUSEPRESS, b->getMode());
  mouse(UI::MouseLeftDown, 22, 22);
  EXPECT_TRUE(param.get());
  EXPECT_EQ(1, param.grabs);
  EXPECT_FALSE(param.grabbed);
  EXPECT_EQ(0xFF0000FFu, look(b));
  mouse(UI::MouseLeftUp, 22, 22);
  EXPECT_TRUE(param.get());
  mouse(UI::MouseLeftDown, 22, 22);
  EXPECT_FALSE(param.get());
  EXPECT_EQ(2, param.grabs);
  mouse(UI::MouseLeftUp, 22, 22);

  // Changed elsewhere: the look and the pressed flag follow, nothing is written back.
  param.set(true);
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(0xFF0000FFu, look(b));
  EXPECT_EQ(2, param.grabs);
  b->setOn(false);
  EXPECT_FALSE(param.get());
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(3, param.grabs);

  std::vector<uint32_t> states;
  b->stateChanged.connect(b, [&states](MouseOverPixmapButton::State s) { states.push_back(s.packed()); });
  b->onMouseEnter();
  ASSERT_EQ(1u, states.size());
  EXPECT_EQ(0x00010001u, states[0]);
}

TEST_F(MouseOverButtons, LayoutsMakeIt) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  auto* b = dynamic_cast<MouseOverPixmapButton*>(factory.create("MouseOverPixmapButton", frame, root, "Made"));
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(String("Made Internal Pixmap"), b->getInternalPixmap()->getName());
  EXPECT_EQ(b, b->getInternalPixmap()->getParent());
  EXPECT_TRUE(b->getProperty<String>("Controller Key Path").valid());
  EXPECT_TRUE(b->tracksMouseEnterLeave());
}

}  // namespace
