#include "TsAudio/Audio/Encode/CompressedStream.h"

namespace Audio {
namespace Encode {

void CompressedStream::WriteFloat(uint32_t frames, const float* const* channels) {
  const uint32_t c = Channels();
  interleaved_.resize(size_t(frames) * c);
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t ch = 0; ch < c; ++ch) interleaved_[size_t(f) * c + ch] = channels[ch][f];
  WriteFloatInterleaved(frames, interleaved_.data());
}

}  // namespace Encode
}  // namespace Audio
