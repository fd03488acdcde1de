#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace DSP {

// Arbitrary-ratio resampling through a Kaiser-windowed sinc held as an
// 8192-phase polyphase table. Positions are in input frames; the input is
// read as a ring of inLength frames where a window would leave it.
class Resampler {
 public:
  struct Phase {
    int delay = 0;
    int count = 0;
    const float* taps = nullptr;
  };

  Resampler();
  virtual ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Nothing when any argument is not positive.
  void Design(float halfWidth, float inRate, float outRate);
  // count frames per channel at position, position + step, ...
  void Process(float** in, unsigned channels, int inLength, float** out, unsigned outOffset, double position,
               double step, int count, bool allowCopy);
  // Half the tap count of phase 0, plus 2.
  int Latency() const;
  float Sample(const float* in, int inLength, double position) const;

  int GetMinDelay() const { return minDelay; }
  int GetMaxCount() const { return maxCount; }
  const std::vector<Phase>& GetPhases() const { return phases; }

  int numPhases = 8192;

 private:
  float Evaluate(const float* in, int inLength, double p) const;

  std::vector<float> taps;
  std::vector<Phase> phases;
  int minDelay = 0;
  int maxCount = 0;
};

// Taps per phase of a table of `phases` phases.
int TapsPerPhase(int phases, float halfWidth, float inRate, float outRate);

// Whole-buffer conversion; quality (set) 0 .. 1 maps to half-widths 4 .. 28,
// unset gives 16.
void ResampleBuffer(unsigned inRate, unsigned outRate, unsigned length, const float* in, std::vector<float>& out,
                    checked_value<float> quality);
void ResampleChannels(int inRate, int outRate, int length, unsigned channels, float** in,
                      std::vector<std::vector<float>>& out, checked_value<float> quality);

// A finely sampled sinc evaluated with linear interpolation at any position
// of a ring; the cutoff follows the step when it exceeds 1. Up to two
// channels.
class ResamplerVar {
 public:
  ResamplerVar();
  virtual ~ResamplerVar();

  void Init(unsigned width, checked_value<float> quality, float cutoffShift);
  void Process(float** ring, unsigned channels, unsigned ringLength, float** out, unsigned outOffset,
               double position, double step, unsigned count);

  const std::vector<float>& GetTable() const { return table; }
  float GetTableStep() const { return tableStep; }
  int GetCenter() const { return center; }

 private:
  std::vector<float> table;
  float tableStep = 0.0f;
  int center = 0;
  double sums[2] = {0.0, 0.0};
};

// Polyphase rows read from an oversampled prototype for one ratio, applied
// with linear interpolation between neighbouring rows.
class PhaseTableResampler {
 public:
  // Prototype of ceil((2 halfWidth + 2) oversampling) samples.
  void BuildPrototype(float oversampling, float halfWidth, float beta);
  // ratio = output rate / input rate.
  void SetRatio(float ratio);
  int Latency() const { return latency; }
  int MaxTaps() const;
  int GetNumPhases() const { return numPhases; }
  int GetTapsPerPhase() const { return tapsPerPhase; }
  // Returns the outputs written; stops at the first output whose window
  // would leave the input.
  int Process(const float* in, int inLength, float* out, double position, double step, int count) const;

 private:
  float Interpolate(double at) const;

  std::vector<float> prototype;
  float oversampling = 1.0f;
  int prototypeCentre = 0;
  int numPhases = 0;
  int tapsPerPhase = 0;
  int latency = 0;
  std::vector<float> rows;            // numPhases + 1 rows of tapsPerPhase taps
  std::vector<int16_t> startOffsets;  // first input frame of each row, relative to floor(position)
};

// Variable-rate reading of a circular buffer through ten sinc tables for
// local rates up to 1024, each table for one octave of rates.
class OctaveTableReader {
 public:
  OctaveTableReader();
  OctaveTableReader(const OctaveTableReader&) = delete;
  OctaveTableReader& operator=(const OctaveTableReader&) = delete;

  // halfWidth zero crossings per side, oversampling table samples per input
  // frame at rate 1.
  void BuildOctaveTables(int halfWidth, int oversampling);
  void ResetReader() { hasPrevious = false; }
  void ReadBlock(const float* ring, unsigned ringLength, float* out, unsigned count, const double* positions);
  float ReadOne(const float* ring, unsigned ringLength, double position);
  int MaxTaps() const;

  struct Table {
    std::vector<float> values;
    int centre = 0;
    float step = 0.0f;  // table samples per input frame at the table's rate
  };
  const std::vector<Table>& GetTables() const { return tables; }

 private:
  std::vector<Table> tables;
  int halfWidth = 0;
  double previous = 0.0;
  bool hasPrevious = false;
};

}  // namespace DSP
