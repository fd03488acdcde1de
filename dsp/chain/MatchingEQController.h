#pragma once

#include <functional>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "dsp/element/Element.h"

namespace DSP {
namespace Meter {
namespace Snapshot {
struct SnapshotCurve;
}
}  // namespace Meter
}  // namespace DSP

namespace Controller {

// The UI-side controller of equalizer matching: fetches snapshot and guide
// curves through the set's callbacks, answers which guides take part, and
// tells the snapshot views which snapshots are matched.
class MatchingEQController : public Trackable {
 public:
  typedef DSP::Meter::Snapshot::SnapshotCurve Record;
  typedef std::function<void(unsigned)> Capture;
  typedef std::function<void(unsigned, Record&)> Fetch;
  typedef std::function<void(const std::vector<float>&, const std::vector<float>&, const std::vector<float>&,
                             const std::vector<float>&)>
      Apply;

  MatchingEQController(DSP::Element* spectrumElement, DSP::Element* spectrumMeter, Capture captureSnapshot,
                       Fetch getSnapshot, Fetch getGuide, Apply applyMatching);

  void captureSnapshot(unsigned index) const;
  // Indexes other than 0 and 1 leave the record alone.
  void getSnapshot(unsigned index, Record& out) const;
  void getGuide(unsigned index, Record& out) const;
  // The UI value of "Snapshot Guide %1 Enabled" of the spectrum element.
  bool isGuideEnabled(unsigned index) const;
  bool isAnyGuideEnabled() const { return isGuideEnabled(1) || isGuideEnabled(0); }
  // "Snapshot Source" and "Snapshot Target" of the spectrum element.
  unsigned getSource() const;
  unsigned getTarget() const;
  void applyMatching(const std::vector<float>& firstFrequencies, const std::vector<float>& firstDb,
                     const std::vector<float>& secondFrequencies, const std::vector<float>& secondDb) const;

  DSP::Element* getSpectrumMeter() const { return spectrumMeter_; }

  Signal<unsigned> snapshotShown;
  Signal<unsigned> snapshotHidden;

 private:
  unsigned enumValue(const char* name) const;

  DSP::Element* spectrumElement_;
  DSP::Element* spectrumMeter_;
  Capture capture_;
  Fetch getSnapshot_;
  Fetch getGuide_;
  Apply apply_;
};

}  // namespace Controller
