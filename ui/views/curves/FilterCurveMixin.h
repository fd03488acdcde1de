#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/views/curves/FilterResponse.h"

class Fir;

namespace UI {

class Box;
class DelayScale;
class DrawContext;
class ControlCurve;
class FreqScale;
class MagScale;
class PhaseScale;
class Text;

// Second base of the filter curve editors: not a window, it works in its
// owner's plot with the owner's points and selection. It keeps per-column
// frequency tables, turns filter descriptions into pixel-row curves (the
// composite, the selected band, every band, extra curves, the alt-solo
// curve), draws them, shades the plot above half the sample rate (or a lower
// limit), and runs the alt-solo gesture: Alt + press auditions a narrow band
// at the mouse, the wheel widens or narrows it in 101 even steps.
class FilterCurveMixin : public FilterResponse {
 public:
  // Creates the shading box and the two alt-solo readouts in the owner and
  // turns on its hover tracking. Without an engine the mixin makes its own.
  FilterCurveMixin(ControlCurve* owner, FreqScale* freqScale, MagScale* magScale, Fir* fir,
                   bool preRenderedText);
  ~FilterCurveMixin() override;

  // Rebuilds the curves (at once unless suspended) and repaints the owner.
  virtual void syncPoints();
  virtual bool usesPhaseScale(unsigned index);
  virtual bool usesDelayScale(unsigned index);
  // A display limit below half the sample rate; unset by default.
  virtual checked_value<float> getMaxDisplayFrequency();
  virtual void onControlPointChanged(unsigned index, bool position, bool xHandle, bool yHandle);
  virtual void onSelectionChanged();
  virtual void computeAltSoloCurve(std::vector<float>& dB);
  virtual void setAltSolo(bool active, checked_value<float> frequency, checked_value<float> gainDb);
  virtual bool hasAltSolo();
  virtual float getAltSoloFreq();
  virtual float getAltSoloQ();
  virtual void setAltSoloQ(float q);
  virtual value_range<float> getAltSoloQRange();
  virtual void computeBandResponse(unsigned index, std::vector<float>& dB) = 0;
  virtual void computeCurveResponse(std::vector<float>& dB) = 0;
  virtual unsigned getExtraCurveCount();
  virtual bool computeExtraCurve(unsigned index, std::vector<float>& values);
  virtual unsigned int getExtraCurveColor(unsigned index);
  virtual bool isExtraCurveInFront(unsigned index);
  virtual unsigned int getBandColor(unsigned index);
  virtual String getFrequencyReadoutText(unsigned index) = 0;
  virtual String getGainReadoutText(unsigned index) = 0;
  virtual void updateSelectedReadout();
  // "%1 Hz" at 0 decimals.
  virtual String formatFrequency(float hz);
  // Alt-solo gesture; true when the event was handled here.
  virtual bool altSoloMouseLeftPress(const Point& point);
  virtual bool altSoloMouseLeftRelease();
  virtual bool altSoloMouseMove(const Point& point);
  virtual bool altSoloMouseWheel(const Point& point, int delta);
  // From the owner's layout of its children.
  virtual void layout();

  // All on lane 0 of the frequency scale.
  checked_value<int> getPixelForFrequency(float hz, bool clamp) const;
  float getFrequencyForPixel(int x, bool clamp) const;
  int getPixelForGain(float dB, bool flag) const;
  float getGainForPixel(int y, bool flag) const;
  value_range<float> getFrequencyRange() const;
  value_range<float> getGainRange() const;
  // Rebuilds the shading and the tables; the curves follow at their next
  // recomputation.
  void setSampleRate(float hz);
  void setUpdatesSuspended(bool suspended) { updatesSuspended = suspended; }
  // Anti-aliased polyline of a pixel-row curve, optionally shading above it.
  void drawCurve(DrawContext& dc, const std::vector<float>& curve, unsigned int color, bool shadeAbove);
  // Recomputes the curves when dirty.
  void recomputeCurves();
  void rebuildColumnTables();
  void updateShadingBox();
  // Sets the owner's axis readouts from the primary point's band.
  void refreshReadout();

  // Number of column-table rebuilds so far.
  unsigned getTableBuildCount() const { return tableBuilds; }

  Signal<const Point&> mouseMovedSignal;
  Signal<bool> altSoloSignal;
  // The curve window this mixin is part of.
  ControlCurve* owner;
  FreqScale* freqScale;
  MagScale* magScale;
  PhaseScale* phaseScale = nullptr;
  DelayScale* delayScale = nullptr;
  bool showCurves = false;
  bool targetLinesBelowCurves = false;
  // Curves are drawn held to the window's rows: a response beyond the
  // magnitude range runs along the edge it leaves by instead of off the graph.
  bool curvesKeptInWindow = false;
  std::vector<bool> extraCurveVisible;
  std::unique_ptr<Fir> ownedFir;
  bool constructed = false;
  Box* shadingBox = nullptr;
  unsigned int bandCurveColor = 0xFFFFFFFFu;
  unsigned int bandCurveAlternateColor = 0xFFFFFFFFu;
  unsigned int compositeCurveColor = 0xFFFFFFFFu;
  unsigned int shadingBoxColor = 0xFF000000u;
  unsigned char shadingBoxAlpha = 128;
  checked_value<float> maxDisplayFrequency;
  std::vector<float> compositeCurve;
  std::vector<float> selectedBandCurve;
  std::vector<std::vector<float>> bandCurves;
  std::vector<std::vector<float>> extraCurves;
  Point altSoloPoint;
  bool altSoloActive = false;
  std::vector<float> altSoloCurve;
  Text* altSoloFreqText = nullptr;
  Text* altSoloGainText = nullptr;
  bool curvesDirty = false;
  bool updatesSuspended = false;

 private:
  struct TableKey {
    // The rate as a float: a fractional rate matches itself.
    checked_value<float> sampleRate;
    checked_value<int> width;
    float low = 0.0f, span = 0.0f;
    checked_value<int> scaleType;
  };
  void updateAltSolo();
  // dB per column into pixel rows of the magnitude scale.
  void toRows(const std::vector<float>& dB, std::vector<float>& rows) const;

  TableKey tableKey;
  checked_value<std::pair<int, int>> layoutKey;
  unsigned tableBuilds = 0;
};

}  // namespace UI
