#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "math/IPPFilter.h"

namespace IPP {

template <typename State, typename T>
class MRFImpl;

// Owning wrapper of one multirate FIR state with its delay line and taps.
template <>
class MRFImpl<MRFState_Float, float> : noncopyable {
 public:
  // reserveOutputs: the longest in-place call to expect, so that such calls
  // never grow the state's scratch array.
  MRFImpl(int up, int down, const float* taps, int numTaps, int upPhase, int downPhase, int reserveOutputs);
  virtual ~MRFImpl();

  // Zeroes the delay line and restores the phases.
  void Reset();
  // iterations * down inputs -> iterations * up outputs; src may equal dst.
  void Process(const float* src, float* dst, int iterations);
  int GetDelayLineLength() const { return static_cast<int>(delayLine.size()); }
  void GetDelayLine(float* dst) const;
  void SetDelayLine(const float* src);

  int upFactor = 1;
  int downFactor = 1;
  int numTaps = 0;
  int upPhase = 0;
  int downPhase = 0;
  MRFState_Float* state = nullptr;
  std::vector<unsigned char> work;
  std::vector<float> delayLine;
  std::vector<float> taps;
};

}  // namespace IPP

namespace DSP {

// Up- or down-sampling of several channels by an integer factor through one
// Kaiser-windowed sinc run as a polyphase multirate FIR per channel.
class ResampleInt {
 public:
  ResampleInt();
  ResampleInt(const ResampleInt& other);
  ResampleInt& operator=(const ResampleInt& other);
  virtual ~ResampleInt();

  // Same channels and rate: only resets; otherwise stores them and rebuilds.
  void SetChannels(int channels, int inputRate, int inputBlockSize);
  // Nothing when all four equal the current design.
  void Design(int up, int down, int numTaps, float beta);
  // U <= 1: frames / D iterations, otherwise `frames` iterations; a null out
  // filters in place.
  void Process(float** in, unsigned frames, float** out, unsigned inOffset = 0);
  // One channel; frames counted in input frames as above.
  void Process(unsigned index, const float* in, unsigned frames, float* out);
  void Reset();

  int GetNumChannels() const { return numChannels; }
  const std::vector<float>& GetTaps() const { return taps; }

  std::vector<std::unique_ptr<IPP::MRFImpl<IPP::MRFState_Float, float>>> channelFilters;
  std::vector<float> stateCopy;
  std::vector<float> taps;
  int numTaps = 2;
  int upFactor = 1;
  int downFactor = 1;
  float beta = 0.0f;
  int inputBlockSize = 0;
  int numChannels = 0;
  int inputRate = 0;
  int latency = 0;  // numTaps / 2 - 1, in frames of the higher rate

 private:
  void DesignTaps();
  void Rebuild();
  int Iterations(unsigned frames) const;
};

}  // namespace DSP
