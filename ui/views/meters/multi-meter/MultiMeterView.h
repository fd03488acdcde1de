#pragma once

#include <memory>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"
#include "ui/panels/plugin-frame/PluginWindow.h"

namespace Controller {
class FilterCurveController;
class FloatParam;
}  // namespace Controller

namespace DSP {
namespace Meter {
namespace SpectrumMeter {
class Spectrum;
}
}  // namespace Meter
}  // namespace DSP

namespace UI {

class ButtonGroup;
class CrossoverOverlay;
class FilterCurve;
class FreqScale;
class MagScale;
class OnOffButton;
class SpectrumUI;

// A module panel's small meter area: alternative meter selections (spectra,
// difference spectra with filter curves, crossover overlays, windows of the
// panel), one shown at a time, chosen with a row of picture buttons. The
// view names and parents what it makes and places nothing: layouts find the
// windows by name.
class MultiMeterView : public Window, public PluginWindow {
 public:
  typedef DSP::Meter::SpectrumMeter::Spectrum SpectrumMeter;
  typedef boost::function<FilterCurve*(Frame*, Window*, const String&, Controller::FilterCurveController*, FreqScale*,
                                       MagScale*)>
      CurveFactory;

  struct SpectrumCurveConfig {
    SpectrumMeter* meter = nullptr;
    Controller::FilterCurveController* controller = nullptr;
    String activeImage;
    String inactiveImage;
    String toolTip;
    bool hideHandles = false;
    String namePrefix;
    CurveFactory curveFactory;
  };

  MultiMeterView(Frame* frame, Window* parent, const String& name);
  ~MultiMeterView() override;

  // After every selectMeter.
  Signal<> selectionChanged;

  // Null windows are left out of the selection.
  void addMeter(const std::vector<Window*>& windows, const String& toolTip, const String& activeImage,
                const String& inactiveImage);
  // The window's "Color" becomes the palette's "StereoWidthBorderColor" (0 without one).
  void addWindowMeter(Window* window, const String& toolTip, const String& activeImage, const String& inactiveImage);
  void addSpectrum(SpectrumMeter* meter, const std::vector<Window*>& extra, const String& activeImage,
                   const String& inactiveImage, const String& toolTip);
  void addSpectrumWithWindow(SpectrumMeter* meter, Window* last, const std::vector<Window*>& extra,
                             const String& activeImage, const String& inactiveImage, const String& toolTip);
  // The difference of third over second under first's curve; switches the
  // analysis of second and third on.
  void addDifferenceSpectrum(SpectrumMeter* first, SpectrumMeter* second, SpectrumMeter* third,
                             const std::vector<Window*>& extra, const String& activeImage, const String& toolTip);
  // False, with nothing made, without a curve controller for the default
  // curve; false, with the spectrum view alone as the selection, when the
  // factory makes no curve.
  bool addSpectrumWithCurve(const SpectrumCurveConfig& config);
  bool addDifferenceSpectrumWithCurve(SpectrumMeter* first, SpectrumMeter* second, SpectrumMeter* third,
                                      Controller::FilterCurveController* controller, const String& activeImage,
                                      const String& inactiveImage, const String& toolTip, bool hideHandles,
                                      const String& namePrefix);
  // False, with nothing made, without a low frequency or without a parent
  // to take the overlay's readouts.
  bool addSpectrumWithCrossover(SpectrumMeter* meter, Controller::FloatParam* low, Controller::FloatParam* high,
                                const std::vector<Window*>& extra, const String& activeImage, const String& toolTip,
                                const String& lowUndoPrefix, const String& highUndoPrefix);
  // Over the newest spectrum view; false, with nothing made, before there is one.
  bool addCrossoverOverlay(Controller::FloatParam* low, Controller::FloatParam* high,
                           const std::vector<Window*>& extra, const String& activeImage, const String& toolTip,
                           const String& lowUndoPrefix, const String& highUndoPrefix);
  // One more curve over the shared scales (made by the first call); an
  // empty factory makes the styled default curve. Null when the factory
  // makes none, or, without a controller, when the default one would be made.
  FilterCurve* resetCurve(const String& name, float sampleRate, Controller::FilterCurveController* controller,
                          CurveFactory factory);

  // An index that names no selection is ignored.
  void selectMeter(unsigned int index);
  // The lowest ID whose button is on; 0 when none is.
  unsigned int getSelectedMeter() const;
  void hideMeterButton(unsigned int index);
  void showMeterButton(unsigned int index);
  void setMetersEnabled(bool enabled);
  void resetMeters();
  // Curves are shown while shown is set and the spectrum view at the index
  // (0 when unset) is visible. False, with nothing changed, for an index
  // that names no spectrum view.
  bool setCurvesShown(bool shown, checked_value<unsigned int> spectrumIndex = checked_value<unsigned int>());
  void setCurveTitle(const String& title, checked_value<unsigned int> curveIndex = checked_value<unsigned int>());
  void setSampleRate(float sampleRate);
  void syncCurvesWithBands();
  void hideCurveHandles();
  void markSessionDirty();
  // The selection buttons in ID order, hidden ones too.
  virtual void appendFocusChain(std::vector<Window*>& chain);

  const std::vector<std::vector<Window*>>& getMeterSelections() const { return meterSelections; }
  ButtonGroup* getMeterButtons() const { return meterButtons; }
  OnOffButton* getMeterButton(unsigned int index) const;
  const std::vector<std::shared_ptr<SpectrumUI>>& getSpectra() const { return spectra; }
  const std::vector<FilterCurve*>& getCurves() const { return curves; }
  CrossoverOverlay* getCrossoverOverlay() const { return crossoverOverlay; }
  FreqScale* getFreqScale() const { return freqScale.get(); }
  MagScale* getMagScale() const { return magScale.get(); }
  bool areCurvesShown() const { return curvesShown; }

 private:
  SpectrumUI* makeSpectrum(const String& baseName, SpectrumMeter* meter);
  SpectrumUI* makeDifferenceSpectrum(const String& baseName, SpectrumMeter* first, SpectrumMeter* second,
                                     SpectrumMeter* third);
  bool canMakeOverlay(Controller::FloatParam* low) const;
  CrossoverOverlay* makeOverlay(SpectrumUI* over, Controller::FloatParam* low, Controller::FloatParam* high,
                                const String& lowUndoPrefix, const String& highUndoPrefix);
  bool makeCurveSelection(SpectrumUI* view, const String& baseName, float sampleRate,
                          Controller::FilterCurveController* controller, const CurveFactory& factory,
                          bool hideHandles, const String& toolTip, const String& activeImage,
                          const String& inactiveImage);

  std::vector<std::vector<Window*>> meterSelections;
  ButtonGroup* meterButtons = nullptr;
  std::vector<std::shared_ptr<SpectrumUI>> spectra;
  std::vector<FilterCurve*> curves;
  CrossoverOverlay* crossoverOverlay = nullptr;
  std::unique_ptr<FreqScale> freqScale;
  std::unique_ptr<MagScale> magScale;
  bool curvesShown = true;
};

}  // namespace UI
