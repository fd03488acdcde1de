#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

#include "ui/views/curves/DynamicsCurveBase.h"

namespace Controller {
class FloatParam;
}

namespace UI {

class Bitmap;
class DIBits;
class PixmapButton;

// The product look of the transfer-curve display: a fixed table of six zoom
// levels (128 dB down to 8 dB of range), labels inside the plot, no grid,
// joint images that change while the pointer is over the curve, a selected
// joint with guide lines, knee handles beside a joint that has a knee
// (dragged or scrolled to change the knee), zoom buttons on a plate, undo
// texts for knee changes and double-click or Alt-click resets.
class TavroDynamicsCurveBase : public DynamicsCurveBase {
 public:
  TavroDynamicsCurveBase(Frame* frame, Window* parent, const String& name);
  ~TavroDynamicsCurveBase() override;

  // ---- Hooks added here ----------------------------------------------------------
  virtual Controller::FloatParam* getKneeParam(unsigned joint) = 0;
  virtual String getKneeParamName(unsigned joint) = 0;
  virtual Window* getJointWindow(unsigned joint) = 0;
  virtual bool hasKnee(unsigned joint) = 0;
  virtual String getSelectedJointImage(unsigned joint) = 0;
  virtual String getAvailableJointImage(unsigned joint) = 0;
  virtual bool resetJoint(unsigned joint) = 0;
  virtual bool resetCurve() = 0;

  // ---- The base's hooks ------------------------------------------------------------
  void createChildren() override;
  Window* createJointWindow(const String& name) override;
  unsigned getZoomLevelCount() override { return 6; }
  unsigned getScaleTickCount() override { return 5; }
  String getHorizontalScaleText(unsigned level, unsigned tick) override;
  String getVerticalScaleText(unsigned level, unsigned tick) override;
  float getScaleTickPosition(unsigned tick) override;
  checked_value<unsigned> getScaleTextFont() override { return 1u; }
  float getInputMin(unsigned level) override;
  float getInputMax(unsigned) override { return 0.0f; }
  float getOutputMin(unsigned level) override;
  float getOutputMax(unsigned) override { return 0.0f; }

  // ---- Window ------------------------------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  void onEnabledChanged(bool enabled) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  void onMouseEnter() override;
  void onMouseLeave() override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  // The text a value of the parameter labelled so ("Comp Ratio") reads as
  // on the page that shows the curve; the undo steps of the curve name
  // their values with it. Without it, or when it gives no text, a step
  // names its value with its own decimals and units.
  using ValueTextFunction = std::function<checked_value<String>(const String& label, float value)>;
  void setValueTextFunction(ValueTextFunction text) { valueTextFunction = std::move(text); }

  void placeKneeHandles(std::optional<unsigned> joint);
  void applyHoverJointImages(std::optional<unsigned> selected);
  void applyDefaultJointImages();
  void leaveHoverState();
  void drawSelectionGuides(DrawContext& dc, Window* joint);
  void onZoomLevelChanged();

  String jointImage, jointDisabledImage, nodeAvailableImage, nodeSelectedImage, leftKneeImage, rightKneeImage,
      zoomBackgroundImage;
  std::shared_ptr<Bitmap> leftKneeHandle, rightKneeHandle, zoomBackground;
  std::shared_ptr<DIBits> zoomInActiveImage, zoomInDisabledImage, zoomInClickedImage;
  std::shared_ptr<DIBits> zoomOutActiveImage, zoomOutDisabledImage, zoomOutClickedImage;
  std::shared_ptr<PixmapButton> zoomInButton, zoomOutButton;
  bool hovering = false;
  // The scale labels also show at rest, but for the lowest tick's, which
  // lies in the corner the curve starts from; while hovering all show.
  bool scaleTextsAtRest = false;
  unsigned int initialScale = 0;
  std::optional<unsigned> kneeDragJoint;
  std::optional<unsigned> selectedJoint;
  float kneePixelsPerDb = 1.7f;

 protected:
  // Sets a parameter as one gesture unless one is already open.
  static void setInGesture(Controller::FloatParam* param, float value);
  void emitKneeUndo(unsigned joint);
  // The value as the page shows it; unset without the page's words.
  checked_value<String> pageValueText(const String& label, float value) const;
  // " <label>: <value>", the value as the page shows it, else with the
  // decimals and units given.
  String valueStepText(const String& label, float value, int decimals, const String& units) const;
  // The undo step of a double click or an Alt press that reset a joint, or
  // the curve line (no joint); empty names none.
  virtual String getResetUndoText(std::optional<unsigned> joint);
  // The window's "UndoPrefix" and the text, on the undo-description signal.
  void emitUndoStep(const String& text);
  void enterHoverState();
  String stringProperty(const String& name) const;
  bool isScaleTickShown(unsigned tick) override { return hovering || !scaleTextsAtRest || tick != 0; }

 private:
  ValueTextFunction valueTextFunction;
  void setZoomButtonImages();
  void recentre(Window* joint, const String& image);
};

}  // namespace UI
