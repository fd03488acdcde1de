/*
 * Draws a check box from two embedded images instead of the styled base's shapes. Both
 * constructors end in init(), which declares the style properties, connects listeners that carry
 * their changes into the base's state, and loads the images. After that draw() needs only the
 * images and the checked look, and skips an image that could not be loaded.
 */
#include "ui/widgets/product/TavroCheckBox.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/MultiText.h"

namespace UI {

namespace {
const char* const kAutoLabelColor = "Use Auto Label Color";
const char* const kCheckedOverlayColor = "Checked Overlay Color";
}  // namespace

TavroCheckBox::TavroCheckBox(Frame* frame, Window* parent, String name, String label, Controller::BoolParam* param,
                             const Traits& traits, TavroCheckBoxColor color)
    : SaffronProperCheckBox(frame, parent, std::move(name), std::move(label), param, traits) {
  init(color);
}

TavroCheckBox::TavroCheckBox(Frame* frame, Window* parent, String name, String label, const String& keyPath,
                             const Traits& traits, TavroCheckBoxColor color)
    : SaffronProperCheckBox(frame, parent, std::move(name), std::move(label), keyPath, traits) {
  init(color);
}

TavroCheckBox::~TavroCheckBox() = default;

void TavroCheckBox::init(TavroCheckBoxColor color) {
  addStyleClass("TavroCheckBox");
  m_color = color;
  namespace Types = Util::PropertyTypeName;
  addStyledProperty<bool>(kAutoLabelColor, Types::Bool(), false);
  // The flag is updated before the label colour is refreshed. The call to onPaletteChanged() adds
  // only the label's vertical offset here.
  getPropertyChangedSignal(kAutoLabelColor).connect(this, [this]() {
    autoLabelColor = getProperty<bool>(kAutoLabelColor).value_or(false);
    refreshLabelColor();
    onPaletteChanged();
  });
  // The default is the palette's label text colour, or 0 when the palette has none.
  addStyledProperty<unsigned>(kCheckedOverlayColor, Types::Color(), getPaletteColor("LabelTextColor").value_or(0u));
  getPropertyChangedSignal(kCheckedOverlayColor).connect(this, [this]() {
    setPulseColor(checked_value<unsigned int>(getProperty<unsigned>(kCheckedOverlayColor).value_or(0u)));
  });
  // The styled base already re-lays the label on "Label X Offset".
  getPropertyChangedSignal("Color").connect(this, [this]() {
    // The label is a window with a colour property of its own, so the box's colour has to be
    // copied to it. A box without a label skips this.
    if (MultiText* label = getLabelWindow()) label->setProperty<unsigned int>("Color", getColor());
  });
  setFillImage(loadEmbeddedImage(String("UI/png/checkmark.png")));
  m_boxImage = loadEmbeddedImage(String(color == TavroCheckBoxColorDefault ? "UI/png/circular_checkbox.png"
                                                                           : "UI/png/circular_checkbox_gray.png"));
  setFixedSize(25, 15);
}

void TavroCheckBox::onPaletteChanged() {
  const checked_value<int> y = getPaletteInt("CheckBoxLabelYOffsetInt");
  // A palette without this entry leaves the present offset alone.
  if (y.valid()) setProperty<int>("Label Y Offset", y.get());
}

void TavroCheckBox::fitToLabel() {
  if (MultiText* label = getLabelWindow()) {
    // The width is settled before the height, and the layout comes last so that it places the
    // label at its final size.
    label->fitWidthToText();
    label->fitHeightToLines();
  }
  layoutChildren();
}

void TavroCheckBox::draw(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  if (m_boxImage) dc.drawDIBits(m_boxImage.get(), m_boxImage->getRect(), Point(0, 0), alpha);
  const std::shared_ptr<DIBits>& mark = getFillImage();
  // Drawn after the box so that it lies on top, 2 pixels in from the left and top edges. Both
  // images share one alpha and fade together.
  if (mark && looksChecked()) dc.drawDIBits(mark.get(), mark->getRect(), Point(2, 2), alpha);
  // Calls Window's drawing directly and so passes over the styled base's, which would paint its
  // own box.
  Window::draw(dc);
}

}  // namespace UI
