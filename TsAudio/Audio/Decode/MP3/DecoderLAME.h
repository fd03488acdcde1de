#pragma once

#include <cstdint>
#include <memory>

#include "TsAudio/Audio/Decode/MP3/LAMELibrary.h"
#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/CheckedValue.h"

namespace Audio {
namespace Decode {
namespace MP3 {

// One MP3 frame decoder: MP3 bytes in, float samples in [-1, 1] out. The
// system library decodes only to 16-bit samples, so the frames come through
// that form: clipped to full scale (a codec's overshoot past it is lost) and
// quantised to steps of 1/32767.
class DecoderLAME {
 public:
  explicit DecoderLAME(Util::FolderPath folder);
  ~DecoderLAME();
  DecoderLAME(const DecoderLAME&) = delete;
  DecoderLAME& operator=(const DecoderLAME&) = delete;

  // False while a frame decoder already exists.
  bool BeginDecoding();
  void EndDecoding();
  bool IsDecoding() const { return bool(hip_); }

  // Decodes at most one frame through 16-bit samples; bytes not used stay
  // inside the decoder. The left buffer (and the right one when given) must
  // hold GetMaxFrames() samples; a mono stream fills the right one with the
  // left. Returns the samples decoded per channel (0 when more input is
  // needed), unset on error or unusable buffers.
  checked_value<int> Decode(array_ref<const uint8_t> mp3, array_ref<float> left, array_ref<float> right);
  // Planar form for one or two channels.
  checked_value<int> Decode(array_ref<const uint8_t> mp3, unsigned channels, unsigned frames, float* const* pointers);

  static unsigned GetMaxFrames() { return 1152; }
  static unsigned GetDecoderDelay() { return 529; }

 private:
  std::unique_ptr<LAMELibrary> library_;
  std::shared_ptr<lame_global_flags> lame_;
  std::shared_ptr<hip_global_flags> hip_;
  mp3data_struct header_{};
  short left16_[LAMELibrary::kMaxFrameSamples] = {};
  short right16_[LAMELibrary::kMaxFrameSamples] = {};
};

}  // namespace MP3
}  // namespace Decode
}  // namespace Audio
