#pragma once

#include <cstdint>

#include "TsBase/Util/String.h"

namespace UI {

// What the preview calculators read audio through. A read starts at the
// position and advances it by the frames delivered; it returns true only
// when all count frames were delivered. One thread reads a source at a time.
class AudioDisplaySource {
 public:
  explicit AudioDisplaySource(String name) : name(std::move(name)) {}
  virtual ~AudioDisplaySource() = default;
  AudioDisplaySource(const AudioDisplaySource&) = delete;
  AudioDisplaySource& operator=(const AudioDisplaySource&) = delete;

  const String& getName() const { return name; }

  virtual float getSampleRate() = 0;
  virtual uint32_t getNumChannels() = 0;
  virtual uint64_t getLength() = 0;
  virtual uint64_t getPosition() = 0;
  virtual void setPosition(uint64_t frame) = 0;
  // count x getNumChannels samples, frame by frame.
  virtual bool readInterleaved(uint32_t count, float* dst) = 0;
  virtual bool readInterleaved(uint32_t count, double* dst) = 0;
  // getNumChannels buffers of count samples.
  virtual bool readDeinterleaved(uint32_t count, float* const* dst) = 0;
  virtual bool readDeinterleaved(uint32_t count, double* const* dst) = 0;

  const String name;
};

}  // namespace UI
