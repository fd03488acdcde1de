// The decoder factory: probing by content, then whichever decoder it picks,
// and the words for a file no decoder reads.

#include "TsAudio/Audio/Decode/Factory.h"
#include "fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzSupport::ScratchFolder::Get().Write("input", data, size);
  const Util::FilePath file(path.c_str());
  bool compressed = false;
  int32_t type = 0;
  Audio::Decode::ProbeFile(file, &compressed, &type, false, true);
  Audio::Decode::DescribeUnreadableFormat(file);
  std::shared_ptr<Audio::Decode::Stream> d = Audio::Decode::OpenDecoder(file);
  if (!d) return 0;
  try {
    FuzzSupport::ReadEverything(*d);
  } catch (const Audio::Decode::Exception::BadFormat&) {
  }
  return 0;
}
