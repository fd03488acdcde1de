#pragma once

// An engine clip of the tests' own samples: a clip without a source file that
// reads them from its raw data file, with edit-list versions of data runs and
// silent gaps, and data reads that can be made to fail.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "TsAudio/Audio/Decode/tests/DecodeTestSupport.h"
#include "Vodove/Clip.h"
#include "Vodove/EditList.h"

namespace audio_canvas_test {

// A run of frames of one version: the data from dataStart on, or silence.
struct Run {
  uint64_t length = 0;
  bool silent = false;
  uint64_t dataStart = 0;
};

struct VersionRuns {
  float sampleRate = 44100.0f;
  std::vector<Run> runs;
};

namespace detail {

// The data file and the description of the clip, made before the clip.
struct DataFileHolder {
  DataFileHolder(uint32_t channels, const std::vector<float>& data, int32_t id) : path(scratch.Path("data.raw")) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      written = std::fwrite(data.data(), sizeof(float), data.size(), f) == data.size();
      written = std::fclose(f) == 0 && written;
    }
    info.clipId = id;
    info.hasClipId = 1;
    info.useTempFile = 0;
    info.dataPath = Util::FilePath(String(path.c_str()));
    info.channels = channels;
    info.sampleRate = 44100.0f;
    info.length = channels ? uint64_t(data.size() / channels) : 0;
  }
  DecodeTest::Scratch scratch;
  std::string path;
  bool written = false;
  Vodove::ClipOpenInfo info;
};

}  // namespace detail

class DataClip : private detail::DataFileHolder, public Vodove::Clip {
 public:
  // frames x channels samples, frame by frame; version 0 is all of them at
  // 44100 Hz.
  static std::shared_ptr<DataClip> make(uint32_t channels, const std::vector<float>& data, int32_t id = 7) {
    return std::shared_ptr<DataClip>(new DataClip(channels, data, id));
  }

  bool ready() const { return written && getEditList() != nullptr; }

  // Replaces the edit list's versions; the readers go to version 0.
  void setVersions(const std::vector<VersionRuns>& versions) {
    std::list<Vodove::EditList::Version> list;
    for (const VersionRuns& v : versions) {
      Vodove::EditList::Version out;
      out.sampleRate = v.sampleRate;
      out.sampleBits = 32;
      out.isFloat = 1;
      for (const Run& r : v.runs) {
        Vodove::EditList::Segment s;
        s.start = out.length;
        s.length = r.length;
        s.kind = r.silent ? Vodove::EditList::Silence : Vodove::EditList::DataFile;
        s.offset = r.silent ? 0 : r.dataStart * channels_ * sizeof(float);
        out.segments.push_back(s);
        out.length += r.length;
      }
      list.push_back(std::move(out));
    }
    getEditList()->assignVersions(list, checked_value<unsigned>(0u));
  }

  // Data reads that touch a frame at or beyond this one fail: the data file
  // ends there. Before the first read.
  void failFrom(uint64_t dataFrame) {
    if (::truncate(path.c_str(), off_t(dataFrame * channels_ * sizeof(float))) != 0) truncateFailed = true;
  }
  bool truncateFailed = false;

  // Reads asked of the clip.
  int dataReads = 0;
  bool ReadInterleaved(Vodove::EditListReader* reader, uint64_t frames, float* out, uint64_t& got,
                       ErrorTrail* errors) override {
    ++dataReads;
    return Clip::ReadInterleaved(reader, frames, out, got, errors);
  }
  bool ReadInterleaved(Vodove::EditListReader* reader, uint64_t frames, double* out, uint64_t& got,
                       ErrorTrail* errors) override {
    ++dataReads;
    return Clip::ReadInterleaved(reader, frames, out, got, errors);
  }

 private:
  DataClip(uint32_t channels, const std::vector<float>& data, int32_t id)
      : DataFileHolder(channels, data, id), Clip(info), channels_(channels) {
    if (getEditList()) setVersions({{44100.0f, {{info.length.get(), false, 0}}}});
  }

  uint32_t channels_;
};

// Frame f of channel c holds 1000 c + f + 1 (never 0, so silence shows).
inline std::vector<float> rampData(uint32_t channels, uint32_t frames) {
  std::vector<float> d(size_t(channels) * frames);
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c) d[size_t(f) * channels + c] = 1000.0f * c + f + 1;
  return d;
}

}  // namespace audio_canvas_test
