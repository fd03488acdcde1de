#pragma once

#include <memory>
#include <vector>

#include <boost/optional.hpp>

#include "dsp/chain/wrappers/ElementFactory.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

// A multiband module: a crossover splits the input, a band wrapper processes
// each active band, and the processed bands are summed into the output.
class CrossoverElementWrapper : public ElementDispatcher {
 public:
  CrossoverElementWrapper(ElementHost* host, const String& name, float sampleRate, ChannelConfig config,
                          const ElementFactory& elementFactory, const CrossoverFactory& crossoverFactory,
                          const BandBufferAccessor& bandAccessor, const MultibandElementWrapper::Options& options,
                          const std::vector<float>& defaultCutoffs);
  ~CrossoverElementWrapper() override;

  std::shared_ptr<MultibandElementWrapper> GetMultibandWrapper() const { return bandWrapper_; }
  std::shared_ptr<ElementDispatcher> GetCrossover() const { return crossover_; }
  ElementDispatcher* GetChild(unsigned index) const {
    return index == 0 ? crossover_.get() : index == 1 ? bandWrapper_.get() : nullptr;
  }

  void InsertBand(ElementThreadID thread, unsigned band) { bandWrapper_->InsertBand(thread, band); }
  void RemoveBand(ElementThreadID thread, unsigned band) { bandWrapper_->RemoveBand(thread, band); }

  boost::optional<String> GetNumBandsParamName() const override { return String("Num Bands"); }
  boost::optional<String> GetCrossoverParamName(unsigned index) const override;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  std::shared_ptr<ElementDispatcher> crossover_;
  std::shared_ptr<MultibandElementWrapper> bandWrapper_;
  CrossoverFactory crossoverFactory_;
  BandBufferAccessor bandAccessor_;
  std::vector<std::vector<float>> scratch_;
  std::vector<float*> scratchTable_;
  std::vector<std::vector<char>> bandLabelStore_;
  std::vector<const char*> bandLabels_;
  unsigned numBands_ = 1;
  unsigned numBandsParamIndex_ = 0;
};

}  // namespace DSP
