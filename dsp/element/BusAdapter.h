#pragma once

#include <vector>

#include "dsp/element/ElementTypes.h"

namespace DSP {

// Minimal per-bus re-buffering adapter of the element core. Without a fixed
// block size it hands the host block through unchanged; with a fixed size N
// it collects input, yields N-frame blocks that are processed in place in its
// own buffers and delivers the output N - 1 frames later. With runs on, each
// pull yields every whole block that is ready (at most the host's largest
// block, at least one block) as one run, with the same delay.
//
// The first min(inputs, outputs) channels are processed in place; outputs
// beyond them are auxiliary outputs with buffers of their own.
class BusAdapter {
 public:
  BusAdapter(unsigned inputs, unsigned outputs, unsigned extraStreams);

  unsigned GetNumInputs() const { return numIn_; }
  unsigned GetNumOutputs() const { return numOut_; }

  // Sizes the buffers for host blocks up to maxBlockSize and fixed blocks up
  // to granularity; never shrinks. A bus without a granularity or a fixed
  // size holds no buffers.
  void Setup(unsigned maxBlockSize, unsigned granularity);
  unsigned GetMaxBlockSize() const { return maxBlock_; }
  unsigned GetBlockGranularity() const { return granularity_; }

  void SetFixedBlockSize(unsigned size);
  unsigned GetFixedBlockSize() const { return fixed_; }
  void SetFixedBlockRuns(bool on) { runs_ = on; }
  bool GetFixedBlockRuns() const { return runs_; }
  unsigned GetLatency() const { return fixed_ ? fixed_ - 1 : 0; }

  void Reset();
  void InvalidateReset() { clean_ = false; }
  bool IsReset() const { return clean_; }

  // One host block: input channel pointers (numIn), host output pointers for
  // the auxiliary outputs (numOut entries, main ones first; may be null).
  void Push(unsigned frames, float** input, float** output, BlockPosition pos1, BlockPosition pos2) {
    clean_ = false;
    hostFrames_ = frames;
    hostIn_ = input;
    hostOut_ = output;
    consumed_ = 0;
    passed_ = false;
    pos1_ = pos1;
    pos2_ = pos2;
    if (fixed_) PushFixed(frames, input);
  }
  // Next run of ready frames; input and auxOutput (may be null) are filled with
  // pointers to process. False when nothing is ready.
  bool Pull(unsigned& ready, float** input, float** auxOutput, BlockPosition& pos1, BlockPosition& pos2) {
    if (fixed_) return PullFixed(ready, input, auxOutput, pos1, pos2);
    if (passed_ || hostFrames_ == 0) {
      ready = 0;
      return false;
    }
    passed_ = true;
    ready = hostFrames_;
    for (unsigned c = 0; c < numIn_; ++c) input[c] = hostIn_ ? hostIn_[c] : nullptr;
    if (auxOutput)
      for (unsigned c = 0; c < numOut_; ++c) auxOutput[c] = hostOut_ ? hostOut_[c] : nullptr;
    pos1 = pos1_;
    pos2 = pos2_;
    return true;
  }
  // Ends the block; with a fixed size and writeOutput, copies produced output
  // back into the host buffers.
  void Finish(bool writeOutput) {
    if (fixed_) FinishFixed(writeOutput);
    hostFrames_ = 0;
    consumed_ = 0;
    hostIn_ = hostOut_ = nullptr;
    passed_ = false;
  }

 private:
  void Reserve();
  void PushFixed(unsigned frames, float** input);
  bool PullFixed(unsigned& ready, float** input, float** auxOutput, BlockPosition& pos1, BlockPosition& pos2);
  void FinishFixed(bool writeOutput);

  unsigned numIn_, numOut_, inPlace_;
  unsigned maxBlock_ = 0, granularity_ = 0, fixed_ = 0;
  bool clean_ = false;
  bool runs_ = false;

  // Current call.
  unsigned hostFrames_ = 0, consumed_ = 0;
  bool passed_ = false;
  float** hostIn_ = nullptr;
  float** hostOut_ = nullptr;
  BlockPosition pos1_, pos2_;

  std::vector<std::vector<float>> inFifo_;   // per input channel
  std::vector<std::vector<float>> outFifo_;  // per output channel
};

}  // namespace DSP
