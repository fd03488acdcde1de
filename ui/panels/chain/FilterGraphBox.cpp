#include "ui/panels/chain/FilterGraphBox.h"

#include <cstdint>
#include <limits>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MouseProxyWindow.h"

namespace UI {

namespace {

const char* const kOnImage = "UI/png/FilterGraphPowerButton_On.png";
const char* const kOffImage = "UI/png/FilterGraphPowerButton_Off.png";
const unsigned int kLabelColor = 0xffd6d6d6u;
const unsigned int kGripColor = 0xff242422u;
// How far the power button's clickable area reaches past its image.
const int kPowerSlack = 4;

std::shared_ptr<DIBits> loadPicture(const char* name) {
  std::shared_ptr<DIBits> image = loadEmbeddedImage(String(name), true, 0.0f);
  return image && !image->isEmpty() ? image : nullptr;
}

}  // namespace

// ---- FilterGraphPowerButton ----------------------------------------------------------------

FilterGraphPowerButton::FilterGraphPowerButton(Frame* frame, Window* parent, String name, Controller::BoolParam* param)
    : SaffronProperCheckBox(frame, parent, std::move(name), String(), param, Traits()) {
  addStyleClass("FilterGraphPowerButton");
  onImage = loadPicture(kOnImage);
  offImage = loadPicture(kOffImage);
  mouseProxy = new MouseProxyWindow(frame, parent, this);
  mouseProxy->raise();
  if (onImage) setFixedSize(onImage->getWidth(), onImage->getHeight());
}

FilterGraphPowerButton::~FilterGraphPowerButton() {
  onImage.reset();
  offImage.reset();
}

void FilterGraphPowerButton::draw(DrawContext& dc) {
  const std::shared_ptr<DIBits>& image = isChecked() && isEnabled() ? onImage : offImage;
  if (image) dc.drawDIBits(image.get(), image->getRect(), Point(0, 0), getEffectiveAlpha());
  Window::draw(dc);
}

void FilterGraphPowerButton::layoutChildren() {
  if (!mouseProxy) return;
  const Point& at = getAbsolutePosition();
  const int64_t w = getWidth(), h = getHeight();
  const int64_t maxInt = std::numeric_limits<int>::max();
  if (at.x + w - 1 > maxInt || at.y + h - 1 > maxInt) return;
  mouseProxy->setFrameBounds(at.x - kPowerSlack, at.y - kPowerSlack, getWidth() + 2 * kPowerSlack,
                             getHeight() + 2 * kPowerSlack);
  mouseProxy->offset = Point(-kPowerSlack, -kPowerSlack);
  setHitRect(Rect(-kPowerSlack, getWidth() - 1 + kPowerSlack, -kPowerSlack, getHeight() - 1 + kPowerSlack));
}

void FilterGraphPowerButton::onUserToggled() {
  powerToggled(isChecked());
  CheckBox::onUserToggled();
}

// ---- FilterGraphBox ------------------------------------------------------------------------

FilterGraphBox::FilterGraphBox(Frame* frame, Window* parent, String name, String labelText, bool hasPowerButton)
    : Window(frame, parent, std::move(name)) {
  addStyleClass("FilterGraphBox");
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  if (hasPowerButton) {
    powerButton = new FilterGraphPowerButton(frame, this, String("Power Button"), nullptr);
    powerButton->takeFocusOnClick = false;
    powerButton->setDynamicLayout(LayoutCodeMadeNoGeometry);
    powerButton->powerToggled.forwardTo(powerToggled);
    powerButton->optionClicked.forwardTo(powerAltClicked);
  }
  label = new Text(frame, this, String("Label Text"), std::move(labelText), checked_value<unsigned int>(),
                   LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                   checked_value<String>(), true);
  label->setProperty<unsigned int>("Color", kLabelColor);
  FilterGraphBox::onPaletteChanged();
}

FilterGraphBox::~FilterGraphBox() = default;

void FilterGraphBox::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const unsigned int color =
      getPaletteColor(String(selected ? "ButtonOnFillColor" : "ButtonOffFillColor")).value_or(0u);
  const unsigned int alpha = (getEffectiveAlpha() * (color >> 24) + 127) / 255;
  dc.drawRoundRect(Rect(0, w - 1, 0, h - 1), 3, 1, color, static_cast<unsigned char>(alpha));
  dc.fillRect(Rect(3, w - 4, 3, h - 4), 1, color, static_cast<unsigned char>(alpha));
  if (hovered) {
    for (int column : {w - 8, w - 5})
      for (int row = 3; row <= 21; row += 3)
        dc.fillRect(Rect(column, column + 1, row, row + 1), 1, kGripColor, getEffectiveAlpha());
  }
  Window::draw(dc);
}

void FilterGraphBox::layoutChildren() {
  const int h = getHeight();
  if (!label) return;
  const Rect& r = label->getRect();
  label->setBounds(25, r.top, label->getWidth(), label->getHeight());
  label->setBounds(25, h / 2 - label->getHeight() / 2, label->getWidth(), label->getHeight());
  if (powerButton) {
    const Rect& b = powerButton->getRect();
    powerButton->setBounds(5, b.top, powerButton->getWidth(), powerButton->getHeight());
    powerButton->setBounds(5, h / 2 - powerButton->getHeight() / 2, powerButton->getWidth(), powerButton->getHeight());
  }
}

void FilterGraphBox::onPaletteChanged() {
  setProperty<unsigned int>("Color", getPaletteColor(String("TouchscreenPrimaryColor")).value_or(0u));
}

void FilterGraphBox::setSelected(bool s) {
  if (s != selected) selected = s;
}

void FilterGraphBox::setPowerButtonChecked(bool checked) {
  if (powerButton) powerButton->setChecked(checked);
}

void FilterGraphBox::setPowerButtonEnabled(bool enabled) {
  if (powerButton) powerButton->setEnabled(enabled);
}

void FilterGraphBox::setPowerButtonVisible(bool visible) {
  if (!powerButton) return;
  powerButton->setVisible(visible);
  invalidate();
}

Rect FilterGraphBox::getBounds() const { return getRect(); }

Rect FilterGraphBox::getPowerButtonBounds() const { return powerButton ? powerButton->getRect() : Rect(0, -1, 0, -1); }

String FilterGraphBox::getLabelText() const { return label ? label->getText() : String(); }

}  // namespace UI
