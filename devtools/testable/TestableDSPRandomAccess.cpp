/*
 * Runs an offline render through a testable DSP object that can reach the audio at arbitrary
 * positions. ProcessRegions asks the object for its random access interface; an object without one
 * gets the dispatcher's own rendering. Otherwise the region, if there is one, is handed over
 * first, and then the object's Process drives the render by calling back into the host adaptor.
 * Both adaptors are temporaries on the stack that forward to the host or region and copy no audio
 * themselves.
 */
#include "devtools/testable/TestableDSPRandomAccess.h"

#include "Vodove/ElementOfflineHostImpl.h"
#include "devtools/testable/TestableDSPHostElement.h"

namespace DSP {

// The cast yields null for a host of another type, and that null is what every method below
// branches on.
RandomAccessHostAdaptor::RandomAccessHostAdaptor(ElementOfflineHost& host, unsigned channels)
    : host_(host), engineHost_(dynamic_cast<Vodove::ElementOfflineHostImpl*>(&host)), channels_(channels) {}

int64_t RandomAccessHostAdaptor::GetSourceLength() {
  return engineHost_ ? int64_t(engineHost_->getSourceLength()) : host_.GetLength();
}
int64_t RandomAccessHostAdaptor::GetLength() {
  return engineHost_ ? int64_t(engineHost_->getLength()) : host_.GetLength();
}
bool RandomAccessHostAdaptor::IsChannelMasked(unsigned channel) {
  return engineHost_ && engineHost_->isChannelMasked(channel);
}
void RandomAccessHostAdaptor::SetOutputSampleRate(float rate) {
  if (engineHost_)
    engineHost_->setOutputSampleRate(rate);
  else
    host_.SetSampleRate(rate);
}
// Over another host the request is dropped, and with no return value the caller is not told.
void RandomAccessHostAdaptor::SetOutputFormat(unsigned bits, bool isFloat) {
  if (engineHost_) engineHost_->setOutputFormat(bits, isFloat);
}
bool RandomAccessHostAdaptor::ReadSource(int64_t start, unsigned count, float** channels) {
  if (!engineHost_) return host_.ReadSource(start, count, channels);
  // The sign test must come before the cast: a start of -1 would turn into 18446744073709551615.
  // The other host takes the signed start as it is.
  return start >= 0 && engineHost_->readSource(uint64_t(start), count, channels);
}
bool RandomAccessHostAdaptor::ReadOutput(int64_t start, unsigned count, float** channels) {
  if (!engineHost_) return host_.ReadSource(start, count, channels);
  return start >= 0 && engineHost_->readOutput(uint64_t(start), count, channels);
}
bool RandomAccessHostAdaptor::Overwrite(int64_t start, unsigned count, float** channels) {
  if (!engineHost_) return host_.WriteOutput(start, count, channels);
  return start >= 0 && engineHost_->overwrite(uint64_t(start), count, channels);
}
bool RandomAccessHostAdaptor::Insert(int64_t start, unsigned count, float** channels) {
  return engineHost_ && start >= 0 && engineHost_->insert(uint64_t(start), count, channels);
}
bool RandomAccessHostAdaptor::Remove(int64_t start, unsigned count) {
  return engineHost_ && start >= 0 && engineHost_->remove(uint64_t(start), count);
}

// Fails when either end is unset or the end precedes the start; a span with equal ends passes. As
// in the getters below, outputs are written only on success, and a null pointer skips that output.
bool RegionToTestableDSPRegionAdaptor::GetTimeSpan(uint64_t* start, uint64_t* end) {
  const checked_value<int64_t> first = region_->GetFirstSample();
  const checked_value<int64_t> last = region_->GetLastSample();
  if (!first.IsValid() || !last.IsValid() || last.get() < first.get()) return false;
  if (start) *start = uint64_t(first.get());
  if (end) *end = uint64_t(last.get());
  return true;
}

bool RegionToTestableDSPRegionAdaptor::GetFrequencySpan(float* low, float* high) {
  const value_range<double> band = region_->GetFrequencyRange();
  // Negated rather than written as max < min, so that a not-a-number bound is refused as well.
  if (!(band.max >= band.min)) return false;
  if (low) *low = float(band.min);
  if (high) *high = float(band.max);
  return true;
}

float RegionToTestableDSPRegionAdaptor::GetValue() { return region_->GetFadeTime(); }

unsigned RegionToTestableDSPRegionAdaptor::GetNumGroups() {
  return unsigned(region_->GetPolygonBag().GetPolygons().size());
}

// For a polygon with outerLoop 0 and innerLoops {1, 2}, the identifier is 0, the member count 2
// and the members 1 and 2.
bool RegionToTestableDSPRegionAdaptor::GetGroupIdentifier(unsigned group, unsigned* identifier) {
  const auto& polygons = region_->GetPolygonBag().GetPolygons();
  if (group >= polygons.size()) return false;
  if (identifier) *identifier = polygons[group].outerLoop;
  return true;
}

bool RegionToTestableDSPRegionAdaptor::GetGroupMemberCount(unsigned group, unsigned* count) {
  const auto& polygons = region_->GetPolygonBag().GetPolygons();
  if (group >= polygons.size()) return false;
  if (count) *count = unsigned(polygons[group].innerLoops.size());
  return true;
}

bool RegionToTestableDSPRegionAdaptor::GetGroupMember(unsigned group, unsigned member, unsigned* value) {
  const auto& polygons = region_->GetPolygonBag().GetPolygons();
  if (group >= polygons.size() || member >= polygons[group].innerLoops.size()) return false;
  if (value) *value = polygons[group].innerLoops[member];
  return true;
}

unsigned RegionToTestableDSPRegionAdaptor::GetNumShapes() {
  return unsigned(region_->GetPolygonBag().GetLoops().size());
}

bool RegionToTestableDSPRegionAdaptor::GetShapePointCount(unsigned shape, unsigned* count) {
  const auto& loops = region_->GetPolygonBag().GetLoops();
  if (shape >= loops.size()) return false;
  if (count) *count = unsigned(loops[shape].size());
  return true;
}

// The capacity counts points, not doubles: a loop of 4 points needs a capacity of at least 4 and
// room for 8 doubles, filled as x, y pairs. Too small a capacity writes nothing.
bool RegionToTestableDSPRegionAdaptor::GetShapePoints(unsigned shape, unsigned capacity, double* points) {
  const auto& loops = region_->GetPolygonBag().GetLoops();
  if (shape >= loops.size() || capacity < loops[shape].size() || !points) return false;
  for (const FloatPoint& p : loops[shape]) {
    *points++ = p.x;
    *points++ = p.y;
  }
  return true;
}

bool TestableDSPHostElement::ProcessRegions(ElementOfflineHost& host) {
  // Whatever happens, the values the rendering changed are read back.
  struct FinalReadBack {
    // Declared before everything else in the function, so it is destroyed last, on each return
    // path and also while an exception unwinds. Exceptions from the poll are swallowed because one
    // leaving a destructor would end the program.
    TestableDSPHostElement* element;
    ~FinalReadBack() {
      try {
        element->pollDSPValues();
      } catch (...) {
      }
    }
  } readBack{this};

  TestableDSP& dsp = *GetDSPObject();
  auto* randomAccess = static_cast<TestableDSPRandomAccess*>(
      dsp.GetInterface(TestableDSPBundle::kRandomAccessInterface, TestableDSPBundle::kRandomAccessVersion, nullptr));
  if (!randomAccess) return ElementDispatcher::ProcessRegions(host);

  if (std::shared_ptr<Region> region = host.GetRegion()) {
    if (auto* selection = static_cast<TestableDSPSelectionInfo*>(dsp.GetInterface(
            TestableDSPBundle::kSelectionInfoInterface, TestableDSPBundle::kSelectionInfoVersion, nullptr))) {
      // This adaptor ends with the block, before Process runs, so the object must take what it
      // needs during SetSelection and not keep the pointer.
      RegionToTestableDSPRegionAdaptor adaptor(region);
      selection->SetSelection(&adaptor);
    }
  }
  RandomAccessHostAdaptor adaptor(host, GetNumChannels());
  return randomAccess->Process(&adaptor);
}

}  // namespace DSP
