#pragma once

// Scratch folders, WAV files written with the engine's own encoder, and a
// stand-in for the engine's clip slots, for the clip and disk tests.

#include <dirent.h>

#include <functional>
#include <string>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "TsAudio/Audio/Decode/tests/DecodeTestSupport.h"
#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Path.h"
#include "Vodove/EngineClipCommands.h"

namespace ClipTest {

using DecodeTest::Scratch;

inline Util::FolderPath Folder(const Scratch& s) { return Util::FolderPath(String(s.Root().c_str())); }
inline Util::FilePath File(const Scratch& s, const std::string& name) {
  return Util::FilePath(String(s.Path(name).c_str()));
}

// Interleaved float (bytes 4) or 16-bit (bytes 2) WAV; value(frame, channel).
inline bool WriteWav(const std::string& path, uint32_t channels, uint64_t frames,
                     const std::function<float(uint64_t, uint32_t)>& value, uint32_t bytes = 4,
                     uint32_t rate = 44100) {
  Vodove::Encode::WAV::Encoder::Settings settings;
  settings.channels = channels;
  settings.bytesPerSample = bytes;
  settings.sampleRate = rate;
  settings.isFloat = bytes == 4;
  bool ok = false;
  Vodove::Encode::WAV::Encoder encoder(settings, String(path.c_str()), ok);
  if (!ok) return false;
  std::vector<float> chunk;
  for (uint64_t f = 0; f < frames;) {
    const uint64_t n = std::min<uint64_t>(frames - f, 65536);
    chunk.resize(size_t(n * channels));
    for (uint64_t i = 0; i < n; ++i)
      for (uint32_t c = 0; c < channels; ++c) chunk[size_t(i * channels + c)] = value(f + i, c);
    if (!encoder.Write(uint32_t(n), chunk.data())) return false;
    f += n;
  }
  return encoder.Finish();
}

// Frame index as the sample value: every frame of a float file is recognisable.
inline float FrameValue(uint64_t frame, uint32_t channel) { return float(frame) + 0.25f * float(channel); }

inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// What the audio thread would do with the disk reader's commands.
struct FakeEngine : Vodove::EngineClipSlots {
  struct Call {
    char what;  // 'a' add, 'm' move, 'u' update, 'r' remove
    unsigned clipId, slot, track, channels;
    unsigned long long start, length;
  };
  std::vector<Call> calls;
  Vodove::ClipRingHolder* lastRing = nullptr;

  void AddClipToSlot(unsigned clipId, unsigned slot, unsigned track, unsigned ch, unsigned long long length,
                     unsigned long long start, Vodove::ClipRingHolder* ring, Vodove::ClipRealtimeBuffers*) override {
    calls.push_back({'a', clipId, slot, track, ch, start, length});
    lastRing = ring;
  }
  void MoveClipInSlot(unsigned clipId, unsigned slot, unsigned track, unsigned long long start) override {
    calls.push_back({'m', clipId, slot, track, 0, start, 0});
  }
  void UpdateClipInSlot(unsigned clipId, unsigned slot, unsigned ch, unsigned long long start,
                        unsigned long long length) override {
    calls.push_back({'u', clipId, slot, 0, ch, start, length});
  }
  void RemoveClipFromSlot(unsigned clipId, unsigned slot) override {
    calls.push_back({'r', clipId, slot, 0, 0, 0, 0});
  }
};

// The engine's "Vodove::Engine-DiskReader" pipe with the fake as context;
// Audio() plays the audio thread's drain.
struct EnginePipe {
  FakeEngine engine;
  Atomic::CriticalSection mutex{String("test engine pipe")};
  Atomic::CommandPipe pipe{String("Vodove::Engine-DiskReader"), static_cast<Vodove::EngineClipSlots*>(&engine), 1024,
                           checked_value<unsigned>(), &mutex};
  void Audio() { pipe.ConsumerAlive(); }
};

}  // namespace ClipTest
