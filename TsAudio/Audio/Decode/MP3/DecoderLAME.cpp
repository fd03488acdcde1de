#include "TsAudio/Audio/Decode/MP3/DecoderLAME.h"

#include <algorithm>

namespace Audio {
namespace Decode {
namespace MP3 {

DecoderLAME::DecoderLAME(Util::FolderPath folder) : library_(new LAMELibrary(std::move(folder))) {}

DecoderLAME::~DecoderLAME() {
  hip_.reset();
  lame_.reset();
}

bool DecoderLAME::BeginDecoding() {
  if (hip_) return false;
  LAMELibrary* library = library_.get();
  if (!lame_) {
    lame_global_flags* gf = library->lame_init();
    if (!gf) return false;
    library->lame_init_params(gf);
    lame_.reset(gf, [library](lame_global_flags* p) { library->lame_close(p); });
  }
  library->lame_set_decode_only(lame_.get(), 1);
  hip_t hip = library->hip_decode_init();
  if (!hip) return false;
  hip_.reset(hip, [library](hip_t p) { library->hip_decode_exit(p); });
  return true;
}

void DecoderLAME::EndDecoding() { hip_.reset(); }

checked_value<int> DecoderLAME::Decode(array_ref<const uint8_t> mp3, array_ref<float> left, array_ref<float> right) {
  const size_t need = GetMaxFrames();
  const bool hasRight = right.data && right.count != 0;
  if (!hip_ || !left.data || left.count < need || (hasRight && right.count < need)) return checked_value<int>();
  const int decoded = library_->hip_decode1_headers(hip_.get(), const_cast<unsigned char*>(mp3.data), mp3.count,
                                                     left16_, right16_, &header_);
  if (decoded < 0) return checked_value<int>();
  const int n = std::min(decoded, int(LAMELibrary::kMaxFrameSamples));
  const float scale = 1.0f / 32767.0f;
  for (int i = 0; i < n; ++i) left.data[i] = float(left16_[i]) * scale;
  if (hasRight) {
    // A mono stream leaves the second channel untouched; repeat the first.
    const short* second = header_.stereo == 2 ? right16_ : left16_;
    for (int i = 0; i < n; ++i) right.data[i] = float(second[i]) * scale;
  }
  return checked_value<int>(n);
}

checked_value<int> DecoderLAME::Decode(array_ref<const uint8_t> mp3, unsigned channels, unsigned frames,
                                       float* const* pointers) {
  if (channels > 2 || channels == 0 || !pointers) return checked_value<int>();
  if (channels == 1) return Decode(mp3, array_ref<float>(pointers[0], frames), array_ref<float>());
  return Decode(mp3, array_ref<float>(pointers[0], frames), array_ref<float>(pointers[1], frames));
}

}  // namespace MP3
}  // namespace Decode
}  // namespace Audio
