#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/MP3/LAMELibrary.h"
#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/CheckedValue.h"

namespace Audio {
namespace Encode {
namespace MP3 {

// One MP3 encoder instance: interleaved float samples in, MP3 bytes out.
class EncoderLAME {
 public:
  static constexpr unsigned kFlushBytes = 7200;

  // Throws EncodeError "Failed to create LAME encoder." when no instance can be made.
  EncoderLAME(int channels, int inputRate, Util::FolderPath folder);
  ~EncoderLAME();
  EncoderLAME(const EncoderLAME&) = delete;
  EncoderLAME& operator=(const EncoderLAME&) = delete;

  // Creates the instance on the first call; every call applies channels,
  // rates and quality.
  void Initialize();
  // 0 constant bit rate, 1 average, anything else variable.
  void SetVBRMode(int mode);
  // Chooses the nearest allowed bit rate at or above the request (constant
  // and average modes only).
  void SetBitrate(unsigned kbps);
  void SetInputCapacity(unsigned samples);
  checked_value<unsigned> GetInputCapacity() const { return inputCapacity_; }
  checked_value<unsigned> GetOutputBufferSize() const { return outputBufferSize_; }
  // Before InitParams: whether the stream starts with an information frame
  // (frame count, encoder delay and padding), to be replaced by InfoFrame's
  // bytes once the stream is flushed.
  void SetWriteInfoFrame(bool on);
  bool InitParams();
  // InitParams for a file that keeps the input's level: the library scales
  // constant and average bit rates below 256 kbps down (by 0.95 to 0.98),
  // and this makes the instance again with that scale undone. False when
  // the level cannot be kept.
  bool InitParamsAtInputLevel();
  // The scale the instance applies to its input; 0 without an instance.
  float GetScale() const;
  // Bytes written, a negative library error, or -1 when refused.
  int32_t Encode(array_ref<const float> pcm, array_ref<uint8_t> out);
  int32_t Flush(array_ref<uint8_t> out);
  // After Flush: the final information frame, empty when there is none.
  std::vector<uint8_t> InfoFrame() const;
  void Release();
  checked_value<int> GetEncoderDelay() const;
  checked_value<int> GetFrameSize() const;

  int GetChannels() const { return channels_; }
  int GetInputRate() const { return inputRate_; }
  unsigned GetBitrate() const { return bitrate_; }
  int GetVBRMode() const { return vbrMode_; }
  bool HasInstance() const { return bool(lame_); }

  // The output rate for an input rate, and the allowed bit rate for a request.
  static int OutputRateFor(int inputRate);
  static unsigned AllowedBitrate(int outputRate, unsigned kbps);

 private:
  std::unique_ptr<LAMELibrary> library_;
  std::shared_ptr<lame_global_flags> lame_;
  int32_t channels_;
  int32_t inputRate_;
  uint32_t bitrate_ = 0;
  int32_t vbrMode_ = 0;
  bool writeInfoFrame_ = false;
  checked_value<unsigned> inputCapacity_;
  checked_value<unsigned> outputBufferSize_;
};

}  // namespace MP3
}  // namespace Encode
}  // namespace Audio
