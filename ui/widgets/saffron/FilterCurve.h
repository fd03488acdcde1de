#pragma once

// Least forms of the curve editors' filter curve and its filter base,
// as far as the styled filter curve uses them: the shading window and the
// rebuild of its points (the control curve below them is the real one).
// They neither draw a curve nor edit bands; the curve editors replace them.
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Window.h"
#include "ui/views/curves/ControlCurve.h"

namespace Controller {
class FilterCurveController;
}

namespace UI {

class FreqScale;
class MagScale;

class FilterControlCurve : public ControlCurve {
 public:
  using ControlCurve::ControlCurve;
  ~FilterControlCurve() override;
  void setNumberOverlayOffsets(const std::vector<Point>& offsets) override;
  void commitEdit() override;
};

class FilterCurve : public FilterControlCurve {
 public:
  FilterCurve(Frame* frame, Window* parent, const String& name, Controller::FilterCurveController* controller,
              FreqScale* freqScale, MagScale* magScale);
  ~FilterCurve() override;

  // Sets the readout colour to 0xFFCCCCCC.
  void onPaletteChanged() override;
  // Rebuilds the control points from the bands with the current colours;
  // here it only records the colour, the points come with the editors.
  void syncPointsWithBands();

  int getSyncCount() const { return m_nSyncs; }
  // The point colour of the last rebuild.
  unsigned int getSyncedPointColor() const { return m_uSyncedPointColor; }
  // The box over the frequencies above the maximum.
  Window* getShadingWindow() const { return m_pShading; }

  Controller::FilterCurveController* getController() const { return m_pController; }
  FreqScale* getFreqScale() const { return m_pFreqScale; }
  MagScale* getMagScale() const { return m_pMagScale; }

  unsigned int pointColor = 0xFFFFFFFFu;
  unsigned int auxCurveColor = 0xFFFFFFFFu;
  unsigned int compositeCurveColor = 0xFFFFFFFFu;
  unsigned int shadingColor = 0xFF000000u;
  unsigned char shadingAlpha = 255;

 private:
  Controller::FilterCurveController* m_pController;
  FreqScale* m_pFreqScale;
  MagScale* m_pMagScale;
  Window* m_pShading = nullptr;
  int m_nSyncs = 0;
  unsigned int m_uSyncedPointColor = 0;
};

}  // namespace UI
