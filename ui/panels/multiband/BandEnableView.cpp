/*
 * Turns a row of equally wide columns into band buttons, with hit testing and drawing both
 * computed from the band count and the button width. Layout properties feed the view: each change
 * signal copies its value into a member or binds a parameter by key path. Bound parameters then
 * drive the stored active band and the enabled bits, and their changes ask for a repaint. A press
 * goes the other way, writing the active-band parameter when there is one. Bands count from 1 in
 * the view but from 0 in that parameter, so each crossing adds or subtracts one.
 */
#include "ui/panels/multiband/BandEnableView.h"

#include <algorithm>
#include <exception>

#include <boost/any.hpp>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

const char* const kAssetXOffset = "Asset X Offset";
const char* const kAssetYOffset = "Asset Y Offset";
const char* const kNumBands = "Num Bands";
const char* const kButtonWidth = "Band Button Width";
const char* const kActiveBandController = "Active Band Controller";

// Puts the band number into the pattern: band 3 turns "Band %1 Active Image" into "Band 3 Active
// Image".
String bandProperty(const char* pattern, unsigned int band) { return String(pattern).Arg(band); }

// The pointer of type P that the path names; null when it names nothing or
// something else.
template <typename P>
P* resolve(Frame* frame, const String& keyPath) {
  if (!frame || keyPath.IsEmpty()) return nullptr;
  boost::any value;
  // A path that cannot be followed may throw; it is treated like a path that names nothing, so
  // callers have only null to handle.
  try {
    value = frame->getValueForKeyPath(keyPath);
  } catch (const std::exception&) {
    return nullptr;
  }
  // The pointer form of any_cast gives null on a type mismatch and does not throw. It matches the
  // stored type exactly, so a pointer held as a base or derived type is not found.
  P* const* p = boost::any_cast<P*>(&value);
  return p ? *p : nullptr;
}

}  // namespace

BandEnableView::BandEnableView(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name) {
  namespace Types = Util::PropertyTypeName;
  setDynamicLayout(LayoutFactoryMade);
  addStyledProperty<int>(kAssetXOffset, Types::Int(), 0);
  getPropertyChangedSignal(kAssetXOffset).connect(this, [this]() {
    assetXOffset = getProperty<int>(kAssetXOffset).value_or(0);
  });
  addStyledProperty<int>(kAssetYOffset, Types::Int(), 0);
  getPropertyChangedSignal(kAssetYOffset).connect(this, [this]() {
    assetYOffset = getProperty<int>(kAssetYOffset).value_or(0);
  });
  addStyledProperty<unsigned int>(kNumBands, Types::UInt(), 0u);
  getPropertyChangedSignal(kNumBands).connect(this, [this]() {
    // The clamp keeps each shown band within the eight enabled bits and the eight connections. The
    // width depends on the count, hence the resize.
    numBands = std::min(getProperty<unsigned int>(kNumBands).value_or(0u), kMaxBands);
    resize();
  });
  addStyledProperty<unsigned int>(kButtonWidth, Types::UInt(), kDefaultButtonWidth);
  getPropertyChangedSignal(kButtonWidth).connect(this, [this]() {
    buttonWidth = getProperty<unsigned int>(kButtonWidth).value_or(0u);
    resize();
  });
  for (unsigned int band = 1; band <= kMaxBands; ++band) {
    // The image names have no change handler, because draw() reads them afresh each time.
    addStyledProperty<String>(bandProperty("Band %1 Active Image", band), Types::Image(), String(""));
    addStyledProperty<String>(bandProperty("Band %1 Disabled Image", band), Types::Image(), String(""));
    const String enable = bandProperty("Band %1 Enable Controller", band);
    addStyledProperty<String>(enable, Types::KeyPath(), String(""));
    // The band is captured by value, so each handler keeps its own number after the loop has moved
    // on.
    getPropertyChangedSignal(enable).connect(this, [this, band]() { bindBandEnable(band); });
  }
  addStyledProperty<String>(kActiveBandController, Types::KeyPath(), String(""));
  getPropertyChangedSignal(kActiveBandController).connect(this, [this]() { bindActiveBand(); });
}

BandEnableView::~BandEnableView() = default;

// ---- State ---------------------------------------------------------------------------

bool BandEnableView::isBandEnabled(unsigned int band) const {
  // Band 1 is the lowest bit, so band 3 tests the bit of value 4. The range test comes first and
  // keeps the shift from going negative for band 0.
  return band >= 1 && band <= kMaxBands && (enabledBits >> (band - 1)) & 1u;
}

void BandEnableView::setBandEnabled(unsigned int band, bool enabled) {
  if (band < 1 || band > kMaxBands) return;
  const unsigned char bit = static_cast<unsigned char>(1u << (band - 1));
  enabledBits = enabled ? (enabledBits | bit) : (enabledBits & ~bit);
}

void BandEnableView::setActiveBand(unsigned int band) {
  if (!activeBandParam) {
    activeBand = band;
    return;
  }
  // The stored band is not touched here; it changes when the parameter reports its new value. Band
  // 3 is written as 2.
  if (band != 0) activeBandParam->setInOneGesture(checked_value<unsigned int>(band - 1));
}

void BandEnableView::resize() {
  const Rect& r = getRect();
  // Position and height stay and only the width follows: 4 bands of 105 make 420.
  setBounds(r.left, r.top, static_cast<int>(numBands * buttonWidth), getHeight());
}

// ---- Bindings --------------------------------------------------------------------------

void BandEnableView::bindBandEnable(unsigned int band) {
  const String path = getProperty<String>(bandProperty("Band %1 Enable Controller", band)).value_or(String(""));
  if (path.IsEmpty()) return;
  // The old connection goes before the new path is looked up, so a path that does not resolve
  // leaves the band unbound, still showing its last state.
  bandEnableConnections[band - 1].disconnect();
  Controller::BoolParam* param = resolve<Controller::BoolParam>(m_pFrame, path);
  if (!param) {
    ++unresolvedBindings;
    return;
  }
  // The signal reports later changes only, so the current value is fetched by hand.
  setBandEnabled(band, param->get());
  bandEnableConnections[band - 1] = param->valueChanged.connect(this, [this, band](const bool& on) {
    setBandEnabled(band, on);
    invalidate();
  });
}

void BandEnableView::bindActiveBand() {
  const String path = getProperty<String>(kActiveBandController).value_or(String(""));
  ActiveBandParam* param = resolve<ActiveBandParam>(m_pFrame, path);
  // Everything from the former parameter is dropped before the new one is judged, so a failed or
  // empty path cannot leave the view writing to the old one.
  activeBandParam = nullptr;
  activeBandConnection.disconnect();
  activeBandGone.disconnect();
  // Not thrown at whoever set the property (a layout being loaded): the view
  // stays unbound and the miss is counted.
  if (!param) {
    if (!path.IsEmpty()) ++unresolvedBindings;
    return;
  }
  activeBandParam = param;
  activeBandConnection = param->valueChanged.connect(this, [this](const checked_value<unsigned int>& value) {
    // An invalid value names no band, so the last active band stays shown.
    if (!value.valid()) return;
    activeBand = value.get() + 1;
    invalidate();
  });
  // The parameter is not owned and may go first. Clearing the pointer sends setActiveBand() back
  // to storing the band locally.
  activeBandGone = param->getDestroyedSignal().connect(this, [this]() {
    activeBandParam = nullptr;
    activeBandConnection.disconnect();
  });
  const checked_value<unsigned int> now = param->get();
  if (now.valid()) {
    activeBand = now.get() + 1;
    invalidate();
  }
}

// ---- Mouse ---------------------------------------------------------------------------------

bool BandEnableView::onMouseLeftPress(const Point& pt, unsigned) {
  if (numBands == 0 || pt.y > getHeight() - 1 || pt.y < 0) return false;
  const int w = static_cast<int>(buttonWidth);
  for (unsigned int b = 1; b <= numBands; ++b) {
    const int left = static_cast<int>(b - 1) * w;
    // Columns do not overlap: at a width of 105, band 2 takes x from 105 to 209, and 210 already
    // belongs to band 3.
    if (pt.x < left || pt.x > left + w - 1) continue;
    // Listeners are told before the change, so during this signal getActiveBand() still gives the
    // former band.
    bandClicked(b);
    setActiveBand(b);
    // Needed because setActiveBand() without a parameter stores the band and does not repaint.
    invalidate();
    return true;
  }
  return false;
}

bool BandEnableView::onMouseLeftDoubleClick(const Point& pt, unsigned) {
  const int w = static_cast<int>(buttonWidth);
  for (unsigned int b = 1; b <= numBands; ++b) {
    if (const Window* button = findChild(bandProperty("Band %1 Enable Button", b))) {
      // A double click on the enable button is consumed without a report, so quick toggling does
      // not count as a double click on the band.
      if (button->getRect().contains(pt)) return true;
    }
    const int left = static_cast<int>(b - 1) * w;
    if (pt.x >= left && pt.x <= left + w - 1 && pt.y >= 0 && pt.y <= getHeight() - 1) {
      doubleClicked();
      return true;
    }
  }
  return false;
}

// ---- Drawing -----------------------------------------------------------------------------

int BandEnableView::bandLeft(unsigned int band) const { return static_cast<int>((band - 1) * buttonWidth); }

int BandEnableView::bandRight(unsigned int band) const {
  const int edge = static_cast<int>(band * buttonWidth);
  // With 4 bands of 105, band 2 ends at 210 but band 4 at 414, which is 420 less the margin.
  return band == numBands ? edge - kRightMargin : edge;
}

void BandEnableView::draw(DrawContext& dc) {
  const unsigned lineColor = getPaletteColor("PanelDivLineColor").value_or(0u);
  const unsigned char lineAlpha = getPaletteAlpha("PanelDivLineAlpha").value_or(0);
  const unsigned selectedColor = getPaletteColor("DivLineSelectedColor").value_or(0u);
  const unsigned char alpha = getEffectiveAlpha();
  const int W = getWidth(), H = getHeight();
  const unsigned int a = activeBand, n = numBands;
  const int w = static_cast<int>(buttonWidth);

  if (displayStyle == 2)
    dc.drawLine(Point(W - kRightMargin, 0), Point(W - kRightMargin, H - 2), lineColor, false, lineAlpha);
  for (unsigned int b = 1; b <= n; ++b) {
    if (b == a && (displayStyle == 1 || displayStyle == 2)) {
      dc.drawRoundRect(Rect(bandLeft(b), bandRight(b), 0, H - 2), 1, 0, selectedColor, alpha);
    } else if (b != a && displayStyle == 1) {
      dc.drawLine(Point(bandRight(b), 1), Point(bandRight(b), H - 3), lineColor, false, lineAlpha);
    }
    // The enabled state picks the image name, for example "Band 2 Disabled Image". A band with no
    // name for its state shows no picture.
    const String image =
        getProperty<String>(String("Band %1 %2 Image").Arg(b).Arg(isBandEnabled(b) ? "Active" : "Disabled"))
            .value_or(String(""));
    if (image.IsEmpty()) continue;
    cachedImage = loadEmbeddedImage(image, true, 0.0f);
    if (cachedImage)
      dc.drawDIBits(cachedImage.get(), cachedImage->getRect(), Point(bandLeft(b) + assetXOffset, assetYOffset), alpha);
  }
  // The tab outline of the active band; none while no shown band is active.
  if (displayStyle == 0 && a >= 1 && a <= n) {
    // With band 2 of 4 active at 105 each, L is 105 and R is 210. The bottom line runs from 0 to
    // 105 and again from 210 to 414, leaving the active tab open below.
    const int L = static_cast<int>(a - 1) * w, R = static_cast<int>(a) * w;
    if (a >= 2) {
      dc.drawLine(Point(L, 0), Point(L, H), selectedColor, false, alpha);
      dc.drawLine(Point(0, H - 1), Point(L, H - 1), selectedColor, false, alpha);
    }
    // The last band has nothing to its right, so its side line moves in by the margin and no
    // bottom line follows.
    if (a == n) {
      dc.drawLine(Point(R - kRightMargin, 0), Point(R - kRightMargin, H), selectedColor, false, alpha);
      dc.drawLine(Point(L, 0), Point(R - kRightMargin, 0), selectedColor, false, alpha);
    } else {
      dc.drawLine(Point(R, 0), Point(R, H), selectedColor, false, alpha);
      dc.drawLine(Point(R, H - 1), Point(W - kRightMargin, H - 1), selectedColor, false, alpha);
      dc.drawLine(Point(L, 0), Point(R, 0), selectedColor, false, alpha);
    }
  }
  Window::draw(dc);
}

}  // namespace UI
