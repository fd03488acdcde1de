#pragma once

// Drives one audio decoder over a file made of the input: sync, reads of
// every sample type, seeks, chunks and markers. Decoders may refuse a file
// only with BadFormat; anything else escaping is a finding.

#include <algorithm>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/Stream.h"
#include "fuzz/FuzzSupport.h"

namespace FuzzSupport {

// Frames read at most, so that a long announced length costs no time.
constexpr uint32_t kMaxDecodedFrames = 1u << 15;
constexpr uint32_t kBlock = 1024;

inline void ReadEverything(Audio::Decode::Stream& d) {
  const Audio::StreamFormat f = d.Sync();
  const uint32_t channels = uint32_t(std::max(f.numChannels, 0));
  if (channels == 0 || channels > 8) return;
  const uint32_t length = d.GetLength();
  (void)d.IsTruncated();
  (void)d.GetRemaining();
  std::vector<float> floats(size_t(kBlock) * channels);
  std::vector<int16_t> shorts(size_t(kBlock) * channels);
  std::vector<double> doubles(size_t(kBlock) * channels);
  std::vector<uint8_t> raw(size_t(kBlock) * channels * 8);
  std::vector<std::vector<float>> planes(channels, std::vector<float>(kBlock));
  std::vector<std::vector<int16_t>> shortPlanes(channels, std::vector<int16_t>(kBlock));
  std::vector<float*> planePointers;
  std::vector<int16_t*> shortPointers;
  for (uint32_t c = 0; c < channels; ++c) {
    planePointers.push_back(planes[c].data());
    shortPointers.push_back(shortPlanes[c].data());
  }
  auto attempt = [](auto&& read) {
    try {
      read();
    } catch (const Audio::Decode::Exception::BadFormat&) {
    }
  };
  uint32_t total = 0;
  for (;;) {
    uint32_t got = 0;
    d.ReadFloatInterleaved(kBlock, floats.data(), &got);
    if (got == 0 || got > kBlock) break;
    total += got;
    if (total >= kMaxDecodedFrames) break;
  }
  uint32_t got = 0;
  attempt([&] { d.Seek(0); });
  attempt([&] { d.ReadInt16Interleaved(kBlock, shorts.data(), &got); });
  attempt([&] { d.Seek(length / 2); });
  attempt([&] { d.ReadFloatDeinterleaved(kBlock, planePointers.data(), &got); });
  attempt([&] { d.ReadInt16Deinterleaved(kBlock, shortPointers.data(), &got); });
  attempt([&] { d.ReadDoubleInterleaved(kBlock, doubles.data(), &got); });
  attempt([&] { d.ReadRawInterleaved(kBlock, raw.data(), &got); });
  attempt([&] { d.Seek(length); });
  attempt([&] { d.ReadFloatInterleaved(kBlock, floats.data(), &got); });
  std::vector<uint8_t> chunk;
  const uint32_t chunks = std::min<uint32_t>(d.GetChunkCount(), 64);
  for (uint32_t i = 0; i < chunks; ++i) {
    uint32_t id = 0;
    bool afterData = false;
    d.GetChunkInfo(i, &id, &afterData);
    attempt([&] { d.ReadChunkAt(i, chunk); });
    if (d.FindChunk(id)) attempt([&] { d.ReadChunk(id, chunk); });
  }
  attempt([&] {
    std::vector<Audio::Decode::Marker> markers;
    d.GetMarkers(markers);
  });
  d.Close();
}

template <typename DecoderType>
int FuzzDecoder(const uint8_t* data, size_t size, const char* name) {
  const std::string path = ScratchFolder::Get().Write(name, data, size);
  try {
    DecoderType d{Util::FilePath(path.c_str())};
    ReadEverything(d);
  } catch (const Audio::Decode::Exception::BadFormat&) {
  }
  return 0;
}

}  // namespace FuzzSupport
