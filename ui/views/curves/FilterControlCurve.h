#pragma once

// The editor window of filter curves over a frequency and magnitude plane:
// the control curve's draggable points joined with the filter curve
// machinery, skinned by style properties (node, handle and number overlay
// images, band curve colour). It paints shading, curves, readouts, target
// lines and nodes in a fixed order and gives the alt-solo gesture the mouse
// before point editing. Subclasses supply the responses and the model.
#include <memory>
#include <vector>

#include "TsBase/Util/String.h"
#include "ui/views/curves/ControlCurve.h"
#include "ui/views/curves/FilterCurveMixin.h"

class Fir;

namespace Controller {
class BoolParam;
}

namespace UI {

class FilterControlCurve : public ControlCurve, public FilterCurveMixin {
 public:
  // fir may be null: the mixin makes its own engine. Scales and engine are
  // not owned. param shows or hides the connection marker.
  FilterControlCurve(Frame* frame, Window* parent, const String& name, FreqScale* freqScale, MagScale* magScale,
                     Fir* fir, bool preRenderedText, Controller::BoolParam* param);
  ~FilterControlCurve() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  // The shading box takes shadingBoxColor and shadingBoxAlpha.
  void onPaletteChanged() override;
  // The alt-solo gesture first, point editing when it declines.
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  // Emits mouseMovedSignal on every move.
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  // Loads the overlays named by "Control Curve Overlay String" ("%1" is the
  // overlay number from 1); nothing without a format.
  void setNumberOverlayOffsets(const std::vector<Point>& offsets) override;
  // All twelve node images.
  void setNodeImage(const ImagePtr& image) override;
  void setLeftHandleImage(const ImagePtr& image) override;
  void setRightHandleImage(const ImagePtr& image) override;
  void onPointChanged(unsigned index, bool position, bool xHandle, bool yHandle) override;
  void onSelectionChanged() override;
  bool drawPointCustom(DrawContext& dc, const ImagePtr& underlay, const ImagePtr& fill,
                       const ImagePtr& border) override;
  bool showNumberOverlays() override;

  virtual void drawBandCurves(DrawContext& dc);
  virtual void drawSelectedBandCurve(DrawContext& dc);
  virtual bool showsTargetLines();

  // The point when it is a filter point, else empty.
  std::shared_ptr<FilterPoint> getFilterPoint(unsigned index);
  std::shared_ptr<const FilterPoint> getFilterPoint(unsigned index) const;
  // Empty left and right handle images: no horizontal handles are drawn.
  void clearXHandleImages();

  bool drawNodeFillOnly = false;
  bool drawNumberOverlays = true;
  String overlayNameFormat;

 private:
  void setTopHandleImage(const String& name);
  void drawChildrenRange(DrawContext& dc, size_t first, size_t last);
  void drawExtraCurves(DrawContext& dc, bool inFront);
};

}  // namespace UI
