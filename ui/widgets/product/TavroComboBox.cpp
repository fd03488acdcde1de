/*
 * Draws a drop-down selector in rounded shapes and keeps its text clear of the arrow. The
 * constructors share init(), which sets the built-in look and declares style properties whose
 * listeners update the same members later. Both draw() and getEditArea() work out the arrow's
 * place from the button area and m_buttonOffset, so the two calculations have to agree.
 */
#include "ui/widgets/product/TavroComboBox.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const char* const kArrowImage = "UI/png/Dialog/options_dropdown_arrow.png";
const char* const kLabelOffset = "Label Offset";
const char* const kLabelColor = "Label Color";
const char* const kCornerRadius = "Corner Radius";
const char* const kButtonOffset = "Button Offset";

}  // namespace

TavroComboBox::TavroComboBox(Frame* frame, Window* parent, const String& name, const String& label,
                             Controller::EnumParam* param)
    : SaffronProperComboBox(frame, parent, name, label, param) {
  init();
}

TavroComboBox::TavroComboBox(Frame* frame, Window* parent, const String& name, const String& label,
                             const String& keyPath)
    : SaffronProperComboBox(frame, parent, name, label, keyPath) {
  init();
}

TavroComboBox::~TavroComboBox() = default;

void TavroComboBox::init() {
  addStyleClass("TavroComboBox");
  setButtonArrowSource(loadEmbeddedImage(kArrowImage));
  // These values repeat the defaults of the style properties declared below. The listeners are
  // connected after their properties are added and act on changes, so a default altered in one
  // place must be altered in the other.
  labelOffset = Point(-5, 0);
  m_uCornerRadius = 2;
  m_buttonOffset = Point(-6, 1);
  setHideTextWhenDisabled(false);

  namespace Types = Util::PropertyTypeName;
  addStyledProperty<Point>(kLabelOffset, Types::Point(), Point(-5, 0));
  getPropertyChangedSignal(kLabelOffset).connect(this, [this]() {
    const checked_value<Point> offset = getProperty<Point>(kLabelOffset);
    // Without a usable value the label keeps the offset it has.
    if (!offset.valid()) return;
    labelOffset = offset.get();
    layoutChildren();
    invalidate();
  });
  addStyledProperty<unsigned int>(kLabelColor, Types::Color(), getPaletteColor("ComboBoxLabelTextColor").value_or(0u));
  getPropertyChangedSignal(kLabelColor).connect(this, [this]() {
    const checked_value<unsigned int> color = getProperty<unsigned int>(kLabelColor);
    // The colour goes only to a label that exists and has text; the box is repainted either way.
    if (getLabel() && !getLabelText().IsEmpty() && color.valid())
      getLabel()->setProperty<unsigned int>("Color", color.get());
    invalidate();
  });
  addStyledProperty<unsigned int>(kCornerRadius, Types::UInt(), 2u);
  getPropertyChangedSignal(kCornerRadius).connect(this, [this]() {
    // An unset property falls back to the radius in use, not to 2.
    m_uCornerRadius = getProperty<unsigned int>(kCornerRadius).value_or(m_uCornerRadius);
    invalidate();
  });
  addStyledProperty<Point>(kButtonOffset, Types::Point(), Point(-6, 1));
  getPropertyChangedSignal(kButtonOffset).connect(this, [this]() {
    m_buttonOffset = getProperty<Point>(kButtonOffset).value_or(m_buttonOffset);
    invalidate();
  });
}

Rect TavroComboBox::getEditArea() {
  Rect area = SaffronProperComboBox::getEditArea();
  const Rect& b = getButtonArea();
  DIBits* arrow = getButtonArrowImage();
  // A missing or empty arrow counts as 0 wide, and the button area's left edge then usually sets
  // the limit.
  const int arrowWidth = arrow && !arrow->isEmpty() ? arrow->getWidth() : 0;
  // The same sum as x in draw(). With the button area at 100 and 20 wide, an arrow 15 wide and an
  // offset of -6, the arrow starts at 100 + 10 - 7 - 6 = 97. The text then ends at 94 at the
  // latest, leaving 95 and 96 free.
  const int arrowLeft = b.left + b.width() / 2 - arrowWidth / 2 + m_buttonOffset.x;
  // Two pixels of room before the arrow count as the arrow's.
  area.right = std::min(area.right, std::min(b.left, arrowLeft) - 3);
  return area;
}

void TavroComboBox::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  const int radius = static_cast<int>(m_uCornerRadius);
  const unsigned int outline = getOutlineColor(), fill = getFillColor();
  // The outline covers the full box and the fill, one pixel smaller on each side, goes over it, so
  // a one-pixel rim remains. The outer corners keep a radius of 2 whatever the property says. The
  // top byte of a colour is its alpha: 0x80FFFFFF passes 128 to scaled().
  dc.drawRoundRect(Rect(0, W - 1, 0, H - 1), 2, 0, outline, scaled(outline >> 24));
  dc.drawRoundRect(Rect(1, W - 2, 1, H - 2), radius, 1, fill, scaled(fill >> 24));
  const Rect& b = getButtonArea();
  // This frame lies one pixel outside the button area on each side.
  dc.drawRoundRect(Rect(b.left - 1, b.right + 1, b.top - 1, b.bottom + 1), radius, 0, outline, scaled(outline >> 24));
  // Tinting comes before the arrow is fetched, so that it is drawn in the present marking colour.
  tintImages(getButtonMarkingColor());
  DIBits* arrow = getButtonArrowImage();
  if (arrow && !arrow->isEmpty()) {
    const int x = b.left + b.width() / 2 - arrow->getWidth() / 2 + m_buttonOffset.x;
    // An area at top 2 and 20 high, with an arrow 6 high and an offset of 1, puts the arrow at 2 +
    // 10 - 3 + 1 = 10.
    const int y = b.top + b.height() / 2 - arrow->getHeight() / 2 + m_buttonOffset.y;
    dc.drawDIBits(arrow, arrow->getRect(), Point(x, y), getButtonPressedAlpha());
  }
  // The base's own drawing is not called, so the text has to be drawn here.
  drawText(dc);
  Window::draw(dc);
}

}  // namespace UI
