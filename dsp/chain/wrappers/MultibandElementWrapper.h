#pragma once

#include <memory>
#include <vector>

#include <boost/optional.hpp>

#include "dsp/kernels/DelayLine.h"
#include "dsp/chain/wrappers/ElementFactory.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

// Runs a band processor on every band of an already split signal, one band
// per bus, with per-band bypass and solo and an alignment delay that keeps a
// bypassed band in step with the processed ones.
class MultibandElementWrapper : public ElementDispatcher {
 public:
  struct Options {
    bool defaultGlobalBypass = false;
    bool defaultBandSolo = false;
    bool defaultBandBypass = false;
    unsigned numBands = 4;
  };

  MultibandElementWrapper(ElementHost* host, const String& name, float sampleRate, ChannelConfig config,
                          const ElementFactory& factory, const Options& options);
  ~MultibandElementWrapper() override;

  boost::optional<String> GetNumBandsParamName() const override { return String("Num Bands"); }

  // UI-side band moves; refused (false) unless the thread may modify.
  bool InsertBand(ElementThreadID thread, unsigned band);
  bool RemoveBand(ElementThreadID thread, unsigned band);
  // Copies one band's forwarded parameters to another band (single-element
  // mode with a band-parameter layout only).
  void CopyBandParams(unsigned from, unsigned to, ElementThreadID thread);

  bool IsSingleElement() const { return singleElement_; }
  // The one element of single-element mode does.
  bool RunsWholeSignal() const override { return singleElement_ && !bandElements_.empty() && bandElements_[0]->RunsWholeSignal(); }
  const std::vector<std::shared_ptr<ElementDispatcher>>& GetBandElements() const { return bandElements_; }
  ElementDispatcher* GetChild(unsigned index) const {
    return index < bandElements_.size() ? bandElements_[index].get() : nullptr;
  }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessBusBlock(unsigned bus, unsigned frames, float** channels) override;

 private:
  ElementDispatcher* BandElement(unsigned band) const;
  void ClearBandDelays(unsigned band);

  unsigned numBands_;
  std::unique_ptr<bool[]> bandBypass_;
  std::unique_ptr<bool[]> bandSolo_;
  bool globalBypass_ = false;
  bool singleElement_ = false;
  std::vector<std::vector<uint8_t>> savedStates_;
  std::vector<std::shared_ptr<ElementDispatcher>> bandElements_;
  // Per band and channel: the bypassed band delayed by the latency.
  std::vector<std::vector<DelayLine>> bypassDelays_;
};

}  // namespace DSP
