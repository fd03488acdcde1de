#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "dsp/kernels/OversampledFilterbank.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

// Hann-weighted moving average over 2W + 1 values, W = min(halfWidth,
// count / 2 - 1), mirrored at both ends; copies for count <= 2 or W = 0.
void smoothHannBins(const float* src, float* dst, unsigned count, unsigned halfWidth);

namespace CrossoverAdaptation {

// Proposes crossover frequencies in the valleys of the long-term spectrum
// of a target crossover's signal.
class CrossoverAdaptation : public ElementDispatcher {
 public:
  enum ParamIndex : unsigned { kEnable = 0, kNumCutoffs = 1 };
  enum : unsigned { kTargetBandCount = 13, kTargetCutoff1 = 1 };

  CrossoverAdaptation(ElementHost* host, ChannelConfig config, std::shared_ptr<ElementDispatcher> target,
                      unsigned busCount, float sampleRate);
  ~CrossoverAdaptation() override;

  // UI thread: the crossover whose signal is analysed and whose current
  // frequencies the proposals start from.
  void SetTarget(std::shared_ptr<ElementDispatcher> target);
  checked_value<bool> GetLearningState() const;
  // The proposals; empty while there is nothing to propose (no target, no
  // analysed audio), so that applying them never moves a crossover.
  void GetLearnedCutoffs(std::vector<float>& out) const;
  unsigned GetCutoffCount() const;

  bool SupportsAudioConfigurationChange() const override { return true; }
  // Analysis only: nothing of it belongs in a rendered signal.
  bool IsRenderCapable() const override { return false; }
  unsigned GetTransformLength() const { return N_; }
  unsigned GetHop() const { return H_; }
  unsigned GetWeightingStartBin() const { return k0_; }

 protected:
  void ResetDSP() override {}
  void ProcessDSP(unsigned frames, float** channels) override;
  void OnAudioConfigurationChanged() override { OnReconfigured(); }
  bool ProducesOutput() const override { return false; }

 private:
  friend class CrossoverSpectrumCommand;
  class SetTargetCommand;
  // Processing side: the bins searched for the current crossover points,
  // from the first point's range to the last one's (count 0 without any).
  void GetSearchBins(unsigned& first, unsigned& count) const;
  void OnReconfigured();
  void ResetLearning();
  void Publish(const float* proposals, unsigned count, bool valid);

  std::shared_ptr<ElementDispatcher> target_;
  bool enable_ = false;
  unsigned numCutoffs_ = 3;
  std::atomic<bool> finished_{false};
  OversampledFilterbank filterbank_;
  unsigned N_ = 8, B_ = 5, H_ = 4, k0_ = 1;
  unsigned frameCount_ = 0;
  std::vector<std::vector<float>> spectra_;
  std::vector<float*> spectrumTable_;
  std::vector<double> power_;
  std::vector<float> averaged_, scratch_, weight_;
  float proposals_[3] = {0, 0, 0};
  bool hasData_ = false;
  // Published copy for the UI: a sequence count around the values.
  mutable std::atomic<unsigned> sequence_{0};
  std::atomic<float> published_[3];
  std::atomic<unsigned> publishedCount_{0};
};

// Fetches the learner's averaged weighted spectrum over the bins it searches
// for the current crossover points. The processing side copies the bins into
// room made on the UI side (a trip without room makes it there and goes
// again); the UI side then emits `result` (transform length, the bins, their
// count, the first bin's index, whether audio has been analysed since the
// learning last restarted) when something is connected. A repeating command
// goes on fetching until it is cancelled.
class CrossoverSpectrumCommand : public Object, public DSPCommand {
 public:
  CrossoverSpectrumCommand(const CrossoverAdaptation* element, bool repeat);

  bool ExecuteDSP() override;
  bool ExecuteUI() override;

  Signal<unsigned, const std::vector<float>&, unsigned, unsigned, bool> result;

 private:
  const CrossoverAdaptation* element_;
  bool repeat_;
  std::vector<float> spectrum_;
  unsigned transformLength_ = 0, count_ = 0, first_ = 0, needed_ = 0;
  bool hasData_ = false;
};

}  // namespace CrossoverAdaptation
}  // namespace DSP
