// The Ogg file decoder over hostile bytes.

#include "TsAudio/Audio/Decode/OGG/Decoder.h"
#include "fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzSupport::FuzzDecoder<Audio::Decode::Ogg::Decoder>(data, size, "input.ogg");
}
