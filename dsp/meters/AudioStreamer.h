/*
 * Declares the elements that hand waveform data to the UI, and the result types that carry it.
 * Each element publishes its delegates through the map from GetMeterDelegates(), and also offers
 * them directly through getters. The streamer keeps a partly filled result and a fill count as
 * members, so a chunk can span several calls of ProcessDSP.
 */
#pragma once

// Streams the audio passing through to the UI: raw blocks of 256 frames and,
// per chunk of frames, each channel's smallest and largest sample.

#include <memory>
#include <vector>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultTransport.h"

namespace DSP {
namespace Meter {
namespace AudioStreamer {

class AudioResult : public ResultBase {
 public:
  // Counts 4 bytes a sample plus each inner vector's own header, by size and not by capacity. Two
  // channels of 256 frames add 2 * (sizeof(c) + 1024) bytes to the object itself.
  unsigned GetMemorySize() const override {
    unsigned bytes = sizeof(AudioResult);
    for (const auto& c : channels) bytes += unsigned(sizeof(c) + 4 * c.size());
    return bytes;
  }
  int32_t frameCount = 0;
  std::vector<std::vector<float>> channels;
};

class MinMaxResult : public ResultBase {
 public:
  unsigned GetMemorySize() const override {
    // The two vector headers are already inside sizeof(MinMaxResult), so just the floats are
    // added: 16 bytes for two channels with one value each.
    return unsigned(sizeof(MinMaxResult) + 4 * (minimums.size() + maximums.size()));
  }
  std::vector<float> minimums;
  std::vector<float> maximums;
  int32_t frameCount = 0;
};

class AudioStreamer : public ElementDispatcher, public MeterDelegateTables {
 public:
  MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  static constexpr unsigned kChunk = 256;
  enum ParamIndex : unsigned {
    kVectorscopeMode,
    kVectorscopeDetection,
    kVectorscopeHistory,
    kVectorscopeAutoNormalize,
  };

  AudioStreamer(ElementHost* host, const String& name, ChannelConfig config, float sampleRate);
  ~AudioStreamer() override;

  virtual void InitAudioResult(AudioResult& r);
  virtual void InitMinMaxResult(MinMaxResult& r);

  // The streamer keeps ownership of both delegates, so these pointers must not be used after it is
  // destroyed.
  MeterResultDelegate<AudioResult>* GetRawDelegate() const { return raw_.get(); }
  MeterResultDelegate<MinMaxResult>* GetMinMaxDelegate() const { return minMax_.get(); }

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  void AcquireRaw();

  std::vector<std::vector<float>> accumulation_;
  unsigned vectorscopeMode_ = 1;
  unsigned vectorscopeDetection_ = 0;
  bool vectorscopeHistory_ = false;
  bool vectorscopeAutoNormalize_ = true;
  std::unique_ptr<MeterResultDelegate<AudioResult>> raw_;
  std::unique_ptr<MeterResultDelegate<MinMaxResult>> minMax_;
  unsigned rawFill_ = 0;
  // A plain pointer that owns nothing; destroying the streamer does not delete the result through
  // it.
  AudioResult* current_ = nullptr;
  uint32_t currentGeneration_ = 0;
};

}  // namespace AudioStreamer

// The smallest and largest sample of each channel over an interval set in
// milliseconds.
class MinMax : public ElementDispatcher, public MeterDelegateTables {
 public:
  MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  enum Param : unsigned { kBufferSizeMS = 0 };
  MinMax(ElementHost* host, float sampleRate, ChannelConfig config);
  ~MinMax() override;

  MeterResultDelegate<AudioStreamer::MinMaxResult>* GetDelegate() const { return delegate_.get(); }
  void OnBufferSizeChanged(float ms);

 protected:
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  // In milliseconds; 5.8 ms is about 256 frames at 44100 Hz.
  float bufferSize_ = 5.8f;
  std::shared_ptr<MeterResultDelegate<AudioStreamer::MinMaxResult>> delegate_;
  std::vector<float> minimums_, maximums_;
  uint32_t framesSinceResult_ = 0;
};

}  // namespace Meter
}  // namespace DSP
