#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "controller/ParamMemory.h"
#include "dsp/element/Element.h"

namespace DSP {
namespace Meter {
namespace Snapshot {
struct SnapshotCurve;
}
}  // namespace Meter
}  // namespace DSP

namespace Controller {

// Spectrum matching on the UI side. Snapshot 0 is the source (the user's
// audio), snapshot 1 the target (a reference); guide 0 is the 6 dB guide,
// guide 1 the pink-noise guide. The controller starts and ends captures,
// holding the spectrum meter at infinite averaging and linear type while
// any capture runs, enables and clears snapshots, switches the guides, and
// after each change hands the receivers the target and source curves that
// the equalizers match. Which snapshots and guides are enabled lives in the
// spectrum element's parameters; the controller keeps only the capture flags
// and the meter settings that the last capture's end restores.
// UI thread only.
class MatchingEQController : public Trackable {
 public:
  typedef DSP::Meter::Snapshot::SnapshotCurve SnapshotCurve;
  // Makes the snapshot meter take its current measurement as the snapshot.
  typedef std::function<void(unsigned)> StoreSnapshotFunction;
  // Copies snapshot or guide number index into the record.
  typedef std::function<void(unsigned, SnapshotCurve&)> CurveFunction;
  // Target frequencies, target levels (dB), source frequencies, source levels.
  typedef std::function<void(const std::vector<float>&, const std::vector<float>&, const std::vector<float>&,
                             const std::vector<float>&)>
      MatchingReceiver;

  static constexpr unsigned kSource = 0;
  static constexpr unsigned kTarget = 1;
  static constexpr unsigned kSixDbGuide = 0;
  static constexpr unsigned kPinkNoiseGuide = 1;
  // "Spectrum Average Window Size" "Infinite" and "Spectrum Type" "Linear".
  static constexpr unsigned kCaptureWindowSize = 5;
  static constexpr unsigned kCaptureSpectrumType = 0;

  // The spectrum element answers for "Snapshot %1 Enabled", "Snapshot Guide
  // %1 Enabled", "Snapshot Source" and "Snapshot Target"; the meter for
  // "Spectrum Average Window Size" and "Spectrum Type", whose values here
  // are what a capture's end restores until a capture starts.
  MatchingEQController(DSP::Element* spectrumElement, DSP::Element* spectrumMeter,
                       StoreSnapshotFunction storeSnapshot, CurveFunction snapshotCurve, CurveFunction guideCurve,
                       MatchingReceiver firstReceiver);
  virtual ~MatchingEQController();

  MatchingEQController(const MatchingEQController&) = delete;
  MatchingEQController& operator=(const MatchingEQController&) = delete;

  void startSourceCapture() { startCapture(kSource); }
  void startTargetCapture() { startCapture(kTarget); }
  void stopSourceCapture() { stopCapture(kSource); }
  void stopTargetCapture() { stopCapture(kTarget); }
  void clearSource() { clearSnapshot(kSource); }
  void clearTarget() { clearSnapshot(kTarget); }
  void setSixDbGuideEnabled(bool enabled) { setGuideEnabled(kSixDbGuide, enabled); }
  void setPinkNoiseGuideEnabled(bool enabled) { setGuideEnabled(kPinkNoiseGuide, enabled); }
  // Sends the inputs of the current state and announces every snapshot and
  // guide again.
  void refreshMatching();

  // Indexes above 1 leave the record as it is.
  void getSnapshotCurve(unsigned index, SnapshotCurve& out) const;
  void getGuideCurve(unsigned index, SnapshotCurve& out) const;

  bool isSixDbGuideEnabled() const { return isGuideEnabled(kSixDbGuide); }
  bool isPinkNoiseGuideEnabled() const { return isGuideEnabled(kPinkNoiseGuide); }
  bool isAnyGuideEnabled() const { return isPinkNoiseGuideEnabled() || isSixDbGuideEnabled(); }
  bool isSourceEmpty() const { return !isSnapshotEnabled(kSource); }
  bool isTargetEmpty() const { return !isSnapshotEnabled(kTarget); }

  // Hands (target, source) to every receiver, in the order they were added.
  void sendMatchingInputs(const SnapshotCurve& target, const SnapshotCurve& source) const;
  void addMatchingReceiver(MatchingReceiver receiver);

  DSP::Element* getSpectrumElement() const { return spectrumElement_; }
  DSP::Element* getSpectrumMeter() const { return spectrumMeter_; }
  // The meter settings that the end of the last running capture restores.
  unsigned getSavedWindowSize() const { return savedWindowSize_; }
  unsigned getSavedSpectrumType() const { return savedSpectrumType_; }

  Signal<unsigned> snapshotUpdated;
  Signal<unsigned> snapshotCleared;
  Signal<unsigned, bool> guideChanged;
  // Emitted first in the destructor.
  Signal<void> aboutToBeDestroyed;

  // Entry 0 is on while the source is captured, entry 1 while the target is.
  std::vector<std::shared_ptr<BoolParamMemory>> captureFlags;

 private:
  void startCapture(unsigned index);
  void stopCapture(unsigned index);
  void clearSnapshot(unsigned index);
  void setGuideEnabled(unsigned guide, bool enabled);

  bool isSnapshotEnabled(unsigned index) const;
  bool isGuideEnabled(unsigned guide) const;
  void setElementBool(const String& name, bool value);
  void setElementEnum(DSP::Element* element, const char* name, unsigned value);
  unsigned meterValue(const char* name) const;
  SnapshotCurve snapshot(unsigned index) const;
  SnapshotCurve guide(unsigned index) const;

  DSP::Element* spectrumElement_;
  DSP::Element* spectrumMeter_;
  unsigned savedWindowSize_ = 0;
  unsigned savedSpectrumType_ = 0;
  StoreSnapshotFunction storeSnapshotFunction;
  CurveFunction snapshotCurveFunction;
  CurveFunction guideCurveFunction;
  std::vector<MatchingReceiver> matchingReceivers;
};

}  // namespace Controller
