#pragma once

#include <map>
#include <memory>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "dsp/element/ElementTypes.h"

namespace Controller {
class BoolParam;
class EnumParam;
class FloatParam;
}

namespace DSP {
class Element;
namespace CrossOver {
class CrossOver;
}
}  // namespace DSP

namespace UIControllers {

class FilterCurveController;

// Which band of a multiband editor is selected.
class BandSelectionController {
 public:
  explicit BandSelectionController(unsigned int bandLimit);
  virtual ~BandSelectionController();

  // A band at or above the limit is refused; bandSelected is emitted with
  // the selection either way.
  void SelectBand(unsigned int band);
  unsigned int GetSelectedBand() const { return selectedBand; }
  unsigned int GetBandLimit() const { return bandLimit; }

  Signal<unsigned int> bandSelected;
  unsigned int selectedBand = 0;
  const unsigned int bandLimit;
};

// The UI-side model of one multiband module: band count, cutoffs, band
// insertion and removal, per-band bypass and solo, band copy and paste,
// crossover learning, and the band response sources of its editor. Every
// value read or written is the UI-side one.
class MultibandElementViewController : public BandSelectionController, public Trackable {
 public:
  using BandFunction = boost::function<void(DSP::ElementThreadID, unsigned int)>;
  using BandSettings = std::map<String, DSP::ParamValue>;

  // bandLayoutSignal: each emission counts as a change of the band layout.
  // The callbacks (either may be empty) get the UI thread id and the band
  // index plus bandOffset.
  MultibandElementViewController(DSP::Element* element, DSP::CrossOver::CrossOver* crossover,
                                 Signal<>& bandLayoutSignal, BandFunction insertBand, BandFunction removeBand,
                                 unsigned int bandOffset);
  ~MultibandElementViewController() override;

  unsigned int GetNumBands() const;
  unsigned int GetMaxBands() const;
  bool CanAddBand() const;
  bool CanRemoveBand() const;

  // Cutoffs 0 to the band count minus 2, in Hz.
  std::vector<float> GetCutoffs() const;
  void SetCutoff(unsigned int index, float hz);
  void ResetCutoff(unsigned int index);

  // Splits band `band` at hz (band equal to the count appends a band). A
  // frequency outside the neighbouring cutoffs (0.1 Hz margin) is refused
  // and only bandCountChanged is emitted. The bands above move up by one,
  // bypass and solo with them, and the new band starts from the defaults.
  void InsertBand(unsigned int band, float hz);
  // Appends a band at the new cutoff's default, or halfway up from the top
  // cutoff when the default lies below it.
  void AddBand();
  // The bands above move down by one, bypass and solo with them.
  void RemoveBand(unsigned int band);
  void RemoveLastBand();

  // Owned and cached by the element; null when it has no such parameter.
  Controller::BoolParam* GetBandBypassController(unsigned int band);
  Controller::BoolParam* GetBandSoloController(unsigned int band);

  void CopyBandSettings(unsigned int band, bool aux);
  void PasteBandSettings(unsigned int copiedBand, unsigned int targetBand, bool aux);

  // When not empty, cutoff writes go through these parameters (entry i for
  // cutoff i).
  void SetCutoffParams(std::vector<Controller::FloatParam*> params);
  void SetDisplayFrequencies(std::vector<float> hz);
  // Four sources, for bands 0 to 3, whatever the element's bus count; the
  // caller owns them.
  std::vector<std::shared_ptr<FilterCurveController>> GetFilterCurveControllers();

  // The learner, or a module that holds one as a child; null detaches.
  void SetLearningElement(DSP::Element* element);
  void EnableLearning();
  void DisableLearning();
  bool IsLearningEnabled() const;
  // Periodic: while a run is on, the cutoffs follow the learned ones; when
  // the learner has finished (or was switched off) the run ends, once.
  void UpdateLearning();

  // Cutoff writes that named a cutoff index with no parameter to write.
  unsigned int GetUnresolvedCutoffWrites() const { return unresolvedCutoffWrites; }

  Signal<> crossoverChanged;
  Signal<> bandCountChanged;
  Signal<> learningStopped;
  DSP::Element* element;
  DSP::CrossOver::CrossOver* crossover;
  DSP::Element* learningElement = nullptr;
  std::vector<Controller::FloatParam*> cutoffParams;
  BandSettings bandClipboard;
  BandFunction insertBandFunction;
  BandFunction removeBandFunction;
  const unsigned int bandOffset;

 private:
  // One band's settings, main or aux, as the composite names them.
  struct BandSnapshot {
    unsigned int band;
    bool aux;
    BandSettings values;
  };
  using BandSnapshots = std::vector<BandSnapshot>;

  Controller::EnumParam* bandCountController() const;
  Controller::FloatParam* cutoffController(unsigned int index) const;
  // Where a cutoff write goes: cutoffParams when set, else the element.
  Controller::FloatParam* cutoffTarget(unsigned int index) const;
  void writeCutoff(unsigned int index, float hz);
  void onBandCountParamChanged();
  // Bands first to last - 1; empty unless the element is a composite.
  BandSnapshots captureBands(unsigned int first, unsigned int last) const;
  // Writes each snapshot to the band `shift` away from its own.
  void applyShifted(const BandSnapshots& snapshots, int shift);
  void resetBandToDefaults(unsigned int band);
  // Band bypass and solo, which live beside the bands' settings and move
  // with them.
  struct BandFlags {
    bool bypass;
    bool solo;
  };
  std::vector<BandFlags> captureFlags(unsigned int first, unsigned int last);
  // Writes flags[i] to band first + i.
  void applyFlags(const std::vector<BandFlags>& flags, unsigned int first);
  Controller::BoolParam* learnEnableController() const;
  Controller::EnumParam* learnCutoffCountController() const;

  unsigned int unresolvedCutoffWrites = 0;
  // From EnableLearning until the run ends.
  bool learningRunning = false;
  // The curves' trigger when there is no crossover; it never fires.
  Signal<> idleTrigger;
};

}  // namespace UIControllers
