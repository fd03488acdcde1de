#include "TsAudio/Audio/Encode/MP3/EncoderLAME.h"

#include "TsAudio/Audio/Encode/Stream.h"

#include <cmath>

namespace Audio {
namespace Encode {
namespace MP3 {

namespace {
constexpr float kUnityScaleTolerance = 1e-5f;
}  // namespace

EncoderLAME::EncoderLAME(int channels, int inputRate, Util::FolderPath folder)
    : library_(new LAMELibrary(std::move(folder))), channels_(channels), inputRate_(inputRate) {
  Initialize();
}

EncoderLAME::~EncoderLAME() { lame_.reset(); }

int EncoderLAME::OutputRateFor(int r) {
  static const int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100};
  for (int rate : kRates)
    if (r <= rate) return rate;
  return 48000;
}

unsigned EncoderLAME::AllowedBitrate(int outputRate, unsigned kbps) {
  static const unsigned kLow[] = {8, 16, 24, 32, 40, 48, 56, 64};
  static const unsigned kMid[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const unsigned kHigh[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  const unsigned* table = kHigh;
  size_t count = sizeof kHigh / sizeof kHigh[0];
  if (outputRate <= 12000) {
    table = kLow;
    count = sizeof kLow / sizeof kLow[0];
  } else if (outputRate <= 24000) {
    table = kMid;
    count = sizeof kMid / sizeof kMid[0];
  }
  for (size_t i = 0; i < count; ++i)
    if (table[i] >= kbps) return table[i];
  return table[count - 1];
}

void EncoderLAME::Initialize() {
  LAMELibrary* library = library_.get();
  if (!lame_) {
    lame_global_flags* gf = library->lame_init();
    if (!gf) TS_THROW(Exception::EncodeError, "Failed to create LAME encoder.");
    lame_.reset(gf, [library](lame_global_flags* p) { library->lame_close(p); });
  }
  library->lame_set_num_channels(lame_.get(), channels_);
  library->lame_set_in_samplerate(lame_.get(), inputRate_);
  library->lame_set_out_samplerate(lame_.get(), OutputRateFor(inputRate_));
  library->lame_set_quality(lame_.get(), 2);
}

void EncoderLAME::SetVBRMode(int mode) {
  vbrMode_ = mode == 0 ? 0 : mode == 1 ? 3 : 4;
  if (lame_) library_->lame_set_VBR(lame_.get(), vbr_mode(vbrMode_));
}

void EncoderLAME::SetBitrate(unsigned kbps) {
  if (vbrMode_ != 0 && vbrMode_ != 3) return;
  const int outputRate = lame_ ? library_->lame_get_out_samplerate(lame_.get()) : OutputRateFor(inputRate_);
  bitrate_ = AllowedBitrate(outputRate, kbps);
  if (!lame_) return;
  if (vbrMode_ == 3)
    library_->lame_set_VBR_mean_bitrate_kbps(lame_.get(), int(bitrate_));
  else
    library_->lame_set_brate(lame_.get(), int(bitrate_));
}

void EncoderLAME::SetInputCapacity(unsigned samples) {
  inputCapacity_ = samples;
  outputBufferSize_ = unsigned(float(samples) * 1.25f + 7200.0f);
}

void EncoderLAME::SetWriteInfoFrame(bool on) {
  writeInfoFrame_ = on;
  if (lame_) library_->lame_set_bWriteVbrTag(lame_.get(), on ? 1 : 0);
}

bool EncoderLAME::InitParams() {
  if (!lame_) return false;
  return library_->lame_init_params(lame_.get()) >= 0;
}

bool EncoderLAME::InitParamsAtInputLevel() {
  if (!InitParams()) return false;
  const float applied = GetScale();
  if (!(applied > 0.0f) || !std::isfinite(applied)) return false;
  if (std::fabs(applied - 1.0f) <= kUnityScaleTolerance) return true;
  // The scale is fixed once the parameters are applied and the library
  // multiplies a scale set beforehand by its own: a fresh instance with the
  // inverse comes out at unity.
  lame_.reset();
  Initialize();
  if (!lame_) return false;
  library_->lame_set_VBR(lame_.get(), vbr_mode(vbrMode_));
  if (bitrate_ != 0) {
    if (vbrMode_ == 3)
      library_->lame_set_VBR_mean_bitrate_kbps(lame_.get(), int(bitrate_));
    else if (vbrMode_ == 0)
      library_->lame_set_brate(lame_.get(), int(bitrate_));
  }
  library_->lame_set_bWriteVbrTag(lame_.get(), writeInfoFrame_ ? 1 : 0);
  library_->lame_set_scale(lame_.get(), 1.0f / applied);
  if (!InitParams()) return false;
  return std::fabs(GetScale() - 1.0f) <= kUnityScaleTolerance;
}

float EncoderLAME::GetScale() const { return lame_ ? library_->lame_get_scale(lame_.get()) : 0.0f; }

int32_t EncoderLAME::Encode(array_ref<const float> pcm, array_ref<uint8_t> out) {
  if (!lame_ || !inputCapacity_ || channels_ <= 0) return -1;
  if (pcm.count > uint64_t(channels_) * *inputCapacity_) return -1;
  if (!out.data || out.count < *outputBufferSize_) return -1;
  const int frames = int(float(pcm.count) / float(channels_));
  const int outSize = out.count > 0x7FFFFFFF ? 0x7FFFFFFF : int(out.count);
  if (channels_ == 1)
    return library_->lame_encode_buffer_ieee_float(lame_.get(), pcm.data, pcm.data, frames, out.data, outSize);
  return library_->lame_encode_buffer_interleaved_ieee_float(lame_.get(), pcm.data, frames, out.data, outSize);
}

int32_t EncoderLAME::Flush(array_ref<uint8_t> out) {
  if (!lame_ || !out.data || out.count < kFlushBytes) return -1;
  return library_->lame_encode_flush(lame_.get(), out.data, int(kFlushBytes));
}

std::vector<uint8_t> EncoderLAME::InfoFrame() const {
  std::vector<uint8_t> frame;
  if (!lame_) return frame;
  // A first call with no room answers the size the frame needs.
  const size_t size = library_->lame_get_lametag_frame(lame_.get(), nullptr, 0);
  if (size == 0) return frame;
  frame.resize(size);
  const size_t written = library_->lame_get_lametag_frame(lame_.get(), frame.data(), frame.size());
  frame.resize(written <= size ? written : 0);
  return frame;
}

void EncoderLAME::Release() { lame_.reset(); }

checked_value<int> EncoderLAME::GetEncoderDelay() const {
  if (!lame_) return checked_value<int>();
  const int d = library_->lame_get_encoder_delay(lame_.get());
  return d > 0 ? checked_value<int>(d) : checked_value<int>();
}

checked_value<int> EncoderLAME::GetFrameSize() const {
  if (!lame_) return checked_value<int>();
  const int f = library_->lame_get_framesize(lame_.get());
  return f > 0 ? checked_value<int>(f) : checked_value<int>();
}

}  // namespace MP3
}  // namespace Encode
}  // namespace Audio
