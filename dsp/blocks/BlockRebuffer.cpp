#include "dsp/blocks/BlockRebuffer.h"

#include <algorithm>

namespace DSP {

BlockRebuffer::BlockRebuffer(unsigned inputs, unsigned outputs, unsigned aux)
    : inputFifos_(inputs), outputFifos_(outputs), outputScratch_(outputs), auxFifos_(aux), auxScratch_(aux) {}

void BlockRebuffer::Reserve(unsigned maxFrames, unsigned blockSize) {
  if (maxFrames <= maxFrames_ && blockSize <= reservedBlockSize_) return;
  maxFrames_ = std::max(maxFrames, maxFrames_);
  reservedBlockSize_ = std::max(blockSize, reservedBlockSize_);
  const size_t n = reservedBlockSize_;
  const size_t inRoom = maxFrames_ + n;  // host block plus the partial block left over
  for (Fifo& f : inputFifos_) f.reserve(inRoom);
  for (Fifo& f : outputFifos_) f.reserve(n);
  for (Fifo& f : auxFifos_) f.reserve(n);
  for (Fifo& f : outputScratch_) f.reserve(inRoom);
  for (Fifo& f : auxScratch_) f.reserve(inRoom);
}

void BlockRebuffer::SetBlockSize(unsigned blockSize) {
  if (blockSize == blockSize_) return;
  blockSize_ = blockSize;
  Reserve(maxFrames_, blockSize);
  clean_ = false;
  Reset();
}

void BlockRebuffer::Reset() {
  if (clean_) return;
  clean_ = true;
  const unsigned n = blockSize_;
  if (inCall_) {
    if (n == 0) return;
    for (Fifo& f : outputFifos_) std::fill(f.begin(), f.end(), 0.0f);
    for (Fifo& f : auxFifos_) std::fill(f.begin(), f.end(), 0.0f);
    return;
  }
  for (Fifo& f : inputFifos_) f.clear();
  inputFrames_ = 0;
  const unsigned lead = n ? n - 1 : 0;
  for (Fifo& f : outputFifos_) f.assign(lead, 0.0f);
  for (Fifo& f : auxFifos_) f.assign(lead, 0.0f);
  outputFrames_ = lead;
  readPos_ = 0;
  consumed_ = 0;
}

void BlockRebuffer::Push(unsigned frames, float* const* in, float* const* out, float* const* aux,
                         checked_value<unsigned> eventPos, checked_value<unsigned> endPos) {
  clean_ = false;
  inCall_ = true;
  passHandedOut_ = false;
  hostIn_ = in;
  hostOut_ = out;
  hostAux_ = aux;
  hostFrames_ = frames;
  consumed_ = 0;
  numIn_ = static_cast<unsigned>(inputFifos_.size());
  if (numIn_ == 2 && (!in || !in[1])) numIn_ = 1;
  if (numIn_ >= 1 && !in) numIn_ = 0;
  numOut_ = static_cast<unsigned>(outputFifos_.size());
  float* const* outTable = out ? out : in;
  if (numOut_ == 2 && (!outTable || !outTable[1])) numOut_ = 1;
  if (!outTable) numOut_ = 0;
  endPos_ = endPos.valid() ? checked_value<int>(static_cast<int>(endPos.get())) : checked_value<int>();
  if (blockSize_ == 0) {
    eventPos_ = eventPos.valid() ? checked_value<int>(static_cast<int>(eventPos.get())) : checked_value<int>();
    return;
  }
  const unsigned before = inputFrames_;
  for (unsigned c = 0; c < numIn_; ++c) {
    Fifo& f = inputFifos_[c];
    f.resize(before);  // a channel left out of earlier calls joins in step
    f.insert(f.end(), in[c], in[c] + frames);
  }
  inputFrames_ = before + frames;
  eventPos_ = eventPos.valid() ? checked_value<int>(static_cast<int>(eventPos.get() + before)) : checked_value<int>();
}

void BlockRebuffer::ClearPointers(unsigned& frames, float** inPtrs, float** outPtrs, checked_value<int>& eventPos,
                                  checked_value<int>& endPos, float** auxPtrs) const {
  frames = 0;
  if (inPtrs)
    for (size_t c = 0; c < inputFifos_.size(); ++c) inPtrs[c] = nullptr;
  if (outPtrs)
    for (size_t c = 0; c < outputFifos_.size(); ++c) outPtrs[c] = nullptr;
  if (auxPtrs)
    for (size_t c = 0; c < auxFifos_.size(); ++c) auxPtrs[c] = nullptr;
  eventPos = 0;
  endPos = 0;
}

bool BlockRebuffer::Next(unsigned& frames, float** inPtrs, float** outPtrs, checked_value<int>& eventPos,
                         checked_value<int>& endPos, float** auxPtrs) {
  ClearPointers(frames, inPtrs, outPtrs, eventPos, endPos, auxPtrs);
  const unsigned n = blockSize_;
  if (n == 0) {
    if (passHandedOut_ || !inCall_) return false;
    passHandedOut_ = true;
    frames = hostFrames_;
    if (inPtrs)
      for (unsigned c = 0; c < numIn_; ++c) inPtrs[c] = hostIn_[c];
    if (outPtrs) {
      float* const* outTable = hostOut_ ? hostOut_ : hostIn_;
      for (unsigned c = 0; c < numOut_; ++c) outPtrs[c] = outTable[c];
    }
    if (auxPtrs && hostAux_)
      for (size_t c = 0; c < auxFifos_.size(); ++c) auxPtrs[c] = hostAux_[c];
    eventPos = eventPos_;
    endPos = endPos_;
    return true;
  }
  if (!inCall_ || inputFrames_ < consumed_ + n) return false;

  frames = n;
  if (inPtrs)
    for (unsigned c = 0; c < numIn_; ++c) inPtrs[c] = inputFifos_[c].data() + consumed_;
  if (outPtrs) {
    for (unsigned c = 0; c < numOut_; ++c) {
      if (hostOut_) {
        Fifo& s = outputScratch_[c];
        s.resize(s.size() + n);
        outPtrs[c] = s.data() + s.size() - n;
      } else {
        outPtrs[c] = c < numIn_ ? inputFifos_[c].data() + consumed_ : nullptr;
      }
    }
  }
  if (hostAux_) {
    for (size_t c = 0; c < auxScratch_.size(); ++c) {
      Fifo& s = auxScratch_[c];
      s.resize(s.size() + n);
      if (auxPtrs) auxPtrs[c] = s.data() + s.size() - n;
    }
  }
  const int done = static_cast<int>(consumed_);
  const int size = static_cast<int>(n);
  if (eventPos_.valid()) {
    const int r = eventPos_.get() - done;
    eventPos = r < size ? checked_value<int>(r) : checked_value<int>();
  } else {
    eventPos = checked_value<int>();
  }
  if (endPos_.valid()) {
    const int g = (eventPos_.valid() ? eventPos_.get() : 0) + endPos_.get() - done;
    endPos = g <= size ? checked_value<int>(g >= 0 ? g : 0) : checked_value<int>();
  } else {
    endPos = endPos_;
  }
  consumed_ += n;
  return true;
}

void BlockRebuffer::Finish(bool writeOutput) {
  if (!inCall_) return;
  if (blockSize_ > 0) {
    const bool inPlace = hostOut_ == nullptr;
    float* const* outTable = inPlace ? hostIn_ : hostOut_;
    // 1. Frames processed in earlier calls.
    const unsigned waiting = outputFrames_ - readPos_;
    const unsigned m = std::min(hostFrames_, waiting);
    if (writeOutput && m) {
      for (unsigned c = 0; c < numOut_; ++c) {
        const float* src = outputFifos_[c].data() + readPos_;
        std::copy(src, src + m, outTable[c]);
      }
      if (hostAux_)
        for (size_t c = 0; c < auxFifos_.size(); ++c) {
          const float* src = auxFifos_[c].data() + readPos_;
          std::copy(src, src + m, hostAux_[c]);
        }
    }
    readPos_ += m;
    if (readPos_ >= outputFrames_) {
      for (Fifo& f : outputFifos_) f.clear();
      for (Fifo& f : auxFifos_) f.clear();
      outputFrames_ = 0;
      readPos_ = 0;
    }
    // 2. Frames processed in this call.
    const unsigned d = std::min(hostFrames_ - m, consumed_);
    auto processedOut = [&](unsigned c) -> const float* {
      return inPlace ? (c < numIn_ ? inputFifos_[c].data() : nullptr) : outputScratch_[c].data();
    };
    if (writeOutput && d) {
      for (unsigned c = 0; c < numOut_; ++c) {
        const float* src = processedOut(c);
        if (src) std::copy(src, src + d, outTable[c] + m);
      }
      if (hostAux_)
        for (size_t c = 0; c < auxScratch_.size(); ++c)
          std::copy(auxScratch_[c].data(), auxScratch_[c].data() + d, hostAux_[c] + m);
    }
    // 3. The rest waits in the output FIFOs.
    const unsigned rest = consumed_ - d;
    if (rest) {
      for (unsigned c = 0; c < numOut_; ++c) {
        Fifo& f = outputFifos_[c];
        f.resize(outputFrames_);
        const float* src = processedOut(c);
        if (src)
          f.insert(f.end(), src + d, src + consumed_);
        else
          f.insert(f.end(), rest, 0.0f);
      }
      if (hostAux_)
        for (size_t c = 0; c < auxFifos_.size(); ++c) {
          Fifo& f = auxFifos_[c];
          f.resize(outputFrames_);
          f.insert(f.end(), auxScratch_[c].data() + d, auxScratch_[c].data() + consumed_);
        }
      outputFrames_ += rest;
    }
    for (Fifo& s : outputScratch_) s.clear();
    for (Fifo& s : auxScratch_) s.clear();
    if (consumed_) {
      for (unsigned c = 0; c < numIn_; ++c) {
        Fifo& f = inputFifos_[c];
        f.erase(f.begin(), f.begin() + std::min<size_t>(consumed_, f.size()));
      }
      inputFrames_ -= consumed_;
    }
    // 4. Positions carried into the next call's coordinates.
    if (eventPos_.valid()) eventPos_ = std::max(0, eventPos_.get() - static_cast<int>(consumed_));
    if (endPos_.valid()) endPos_ = std::max(0, endPos_.get() - static_cast<int>(consumed_));
  }
  EndCall();
}

void BlockRebuffer::EndCall() {
  inCall_ = false;
  passHandedOut_ = false;
  hostFrames_ = 0;
  consumed_ = 0;
  numIn_ = 0;
  numOut_ = 0;
  hostIn_ = nullptr;
  hostOut_ = nullptr;
  hostAux_ = nullptr;
}

void BlockRebuffer::Abort() {
  EndCall();
  clean_ = false;
  Reset();
}

}  // namespace DSP
