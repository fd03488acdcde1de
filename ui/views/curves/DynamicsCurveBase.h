#pragma once

#include <optional>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/meters/MeterResultTransport.h"
#include "ui/core/Window.h"
#include "ui/views/analysis/MeterUI.h"

namespace UI {

class Text;

// The static transfer characteristic of a dynamics processor: output over
// input level (dB) on a square plot, with grid, scale labels, the curve a
// subclass computes, an optional second curve and a level marker that fills
// the area under the curve up to the live input level from a single-value
// meter. One child window stands for each joint; joints and the curve line
// can be dragged, and what a drag changes is the subclass's. The axis
// ranges come in zoom levels that the subclass supplies.
class DynamicsCurveBase : public Window, public MeterUI<DSP::Meter::SingleValueResult> {
 public:
  struct Segment {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0; }
  };

  DynamicsCurveBase(Frame* frame, Window* parent, const String& name,
                    DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>* delegate);
  ~DynamicsCurveBase() override;

  // ---- Hooks, in slot order ------------------------------------------------
  virtual void setZoomLevel(unsigned level);
  virtual void createChildren();
  virtual void selectZoomLevel(std::optional<unsigned> level);
  void onResults(const std::vector<DSP::Meter::SingleValueResult*>& results,
                 checked_value<unsigned int> index = checked_value<unsigned int>()) override;
  virtual unsigned getJointCount() = 0;
  virtual void finishInit() = 0;
  virtual bool isJointActive(unsigned joint);
  virtual Window* createJointWindow(const String& name) = 0;
  virtual unsigned getZoomLevelCount() = 0;
  virtual unsigned getScaleTickCount() = 0;
  virtual String getHorizontalScaleText(unsigned level, unsigned tick) = 0;
  virtual String getVerticalScaleText(unsigned level, unsigned tick) = 0;
  virtual float getScaleTickPosition(unsigned tick) = 0;
  virtual checked_value<unsigned> getScaleTextFont() = 0;
  virtual float getInputMin(unsigned level) = 0;
  virtual float getInputMax(unsigned level) = 0;
  virtual float getOutputMin(unsigned level) = 0;
  virtual float getOutputMax(unsigned level) = 0;
  virtual float getBandValue(unsigned index) = 0;
  // Both vectors arrive sized to the joint count and zero-filled.
  virtual void getJointLevels(std::vector<float>& inputDb, std::vector<float>& outputDb) = 0;
  // Both vectors have the sample count.
  virtual void computeCurve(const std::vector<float>& inputDb, std::vector<float>& outputDb) = 0;
  virtual bool computeSecondaryCurve(const std::vector<float>& inputDb, std::vector<float>& outputDb);
  virtual void dragJoint(unsigned joint, const Point& pointer) = 0;
  virtual void dragCurve(const Point& pointer);
  virtual unsigned getJointCursor(unsigned joint) = 0;
  virtual float beginCurveDrag();
  virtual void endDrag() = 0;

  // ---- Window ------------------------------------------------------------------
  void draw(DrawContext& dc) override;
  void onShow() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  // ---- Conversions (W, H in pixels; the range of the given level) ---------------
  float inputToPixel(unsigned level, int w, float db);
  float outputToPixel(unsigned level, int h, float db);
  float pixelToInput(unsigned level, int w, float x);
  float pixelToOutput(unsigned level, int h, float y);

  // Joint positions, hit segments and curve samples again, then a repaint.
  void recomputeCurve();
  void stepZoom(bool zoomIn);
  void clearLevelMarker() { levelMarkerX = 0; }
  void setShowSecondaryCurve(bool show);
  void setScaleTextsShown(bool shown);

  // Places a joint's window centred on (x, y), moved as far as needed to lie
  // whole inside the view: a joint at an edge of the plot (an input at its
  // floor, an output at its top) or past it stays whole and visible there.
  void placeJointWindow(Window& joint, int x, int y);
  // The first active joint whose window grown by 4 pixels holds the point.
  std::optional<unsigned> hitTestJoint(const Point& pointer);
  // Whether the point lies within 5 pixels of the joint polyline.
  bool hitTestCurveLine(const Point& pointer);

  // ---- State (read by subclasses and tests) ------------------------------------
  Signal<unsigned int> zoomLevelChanged;
  Signal<void> meterOptionsMenuShown;
  Signal<void> meterOptionsSelected;

  std::vector<Window*> jointWindows;
  std::optional<unsigned> zoomLevel;
  std::optional<unsigned> draggedJoint;
  bool curveDragActive = false;
  std::optional<Point> grabOffset;
  std::optional<Point> pressPosition;
  std::optional<float> dragStartValue;
  bool showGrid = true;
  bool showScaleTexts = true;
  bool scaleTextsInside = false;
  unsigned int curveColor = 0xFFFFFFFFu;
  unsigned int fillColor = 0xFFFFFFFFu;
  std::optional<unsigned int> disabledCurveColor;
  unsigned char gridAlpha = 45;
  bool meterOptionsEnabled = true;
  std::vector<float> jointX, jointY;
  int levelMarkerX = 0;
  bool showLevelMarker = true;
  bool jointsEditable = true;
  bool showSecondaryCurve = true;
  bool curveDragEnabled = true;
  std::vector<std::vector<Text*>> horizontalScaleTexts, verticalScaleTexts;
  std::vector<Segment> hitSegments;
  std::vector<float> curveY;
  std::vector<float> secondaryCurveY;
  float curveThickness = 2.5f;

 protected:
  // The level every conversion uses: the stored value, 0 while unset.
  unsigned level() const { return zoomLevel.value_or(0); }
  void updateCursor(const Point& pointer);
  // The left press with the joint already found by the caller, which may
  // have moved it since (a reset); without one the press hit-tests itself.
  bool leftPress(const Point& pt, unsigned modifiers, std::optional<unsigned> knownJoint);
  void showLevelTexts();
  void hideAllTexts();
  // Whether the current level's label of the tick shows when the labels do.
  virtual bool isScaleTickShown(unsigned) { return true; }

 private:
  void readCurveThickness();
  void forgetScaleText(Text* text);
  void drawCurves(DrawContext& dc);
  bool insideModalDialog(const Point& pointer) const;
};

}  // namespace UI
