/*
 * Joins the general control curve with the filter curve mixin into one window that paints and
 * edits filter points. The constructor declares the styled properties and connects handlers that
 * copy changes into members, which painting and the image setters then use. Mouse events go to the
 * mixin's alt-solo handling first and reach the control curve only when that declines them.
 * Painting recomputes the curves, then layers children, curves, readouts, target lines and points
 * in a fixed order.
 */
#include "ui/views/curves/FilterControlCurve.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/BitmapOperations.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Box.h"

namespace UI {

namespace {

// Treats a null pointer and an empty image alike, so callers need one test.
bool hasPixels(const std::shared_ptr<DIBits>& image) { return image && !image->isEmpty(); }

}  // namespace

// Each property is declared before its handler is connected. The two drawing flags and the overlay
// string are also read here directly; the colour and the images reach their members through the
// handlers.
FilterControlCurve::FilterControlCurve(Frame* frame, Window* parent, const String& name, FreqScale* freqScale,
                                       MagScale* magScale, Fir* fir, bool preRenderedText,
                                       Controller::BoolParam* param)
    : ControlCurve(frame, parent, name, preRenderedText, param),
      FilterCurveMixin(this, freqScale, magScale, fir, preRenderedText) {
  addStyleClass("FilterControlCurve");
  const auto readBool = [this](const char* key) { return getProperty<bool>(key).value_or(false); };
  const auto readString = [this](const char* key) { return getProperty<String>(key).value_or(String()); };
  // Captures readString by value, and the handlers copy readImage in turn. They run after the
  // constructor has returned, so a reference to these local lambdas would dangle.
  const auto readImage = [readString](const char* key) { return loadEmbeddedImage(readString(key)); };
  const auto onChange = [this](const char* key, auto handler) {
    getPropertyChangedSignal(key).connect(this, handler);
  };
  const String& image = Util::PropertyTypeName::Image();

  addStyledProperty<bool>("Draw Number Overlays", Util::PropertyTypeName::Bool(), true);
  onChange("Draw Number Overlays", [this, readBool]() { drawNumberOverlays = readBool("Draw Number Overlays"); });
  drawNumberOverlays = readBool("Draw Number Overlays");
  addStyledProperty<bool>("Draw Node Fill Only", Util::PropertyTypeName::Bool(), false);
  onChange("Draw Node Fill Only", [this, readBool]() { drawNodeFillOnly = readBool("Draw Node Fill Only"); });
  drawNodeFillOnly = readBool("Draw Node Fill Only");
  addStyledProperty<unsigned int>("Control Curve Color", Util::PropertyTypeName::Color(), 0xFF00A8FFu);
  onChange("Control Curve Color", [this]() {
    bandCurveColor = getProperty<unsigned int>("Control Curve Color").value_or(0u);
    syncPoints();
  });
  addStyledProperty<String>("Filter Curve Node Image", image, String(""));
  onChange("Filter Curve Node Image", [this, readImage]() { setNodeImage(readImage("Filter Curve Node Image")); });
  addStyledProperty<String>("Filter Curve Node Left Paren Image", image, String(""));
  onChange("Filter Curve Node Left Paren Image",
           [this, readImage]() { setLeftHandleImage(readImage("Filter Curve Node Left Paren Image")); });
  addStyledProperty<String>("Filter Curve Node Right Paren Image", image, String(""));
  onChange("Filter Curve Node Right Paren Image",
           [this, readImage]() { setRightHandleImage(readImage("Filter Curve Node Right Paren Image")); });
  // The order is the slot order of nodeImages: 0 to 2 selected, 3 to 5 unselected, each as border,
  // fill, underlay. A change of "Point Unselected Border" therefore reloads slot 3. "Filter Curve
  // Node Image" fills all six slots, so whichever property changed last decides a slot.
  static const char* const kNodeImages[6] = {"Point Selected Border",   "Point Selected Fill",
                                             "Point Selected Underlay", "Point Unselected Border",
                                             "Point Unselected Fill",   "Point Unselected Underlay"};
  for (int i = 0; i < 6; ++i) {
    const char* key = kNodeImages[i];
    addStyledProperty<String>(key, image, String(""));
    onChange(key, [this, readImage, key, i]() { nodeImages[i] = readImage(key); });
  }
  // This handler derives the left and right handles too, so it replaces images set through the
  // paren properties, and a later paren change replaces them again.
  addStyledProperty<String>("Point Top Handle", image, String(""));
  onChange("Point Top Handle", [this, readString]() { setTopHandleImage(readString("Point Top Handle")); });
  addStyledProperty<String>("Control Curve Overlay String", Util::PropertyTypeName::StringType(), String(""));
  // Only stores the format; the overlay images are loaded from it at the next
  // setNumberOverlayOffsets call.
  onChange("Control Curve Overlay String",
           [this, readString]() { overlayNameFormat = readString("Control Curve Overlay String"); });
  overlayNameFormat = readString("Control Curve Overlay String");
  // Has no handler or member, since draw reads the property at each paint.
  addStyledProperty<bool>("Filter Curve Draw Composite Curve Only", Util::PropertyTypeName::Bool(), false);
  onPaletteChanged();
}

FilterControlCurve::~FilterControlCurve() = default;

void FilterControlCurve::setTopHandleImage(const String& name) {
  // Upper as named, lower flipped, left and right turned a quarter; the
  // alternate set from a second load of the same image.
  const auto derive = [&name](ImagePtr& upper, ImagePtr& lower, ImagePtr& left, ImagePtr& right) {
    const ImagePtr top = loadEmbeddedImage(name);
    upper = top;
    // An image without pixels still becomes the upper handle, but the other three keep what they
    // had, as there is nothing to flip or rotate.
    if (!hasPixels(top)) return;
    lower = DIBitsOps::flipped(top, false, true);
    left = DIBitsOps::rotated(top, true);
    right = DIBitsOps::rotated(top, false);
  };
  derive(upperHandleImage, lowerHandleImage, leftHandleImage, rightHandleImage);
  derive(alternateUpperHandleImage, alternateLowerHandleImage, alternateLeftHandleImage, alternateRightHandleImage);
}

void FilterControlCurve::setNodeImage(const ImagePtr& image) {
  // The six slots share one image; none of them gets a copy.
  for (ImagePtr& slot : nodeImages) slot = image;
}

void FilterControlCurve::setLeftHandleImage(const ImagePtr& image) { leftHandleImage = image; }

void FilterControlCurve::setRightHandleImage(const ImagePtr& image) { rightHandleImage = image; }

void FilterControlCurve::clearXHandleImages() {
  // Empty images are used instead of null pointers, so code that dereferences them still finds an
  // object, and hasPixels is false for both.
  leftHandleImage = std::make_shared<DIBits>();
  rightHandleImage = std::make_shared<DIBits>();
}

void FilterControlCurve::setNumberOverlayOffsets(const std::vector<Point>& offsets) {
  // Without a format no file names can be formed, so the previous offsets and overlays both stay.
  if (overlayNameFormat.IsEmpty()) return;
  numberOverlayOffsets = offsets;
  // Sized together with the offsets so that one index serves both lists; a band whose image is
  // missing keeps a null entry.
  numberOverlays.assign(offsets.size(), ImagePtr());
  for (size_t i = 0; i < offsets.size(); ++i) {
    // The names count from 1, so index 0 loads number 1. Arg works on a copy, which leaves the
    // member's placeholder in place for the next index.
    const ImagePtr loaded = loadEmbeddedImage(String(overlayNameFormat).Arg(static_cast<int>(i + 1)));
    // The clone gives the overlay pixels of its own, apart from the loaded image.
    numberOverlays[i] = hasPixels(loaded) ? loaded->clone() : ImagePtr();
  }
  onPaletteChanged();
}

std::shared_ptr<FilterPoint> FilterControlCurve::getFilterPoint(unsigned index) {
  // Gives null both for a missing point and for one that is not a FilterPoint, so callers have to
  // check the result.
  return std::dynamic_pointer_cast<FilterPoint>(getPoint(index));
}

std::shared_ptr<const FilterPoint> FilterControlCurve::getFilterPoint(unsigned index) const {
  return std::dynamic_pointer_cast<const FilterPoint>(getPoint(index));
}

// ---- Window and control curve operations -------------------------------------

void FilterControlCurve::layoutChildren() {
  ControlCurve::layoutChildren();
  layout();
}

void FilterControlCurve::onPaletteChanged() {
  // The constructor and setNumberOverlayOffsets call this as well, so it has to cope with there
  // being no shading box.
  if (!shadingBox) return;
  shadingBox->setProperty<unsigned int>("Color", shadingBoxColor);
  shadingBox->setAlpha(shadingBoxAlpha);
}

bool FilterControlCurve::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  // The short circuit matters: a press that alt solo takes must not also select or drag a point
  // through ControlCurve. Release, move and wheel follow the same order.
  return FilterCurveMixin::altSoloMouseLeftPress(pt) || ControlCurve::onMouseLeftPress(pt, modifiers);
}

bool FilterControlCurve::onMouseLeftRelease(const Point& pt, unsigned modifiers) {
  return FilterCurveMixin::altSoloMouseLeftRelease() || ControlCurve::onMouseLeftRelease(pt, modifiers);
}

bool FilterControlCurve::onMouseMove(const Point& pt, unsigned modifiers) {
  // Emitted before either handler runs, so listeners hear of every move, including those alt solo
  // consumes.
  mouseMovedSignal(pt);
  return FilterCurveMixin::altSoloMouseMove(pt) || ControlCurve::onMouseMove(pt, modifiers);
}

bool FilterControlCurve::onMouseWheel(const Point& pt, int delta, unsigned modifiers) {
  return FilterCurveMixin::altSoloMouseWheel(pt, delta) || ControlCurve::onMouseWheel(pt, delta, modifiers);
}

void FilterControlCurve::onPointChanged(unsigned index, bool position, bool xHandle, bool yHandle) {
  onControlPointChanged(index, position, xHandle, yHandle);
}

// The qualified name is needed; an unqualified call would call this function again without end.
void FilterControlCurve::onSelectionChanged() { FilterCurveMixin::onSelectionChanged(); }

bool FilterControlCurve::drawPointCustom(DrawContext&, const ImagePtr&, const ImagePtr&, const ImagePtr&) {
  // Draws nothing itself; the result just passes on the "Draw Node Fill Only" flag.
  return drawNodeFillOnly;
}

bool FilterControlCurve::showNumberOverlays() { return drawNumberOverlays; }

bool FilterControlCurve::showsTargetLines() { return true; }

// ---- Painting ------------------------------------------------------------------

void FilterControlCurve::drawChildrenRange(DrawContext& dc, size_t first, size_t last) {
  const Rect clip = getVisibleClip(dc);
  // A child may change the list while drawing; walk by index.
  for (size_t i = first; i < last && i < getChildren().size(); ++i) {
    Window* child = getChildren()[i];
    if (isChildDrawable(child, clip)) drawChild(dc, child);
  }
}

void FilterControlCurve::drawExtraCurves(DrawContext& dc, bool inFront) {
  for (unsigned j = 0; j < extraCurves.size(); ++j) {
    // draw calls this once for each value of inFront, so a curve is painted in the one pass that
    // matches its side.
    if (extraCurves[j].empty() || isExtraCurveInFront(j) != inFront) continue;
    // A curve without a visibility entry counts as hidden, which also keeps the index inside the
    // list.
    if (j >= extraCurveVisible.size() || !extraCurveVisible[j]) continue;
    drawCurve(dc, extraCurves[j], getExtraCurveColor(j), false);
  }
}

void FilterControlCurve::drawBandCurves(DrawContext& dc) {
  // Stops at the shorter of the two counts, since a curve without a point has no band to take a
  // colour from.
  for (unsigned i = 0; i < bandCurves.size() && i < getPointCount(); ++i)
    if (!bandCurves[i].empty()) drawCurve(dc, bandCurves[i], getBandColor(i), false);
}

void FilterControlCurve::drawSelectedBandCurve(DrawContext& dc) {
  if (!getSelection().valid() || !showCurves) return;
  const std::shared_ptr<FilterPoint> p = getFilterPoint(getSelection().get());
  // The cast can give null; the curve is then drawn in the normal colour.
  drawCurve(dc, selectedBandCurve, p && p->alternate ? bandCurveAlternateColor : bandCurveColor, false);
}

void FilterControlCurve::draw(DrawContext& dc) {
  recomputeCurves();
  // The readouts are taken to be the first children in the list. The others are painted now,
  // beneath the curves, and the readouts after them, so the texts stay legible.
  const size_t readoutCount = getReadouts().size();
  drawChildrenRange(dc, readoutCount, getChildren().size());
  if (targetLinesBelowCurves && showsTargetLines()) drawTargetLines(dc);
  drawExtraCurves(dc, false);
  if (!getProperty<bool>("Filter Curve Draw Composite Curve Only").value_or(false)) {
    const int style = getCurveStyle();
    // Style 0 draws the selected band's curve and style 1 every band's; any other value draws
    // neither, leaving the composite and extra curves.
    if (style == 0)
      drawSelectedBandCurve(dc);
    else if (style == 1)
      drawBandCurves(dc);
  }
  if (!compositeCurve.empty() && showCurves) drawCurve(dc, compositeCurve, compositeCurveColor, false);
  drawExtraCurves(dc, true);
  drawChildrenRange(dc, 0, readoutCount);
  // Drawn after the readouts, so the alt-solo curve lies over them.
  if (altSoloActive && !altSoloCurve.empty()) drawCurve(dc, altSoloCurve, 0xFF646464u, true);
  // The flag is tested here and above the curves with opposite senses, so the target lines are
  // painted once per draw. The points come last and stay on top of everything else.
  if (!targetLinesBelowCurves && showsTargetLines()) drawTargetLines(dc);
  drawPoints(dc);
}

}  // namespace UI
