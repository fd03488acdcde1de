#pragma once

#include <memory>
#include <vector>

#include "dsp/kernels/AudioProcessor.h"
#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/FFTConv.h"

class Fir;
class PartConv;
namespace DSP {
class PartConvNoLock;
}

// Splits a multichannel signal into bands that sum back to the input delayed
// by (taps - 1) / 2 samples. The lower bands are linear-phase FIR filters
// designed on a logarithmic frequency axis; the top band is the delayed
// input minus the others. subclassParam is the sample rate.
//
// Blocks longer than the maximum block size are processed in pieces of that
// size; Process never re-initialises or allocates. SetMaxBlockSize (a set-up
// call) resizes the delay and reloads the convolvers.
class Crossover : public DSP::AudioProcessor {
 public:
  enum Engine { kNoLockEngine = 0, kPartConvEngine = 1, kFilterBankEngine = 2 };

  Crossover();
  Crossover(const Crossover&) = delete;
  Crossover& operator=(const Crossover& other);
  ~Crossover() override;

  void Init(int channels, int sampleRate, int maxBlockSize) override;
  void SetMaxBlockSize(int frames) override;
  // cutoffs: bands - 1 increasing frequencies in Hz. rebuild restarts the
  // filters from silence; otherwise matching convolvers keep their state.
  void Configure(int bands, int taps, const float* cutoffs, bool rebuild, float sampleRate, float width,
                 float kaiserShape);
  void Reset() override;
  // out[c] holds numBands x frames floats: band b at out[c] + b * frames.
  // out may be null or in (in place).
  void Process(float** in, unsigned frames, float** out) override;
  void ProcessChannelMajor(float** in, unsigned frames, float*** out, int offset);
  void ProcessBandMajor(float** in, unsigned frames, float*** out, int offset);
  void ProcessFlat(float** in, unsigned frames, float** out, int offset);
  void ProcessToTails(float** in, unsigned frames, DSP::DataTail* bands, int offset);
  // The band split of a whole signal with the latency removed.
  void ProcessBuffer(float** in, int length, DSP::DataTail* bands);
  void GetImpulseResponse(std::vector<float>& out, unsigned band) const;
  void SetFlag(bool value) { flag = value; }
  bool GetFlag() const { return flag; }
  int GetLatency() const { return latency; }
  int GetNumBands() const { return numBands; }
  const DSP::DataTail& GetDelay() const { return delay; }
  // The magnitude the lower band j is designed from, for the N/2 + 1 bins.
  static void BandMagnitude(int bands, int taps, const float* cutoffs, float sampleRate, float width, int j,
                            float* magnitude);

  int engine = kNoLockEngine;

 private:
  template <typename Dest>
  void Run(float** in, unsigned frames, Dest dest);
  void RunBlock(float** in, unsigned frames, float** band0, bool inPlace);
  void ResizeTables();
  int Taps() const { return impulseResponses.empty() ? 0 : int(impulseResponses[0].size()); }

  int latency = 0;
  std::vector<std::shared_ptr<DSP::PartConvNoLock>> noLockConvolvers;
  std::vector<std::shared_ptr<PartConv>> convolvers;
  DSP::Conv<float> multiConvolver;
  int numBands = 1;
  bool flag = true;
  DSP::DataTail inputCopy;
  DSP::DataTail delay;
  std::vector<float*> outputPointers;
  std::vector<float**> bandTables;
  std::vector<std::vector<float>> impulseResponses;
  std::shared_ptr<Fir> fir;
  std::vector<float*> sourcePointers;
  // The last design, repeated when the block size changes.
  std::vector<float> lastCutoffs;
  float lastWidth = 1.0f, lastShape = 9.0f, lastRate = 0.0f;
  int lastTaps = 0;
};
