#pragma once

// An engine front without an engine whose current track, sample rate, play
// range and play position the test sets and reads, and tracks over real
// engine clips: empty ones, or ones that read a WAV file.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Vodove/Clip.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/tests/FrontTestSupport.h"

namespace track_area_test {

class FakeEngine : public AudioEngine::AudioEngine {
 public:
  struct Loop {
    bool on;
    unsigned long long start, end;
    bool operator==(const Loop& o) const { return on == o.on && start == o.start && end == o.end; }
  };

  FakeEngine() : AudioEngine::AudioEngine(nullptr, nullptr, nullptr, DSP::kChannelConfigStereo, [] {}) {}

  Controller::TavroClipController* getCurrentTrack() override { return current; }
  checked_value<float> getSampleRate() override { return rate; }
  void setLoop(bool on, unsigned long long start, unsigned long long end) override {
    loops.push_back({on, start, end});
  }
  void setPlayPosition(unsigned long long sample) override { seeks.push_back(sample); }

  Controller::TavroClipController* current = nullptr;
  checked_value<float> rate{48000.0f};
  std::vector<Loop> loops;
  std::vector<unsigned long long> seeks;
};

inline std::shared_ptr<Controller::TavroClipController> makeTrack(std::vector<Segment> segments = {}) {
  auto track = std::make_shared<Controller::TavroClipController>(Controller::TavroClipController::TavroClipInfo());
  track->getSegments() = std::move(segments);
  return track;
}

// A clip without a file: enough for the views that only ask whether the
// track's clip is open.
inline std::shared_ptr<Vodove::Clip> emptyClip(unsigned channels = 2, float rate = 48000.0f) {
  Vodove::ClipOpenInfo info;
  info.channels = channels;
  info.sampleRate = rate;
  info.useTempFile = 0;
  return std::make_shared<Vodove::Clip>(info);
}

// A clip that reads the WAV file, with its temporary file (the clip's
// file) in the folder.
inline std::shared_ptr<Vodove::Clip> fileClip(const std::string& path, const Util::FolderPath& tempFolder) {
  Vodove::ClipOpenInfo info;
  info.sourcePath = Util::FilePath(String(path.c_str()));
  info.fileKind = 2;
  info.fileKindValid = 1;
  info.tempFolder = tempFolder;
  return std::make_shared<Vodove::Clip>(info);
}

inline Segment segment(float start, float end, const char* label) {
  Segment s;
  s.startTime = start;
  s.endTime = end;
  s.label = label;
  return s;
}

}  // namespace track_area_test
