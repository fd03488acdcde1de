/*
 * Decides from three switches whether a panel is covered, and paints the cover. Each change of a
 * switch runs the same visibility check, and the constructor runs it once for the starting state.
 * The palette supplies colour and opacity, while a styled property can name an image that takes
 * the place of the fill.
 */
#include "ui/panels/modules/base/PanelInactiveOverlay.h"

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/Element.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

const char* const kOverlayImage = "Overlay Image";
const int kFrameWidth = 5;

bool isOn(const Controller::BoolParam* param) { return param && param->get(); }

}  // namespace

PanelInactiveOverlay::PanelInactiveOverlay(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet* dspSet,
                                           Controller::BoolParam* moduleBypass)
    : Window(frame, parent, name), moduleBypassParam(moduleBypass) {
  if (DSP::Element* global = dspSet ? dspSet->GetElementPointer(String("Global")) : nullptr) {
    showParam = global->GetBoolController(String("Global Show Panel Inactive Overlay"));
    globalBypassParam = global->GetBoolController(String("Global Bypass"));
  }
  setDynamicLayout(LayoutFactoryMade);
  setBounds(getRect().left, getRect().top, 100, 100);
  watch(showParam);
  watch(globalBypassParam);
  watch(moduleBypassParam);
  // The watchers react only to later changes, so the present values are applied here.
  updateVisibility();
  // The property is added before its change signal is asked for, so that the signal belongs to an
  // existing property.
  addStyledProperty<String>(kOverlayImage, Util::PropertyTypeName::StringType(), String(""));
  getPropertyChangedSignal(kOverlayImage).connect(this, [this]() { loadOverlayImage(); });
  onPaletteChanged();
}

PanelInactiveOverlay::~PanelInactiveOverlay() = default;

// A switch destroyed before the overlay is forgotten and counts as off.
void PanelInactiveOverlay::watch(Controller::BoolParam*& param) {
  if (!param) return;
  param->valueChanged.connect(this, [this](const bool&) { updateVisibility(); });
  // The slot is the address of the member itself, so param must refer to a member and not to a
  // local pointer. Clearing it keeps later checks from reading a destroyed switch.
  Controller::BoolParam** slot = &param;
  param->getDestroyedSignal().connect(this, [slot]() { *slot = nullptr; });
}

void PanelInactiveOverlay::updateVisibility() {
  // With the show switch on, either bypass is enough; with it off, both bypasses together still
  // leave the overlay hidden.
  if (isOn(showParam) && (isOn(globalBypassParam) || isOn(moduleBypassParam))) {
    show();
    raise();
  } else {
    hide();
  }
}

void PanelInactiveOverlay::loadOverlayImage() {
  const String name = getProperty<String>(kOverlayImage).value_or(String(""));
  // An empty name drops the image, and draw goes back to the filled frame.
  if (name.IsEmpty())
    overlayImage.reset();
  else
    overlayImage = loadEmbeddedImage(name);
  invalidate();
}

void PanelInactiveOverlay::onPaletteChanged() {
  const checked_value<unsigned int> color = getPaletteColor("InactiveOverlayColor");
  // Without the palette entry, colour and alpha stay as they were.
  if (!color.valid()) return;
  // The top byte of the palette colour is the opacity and goes to the window's alpha: 0x80112233
  // gives colour 0xFF112233 and alpha 128.
  setProperty<unsigned int>("Color", color.get() | 0xFF000000u);
  setAlpha(static_cast<unsigned char>(color.get() >> 24));
}

void PanelInactiveOverlay::draw(DrawContext& dc) {
  if (!isEnabled()) return;
  const unsigned char alpha = getEffectiveAlpha();
  if (overlayImage) {
    // The image is drawn at its own size and full strength; the palette's alpha does not apply to
    // it.
    dc.drawDIBits(overlayImage.get(), overlayImage->getRect(), Point(0, 0), 255);
    return;
  }
  const Rect r = getLocalRect();
  const unsigned color = getColor();
  const int t = kFrameWidth;
  // The frame as four strips that do not overlap, so no pixel is covered twice.
  const Rect strips[] = {Rect(r.left, r.right, r.top, r.top + t - 1), Rect(r.left, r.right, r.bottom - t + 1, r.bottom),
                         Rect(r.left, r.left + t - 1, r.top + t, r.bottom - t),
                         Rect(r.right - t + 1, r.right, r.top + t, r.bottom - t)};
  // A low window leaves nothing for the sides: with edges 0 to 7 they would run from 5 to 2, and
  // are skipped.
  for (const Rect& s : strips)
    if (s.left <= s.right && s.top <= s.bottom) dc.fillRect(s, 1, color, alpha);
  // Starts right inside the strips: with edges 0 to 99 the strips take 0 to 4 and 95 to 99, and
  // this takes 5 to 94.
  const Rect inner(r.left + t, r.right - t, r.top + t, r.bottom - t);
  if (inner.left <= inner.right && inner.top <= inner.bottom) dc.fillRect(inner, 1, color, alpha);
}

}  // namespace UI
