#pragma once

// Scratch folders, WAV files written with the engine's own encoder, and a
// stand-in for the engine's clip slots, for the clip and disk tests.

#include <dirent.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "TsAudio/Audio/Decode/tests/DecodeTestSupport.h"
#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Path.h"
#include "Vodove/DiskReader.h"
#include "Vodove/EngineClipCommands.h"

namespace ClipTest {

using DecodeTest::Scratch;
using DecodeTest::WriteWav;

inline Util::FolderPath Folder(const Scratch& s) { return Util::FolderPath(String(s.Root().c_str())); }
inline Util::FilePath File(const Scratch& s, const std::string& name) {
  return Util::FilePath(String(s.Path(name).c_str()));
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

// What a disk reader is made with: the engine's transport state, a fake
// engine behind its engine pipe and a scratch folder for its temporary files.
struct ReaderRig {
  Scratch scratch;
  EnginePipe engine;
  std::atomic<unsigned long long> position{0};
  std::atomic<unsigned long long> loop[2] = {{1}, {0}};
  std::atomic<uint8_t> both{1};
  bool ok = false;
  Atomic::CommandPipeLow* ui = nullptr;

  // A reader for up to `maxChannels` channels; `ok` tells whether it was made.
  std::unique_ptr<Vodove::DiskReader> MakeReader(uint32_t maxChannels) {
    std::unique_ptr<Vodove::DiskReader> reader(
        new Vodove::DiskReader(maxChannels, &engine.pipe, &position, loop, &both, ok, ui));
    if (ok) reader->setTempFolder(Folder(scratch));
    return reader;
  }
};

}  // namespace ClipTest
