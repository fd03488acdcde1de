/*
 * Drives a colour picker through its child views and setters inside a hosted frame and checks the
 * colour, texts, rectangles and signals that result. The fixture logs both colour signals into
 * vectors and answers inline edits with a prepared string, so typing is finished when the call
 * returns. The tests set a colour or operate one child view, then read the other views to see that
 * they follow. The last two tests build the picker's own host window instead and look at closing
 * and at stored geometry. Colours are 0xAARRGGBB throughout.
 */
#include "ui/widgets/ColorPicker.h"

#include <memory>
#include <string>
#include <vector>

#include "ui/cocoa/HostWindow.h"
#include "ui/core/PropertyTypes.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/ColorPickerGradients.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/sliders/RGBASlider.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ColorPicker;
using UI::Point;
using UI::Rect;

// The inline editor hook is shared by all edits, not held by one picker. The lambda captures this
// fixture, so the destructor puts the former hook back before the members the lambda reads are
// gone.
class ColorPickers : public widget_test::HostedFixture {
 protected:
  ColorPickers() {
    useTestFonts();
    previous = UI::setInlineEditor([this](UI::InlineEdit& edit) {
      edit.text = String(typed.c_str());
      return true;
    });
  }
  ~ColorPickers() override { UI::setInlineEditor(previous); }
  // The signals are connected after the constructor and setBounds have run, so the two vectors
  // hold only what happens later in the test.
  ColorPicker* make(std::vector<ColorPicker::Swatch> swatches = {}) {
    ColorPicker* p = new ColorPicker(frame, root, "Picker", swatches);
    p->setBounds(0, 0, 400, 300);
    p->colorChanged.connect(p, [this](unsigned c) { changed.push_back(c); });
    p->colorCommitted.connect(p, [this](unsigned c) { committed.push_back(c); });
    return p;
  }
  // Index 0 is hue, 1 saturation and 2 value, the same numbering as the HSV modes.
  std::string caption(ColorPicker* p, int i) { return p->getHsvButton(i)->getText().StdString(); }
  // The text has to be in typed before beginInlineEdit, because the hook reads it during that
  // call.
  void typeInto(UI::Edit* e, const char* text) {
    typed = text;
    e->beginInlineEdit();
  }
  UI::InlineEditor previous;
  std::string typed;
  std::vector<unsigned> changed, committed;
};

TEST_F(ColorPickers, ANewPickerHoldsOpaqueBlackAndLaysOutItsPanel) {
  ColorPicker* p = make();
  EXPECT_EQ(p->getColor(), 0xFF000000u);
  // Rect takes left, right, top, bottom with both ends included: 5 to 294 is 290 pixels, which
  // leaves a margin of 5 above and below in a picker 300 pixels high.
  EXPECT_EQ(p->getGradient2D()->getRect(), Rect(5, 294, 5, 294));
  EXPECT_EQ(p->getGradient1D()->getRect(), Rect(299, 313, 5, 294));
  // The slider groups get their places, at rows 72, 112, 152 and 192, even while they are hidden.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p->getSliderGroup(i)->getRect().top, 72 + 40 * i);
    EXPECT_EQ(p->getSliderGroup(i)->getWidth(), 220);
  }
  EXPECT_EQ(p->getColorBox()->getRect(), Rect(318, 377, 5, 64));
  EXPECT_EQ(p->getColorEdit()->getRect().left, 323);
  EXPECT_EQ(p->getColorEdit()->getRect().top, 75);
  EXPECT_EQ(p->getAlphaEdit()->getRect().left, 362);
  EXPECT_EQ(p->getAlphaEdit()->getRect().top, 94);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p->getHsvButton(i)->getRect().top, 117 + 16 * i);
  EXPECT_FALSE(p->getInaccurateHsvText()->isVisible());
  EXPECT_EQ(p->getSwatchesComboBox()->getRect().top, 187);
  EXPECT_EQ(p->getControlModeComboBox()->getRect().top, 212);
  EXPECT_EQ(p->getAcceptButton()->getRect().top, 250);
  EXPECT_EQ(p->getRejectButton()->getRect().top, 272);
  // Gradient mode: the field shows, the sliders do not.
  EXPECT_TRUE(p->getGradient2D()->isVisible());
  EXPECT_FALSE(p->getSliderGroup(0)->isVisible());
}

TEST_F(ColorPickers, ATranslucentBlueShowsItsHexTextsAndTheGridsHsv) {
  ColorPicker* p = make();
  p->setColor(0x80336699u);
  EXPECT_EQ(p->getColor(), 0x80336699u);
  EXPECT_EQ(p->getColorEdit()->getText(), String("336699"));
  EXPECT_EQ(p->getAlphaEdit()->getText(), String("80"));
  EXPECT_EQ(p->getColorBox()->getColor(), 0x80336699u);
  EXPECT_EQ(p->getColorBox()->getOwnAlpha(), 0x80);
  // Blue is the largest channel, so the exact hue is 60 x (4 + (51 - 102) / 102) = 210 degrees.
  // The strip has 290 rows for the full circle, a little over one degree each, and the caption
  // shows the hue of the row, not the exact one.
  EXPECT_EQ(caption(p, 0), "H: 209\xC2\xB0") << "the exact 210 degrees on the strip's row 168";
  EXPECT_EQ(caption(p, 1), "S: 67%");
  EXPECT_EQ(caption(p, 2), "V: 60%");
  EXPECT_EQ(p->getGradient1D()->getMarkerPosition(), 168);
  EXPECT_EQ(changed.back(), 0x80336699u);
  EXPECT_TRUE(committed.size() >= 1u) << "each channel change is committed";
  // The same colour again changes nothing.
  const size_t before = changed.size();
  p->setColor(0x80336699u);
  EXPECT_EQ(changed.size(), before);
}

TEST_F(ColorPickers, GreyHasNoHueAndBlackNoSaturation) {
  ColorPicker* p = make();
  // Three equal channels leave no spread between largest and smallest, so hue and saturation are
  // 0; the value is 128 / 255, shown as 50%.
  p->setColor(0xFF808080u);
  EXPECT_EQ(caption(p, 0), "H: 0\xC2\xB0");
  EXPECT_EQ(caption(p, 1), "S: 0%");
  EXPECT_EQ(caption(p, 2), "V: 50%");
  double h, s, v;
  // The results are fractions from 0 up, not degrees or percent. For black the largest channel is
  // 0 and saturation cannot be formed as a quotient, so 0 is expected for it.
  UI::rgbToHsv(0, 0, 0, h, s, v);
  EXPECT_EQ(h, 0.0);
  EXPECT_EQ(s, 0.0);
  UI::rgbToHsv(255, 0, 0, h, s, v);
  EXPECT_EQ(h, 0.0);
  // The hue comes out slightly negative, -1 / 255 of a sixth of the circle, and must wrap round to
  // about 0.9993 instead of staying below 0.
  UI::rgbToHsv(255, 0, 1, h, s, v);
  EXPECT_GT(h, 0.99) << "red with a trace of blue lies just below 1";
}

struct EditCase {
  const char* color;
  const char* alpha;
  unsigned expected;
};

// Finishing an edit in the colour field reads the alpha field as well. A new picker is opaque, so
// the 0x40 expected in the first case can only come from the alpha text.
TEST_F(ColorPickers, TheColourAndAlphaFieldsAreReadTogether) {
  const EditCase cases[] = {
      {"#336699", "40", 0x40336699u},
      {"336699.C0", "40", 0xC0336699u},     // nine characters carry their own alpha
      {"#336699.C0", "40", 0x40336699u},    // ten: the alpha field wins when it reads
      {"336699", "1FF", 0xFF336699u},       // low eight bits
      {"336699", "zz", 0xFF336699u},        // an unreadable alpha leaves 0xFF
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.color);
    // A new picker for each case keeps the colour and alpha of the case before out of the result.
    ColorPicker* p = make();
    p->getAlphaEdit()->setText(c.alpha);
    typeInto(p->getColorEdit(), c.color);
    EXPECT_EQ(p->getColor(), c.expected);
    delete p;
  }
  ColorPicker* p = make();
  p->setColor(0xFF204060u);
  // Text that is no colour leaves the colour as it was, apart from rounding.
  typeInto(p->getColorEdit(), "xyz");
  // Set again from the HSV values on the views' grid: the colour may move a step.
  const unsigned c = p->getColor();
  // The cast to int matters: a green one step below 0x40 would wrap to a huge number in unsigned
  // arithmetic. The shift binds tighter than the &, so this picks out the green byte.
  EXPECT_LE(std::abs(static_cast<int>(c >> 8 & 0xFF) - 0x40), 1);
  EXPECT_EQ(p->getColorEdit()->getText(), UI::formatColor(c | 0xFF000000u, false)) << "both fields are put back";
  EXPECT_EQ(p->getAlphaEdit()->getText(), String("FF"));
}

TEST_F(ColorPickers, DraggingTheFieldToNoSaturationMakesTheColourGrey) {
  ColorPicker* p = make();
  p->setColor(0xFF3366CCu);
  UI::ColorPickerGradient2D* field = p->getGradient2D();
  // setColor has already committed, so the log is emptied first; whatever it holds at the end
  // comes from the drag.
  committed.clear();
  field->onMouseLeftPress(Point(0, 100), 0);  // the left edge: saturation 0
  field->onMouseLeftRelease(Point(0, 100), 0);
  const unsigned c = p->getColor();
  EXPECT_EQ(c >> 16 & 0xFF, c & 0xFF);
  EXPECT_EQ(c >> 8 & 0xFF, c & 0xFF);
  EXPECT_FALSE(committed.empty()) << "a drag commits";
  // The hue was 220 degrees before the drag. Grey has no hue, so it falls back to 0 and takes the
  // strip's marker along.
  EXPECT_EQ(p->getHsv()[0], 0.0);
  EXPECT_EQ(p->getGradient1D()->getMarkerPosition(), 0) << "the strip's marker goes to the bottom row";
}

TEST_F(ColorPickers, HsvModesSwapTheStripsChannel) {
  ColorPicker* p = make();
  p->setColor(0xFF3366CCu);
  p->selectHsvMode(2);
  EXPECT_EQ(p->getHsvMode(), 2);
  EXPECT_EQ(p->getGradient1D()->getMode(), 2);
  EXPECT_EQ(p->getGradient2D()->getMode(), 2);
  // The strip now carries the value channel and the field shows the other two, so the field's
  // third value has to equal entry 2 of the HSV values.
  EXPECT_DOUBLE_EQ(p->getGradient2D()->getThirdValue(), p->getHsv()[2]);
  EXPECT_TRUE(p->getHsvButton(2)->isSelected());
  EXPECT_FALSE(p->getHsvButton(0)->isSelected());
  // A click on a radio button has the same effect as selectHsvMode.
  p->getHsvButton(1)->click();
  EXPECT_EQ(p->getHsvMode(), 1);
}

TEST_F(ColorPickers, SwatchesSetTheirColourAndLoseTheSelectionWhenItChanges) {
  ColorPicker* p = make({{0xFFFF0000u, 0}, {0x8000FF00u, 0}});
  UI::ComboBox* swatches = p->getSwatchesComboBox();
  ASSERT_EQ(swatches->getItemCount(), 2u);
  // The item's text is the six colour digits, then a point and the alpha.
  EXPECT_EQ(swatches->getItems()[1], String("00FF00.80"));
  ASSERT_NE(swatches->getPopup(), nullptr);
  committed.clear();
  swatches->selectByUser(1);
  EXPECT_EQ(p->getColor(), 0x8000FF00u);
  EXPECT_EQ(committed.back(), 0x8000FF00u);
  // The selection must survive the colour change that choosing the swatch itself causes. Only a
  // later change to another colour drops it, and one step of green, FF to FE, is enough.
  EXPECT_EQ(swatches->getSelection().get(), 1u);
  p->setColor(0x8000FE00u);
  EXPECT_FALSE(swatches->getSelection().valid());
}

TEST_F(ColorPickers, TheControlModeSwitchesBetweenGradientsAndSliders) {
  ColorPicker* p = make();
  p->getControlModeComboBox()->selectByUser(1);
  EXPECT_FALSE(p->getGradient2D()->isVisible());
  // The strip belongs to both modes; item 1 replaces only the two-dimensional field with the
  // sliders.
  EXPECT_TRUE(p->getGradient1D()->isVisible());
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(p->getSliderGroup(i)->isVisible());
    EXPECT_TRUE(p->getSliderGroup(i)->getSlider()->isReadoutVisible());
  }
  EXPECT_EQ(p->getSliderGroup(3)->getLabel()->getText(), String("A"));
  p->getControlModeComboBox()->selectByUser(0);
  EXPECT_TRUE(p->getGradient2D()->isVisible());
  EXPECT_FALSE(p->getSliderGroup(1)->isVisible());
}

TEST_F(ColorPickers, TheNoteShowsFrom326PixelsUp) {
  ColorPicker* p = make();
  // 325 and 326 are the two sides of the limit. Below it the swatches follow the last radio button
  // directly, from it on they follow the note, in both cases 25 rows below the bottom edge.
  p->setBounds(0, 0, 400, 325);
  EXPECT_FALSE(p->getInaccurateHsvText()->isVisible());
  const int lastRadio = p->getHsvButton(2)->getRect().bottom;
  EXPECT_EQ(p->getSwatchesComboBox()->getRect().top, lastRadio + 25);
  p->setBounds(0, 0, 400, 326);
  EXPECT_TRUE(p->getInaccurateHsvText()->isVisible());
  EXPECT_EQ(p->getSwatchesComboBox()->getRect().top, p->getInaccurateHsvText()->getRect().bottom + 25);
}

TEST_F(ColorPickers, AcceptAndCancelAreReported) {
  ColorPicker* p = make();
  int accepts = 0, rejects = 0;
  p->accepted.connect(p, [&accepts]() { ++accepts; });
  p->rejected.connect(p, [&rejects]() { ++rejects; });
  p->getAcceptButton()->click();
  p->getRejectButton()->click();
  // Checked after both clicks, so a button that also raised the other one's signal would show up
  // as a count of 2.
  EXPECT_EQ(accepts, 1);
  EXPECT_EQ(rejects, 1);
}

TEST_F(ColorPickers, TheUtilityWindowHidesInsteadOfClosing) {
  UI::Native::HostWindow* window = nullptr;
  ColorPicker* picker = nullptr;
  ColorPicker::createWindow(canvas.get(), {}, window, picker);
  // createWindow hands back both pointers through its reference arguments. Only the window gets an
  // owner here; the picker is the root window of its frame.
  std::unique_ptr<UI::Native::HostWindow> owned(window);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(window->getFrame()->getRootWindow(), picker);
  EXPECT_EQ(window->getTitle(), String("Choose Color"));
  EXPECT_TRUE(window->getStyle().utility);
  EXPECT_EQ(window->getMinWidth().get(), 300);
  EXPECT_EQ(picker->getWidth(), 400);
  // The window is shown before each way of hiding it, otherwise the visibility checks would hold
  // without anything having happened.
  window->show(false);
  EXPECT_FALSE(window->requestClose()) << "a close request only hides the window";
  EXPECT_FALSE(window->isVisible());
  window->show(false);
  picker->getAcceptButton()->click();
  EXPECT_FALSE(window->isVisible());
}

// The picker keeps its own rectangle as given, but a stored geometry is the
// preferences': one far larger than the display (1920 x 1000) opens fitted
// to it.
TEST_F(ColorPickers, AStoredGeometryLargerThanTheDisplayOpensFitted) {
  const String key("HostWindowGeometry/ColorPicker Host Window.Geometry");
  // The first geometry is larger than the display. The second is only 647 pixels wide but ends at
  // 2147483646, one below the largest int, so careless sums on its edges would overflow.
  for (const char* stored : {"[(0,0)-(59999,39999) 60000x40000]",
                             "[(2147483000,2147483000)-(2147483646,2147483646) 647x647]"}) {
    SCOPED_TRACE(stored);
    // The preference has to be written before createWindow, since the frame's rectangle is already
    // checked right after that call.
    canvas->getPreferences()->SetString(key, String(stored));
    UI::Native::HostWindow* window = nullptr;
    ColorPicker* picker = nullptr;
    ColorPicker::createWindow(canvas.get(), {}, window, picker);
    std::unique_ptr<UI::Native::HostWindow> owned(window);
    const Rect r = window->getFrameRect();
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    // Edges are included in a Rect, so a display of 1920 x 1000 ends at column 1919 and row 999.
    EXPECT_LE(r.right, 1919);
    EXPECT_LE(r.bottom, 999);
    EXPECT_LE(picker->getWidth(), 1920);
    EXPECT_LE(picker->getHeight(), 1000);
  }
  // Overwritten so that the last oversized geometry does not stay in the preferences.
  canvas->getPreferences()->SetString(key, String(""));
}

}  // namespace
