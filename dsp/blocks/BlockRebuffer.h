#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace DSP {

// Lets a processor that needs blocks of exactly N frames run under a host
// that delivers any block size: host input collects in per-channel FIFOs,
// complete N-frame blocks are handed out in place in the FIFOs (or with
// separate output buffers), and each host block's output is assembled from
// processed frames, N - 1 frames late. N = 0 passes the host block through.
// Per host block: one Push, Next until it returns false, one Finish.
class BlockRebuffer {
 public:
  BlockRebuffer(unsigned inputs, unsigned outputs, unsigned aux);

  // Reserves so that host blocks up to maxFrames never allocate.
  void Reserve(unsigned maxFrames, unsigned blockSize);
  void SetBlockSize(unsigned blockSize);
  unsigned GetBlockSize() const { return blockSize_; }
  unsigned GetLatency() const { return blockSize_ ? blockSize_ - 1 : 0; }
  // Restarts with N - 1 frames of silence in the output FIFOs; nothing when
  // clean (reset done and nothing processed since).
  void Reset();
  void MarkDirty() { clean_ = false; }
  bool IsClean() const { return clean_; }

  // Starts a host block. out none means in place; a second input (or, in
  // place, output) pointer of none makes a stereo adapter process one channel.
  void Push(unsigned frames, float* const* in, float* const* out, float* const* aux, checked_value<unsigned> eventPos,
            checked_value<unsigned> endPos);
  // Hands out the next block, or false (frames 0, pointers none) when none is
  // left. Positions are in the handed-out block's coordinates.
  bool Next(unsigned& frames, float** inPtrs, float** outPtrs, checked_value<int>& eventPos, checked_value<int>& endPos,
            float** auxPtrs);
  // Writes the host block's output (when asked) and keeps the rest.
  void Finish(bool writeOutput);
  // Ends the call without output and resets.
  void Abort();

 private:
  typedef std::vector<float> Fifo;
  void ClearPointers(unsigned& frames, float** inPtrs, float** outPtrs, checked_value<int>& eventPos,
                     checked_value<int>& endPos, float** auxPtrs) const;
  void EndCall();

  unsigned blockSize_ = 0;
  unsigned maxFrames_ = 0;
  unsigned reservedBlockSize_ = 0;
  bool clean_ = true;
  std::vector<Fifo> inputFifos_;
  std::vector<Fifo> outputFifos_;
  std::vector<Fifo> outputScratch_;
  std::vector<Fifo> auxFifos_;
  std::vector<Fifo> auxScratch_;
  unsigned inputFrames_ = 0;   // frames in every used input FIFO
  unsigned outputFrames_ = 0;  // frames in every used output FIFO, delivered ones included
  unsigned readPos_ = 0;
  bool inCall_ = false;
  bool passHandedOut_ = false;
  float* const* hostIn_ = nullptr;
  float* const* hostOut_ = nullptr;
  float* const* hostAux_ = nullptr;
  unsigned numIn_ = 0;
  unsigned numOut_ = 0;
  checked_value<int> eventPos_;
  checked_value<int> endPos_;
  unsigned hostFrames_ = 0;
  unsigned consumed_ = 0;
};

}  // namespace DSP
