#pragma once

// The frequency/magnitude editor of a multi-band filter: one node per
// enabled band of a curve controller, dragged to write the band's frequency
// and gain, its left and right handles for its Q. Double clicks reset
// bands, Alt+Up/Down cycles a band's shape, every finished edit emits an
// undo text. Landmark frequency lines and a title label sit behind the
// curves. UI thread only.
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "controller/GrabbedParamHandle.h"
#include "dsp/modules/FilterCurveController.h"
#include "ui/views/curves/FilterControlCurve.h"

namespace Controller {
class FilterCurveBandController;
class FilterCurveController;
}  // namespace Controller

namespace UI {

class FreqRuler;
class FreqScale;
class MagScale;
class Text;

// A control point standing for one band of the controller.
class FilterCurvePoint : public FilterPoint {
 public:
  float getScale() const override;
  ~FilterCurvePoint() override;

  uint32_t band = 0;
};

class FilterCurve : public FilterControlCurve {
 public:
  // controller and the scales are not owned and must outlive the curve; a
  // null controller throws std::invalid_argument.
  FilterCurve(Frame* frame, Window* parent, const String& name, Controller::FilterCurveController* controller,
              FreqScale* freqScale, MagScale* magScale);
  ~FilterCurve() override;

  // ---- Own operations --------------------------------------------------------
  // Rebuilds the points from the bands, keeping the primary and the
  // multi-selection on the same bands.
  virtual void syncPointsWithBands();
  void computeBandResponse(unsigned index, std::vector<float>& dB) override;
  void computeCurveResponse(std::vector<float>& dB) override;
  struct BandPointValues {
    Point position{0, 0};
    ControlPoint::Range xHandleRange{1, 0};
    ControlPoint::Range yHandleRange{1, 0};
    int32_t xHandleOffset = 0;
    int32_t yHandleOffset = 0;
    bool xHandleFixed = false;
    bool yLocked = false;
  };
  virtual void getBandPointValues(unsigned band, BandPointValues& values);
  String getFrequencyReadoutText(unsigned index) override;
  String getGainReadoutText(unsigned index) override;
  // The Q readout of the primary from its band's Q text.
  void updateSelectedReadout() override;
  // Short shape name for the undo text; empty here.
  virtual String getShapeName(checked_value<unsigned> shape);
  virtual bool isShapeWithoutQ(checked_value<unsigned> shape);
  virtual bool isShapeWithoutGain(checked_value<unsigned> shape);
  // The Q the undo text names: here 1 to 24 over the Q parameter's range (1
  // for a fixed Q); a curve whose page shows another form of Q names that.
  virtual float getUndoQ(checked_value<unsigned> shape, float q, value_range<float> range);

  // ---- Window, control curve and mixin operations ------------------------------
  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  // The title's colour; the shading box keeps its own.
  void onPaletteChanged() override;
  // Alt+Up/Down cycles the primary band's shape.
  bool onKeyDown(int key, unsigned modifiers) override;
  using ControlCurve::onKeyDown;
  void onPointChanged(unsigned index, bool position, bool xHandle, bool yHandle) override;
  void onNodeDoubleClicked() override;
  void onHandleDoubleClicked(bool yHandle) override;
  void onDragBegin(int dragKind) override;
  void onDragEnd(int dragKind) override;
  void commitEdit() override;
  checked_value<Point> getGroupOffset(unsigned index) override;
  bool showsTargetLines() override;
  // Runs syncPointsWithBands.
  void syncPoints() override;

  // ---- Public operations -------------------------------------------------------
  void setSampleRate(float hz) { FilterCurveMixin::setSampleRate(hz); }
  uint32_t getBandOfPoint(unsigned index) const;
  checked_value<unsigned> findPointIndexForBand(unsigned band) const;
  // Into "UndoPrefix" unless it holds the same text already.
  void setUndoPrefix(const String& prefix);
  void setTitle(const String& text);
  // A ruler deleted before the curve is forgotten.
  void setFrequencyRuler(FreqRuler* ruler);

  uint32_t getBandCount() const { return bandCount; }
  // The curve's access to band b's parameters; never a null parameter.
  Controller::FilterCurveBandController* getBandController(unsigned band) const;
  Controller::FilterCurveController* getController() const { return controller; }
  Text* getTitle() const { return title; }
  struct LandmarkLabel {
    Text* label;
    float frequency;
  };
  const std::vector<LandmarkLabel>& getLandmarkLabels() const { return landmarkLabels; }
  // How often a band's response was evaluated; an unchanged band (same
  // description, columns and rate) reuses its last one.
  unsigned getBandResponseBuildCount() const { return bandResponseBuilds; }

  bool drawLandmarkLines = true;
  bool useRulerTickMarks = false;
  int32_t landmarkLinesYOffset = 0;

 protected:
  FreqScale* frequencyScale;
  Controller::FilterCurveController* controller;
  FreqRuler* frequencyRuler = nullptr;

 private:
  std::shared_ptr<FilterCurvePoint> makePointForBand(unsigned band);
  void applyBandValues(checked_value<float> frequency, checked_value<float> gain, checked_value<float> q,
                       unsigned band);
  // Bands of the primary and the multi-selected points, primary first.
  std::vector<unsigned> selectedBands() const;
  void buildLandmarkLabels();
  void layoutLandmarkLabels();
  void onDrawLandmarkLinesChanged();
  // A band parameter changed: rebuild, or wait while the curve writes.
  void onBandChanged();
  void runPendingSync();

  bool landmarkLabelsHidden = false;
  uint32_t bandCount;
  std::vector<std::unique_ptr<Controller::FilterCurveBandController>> bandControllers;
  std::vector<LandmarkLabel> landmarkLabels;
  std::vector<bool> bandLacksFrequency, bandLacksGain, bandLacksQ;
  std::vector<Controller::GrabbedParamHandle<float>::Ptr> frequencyGrabs, gainGrabs, qGrabs;
  checked_value<std::pair<int32_t, int32_t>> laidOutSize;
  std::vector<checked_value<Point>> groupOffsets;
  Text* title = nullptr;
  // While the curve writes from its own points, the rebuild those writes
  // ask for waits (the control curve still holds the points) and runs when
  // the edit ends.
  int writingDepth = 0;
  bool syncPending = false;
  // Each band's last response, with what it was evaluated from.
  struct KeptResponse {
    Controller::FilterCurveDescription description;
    std::vector<float> columns;
    float rate = 0.0f;
    std::vector<float> dB;
  };
  std::vector<KeptResponse> keptResponses;
  unsigned bandResponseBuilds = 0;
  ScopedConnection controllerConnection;
  ScopedConnection rulerConnection;
  std::vector<ScopedConnection> bandConnections;
};

}  // namespace UI
