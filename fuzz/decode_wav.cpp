// The WAV file decoder over hostile bytes.

#include "TsAudio/Audio/Decode/WAV/Decoder.h"
#include "fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzSupport::FuzzDecoder<Audio::Decode::WAV::Decoder>(data, size, "input.wav");
}
