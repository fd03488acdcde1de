/*
 * Connects the multiband views to a DSP element's parameters: band count, cutoffs, per-band
 * settings, bypass and solo. Nothing is cached for the bands themselves; counts and cutoffs are
 * read from the element on each call, and changes come back through bandCountChanged, which also
 * fires crossoverChanged. Inserting or removing a band captures the settings of the bands above,
 * runs the supplied callback, writes the settings back one place along, and then updates the band
 * count and the cutoffs. A separate learning element can supply cutoffs, which UpdateLearning
 * copies over while it runs.
 */
#include "ui/panels/multiband/MultibandElementViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/optional.hpp>

#include "controller/Param.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/element/Element.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "ui/widgets/product/FilterCurveController.h"

namespace UIControllers {

namespace {

const char* const kLearnEnable = "Enable";
const char* const kLearnNumCutoffs = "Num Cutoffs";
constexpr unsigned int kCurvePoints = 1024;
constexpr unsigned int kCurveBands = 4;
// The least distance, in the unit of the cutoffs, that InsertBand demands between a new cutoff and
// its neighbours.
constexpr float kInsertMargin = 0.1f;

String bandParamName(const char* pattern, unsigned int band) { return String(pattern).Arg(String::Number(band)); }

template <typename P, typename T>
void setInOneGesture(P* param, const T& value) {
  // A parameter the module does not have is skipped silently.
  if (param) param->setInOneGesture(value);
}

// The learner itself, or the learner that a module wrapping it holds.
DSP::CrossoverAdaptation::CrossoverAdaptation* findLearner(DSP::Element* element) {
  if (auto* learner = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(element)) return learner;
  if (auto* composite = dynamic_cast<DSP::CompositeElement*>(element)) {
    // Only direct children are searched, not deeper levels.
    for (const auto& child : composite->GetChildren())
      if (auto* learner = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(child.second.element.get()))
        return learner;
  }
  return nullptr;
}

}  // namespace

BandSelectionController::BandSelectionController(unsigned int limit) : bandLimit(limit) {}

BandSelectionController::~BandSelectionController() = default;

void BandSelectionController::SelectBand(unsigned int band) {
  // A band beyond the limit leaves the selection as it was, yet the signal still goes out with the
  // current band.
  if (band < bandLimit) selectedBand = band;
  bandSelected(selectedBand);
}

MultibandElementViewController::MultibandElementViewController(DSP::Element* element_,
                                                               DSP::CrossOver::CrossOver* crossover_,
                                                               Signal<>& bandLayoutSignal, BandFunction insertBand,
                                                               BandFunction removeBand, unsigned int offset)
    : BandSelectionController(element_ ? element_->GetNumBuses() : 0u),
      element(element_),
      crossover(crossover_),
      insertBandFunction(std::move(insertBand)),
      removeBandFunction(std::move(removeBand)),
      bandOffset(offset) {
  bandLayoutSignal.connect(this, [this]() { bandCountChanged(); });
  bandCountChanged.connect(this, [this]() { crossoverChanged(); });
  if (!element) return;
  // There is one cutoff fewer than bands. Writing the test as i + 1 < bandLimit keeps a limit of 0
  // from wrapping around. Cutoffs for all possible bands are connected, not just those in use, so
  // later band counts need no new connections.
  for (unsigned int i = 0; i + 1 < bandLimit; ++i)
    if (Controller::FloatParam* cutoff = cutoffController(i))
      cutoff->valueChanged.connect(this, [this](const float&) { crossoverChanged(); });
  if (Controller::EnumParam* count = bandCountController())
    count->valueChanged.connect(this, [this](const unsigned int&) { onBandCountParamChanged(); });
}

MultibandElementViewController::~MultibandElementViewController() = default;

Controller::EnumParam* MultibandElementViewController::bandCountController() const {
  if (!element) return nullptr;
  const boost::optional<String> name = element->GetNumBandsParamName();
  return name ? element->GetEnumController(*name) : nullptr;
}

Controller::FloatParam* MultibandElementViewController::cutoffController(unsigned int index) const {
  if (!element) return nullptr;
  const boost::optional<String> name = element->GetCrossoverParamName(index);
  return name ? element->GetFloatController(*name) : nullptr;
}

// Once a list has been set through SetCutoffParams it replaces the element's own cutoffs
// completely: an index past its end gives null rather than falling back to the element.
Controller::FloatParam* MultibandElementViewController::cutoffTarget(unsigned int index) const {
  if (cutoffParams.empty()) return cutoffController(index);
  return index < cutoffParams.size() ? cutoffParams[index] : nullptr;
}

// Zero means there is no element or it has no band count, which callers treat as having nothing to
// edit.
unsigned int MultibandElementViewController::GetNumBands() const {
  if (!element) return 0;
  const boost::optional<String> name = element->GetNumBandsParamName();
  return name ? element->GetEnumParamValue(DSP::kUIThread, *name) : 0u;
}

unsigned int MultibandElementViewController::GetMaxBands() const { return element ? element->GetNumBuses() : 0u; }

// A module without a band count (0 bands) takes no band either.
bool MultibandElementViewController::CanAddBand() const {
  const unsigned int n = GetNumBands();
  return n > 0 && n < GetMaxBands();
}

bool MultibandElementViewController::CanRemoveBand() const { return GetNumBands() > 1; }

std::vector<float> MultibandElementViewController::GetCutoffs() const {
  std::vector<float> cutoffs;
  const unsigned int n = GetNumBands();
  for (unsigned int i = 0; i + 1 < n; ++i) {
    const boost::optional<String> name = element->GetCrossoverParamName(i);
    // A cutoff without a parameter still takes up a slot, as 0, so that index i remains the border
    // between bands i and i + 1.
    cutoffs.push_back(name ? element->GetFloatParamValue(DSP::kUIThread, *name) : 0.0f);
  }
  return cutoffs;
}

void MultibandElementViewController::SetCutoff(unsigned int index, float hz) {
  // With no list set, the value goes straight to the element and not through a gesture on a
  // controller. Either way, a cutoff that cannot be found changes nothing except the counter.
  if (cutoffParams.empty()) {
    const boost::optional<String> name = element ? element->GetCrossoverParamName(index) : boost::none;
    if (name && element->GetParamMap().count(*name))
      element->SetParamValue(DSP::kUIThread, *name, DSP::ParamValue(hz));
    else
      ++unresolvedCutoffWrites;
    return;
  }
  writeCutoff(index, hz);
}

void MultibandElementViewController::ResetCutoff(unsigned int index) {
  Controller::FloatParam* param = cutoffTarget(index);
  if (!param) {
    ++unresolvedCutoffWrites;
    return;
  }
  param->setInOneGesture(param->getDefault());
}

void MultibandElementViewController::writeCutoff(unsigned int index, float hz) {
  Controller::FloatParam* param = cutoffTarget(index);
  if (!param) {
    ++unresolvedCutoffWrites;
    return;
  }
  param->setInOneGesture(hz);
}

// Takes the bands from first up to but not including last, each twice: once for its main and once
// for its aux parameters. An equal first and last, or an element that is not a composite, gives an
// empty list.
MultibandElementViewController::BandSnapshots MultibandElementViewController::captureBands(unsigned int first,
                                                                                         unsigned int last) const {
  BandSnapshots snapshots;
  auto* composite = dynamic_cast<DSP::CompositeElement*>(element);
  if (!composite) return snapshots;
  for (unsigned int band = first; band < last; ++band)
    for (bool aux : {false, true})
      snapshots.push_back({band, aux, composite->CaptureBandParams(DSP::kUIThread, band + bandOffset, aux)});
  return snapshots;
}

// Each snapshot is written to its old band plus shift. All values were captured beforehand, so
// overlapping source and target bands cannot overwrite one another's data. Band plus shift must
// not be negative; RemoveBand keeps to this by starting at band + 1.
void MultibandElementViewController::applyShifted(const BandSnapshots& snapshots, int shift) {
  auto* composite = dynamic_cast<DSP::CompositeElement*>(element);
  if (!composite) return;
  for (const BandSnapshot& s : snapshots)
    composite->ApplyBandParams(DSP::kUIThread, s.band + bandOffset,
                               static_cast<unsigned int>(static_cast<int>(s.band) + shift) + bandOffset, s.values,
                               s.aux);
}

void MultibandElementViewController::resetBandToDefaults(unsigned int band) {
  if (!dynamic_cast<DSP::CompositeElement*>(element)) return;
  // The capture serves only to list the names and types of the band's parameters; its values are
  // ignored and each default comes from the parameter's controller.
  for (const BandSnapshot& s : captureBands(band, band + 1)) {
    for (const auto& entry : s.values) {
      const String& name = entry.first;
      switch (entry.second.which()) {
        case DSP::kParamFloat:
          if (Controller::FloatParam* p = element->GetFloatController(name))
            element->SetParamValue(DSP::kUIThread, name, DSP::ParamValue(p->getDefault()));
          break;
        case DSP::kParamBool:
          if (Controller::BoolParam* p = element->GetBoolController(name))
            element->SetParamValue(DSP::kUIThread, name, DSP::ParamValue(p->getDefault()));
          break;
        case DSP::kParamEnum:
          if (Controller::EnumParam* p = element->GetEnumController(name))
            element->SetParamValue(DSP::kUIThread, name, DSP::ParamValue(p->getDefault()));
          break;
      }
    }
  }
}

std::vector<MultibandElementViewController::BandFlags> MultibandElementViewController::captureFlags(
    unsigned int first, unsigned int last) {
  std::vector<BandFlags> flags;
  for (unsigned int band = first; band < last; ++band) {
    Controller::BoolParam* bypass = GetBandBypassController(band);
    Controller::BoolParam* solo = GetBandSoloController(band);
    // A missing bypass or solo parameter reads as off.
    flags.push_back({bypass && bypass->get(), solo && solo->get()});
  }
  return flags;
}

void MultibandElementViewController::applyFlags(const std::vector<BandFlags>& flags, unsigned int first) {
  for (unsigned int i = 0; i < flags.size(); ++i) {
    setInOneGesture(GetBandBypassController(first + i), flags[i].bypass);
    setInOneGesture(GetBandSoloController(first + i), flags[i].solo);
  }
}

// The new band takes index band, and the band that was there moves up, along with those above it.
// Passing the current band count appends at the top.
void MultibandElementViewController::InsertBand(unsigned int band, float hz) {
  if (!CanAddBand()) return;
  const unsigned int n = GetNumBands();
  if (band > n) return;

  // The new cutoff may go anywhere in the parameter's range where it has no neighbour; without a
  // parameter there is practically no limit.
  float minimum = -std::numeric_limits<float>::max(), maximum = std::numeric_limits<float>::max();
  if (Controller::FloatParam* range = cutoffController(band == 0 ? 0 : band - 1)) {
    minimum = range->getRange().min;
    maximum = range->getRange().max;
  }
  std::vector<float> cutoffs = GetCutoffs();
  // An appended band lies above the top cutoff.
  const unsigned int below = band == n ? band - 1 : band;
  // With one band and band 1 appended, below is 0 and below - 1 wraps to the largest unsigned
  // value. The size test then fails and the range minimum applies.
  const float lower = band != 0 && below - 1 < cutoffs.size() ? cutoffs[below - 1] + kInsertMargin : minimum;
  const float upper = band < cutoffs.size() ? cutoffs[band] - kInsertMargin : maximum;
  // Written as a negation so that NaN is rejected too. The signal goes out although nothing
  // changed, which lets views return to the real state.
  if (!(hz >= lower && hz <= upper)) {
    bandCountChanged();
    return;
  }

  // The bands from `band` up move up by one whatever the callback did with
  // them: their settings are taken before it runs and written back shifted.
  const BandSnapshots moved = captureBands(band, n);
  const std::vector<BandFlags> movedFlags = captureFlags(band, n);
  if (!insertBandFunction.empty()) insertBandFunction(DSP::kUIThread, band + bandOffset);
  applyShifted(moved, +1);
  // Shifting copies the settings upwards and leaves the old ones in place, so the freed band has
  // to be reset after the shift, not before.
  resetBandToDefaults(band);
  applyFlags(movedFlags, band + 1);

  const unsigned int count = GetNumBands();
  setInOneGesture(bandCountController(), count + 1);
  // The new band starts neither bypassed nor soloed.
  setInOneGesture(GetBandBypassController(band), false);
  setInOneGesture(GetBandSoloController(band), false);

  // The new cutoff goes where the list stays ascending. With 200 and 2000 and a new 600 for band
  // 1, the result is 200, 600, 2000. For three bands and an appended fourth, index 2 is the end of
  // the list.
  cutoffs.insert(cutoffs.begin() + (band == count && band > 0 ? band - 1 : std::min<size_t>(band, cutoffs.size())),
                 hz);
  // All cutoffs are written again, since those above the new one have moved up by one parameter.
  for (unsigned int i = 0; i < cutoffs.size(); ++i) writeCutoff(i, cutoffs[i]);
}

void MultibandElementViewController::AddBand() {
  if (!CanAddBand()) return;
  const unsigned int n = GetNumBands();
  // Going from n to n + 1 bands brings cutoff n - 1 into use, and its default is the first choice
  // for the new border.
  Controller::FloatParam* cutoff = cutoffController(n - 1);
  if (!cutoff) {
    ++unresolvedCutoffWrites;
    return;
  }
  float hz = cutoff->getDefault();
  const std::vector<float> cutoffs = GetCutoffs();
  if (!cutoffs.empty() && !(hz > cutoffs.back() + kInsertMargin)) {
    // The default lies in the top band: split it halfway (in octaves) up
    // to the highest cutoff there can be.
    const float top = cutoffs.back(), highest = cutoff->getRange().max;
    // The geometric mean is the midpoint in octaves: a top cutoff of 5000 and a maximum of 20000
    // give 10000, one octave from each. Without a positive top cutoff that mean is of no use, so
    // the arithmetic one is taken.
    hz = top > 0.0f ? std::sqrt(top * highest) : 0.5f * (top + highest);
  }
  InsertBand(n, hz);
}

void MultibandElementViewController::RemoveBand(unsigned int band) {
  if (!CanRemoveBand()) return;
  const unsigned int n = GetNumBands();
  if (band >= n) return;

  std::vector<float> cutoffs = GetCutoffs();
  // The bands above `band` move down by one, as for an insertion.
  const BandSnapshots moved = captureBands(band + 1, n);
  const std::vector<BandFlags> movedFlags = captureFlags(band + 1, n);
  if (!removeBandFunction.empty()) removeBandFunction(DSP::kUIThread, band + bandOffset);
  applyShifted(moved, -1);
  applyFlags(movedFlags, band);

  setInOneGesture(bandCountController(), n - 1);
  // Two bands have a single cutoff between them, so after the removal there is none left to write.
  if (cutoffs.size() < 2) return;
  // The band's upper cutoff goes, so the band above extends down over its range. The top band has
  // no upper cutoff and gives up its lower one. With 200 and 2000, removing band 0 leaves 2000,
  // and removing band 1 or 2 leaves 200.
  cutoffs.erase(cutoffs.begin() + (band == n - 1 ? band - 1 : band));
  for (unsigned int i = 0; i < cutoffs.size(); ++i) {
    Controller::FloatParam* param = cutoffController(i);
    if (param)
      param->setInOneGesture(cutoffs[i]);
    else
      ++unresolvedCutoffWrites;
  }
}

void MultibandElementViewController::RemoveLastBand() {
  if (CanRemoveBand()) RemoveBand(GetNumBands() - 1);
}

Controller::BoolParam* MultibandElementViewController::GetBandBypassController(unsigned int band) {
  return element ? element->GetBoolController(bandParamName("Band %1 Bypass", band)) : nullptr;
}

Controller::BoolParam* MultibandElementViewController::GetBandSoloController(unsigned int band) {
  return element ? element->GetBoolController(bandParamName("Band %1 Solo", band)) : nullptr;
}

// There is one clipboard for both kinds of settings, so each copy replaces the last, whether main
// or aux.
void MultibandElementViewController::CopyBandSettings(unsigned int band, bool aux) {
  auto* composite = dynamic_cast<DSP::CompositeElement*>(element);
  if (!composite) return;
  bandClipboard = composite->CaptureBandParams(DSP::kUIThread, band + bandOffset, aux);
}

void MultibandElementViewController::PasteBandSettings(unsigned int copiedBand, unsigned int targetBand, bool aux) {
  auto* composite = dynamic_cast<DSP::CompositeElement*>(element);
  if (!composite) return;
  // Working from a local copy keeps the values fixed even if applying them leads to another copy.
  const BandSettings copy = bandClipboard;
  composite->ApplyBandParams(DSP::kUIThread, copiedBand + bandOffset, targetBand + bandOffset, copy, aux);
}

// The pointers are not owned and must stay valid while they are set. An empty list goes back to
// the element's own cutoffs.
void MultibandElementViewController::SetCutoffParams(std::vector<Controller::FloatParam*> params) {
  cutoffParams = std::move(params);
}

void MultibandElementViewController::SetDisplayFrequencies(std::vector<float> hz) {
  if (!crossover) return;
  crossover->SetDisplayFrequencies(DSP::kUIThread, hz);
  // The display responses are new: the curves follow.
  crossover->GetAnyChangeSignal()();
}

// There are always kCurveBands curves, whatever the current band count. Each one keeps the plain
// crossover pointer, so the crossover must outlive them.
std::vector<std::shared_ptr<FilterCurveController>> MultibandElementViewController::GetFilterCurveControllers() {
  std::vector<std::shared_ptr<FilterCurveController>> controllers;
  for (unsigned int band = 0; band < kCurveBands; ++band) {
    DSP::CrossOver::CrossOver* source = crossover;
    auto compute = [source, band](std::vector<float>& points) {
      if (!source) return;
      // At least one element is allocated so that the pointer handed on is valid even with no
      // display frequencies.
      std::vector<float> response(std::max<unsigned int>(source->GetNumDisplayFrequencies(), 1u));
      source->CopyBandResponse(band, response.data());
      // The shorter of the two lengths limits the copy; points beyond it keep their previous
      // contents.
      const size_t count = std::min<size_t>(source->GetNumDisplayFrequencies(), points.size());
      std::copy(response.begin(), response.begin() + count, points.begin());
    };
    controllers.push_back(std::make_shared<FilterCurveController>(
        crossover ? crossover->GetAnyChangeSignal() : idleTrigger, compute, kCurvePoints));
  }
  return controllers;
}

Controller::BoolParam* MultibandElementViewController::learnEnableController() const {
  if (!learningElement) return nullptr;
  // The module's own parameter comes first; only if it has none is the learner it wraps asked.
  if (Controller::BoolParam* p = learningElement->GetBoolController(String(kLearnEnable))) return p;
  DSP::Element* learner = findLearner(learningElement);
  return learner && learner != learningElement ? learner->GetBoolController(String(kLearnEnable)) : nullptr;
}

Controller::EnumParam* MultibandElementViewController::learnCutoffCountController() const {
  if (!learningElement) return nullptr;
  if (Controller::EnumParam* p = learningElement->GetEnumController(String(kLearnNumCutoffs))) return p;
  DSP::Element* learner = findLearner(learningElement);
  return learner && learner != learningElement ? learner->GetEnumController(String(kLearnNumCutoffs)) : nullptr;
}

void MultibandElementViewController::onBandCountParamChanged() {
  bandCountChanged();
  if (learningElement) {
    const unsigned int n = GetNumBands();
    // The learner is kept at one cutoff fewer than bands, so 4 bands give 3, and 0 bands give 0
    // rather than wrapping.
    setInOneGesture(learnCutoffCountController(), n > 0 ? n - 1 : 0u);
  }
}

// A new element starts with learning switched off and its cutoff count matched to the bands.
// Passing null detaches the current one.
void MultibandElementViewController::SetLearningElement(DSP::Element* e) {
  learningElement = e;
  learningRunning = false;
  if (!learningElement) return;
  const unsigned int n = GetNumBands();
  setInOneGesture(learnCutoffCountController(), n > 0 ? n - 1 : 0u);
  setInOneGesture(learnEnableController(), false);
}

void MultibandElementViewController::EnableLearning() {
  Controller::BoolParam* enable = learnEnableController();
  if (!enable) {
    // With no switch to turn on, the run is reported as stopped at once, so listeners do not wait
    // for an end that never comes.
    learningStopped();
    return;
  }
  enable->setInOneGesture(true);
  learningRunning = true;
}

// Does not emit learningStopped; only a run that finishes or cannot start does so.
void MultibandElementViewController::DisableLearning() {
  learningRunning = false;
  setInOneGesture(learnEnableController(), false);
}

bool MultibandElementViewController::IsLearningEnabled() const {
  Controller::BoolParam* enable = learnEnableController();
  return enable && enable->get();
}

// Meant to be called repeatedly while learning may be running. While the learner is unfinished and
// enabled, every call writes its present cutoffs, so the dividers follow the progress. An empty
// state means there is nothing to report yet.
void MultibandElementViewController::UpdateLearning() {
  DSP::CrossoverAdaptation::CrossoverAdaptation* learner = findLearner(learningElement);
  if (!learner) return;
  const checked_value<bool> finished = learner->GetLearningState();
  if (!finished.valid()) return;
  if (finished.get()) {
    // Once per run: a learner that is off reads as finished on every tick.
    if (!learningRunning && !IsLearningEnabled()) return;
    // Both the flag and the switch are cleared before the signal goes out, so a listener that asks
    // finds learning off and may start a new run from its handler.
    DisableLearning();
    learningStopped();
    return;
  }
  if (!IsLearningEnabled()) return;
  std::vector<float> learned;
  learner->GetLearnedCutoffs(learned);
  for (unsigned int i = 0; i < learned.size(); ++i) SetCutoff(i, learned[i]);
}

}  // namespace UIControllers
