// The audio engine's files: its WAV and AIFF readers over hostile bytes, and
// its file with the memory-mapped cache driven by a script of operations.

#include <algorithm>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "TsAudio/Audio/Decode/Vodove/File.h"
#include "fuzz/FuzzSupport.h"

namespace {

void ReadFrames(Vodove::Decode::Decoder& d, FuzzSupport::Bytes& script) {
  const uint32_t channels = d.GetNumChannels();
  if (channels == 0 || channels > 64) return;
  (void)d.GetFileSize();
  (void)d.IsTruncated();
  int bits = 0;
  bool isFloat = false;
  d.GetSampleFormat(bits, isFloat);
  const uint64_t length = d.GetLength();
  const uint32_t count = 1 + script.Take() % 512;
  std::vector<float> floats(size_t(count) * channels);
  std::vector<double> doubles(size_t(count) * channels);
  const uint64_t starts[] = {0, length / 2, length > count ? length - count : 0, length, length + 1,
                             uint64_t(script.Take32())};
  for (uint64_t at : starts) {
    int error = 0;
    d.Read(at, count, floats.data(), &error);
    d.Read(at, count, doubles.data(), &error);
  }
}

void FuzzCache(FuzzSupport::Bytes& script) {
  const std::string path = FuzzSupport::ScratchFolder::Get().Path() + "/cache.bin";
  Vodove::File::Remove(String(path.c_str()));
  bool opened = false;
  int error = 0;
  Vodove::File file(String(path.c_str()), opened, Vodove::File::OpenReadWrite, &error);
  if (!opened) return;
  Vodove::MemoryMappedFileCache cache(&file);
  std::vector<uint8_t> buffer(1 << 16);
  for (int step = 0; step < 64 && script.size() > 0; ++step) {
    const uint8_t op = script.Take() % 7;
    const uint64_t offset = script.Take32() % (1u << 16);
    const uint32_t length = 1 + script.Take32() % uint32_t(buffer.size() - 1);
    uint64_t at = 0;
    switch (op) {
      case 0:
        file.Write(length, buffer.data(), &error);
        break;
      case 1:
        cache.Append(length, buffer.data(), at, &error);
        break;
      case 2:
        cache.Map(offset, offset + length);
        break;
      case 3:
        cache.Read(buffer.data(), length, offset, &error);
        break;
      case 4:
        cache.Write(buffer.data(), length, offset, &error);
        break;
      case 5:
        cache.Extend(length, at);
        break;
      default:
        file.Read(length, buffer.data(), checked_value<uint64_t>(offset), &error);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSupport::Bytes input(data, size);
  const uint8_t mode = input.Take() % 3;
  if (mode == 2) {
    FuzzCache(input);
    return 0;
  }
  // The script of reads comes from the end, the file is the rest.
  const size_t scriptBytes = std::min<size_t>(input.size(), 5);
  FuzzSupport::Bytes script(input.data() + input.size() - scriptBytes, scriptBytes);
  const std::string path =
      FuzzSupport::ScratchFolder::Get().Write("engine.audio", input.data(), input.size() - scriptBytes);
  const String file(path.c_str());
  Vodove::Decode::OpenResult result;
  const std::vector<uint32_t> extra{0x4C495354u /* LIST */, 0x41505043u /* APPL */};
  if (mode == 0) {
    Vodove::Decode::WAV::Decoder d(file, result, extra);
    if (result.code == Vodove::Decode::OpenResult::Ok) ReadFrames(d, script);
  } else {
    Vodove::Decode::AIFF::Decoder d(file, result, extra);
    if (result.code == Vodove::Decode::OpenResult::Ok) ReadFrames(d, script);
  }
  return 0;
}
