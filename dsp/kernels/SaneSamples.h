#pragma once

// Samples that no source should give - NaN, infinities and magnitudes past
// Util::kMaxSaneSample - would stay in a recursive filter or running sum for
// good (NaN, Inf) or overflow its squares and leave their rounding there.
// Processors take them as silence: in place where the audio is theirs to
// change, through a scratch copy where they only read it (meters).

#include <cstdint>
#include <vector>

namespace DSP {

// Silences such samples of n frames of each channel in place; answers how
// many there were. Sane samples keep every bit.
unsigned SilenceInsaneSamples(float* const* channels, unsigned channelCount, unsigned frames) noexcept;

// Any: samples silenced by either form since the process started. A clean
// programme moves it never; when it moves, some source gave such samples
// (or some processor made them).
uint64_t SilencedSampleCount() noexcept;

// A reader's view of a block: the block itself when every sample is sane,
// else scratch copies of the channels that hold others, with those silenced.
class SaneSamples {
 public:
  // UI (allocates): room for blocks of up to maxFrames frames of `channels`
  // channels.
  void Init(unsigned channels, unsigned maxFrames);
  // Audio: the channel pointers to read; frames beyond the room are read as
  // they are (the caller keeps its blocks within it).
  float** View(float** channels, unsigned frames) noexcept;

 private:
  unsigned maxFrames_ = 0;
  std::vector<std::vector<float>> scratch_;
  std::vector<float*> view_;
};

}  // namespace DSP
