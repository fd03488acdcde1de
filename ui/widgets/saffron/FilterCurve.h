#pragma once

// Least form of the curve editors' filter curve, as far as the styled filter
// curve uses it: the shading window and the rebuild of its points (the
// filter control curve below it is the real one). It computes flat
// responses and edits no bands; the curve editors replace it.
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Window.h"
#include "ui/views/curves/FilterControlCurve.h"

namespace Controller {
class FilterCurveController;
}

namespace UI {

class FreqScale;
class MagScale;

class FilterCurve : public FilterControlCurve {
 public:
  FilterCurve(Frame* frame, Window* parent, const String& name, Controller::FilterCurveController* controller,
              FreqScale* freqScale, MagScale* magScale);
  ~FilterCurve() override;

  // Sets the readout colour to 0xFFCCCCCC.
  void onPaletteChanged() override;
  void commitEdit() override;
  void computeBandResponse(unsigned index, std::vector<float>& dB) override;
  void computeCurveResponse(std::vector<float>& dB) override;
  String getFrequencyReadoutText(unsigned index) override;
  String getGainReadoutText(unsigned index) override;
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
