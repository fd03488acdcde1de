#pragma once

// The equalizer's frequency-response editor: the filter curve's band nodes
// plus band creation by double click, a shape menu on a node's right click,
// an options menu on the background, band curves with fills, Q handles in
// the band colour, readouts placed around the node, alt solo, three extra
// curves (phase delay, phase, group delay) with switches in a strip at the
// top, note labels C1..C8 and node images for the dynamic modes. UI thread
// only.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/views/curves/DynamicModeWatch.h"
#include "ui/views/curves/EQCurveOptions.h"
#include "ui/views/curves/EQCurveQHandles.h"
#include "ui/views/curves/EQCurveRules.h"
#include "ui/views/curves/FilterCurve.h"

namespace Controller {
class AltSoloController;
class EQCurveController;
}  // namespace Controller

namespace UI {

class EQShapeMenu;
class EQShapeMenuDelegate;
class OnOffButton;
class Text;

class EQCurve : public FilterCurve {
 public:
  // Extra curves, in this order.
  enum ExtraCurve { PhaseDelayCurve = 0, PhaseResponseCurve = 1, GroupDelayCurve = 2, ExtraCurveCount = 3 };

  // The controllers, the scales and the delegate are not owned and must
  // outlive the curve.
  EQCurve(Frame* frame, Window* parent, const String& name, Controller::EQCurveController* curveController,
          Controller::AltSoloController* altSoloController, EQShapeMenuDelegate* delegate,
          EQCurveOptions::CurveScales scales, EQCurveOptions::DrawOptions drawOptions,
          EQCurveOptions::AssetOptions assets);
  ~EQCurve() override;

  // ---- What the panels call ----------------------------------------------------
  void setOptionsMenuText(String text) { optionsMenuText = std::move(text); }
  void setPhaseWidgetAllowed(bool allowed) { phaseWidgetAllowed = allowed; }
  bool isExtraCurveOn(unsigned index) const;
  void setExtraCurveOn(unsigned index, bool on);
  void setAllExtraCurves(bool on);
  bool isAnyDelayCurveOn() const { return isExtraCurveOn(PhaseDelayCurve) || isExtraCurveOn(GroupDelayCurve); }
  bool isPhaseResponseCurveOn() const { return isExtraCurveOn(PhaseResponseCurve); }
  void setAssetOptions(EQCurveOptions::AssetOptions options);

  Signal<> bandSelectedSignal;
  Signal<> spectrumOptionsSignal;
  Signal<> eqOptionsSignal;
  Signal<> extraCurvesChangedSignal;

  // ---- Own operations ------------------------------------------------------------
  void makeExtraCurveButtons();
  // Follows the bands' dynamics-off and dynamic-mode parameters; a later
  // call replaces the earlier subscriptions. Nothing when off.
  void connectDynamicsModeControllers(bool on);
  void loadNodeImages();
  void rebuildNoteLabels();
  void readExtraCurveColors();
  void computePhaseDelayCurve(std::vector<float>& out);
  void computePhaseResponseCurve(std::vector<float>& out);
  void computeGroupDelayCurve(std::vector<float>& out);

  // ---- Mixin operations ------------------------------------------------------------
  bool usesPhaseScale(unsigned index) override { return index == PhaseResponseCurve; }
  bool usesDelayScale(unsigned index) override { return index == PhaseDelayCurve || index == GroupDelayCurve; }
  unsigned getExtraCurveCount() override { return ExtraCurveCount; }
  void computeAltSoloCurve(std::vector<float>& dB) override;
  void setAltSolo(bool active, checked_value<float> frequency, checked_value<float> gainDb) override;
  bool hasAltSolo() override { return true; }
  float getAltSoloFreq() override;
  float getAltSoloQ() override;
  void setAltSoloQ(float q) override;
  value_range<float> getAltSoloQRange() override;
  unsigned int getExtraCurveColor(unsigned index) override;
  bool computeExtraCurve(unsigned index, std::vector<float>& values) override;
  bool isExtraCurveInFront(unsigned) override { return false; }
  unsigned int getBandColor(unsigned index) override;

  // ---- Window and control curve operations -----------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  void onMouseEnter() override;
  void onMouseLeave() override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  int getTopMargin() override { return 0; }
  int getBottomMargin() override { return 0; }
  float getHandleStepScale(unsigned index, bool yAxis) override;
  Rect getHandleRect(int handle) override;
  void drawHandles(DrawContext& dc, const Point& position, bool alternate) override;
  void prepareDrawPoint(unsigned index) override;
  Point getXAxisReadoutPosition(const Point& position, unsigned readout) override;
  Point getYAxisReadoutPosition(const Point& position, unsigned readout) override;
  Point getHandleReadoutPosition(const Point& position, unsigned readout) override;
  int getCurveStyle() override { return drawOptions.drawAllBandCurves ? 1 : 0; }
  void drawBandCurves(DrawContext& dc) override;
  void drawSelectedBandCurve(DrawContext& dc) override;
  String getShapeName(checked_value<unsigned> shape) override;
  bool isShapeWithoutQ(checked_value<unsigned> shape) override;
  // The Q as the page shows it for the band's shape.
  float getUndoQ(checked_value<unsigned> shape, float q, value_range<float> range) override;
  bool isShapeWithoutGain(checked_value<unsigned> shape) override;

  // ---- State the panels and tests read -----------------------------------------------
  Controller::EQCurveController* getCurveController() const { return curveController; }
  EQShapeMenu* getShapeMenu() const { return shapeMenu; }
  const checked_value<unsigned>& getMenuPoint() const { return menuPoint; }
  const Rect& getPhaseWidgetRect() const { return phaseWidgetRect; }
  OnOffButton* getExtraCurveButton(unsigned index) const;
  struct NoteLabel {
    String labelText;
    int32_t labelX = 0;
    std::shared_ptr<Text> labelWindow;
  };
  const std::vector<NoteLabel>& getNoteLabels() const { return noteLabels; }
  int32_t getDynamicMode(unsigned band) const { return dynamicModes.getMode(band); }
  const String& getOptionsMenuText() const { return optionsMenuText; }
  bool isMouseInside() const { return mouseInside; }
  using ImagePair = std::pair<ImagePtr, ImagePtr>;
  const std::vector<ImagePair>& getBandNodeImages() const { return bandNodeImages; }

  // Cached style properties.
  bool drawCurveFills = true;
  bool useAlternateCurveAlpha = false;
  bool drawPhaseButtons = false;
  bool drawNodeHandles = true;
  float pointCurveThickness = 1.0f;
  uint32_t curveFillAlpha = 50;
  uint32_t frequencyReadoutXOffset = 8;
  uint32_t gainReadoutXOffset = 10;
  uint32_t readoutYOffset = 25;
  uint32_t alternateCurveAlpha = 255;

 private:
  bool useDynamicModeNodes();
  unsigned readUInt(const char* key) const;
  bool readBool(const char* key) const;
  unsigned dividerColor() const;
  // Handled in the inactive margin only on a point.
  bool blockedByMargin(const Point& pt);
  bool onAnyPointExtent(const Point& pt);
  void onShapeMenuChoice(unsigned shape);
  void onExtraCurveClicked(unsigned index);
  void placeExtraCurveButtons();
  EQCurveRules::ReadoutLayout readoutLayout() const;
  void drawBandCurve(DrawContext& dc, const std::vector<float>& rows, unsigned color, bool selected);
  void drawPhaseWidget(DrawContext& dc);
  void resyncAndRepaint();

  Controller::EQCurveController* curveController;
  Controller::AltSoloController* altSoloController;
  EQCurveOptions::DrawOptions drawOptions;
  EQCurveOptions::AssetOptions assets;
  String optionsMenuText = String("EQ Options");
  Rect phaseWidgetRect{0, -1, 0, -1};
  EQCurveQHandles qHandles;
  std::vector<ImagePair> bandNodeImages, compressNodeImages, expandNodeImages;
  DynamicModeWatch dynamicModes;
  bool phaseWidgetAllowed = false;
  bool mouseInside = false;
  EQShapeMenu* shapeMenu = nullptr;
  std::vector<NoteLabel> noteLabels;
  checked_value<unsigned> menuPoint;
  checked_value<int32_t> altSoloStamp;
  std::vector<unsigned int> extraCurveColors;
  std::vector<ScopedConnection> connections;
};

}  // namespace UI
