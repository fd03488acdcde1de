// The FLAC file decoder over hostile bytes.

#include "TsAudio/Audio/Decode/FLAC/Decoder.h"
#include "fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzSupport::FuzzDecoder<Audio::Decode::FLAC::Decoder>(data, size, "input.flac");
}
