// The Media file decoder over hostile bytes.

#include "TsAudio/Audio/Decode/Media/Decoder.h"
#include "fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzSupport::FuzzDecoder<Audio::Decode::Media::Decoder>(data, size, "input.m4a");
}
