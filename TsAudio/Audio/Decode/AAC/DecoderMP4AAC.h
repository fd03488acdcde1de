#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/CheckedValue.h"

struct AVCodecContext;

namespace AACDecoder {

// Decodes raw AAC access units, configured from an encoder's audio-specific
// configuration, into interleaved full-scale floats.
class DecoderMP4AAC {
 public:
  // Largest access unit taken (6144 bits for each of up to 8 channels).
  static constexpr unsigned kMaxAccessUnitBytes = 6144;

  DecoderMP4AAC();
  ~DecoderMP4AAC();
  DecoderMP4AAC(const DecoderMP4AAC&) = delete;
  DecoderMP4AAC& operator=(const DecoderMP4AAC&) = delete;

  // One configuration per layer, sizes in bits. False when decoding has
  // begun already, the arrays differ in length, or the codec refuses.
  bool BeginDecoding(array_ref<const uint8_t* const> configurations, array_ref<const uint32_t> sizes);
  // Takes the configuration of an open encoder (its handle).
  bool BeginDecodingFrom(const AVCodecContext* encoder);
  void SetDecoderFlag(bool value);
  bool GetDecoderFlag() const;
  bool IsDecoding() const;
  // Frames per channel copied into the output (0 when more input is
  // needed): the output takes as many whole interleaved frames as fit, and
  // frames that do not fit are dropped.
  checked_value<unsigned> Decode(array_ref<const uint8_t> accessUnit, array_ref<float> output);
  checked_value<unsigned> Flush(array_ref<float> output);
  void EndDecoding();
  checked_value<unsigned> GetDecoderDelay() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace AACDecoder
