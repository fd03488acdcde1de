// The SoundFile file decoder over hostile bytes.

#include "TsAudio/Audio/Decode/SoundFile/Decoder.h"
#include "fuzz/DecoderFuzz.h"

// As in the application, the MP3 decoder's messages go to a handler rather
// than to stderr (a run printed gigabytes of them).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Audio::Decode::SoundFile::SetMessageHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzSupport::FuzzDecoder<Audio::Decode::SoundFile::Decoder>(data, size, "input.snd");
}
