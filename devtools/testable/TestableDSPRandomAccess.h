#pragma once

#include <memory>

#include "devtools/testable/TestableDSP.h"
#include "dsp/element/ElementOffline.h"

namespace Vodove {
class ElementOfflineHostImpl;
}

namespace DSP {

// The offline host as a testable DSP object sees it; made for one call. Over
// the engine's offline host every operation reaches it; over another host
// the source is read and the output overwritten in place, and masking,
// format, insertion and removal are not offered.
class RandomAccessHostAdaptor : public TestableDSPRandomAccessHost {
 public:
  RandomAccessHostAdaptor(ElementOfflineHost& host, unsigned channels);
  ~RandomAccessHostAdaptor() override = default;

  int64_t GetSourceLength() override;
  int64_t GetLength() override;
  bool IsChannelMasked(unsigned channel) override;
  void Unused() override {}
  void SetOutputSampleRate(float rate) override;
  void SetOutputFormat(unsigned bits, bool isFloat) override;
  bool ReadSource(int64_t start, unsigned count, float** channels) override;
  bool ReadOutput(int64_t start, unsigned count, float** channels) override;
  bool Overwrite(int64_t start, unsigned count, float** channels) override;
  bool Insert(int64_t start, unsigned count, float** channels) override;
  bool Remove(int64_t start, unsigned count) override;
  unsigned GetNumChannels() override { return channels_; }

 private:
  ElementOfflineHost& host_;
  Vodove::ElementOfflineHostImpl* engineHost_;
  unsigned channels_;
};

// The selection of an offline render, shared for one call. Groups are the
// region's polygons (identifier: the outer loop, members: the inner loops),
// shapes its loops; the value is the fade time.
class RegionToTestableDSPRegionAdaptor : public TestableDSPRegion {
 public:
  explicit RegionToTestableDSPRegionAdaptor(std::shared_ptr<Region> region) : region_(std::move(region)) {}
  ~RegionToTestableDSPRegionAdaptor() override = default;

  unsigned GetRegionVersion() override { return 1; }
  bool GetTimeSpan(uint64_t* start, uint64_t* end) override;
  bool GetFrequencySpan(float* low, float* high) override;
  float GetValue() override;
  unsigned GetNumGroups() override;
  bool GetGroupIdentifier(unsigned group, unsigned* identifier) override;
  bool GetGroupMemberCount(unsigned group, unsigned* count) override;
  bool GetGroupMember(unsigned group, unsigned member, unsigned* value) override;
  unsigned GetNumShapes() override;
  bool GetShapePointCount(unsigned shape, unsigned* count) override;
  bool GetShapePoints(unsigned shape, unsigned capacity, double* points) override;

 private:
  std::shared_ptr<Region> region_;
};

}  // namespace DSP
