#pragma once

// The editor window behind the filter and equalizer curves: an ordered list
// of control points that the user picks, multi-selects, drags and steps with
// mouse, wheel and arrow keys, each point with optional handles on its two
// axes, plus an optional draggable horizontal level line. Everything is in
// the curve window's own pixels; subclasses map pixels to their model
// through the hooks. UI thread only.
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Cursor.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParam;
}

namespace UI {

class DIBits;
class DrawContext;
class Frame;
class Text;

// One node of a control curve. Its owner fills it; the curve moves it.
class ControlPoint : private noncopyable {
 public:
  struct Range {
    int32_t min = 0;
    int32_t max = -1;
    // The point has handles on this axis.
    bool isValid() const { return min <= max; }
  };

  ControlPoint() = default;
  // A scale factor of the point kind; 1.0 for every kind here.
  virtual float getScale() const;
  virtual ~ControlPoint();

  Point position{0, 0};
  Range xHandleRange;
  Range yHandleRange;
  int32_t xHandleOffset = 0;
  int32_t yHandleOffset = 0;
  bool xLocked = false;
  bool yLocked = false;
  // Drawn and hit-tested, never dragged, stepped or wheeled.
  bool xHandleFixed = false;
  bool visible = false;
  bool alternate = false;
  bool selected = false;
  checked_value<unsigned> numberOverlay;
};

// A control point of a filter band; the three words are carried, not read.
class FilterPoint : public ControlPoint {
 public:
  int32_t userWord0 = 0;
  int32_t userWord1 = 0;
  int32_t userWord2 = 0;
};

class ControlCurve : public Window {
 public:
  // Drag kinds (dragType) and hit-test results.
  enum DragKind {
    DragNone = 0,
    DragNode = 1,
    DragUpperHandle = 2,
    DragLowerHandle = 3,
    DragLeftHandle = 4,
    DragRightHandle = 5,
    DragLevelLine = 6
  };
  // Readout indices.
  enum ReadoutKind { XAxisReadout = 0, YAxisReadout = 1, XHandleReadout = 2, YHandleReadout = 3 };
  // getHandleRect indices.
  enum HandleIndex { UpperHandle = 0, LeftHandle = 1, LowerHandle = 2, RightHandle = 3 };

  using PointPtr = std::shared_ptr<ControlPoint>;
  using ImagePtr = std::shared_ptr<DIBits>;

  // preRenderedReadouts: the readouts draw from a cached picture of their
  // text. markerParam, when given, shows or hides the connection marker.
  ControlCurve(Frame* frame, Window* parent, String name, bool preRenderedReadouts = false,
               Controller::BoolParam* markerParam = nullptr);
  ~ControlCurve() override;

  // ---- Window operations --------------------------------------------------
  void onPaletteChanged() override = 0;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  // Emits rightButtonPressed; consumed.
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  // Forwards to onKeyDown(int, unsigned).
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  // ---- Own operations -------------------------------------------------------
  virtual int getTopMargin();
  virtual int getBottomMargin();
  virtual int getLeftMargin();
  virtual int getRightMargin();
  // (left margin, width - 1 - right margin, top margin, height - 1 - bottom margin).
  virtual Rect getPlotRect();
  virtual int getPlotWidth();
  virtual int getPlotHeight();
  virtual void setNumberOverlayOffsets(const std::vector<Point>& offsets) = 0;
  virtual checked_value<int> getLevelLine();
  // Sets the level line (unset removes it), refreshes the cursor, repaints.
  virtual void setLevelLine(checked_value<int> y);
  virtual void getReadoutActiveFlags(std::vector<bool>& flags);
  virtual void setReadoutActiveFlags(const std::vector<bool>& flags);
  // Stored for the owner; the curve never reads it.
  virtual void setUserValue(int value);
  // The primary selection. Clears the multi-selection unless the new
  // primary is already part of it or Shift is held. Does not emit
  // selectionSignal.
  virtual void setSelectedPoint(checked_value<unsigned> index, bool clearHandleReadouts);
  // Clamped to the point's range when that range is valid.
  virtual void setXHandleOffset(unsigned index, int offset);
  virtual void setYHandleOffset(unsigned index, int offset);
  // Factor on a handle change passed on to another selected point.
  virtual float getHandleStepScale(unsigned index, bool yAxis);
  virtual bool isPointAlternate(unsigned index);
  virtual void setConnection(checked_value<unsigned> from, checked_value<unsigned> to);
  virtual void setConnectionPosition(float position);
  // Arrow keys: 37 Left, 38 Up, 39 Right, 40 Down; modifiers 0x10 Shift,
  // 0x20 Command. Option comes from the platform.
  virtual bool onKeyDown(int key, unsigned modifiers);
  // Ends a keyboard edit: commitEdit when one is pending.
  virtual bool commitKeyEdit();
  virtual void drawPoints(DrawContext& dc);
  virtual void drawTargetLines(DrawContext& dc);
  virtual void setNodeImage(const ImagePtr& image);
  virtual void setLeftHandleImage(const ImagePtr& image);
  virtual void setRightHandleImage(const ImagePtr& image);
  // Stored for the owner; the curve never reads them.
  virtual void setUserValues(const std::vector<int32_t>& values);
  virtual void setTargetLineThickness(int thickness);
  // DragKind of the primary under p (never DragLevelLine); grab is the
  // pointer's offset from what it grabbed.
  virtual int hitTestSelected(const Point& p, Point& grab);
  virtual Rect getPointRect(unsigned index);
  virtual Rect getSelectedPointRect();
  virtual Rect getHandleRect(int handle);
  virtual Rect getPointExtent(unsigned index);
  // Unset at: at the end. A primary at or after the index moves up with it.
  virtual void insertPoint(const PointPtr& point, checked_value<unsigned> at);
  virtual void removePoint(unsigned index);
  virtual void removeAllPoints(bool clearHandleReadouts);
  // Hooks; empty here.
  virtual void onPointChanged(unsigned index, bool position, bool xHandle, bool yHandle);
  virtual void onNodeDoubleClicked();
  virtual void onHandleDoubleClicked(bool yHandle);
  virtual void onSelectionChanged();
  virtual void onDragBegin(int dragKind);
  virtual void onDragEnd(int dragKind);
  virtual void onLevelLineMoved(int previousY);
  virtual void onLevelLineDoubleClicked();
  // A drag, a wheel step or a keyboard edit has finished.
  virtual void commitEdit() = 0;
  virtual bool isRubberBandActive();
  // Drawing hooks.
  virtual bool useImageAlphas();
  virtual void drawHandles(DrawContext& dc, const Point& position, bool alternate);
  virtual void prepareDrawPoint(unsigned index);
  // True: the point was drawn by the subclass; only the fill is drawn then.
  virtual bool drawPointCustom(DrawContext& dc, const ImagePtr& underlay, const ImagePtr& fill,
                               const ImagePtr& border);
  virtual bool showNumberOverlays();
  // Top-left of a readout for the primary at position.
  virtual Point getXAxisReadoutPosition(const Point& position, unsigned readout);
  virtual Point getYAxisReadoutPosition(const Point& position, unsigned readout);
  virtual Point getHandleReadoutPosition(const Point& position, unsigned readout);
  // Set: the point follows the primary at this offset during moves.
  virtual checked_value<Point> getGroupOffset(unsigned index);
  virtual int getCurveStyle();

  // ---- Points, readouts -----------------------------------------------------
  PointPtr getPoint(unsigned index) const;
  unsigned getPointCount() const { return static_cast<unsigned>(points.size()); }
  checked_value<unsigned> getSelection() const { return selection; }
  void setReadoutText(unsigned index, const String& text);
  String getReadoutText(unsigned index) const;
  // Right edge of a visible readout in the curve's coordinates.
  checked_value<int> getReadoutRight(unsigned index) const;
  void layoutReadouts();
  void layoutReadout(unsigned index);
  // "X-Axis Readout", "Y-Axis Readout", "X-Handle Readout", "Y-Handle Readout".
  const std::vector<Text*>& getReadouts() const { return readouts; }
  int getDragType() const { return dragType; }
  bool isKeyEditPending() const { return keyEditPending; }

  // ---- Signals ---------------------------------------------------------------
  Signal<> backgroundPressed;
  Signal<> rightButtonPressed;
  // A selection made by mouse or keys.
  Signal<checked_value<unsigned>> selectionSignal;
  // The primary's x plus the curve's x in its parent; unset without one.
  Signal<checked_value<int>> selectedNodeX;
  Signal<Point, unsigned> yHandleDragStarted;
  Signal<Point> yHandleDragEnded;

  // ---- Settings (style properties and subclasses) ----------------------------
  int32_t clickMargin = 12;
  int32_t targetClickMargin = 12;
  int32_t levelLineGrabDistance = 5;
  int32_t topMargin = 10;
  int32_t bottomMargin = 10;
  int32_t leftMargin = 0;
  int32_t rightMargin = 0;

 protected:
  checked_value<unsigned> selection;
  checked_value<unsigned> connectionFrom;
  checked_value<unsigned> connectionTo;
  checked_value<float> connectionPosition;

 public:
  bool rubberBandEnabled = true;

 protected:
  std::vector<PointPtr> points;

 public:
  // Selected border, fill, underlay; unselected border, fill, underlay; then
  // the same six of the alternate set.
  ImagePtr nodeImages[12];
  // Alphas of the first six node images, in their order.
  unsigned char nodeImageAlphas[6] = {255, 255, 255, 255, 255, 255};
  unsigned char numberOverlayAlphaSelected = 255;
  unsigned char numberOverlayAlphaUnselected = 255;
  ImagePtr upperHandleImage;
  ImagePtr lowerHandleImage;
  ImagePtr leftHandleImage;
  ImagePtr rightHandleImage;
  // Handle images of subclasses; the curve does not draw them.
  ImagePtr extraHandleImages[3];
  ImagePtr alternateUpperHandleImage;
  ImagePtr alternateLowerHandleImage;
  ImagePtr alternateLeftHandleImage;
  ImagePtr alternateRightHandleImage;
  ImagePtr extraAlternateHandleImage;
  ImagePtr connectionMarkerImage;
  std::vector<ImagePtr> numberOverlays;
  std::vector<Point> numberOverlayOffsets;

 protected:
  Controller::BoolParam* markerParam = nullptr;
  std::vector<Text*> readouts;

 public:
  int32_t targetLineThickness = 1;
  unsigned int targetLineColor = 0xFFFFFFFFu;
  unsigned int connectionLineColor = 0xFFFFFFFFu;
  unsigned int readoutColor = 0;
  unsigned char targetLineAlpha = 255;
  unsigned char connectionLineAlpha = 255;
  unsigned char handleAlpha = 255;

 protected:
  checked_value<int> levelLine;
  checked_value<Cursor> levelLineCursor;
  checked_value<Cursor> defaultCursor;
  checked_value<Cursor> pointHoverCursor;
  checked_value<Cursor> grabCursor;

  int32_t dragType = DragNone;
  checked_value<Point> grabOffset;
  checked_value<Point> referencePoint;
  // Where a grabbed handle lay at the press: a handle outside the plot may
  // stay there, so the drag's bounds take this pixel in.
  checked_value<Point> handleGrabPixel;
  bool axisLockVertical = false;
  bool axisLockDecided = false;
  Point rubberBandOrigin{0, 0};
  bool rubberBandActive = false;

  std::vector<bool> readoutActive;
  std::vector<bool> readoutEnabled;
  bool keyEditPending = false;
  bool dragMoved = false;

  checked_value<int> userValue;
  std::vector<int32_t> userValues;

  // Moves every selected point but the primary by (dx, dy).
  void moveSelectedPoints(int dx, int dy);
  void updateCursor();
  // Readout i hidden and its active flag set to active.
  void setHandleReadoutActive(unsigned index, bool active);
  void drawPointImages(DrawContext& dc, const Point& position, const ImagePtr& underlay, const ImagePtr& fill,
                       const ImagePtr& border, const unsigned char alphas[3]);
  void drawNumberOverlay(DrawContext& dc, unsigned index, bool looksSelected);
  void drawConnection(DrawContext& dc);
  void drawRubberBand(DrawContext& dc);
  void updateReadoutColor();
  void updateAutoSizeReadouts();
  bool isPointIndexValid(const checked_value<unsigned>& index) const {
    return index.valid() && index.get() < points.size();
  }
  ControlPoint* primary() const { return isPointIndexValid(selection) ? points[selection.get()].get() : nullptr; }
};

}  // namespace UI
