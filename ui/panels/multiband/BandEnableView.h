#pragma once

// A horizontal strip of equal band buttons, one per band (up to eight):
// shows the active band and, by an image per band, whether each band is
// enabled. A left press makes the band under the pointer active and reports
// it; a double click on a band outside its enable button reports it too.
// The active band and each band's enabled state can be bound by key path.
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
template <typename T>
class SingleParam;
}

namespace UI {

class DIBits;

class BandEnableView : public Window {
 public:
  // 0-based active band.
  using ActiveBandParam = Controller::SingleParam<checked_value<unsigned int>>;
  static constexpr unsigned int kMaxBands = 8;
  static constexpr unsigned int kDefaultButtonWidth = 105;
  // Right margin of the strip: the last band's edge stops this far short.
  static constexpr int kRightMargin = 6;

  BandEnableView(Frame* frame, Window* parent, const String& name);
  ~BandEnableView() override;

  // 1-based. Without an active-band parameter only the stored band changes
  // (no repaint); with one, a band other than 0 sets it to band - 1 as one
  // gesture and the view follows the parameter.
  void setActiveBand(unsigned int band);
  unsigned int getActiveBand() const { return activeBand; }
  unsigned int getNumBands() const { return numBands; }
  unsigned int getButtonWidth() const { return buttonWidth; }
  int getAssetXOffset() const { return assetXOffset; }
  int getAssetYOffset() const { return assetYOffset; }
  // 1-based; bands outside 1..8 answer false and are not stored.
  bool isBandEnabled(unsigned int band) const;
  // No repaint.
  void setBandEnabled(unsigned int band, bool enabled);
  ActiveBandParam* getActiveBandParam() const { return activeBandParam; }
  // How many key paths did not name a parameter of the kind they bind.
  unsigned int getUnresolvedBindingCount() const { return unresolvedBindings; }

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;

  // 1-based band under a left press, before it becomes active.
  Signal<unsigned int> bandClicked;
  // A double click on a band outside its "Band %1 Enable Button".
  Signal<> doubleClicked;
  // Written by the owning panel: 0 tab outline, 1 separators and outline,
  // 2 right edge line and outline.
  int displayStyle = 0;

 private:
  void resize();
  void bindBandEnable(unsigned int band);
  void bindActiveBand();
  // Left and right column of the band's outline (1-based band).
  int bandLeft(unsigned int band) const;
  int bandRight(unsigned int band) const;

  unsigned int activeBand = 1;
  unsigned int buttonWidth = kDefaultButtonWidth;
  unsigned int numBands = 0;
  int assetXOffset = 0;
  int assetYOffset = 0;
  unsigned char enabledBits = 0;
  std::shared_ptr<DIBits> cachedImage;
  ActiveBandParam* activeBandParam = nullptr;
  ScopedConnection activeBandConnection;
  ScopedConnection activeBandGone;
  // One enable binding per band: binding a band again replaces it.
  ScopedConnection bandEnableConnections[kMaxBands];
  unsigned int unresolvedBindings = 0;
};

}  // namespace UI
