/*
 * Draws a tab as one of two bordered images stretched to its size, with a caption on top. The
 * constructor sizes the tab from the measured caption, layoutChildren stretches both images again
 * for the current size, and draw picks the one that matches the selection.
 */
#include "ui/panels/dialogs/TavroOptionsTab.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/StretchableBits.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {
const char* const kSelectedImage = "UI/png/Dialog/options_menu_tab_selected.png";
const char* const kUnselectedImage = "UI/png/Dialog/options_menu_tab_unselected.png";
const char* const kTextColor = "OptionsTabTextColor";

// Stretches the image unless the size is below its border strips.
void stretchTo(StretchableBits& image, int width, int height) {
  const Size minimum = image.getMinimumSize();
  if (width < minimum.width || height < minimum.height) return;
  image.stretch(width, height);
}
}  // namespace

TavroOptionsTab::TavroOptionsTab(Frame* frame, Window* parent, const String& name, const String& caption)
    : Tab(frame, parent, name, caption, checked_value<unsigned int>()),
      selectedImage(std::make_shared<StretchableBits>(String(kSelectedImage), kBorderLeft, kBorderRight, kBorderTop,
                                                      kBorderBottom)),
      unselectedImage(std::make_shared<StretchableBits>(String(kUnselectedImage), kBorderLeft, kBorderRight,
                                                        kBorderTop, kBorderBottom)) {
  Text* text = getCaptionText();
  text->setBounds(kCaptionX, kCaptionY, text->getWidth(), text->getHeight());
  // The caption margin is counted on both sides: text 60 wide gives 60 + 2 * 10 = 80.
  const int width = text->measureTextWidth(caption) + 2 * kCaptionX;
  for (StretchableBits* image : {selectedImage.get(), unselectedImage.get()})
    stretchTo(*image, width, image->getHeight());
  const Rect& r = getRect();
  // The width is taken from the image, not from the sum above, because stretchTo leaves an image
  // alone when the size is below its minimum.
  setBounds(r.left, r.top, selectedImage->getWidth(), getHeight());
  selectedCaptionColor = getPaletteColor(String(kTextColor)).value_or(0u);
  unselectedCaptionColor = selectedCaptionColor;
  updateCaptionColor();
}

TavroOptionsTab::~TavroOptionsTab() = default;

void TavroOptionsTab::draw(DrawContext& dc) {
  const std::shared_ptr<StretchableBits>& image = isSelected() ? selectedImage : unselectedImage;
  if (DIBits* bits = image->getBits()) dc.drawDIBits(bits, image->getRect(), Point(0, 0), getEffectiveAlpha());
  Window::draw(dc);
}

void TavroOptionsTab::layoutChildren() {
  stretchTo(*selectedImage, getWidth(), getHeight());
  stretchTo(*unselectedImage, getWidth(), getHeight());
  Tab::layoutChildren();
}

void TavroOptionsTab::updateCaptionColor() {
  // A selected tab that is disabled takes the unselected color.
  const unsigned int color = isSelected() && isEnabled() ? selectedCaptionColor : unselectedCaptionColor;
  Text* text = getCaptionText();
  text->setProperty<unsigned int>("Color", color);
  // The top byte of the color is the alpha: 0x80FFFFFF gives 128, and 0, used when the palette has
  // no entry, gives a fully transparent caption.
  text->setAlpha(static_cast<unsigned char>(color >> 24));
  invalidate();
}

}  // namespace UI
