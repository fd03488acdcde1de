// The SoundFile file decoder over hostile bytes.

#include "TsAudio/Audio/Decode/SoundFile/Decoder.h"
#include "fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzSupport::FuzzDecoder<Audio::Decode::SoundFile::Decoder>(data, size, "input.snd");
}
