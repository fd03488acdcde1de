#include "dsp/element/BusAdapter.h"

#include <algorithm>
#include <cstring>

namespace DSP {

BusAdapter::BusAdapter(unsigned inputs, unsigned outputs, unsigned /*extraStreams*/)
    : numIn_(inputs), numOut_(outputs), inPlace_(std::min(inputs, outputs)), inFifo_(inputs), outFifo_(outputs) {}

void BusAdapter::Reserve() {
  // A bus that hands host blocks through never fills its buffers; one that
  // takes a fixed size later reserves then, or at the granularity it names.
  if (!fixed_ && !granularity_) return;
  const size_t cap = static_cast<size_t>(maxBlock_) + std::max(granularity_, fixed_) + 1;
  for (auto& f : inFifo_) f.reserve(cap);
  for (auto& f : outFifo_) f.reserve(cap * 2);
}

void BusAdapter::Setup(unsigned maxBlockSize, unsigned granularity) {
  maxBlock_ = std::max(maxBlock_, maxBlockSize);
  granularity_ = std::max(granularity_, granularity);
  Reserve();
}

void BusAdapter::SetFixedBlockSize(unsigned size) {
  if (size == fixed_) return;
  fixed_ = size;
  Reserve();
  clean_ = false;
  Reset();
}

void BusAdapter::Reset() {
  if (clean_) return;
  clean_ = true;
  for (auto& f : inFifo_) f.clear();
  for (auto& f : outFifo_) f.assign(fixed_ ? fixed_ - 1 : 0, 0.0f);
  consumed_ = 0;
}

void BusAdapter::PushFixed(unsigned frames, float** input) {
  const unsigned before = inFifo_.empty() ? 0u : static_cast<unsigned>(inFifo_[0].size());
  for (unsigned c = 0; c < numIn_; ++c) {
    if (input && input[c]) inFifo_[c].insert(inFifo_[c].end(), input[c], input[c] + frames);
    else inFifo_[c].insert(inFifo_[c].end(), frames, 0.0f);
  }
  if (pos1_.valid) pos1_.position += static_cast<int>(before);
}

bool BusAdapter::PullFixed(unsigned& ready, float** input, float** auxOutput, BlockPosition& pos1,
                           BlockPosition& pos2) {
  if (inFifo_.empty() || inFifo_[0].size() < static_cast<size_t>(consumed_) + fixed_) {
    ready = 0;
    return false;
  }
  unsigned run = fixed_;
  if (runs_) {
    const unsigned whole = (static_cast<unsigned>(inFifo_[0].size()) - consumed_) / fixed_ * fixed_;
    run = std::min(whole, std::max(fixed_, maxBlock_ / fixed_ * fixed_));
  }
  ready = run;
  for (unsigned c = 0; c < numIn_; ++c) input[c] = inFifo_[c].data() + consumed_;
  for (unsigned c = inPlace_; c < numOut_; ++c) {
    auto& f = outFifo_[c];
    const size_t at = f.size();
    f.resize(at + run, 0.0f);
    if (auxOutput) auxOutput[c] = f.data() + at;
  }
  if (auxOutput)
    for (unsigned c = 0; c < inPlace_; ++c) auxOutput[c] = input[c];
  const int rel = pos1_.position - static_cast<int>(consumed_);
  pos1 = (pos1_.valid && rel >= 0 && rel < static_cast<int>(run)) ? BlockPosition(rel, true) : BlockPosition(0, false);
  if (pos2_.valid) {
    const int g = (pos1_.valid ? pos1_.position : 0) + pos2_.position - static_cast<int>(consumed_);
    pos2 = BlockPosition(g >= 0 && g <= static_cast<int>(run) ? g : 0, g <= static_cast<int>(run));
  } else {
    pos2 = pos2_;
  }
  consumed_ += run;
  return true;
}

void BusAdapter::FinishFixed(bool writeOutput) {
  // Processed in-place frames move behind the delayed output.
  for (unsigned c = 0; c < inPlace_; ++c)
    outFifo_[c].insert(outFifo_[c].end(), inFifo_[c].begin(), inFifo_[c].begin() + consumed_);
  for (unsigned c = 0; c < numOut_; ++c) {
    auto& f = outFifo_[c];
    const unsigned n = std::min<unsigned>(hostFrames_, static_cast<unsigned>(f.size()));
    float* dst = nullptr;
    if (c < inPlace_) dst = hostOut_ && hostOut_[c] ? hostOut_[c] : (hostIn_ ? hostIn_[c] : nullptr);
    else dst = hostOut_ ? hostOut_[c] : nullptr;
    if (writeOutput && dst && n) std::memcpy(dst, f.data(), n * sizeof(float));
    f.erase(f.begin(), f.begin() + n);
  }
  for (unsigned c = 0; c < numIn_; ++c) inFifo_[c].erase(inFifo_[c].begin(), inFifo_[c].begin() + consumed_);
  if (pos1_.valid) pos1_.position = std::max(0, pos1_.position - static_cast<int>(consumed_));
}

}  // namespace DSP
