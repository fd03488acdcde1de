/*
 * Places a power-style bypass button and a solo button either side of the middle of a horizontal
 * extent and paints a shared mask image behind the pair. The owner drives it from outside: a new
 * extent moves the buttons, a colour call retints them, and a visibility call also decides whether
 * draw paints the masks. Clicks are left to the buttons, which are handed their parameters at
 * construction.
 */
#include "ui/panels/multiband/BandView.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/product/TavroOnOffButton.h"

namespace UI {

namespace {
const char* const kMaskImage = "UI/png/Crossover/solo_and_bypass_mask.png";
}  // namespace

BandView::BandView(Frame* frame, Window* parent, const String& name, Controller::BoolParam* bypass,
                   Controller::BoolParam* solo)
    : Window(frame, parent, name) {
  addStyleClass("BandView");
  bypassButton = new TavroOnOffButton(frame, this, "Bypass Button", bypass, ONOFF_BUTTON::BUTTON_OPTION_POWER, true);
  // Lit while the band plays, that is while its bypass is off.
  bypassButton->setProperty<bool>("Inverted", true);
  soloButton = new TavroOnOffButton(frame, this, "Solo Button", solo, ONOFF_BUTTON::BUTTON_OPTION_SOLO, true);
  maskImage = loadEmbeddedImage(String(kMaskImage), true, 0.0f);
  // Until setBandExtent is called the extent is the whole width at construction.
  bandRight = getWidth();
  bandLeft = 0;
  layoutChildren();
}

BandView::~BandView() = default;

void BandView::setBandColor(unsigned int color) {
  // Looked up on each call; a palette without this name gives 0.
  const unsigned int off = getPaletteColor("BandViewInactiveButtonColor").value_or(0u);
  for (TavroOnOffButton* button : {bypassButton, soloButton}) {
    button->setOverlayColors(color, off);
    button->invalidate();
  }
}

void BandView::setButtonsVisible(bool visible, bool soloHidden) {
  bypassButton->setVisible(visible);
  soloButton->setVisible(visible && !soloHidden);
  // The masks are painted by this view and not by the buttons, so the view itself has to repaint
  // when either button appears or goes.
  invalidate();
}

void BandView::setBandExtent(int left, int right) {
  bandLeft = left;
  bandRight = right;
  layoutChildren();
}

void BandView::layoutChildren() {
  // Leaves a four-pixel gap around the middle: an extent of 100 to 200 gives 150, so bypass ends
  // at 148 and solo starts at 152.
  const int middle = (bandLeft + bandRight) / 2;
  bypassButton->setBounds(middle - 2 - bypassButton->getWidth(), 4, bypassButton->getWidth(),
                          bypassButton->getHeight());
  soloButton->setBounds(middle + 2, 4, soloButton->getWidth(), soloButton->getHeight());
}

void BandView::draw(DrawContext& dc) {
  // Both buttons must show, so a lone bypass button gets no mask.
  if (maskImage && bypassButton->isVisible() && soloButton->isVisible()) {
    for (TavroOnOffButton* button : {bypassButton, soloButton}) {
      const Rect& r = button->getRect();
      // The mask starts one pixel up and left of the button and is painted before the base draws.
      dc.drawDIBits(maskImage.get(), maskImage->getRect(), Point(r.left - 1, r.top - 1), 255);
    }
  }
  Window::draw(dc);
}

}  // namespace UI
