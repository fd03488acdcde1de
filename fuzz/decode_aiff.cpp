// The AIFF file decoder over hostile bytes.

#include "TsAudio/Audio/Decode/AIFF/Decoder.h"
#include "fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzSupport::FuzzDecoder<Audio::Decode::AIFF::Decoder>(data, size, "input.aiff");
}
