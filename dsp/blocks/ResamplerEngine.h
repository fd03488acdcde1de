#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/blocks/OverlapSaveFilter.h"
#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/FFTConv.h"
#include "math/SimdFir.h"

#define TS_RESAMPLER_EXPORT __attribute__((visibility("default")))

namespace TsResampler {

struct FilterParams {
  uint32_t zeroCrossings;    // half-length of the sinc in periods of the lower rate; 0 .. 4000
  uint32_t maxCoefficients;  // largest polyphase table; 10000 .. 2000000
  float cutoff;              // factor of the lower Nyquist frequency; 0.5 .. 2
  float attenuationDb;       // stop-band attenuation; 50 .. 200
  float preringing;          // 1 linear phase .. 0 minimum phase
};

// FixedInput: every block consumes the block size; FixedOutput: every block
// produces it.
enum BufferingMode : uint32_t { FixedInput = 0, FixedOutput = 1 };

// Converter between two integer sample rates on deinterleaved blocks.
class TS_RESAMPLER_EXPORT ResamplerEngine {
 public:
  // *out receives a new converter, or null when a rate is 0 or a parameter
  // lies outside its range; nothing happens for a null out.
  static void Create(unsigned reserved, ResamplerEngine** out, unsigned inRate, unsigned outRate, unsigned channels,
                     BufferingMode mode, unsigned blockSize, const FilterParams& params);
  static void Destroy(ResamplerEngine* engine);

  virtual void Init(const FilterParams& params) = 0;
  virtual bool IsApproximate() const = 0;
  virtual void Reset() = 0;
  // In output samples.
  virtual unsigned GetLatency() const = 0;
  // Largest count GetCount can return.
  virtual unsigned GetMaxCount() const = 0;
  // FixedInput: outputs the coming block (blocksAhead later) will produce;
  // FixedOutput: inputs it must be given.
  virtual unsigned GetCount(unsigned blocksAhead) const = 0;
  virtual void ProcessFloat(const float* const* in, float* const* out) = 0;
  virtual void ProcessDouble(const double* const* in, double* const* out) = 0;
  virtual ~ResamplerEngine();
};

TS_RESAMPLER_EXPORT FilterParams GetDefaultFilterParams();
// Quality 0 .. 1 (clamped) to zero crossings and attenuation.
TS_RESAMPLER_EXPORT FilterParams ComputeFilterParams(float quality);

// Polyphase windowed-sinc converter in double precision (float blocks sum
// most taps in single precision, the middle ones in double, where the period
// of the phases allows by groups of consecutive outputs); long filters with a
// fixed input run as a zero-stuffing FFT convolution (its two phases computed
// at the input rate) followed by a short polyphase stage, or, where the first
// filter is short enough, as the two filters convolved into one polyphase
// table at the input rate that the second stage's phases step through. Long
// linear-phase filters that lower the rate by more than half (not to a whole
// fraction of it) run as the sharp filter by FFT at the input rate, then a
// short polyphase stage whose transition band spans the empty band up to the
// first image, in both buffering modes, on the outputs' grid of the one-stage
// form, a hop of the FFT later. Init and Reconfigure allocate; the block
// operations do not.
class TsResamplerImpl : public ResamplerEngine {
 public:
  TsResamplerImpl(unsigned reserved, unsigned inRate, unsigned outRate, unsigned channels, bool fixedInput,
                  unsigned blockSize, const FilterParams& params);
  // A second stage whose input is already delayed by extraDelay input samples.
  TsResamplerImpl(unsigned reserved, unsigned inRate, unsigned outRate, unsigned channels, bool fixedInput,
                  unsigned blockSize, const FilterParams& params, float extraDelay);
  ~TsResamplerImpl() override;

  void Init(const FilterParams& params) override;
  void Reconfigure(unsigned inRate, unsigned outRate, unsigned channels, bool fixedInput, unsigned blockSize);
  bool IsApproximate() const override;
  void Reset() override;
  unsigned GetLatency() const override;
  unsigned GetMaxCount() const override;
  unsigned GetCount(unsigned blocksAhead) const override;
  void ProcessFloat(const float* const* in, float* const* out) override;
  void ProcessDouble(const double* const* in, double* const* out) override;

  // Inspection.
  unsigned GetL() const { return L; }
  unsigned GetM() const { return M; }
  unsigned GetTapsPerPhase() const { return T; }
  unsigned GetNumPhases() const { return P; }
  unsigned GetInitialPhase() const { return initialPhase; }
  unsigned GetInitialPosition() const { return initialPosition; }
  float GetCentroid() const { return centroid; }
  float GetExtraDelay() const { return extraDelay; }
  bool IsTwoStage() const { return twoStage; }
  // The sharp filter by FFT before a short polyphase stage.
  bool IsPrefiltered() const { return prefiltered; }
  const DSP::OverlapSaveFilter& GetPrefilter() const { return prefilter; }
  // Whether converters made from now on may take the form above (they may
  // unless told otherwise; for tests of the other forms at such rates).
  static void AllowPrefilter(bool allowed);
  const TsResamplerImpl* GetSecondStage() const { return second.get(); }
  const std::vector<unsigned>& GetCountTable() const { return counts; }
  const std::vector<double>& GetRow(unsigned i) const { return rows[i]; }
  const FilterParams& GetFilterParams() const { return params; }
  unsigned GetBlockSize() const { return blockSize; }
  unsigned GetNumChannels() const { return numChannels; }

 private:
  void InitSingleStage();
  // The one-stage tables from the prototype v (P rows); float blocks sum most
  // taps in single precision where floatRows is set.
  void BuildSingleStage(std::vector<double>& v, bool floatRows);
  bool PrefilterFits() const;
  void InitPrefiltered();
  // The block's n inputs into the history, through the prefilter where there
  // is one.
  template <typename S>
  void FeedHistory(const S* const* in, unsigned n);
  void InitTwoStage();
  void ComputeLatency();
  void BuildCountTable();
  unsigned RowFor(unsigned phase) const;
  // The row and input position of the next output, stepping the phase.
  void PlanOutput(unsigned index);
  // The outputs planned for this call into out[c][0 ..].
  void ProducePlanned(double* const* out, unsigned outputs);
  // The same from the float history and rows (the middle taps in double).
  void ProducePlannedFloat(float* const* out, unsigned outputs);
  // One output of a period: its row's taps [from, to) (those in double
  // precision [wideFrom, wideTo)), the input of tap `from` relative to the
  // period's first output, and its phase and position in the stepping
  // stage (the second stage of the one-table form), relative too.
  struct PeriodOutput {
    const double* row;
    unsigned from, to, wideFrom, wideTo;
    int64_t at;
    unsigned phase;
    int64_t stage;
  };
  // The groups of groupWidth consecutive outputs of a period, from the
  // period's outputs and the one after them.
  void BuildGroups(const std::vector<PeriodOutput>& period);
  // The call's `outputs` outputs by groups, the first at input `at` of the
  // histories (its tap `from`), from the place in the period `cycle`.
  void ProduceGroupedFloat(float* const* out, unsigned outputs, int64_t at);
  // Steps the period, *position and *phase (of the stepping stage) past
  // `outputs` outputs.
  void StepGroups(unsigned outputs, uint64_t* position, unsigned* phase);
  // A fixed-input block whose input the history already holds.
  void ProduceFixedInput(double* const* out);
  // The outputs of a fixed-input block whose input the history holds;
  // returns their count.
  unsigned PlanFixedInput();
  // Drops the block's consumed input and steps to the next block.
  void FinishBlock(unsigned consumed);
  // The block's input behind the float history's valid frames.
  void WriteFloatHistory(const double* const* in, unsigned n);
  // Both stages of the two-stage form as one polyphase filter at the input
  // rate, stepped by the second stage's phases (v: the first filter).
  void InitComposite(const std::vector<double>& v);
  // The row and input position of each output of the block whose input both
  // histories hold; returns the count.
  unsigned PlanComposite();
  void FinishComposite();
  void ProduceComposite(const double* const* in, double* const* out);
  void ProduceCompositeFloat(const float* const* in, float* const* out);

  unsigned reserved = 0;
  unsigned inRate = 0;
  unsigned outRate = 0;
  unsigned L = 1;
  unsigned M = 1;
  unsigned numChannels = 0;
  unsigned blockSize = 0;
  bool fixedInput = true;
  FilterParams params{};

  unsigned T = 4;
  unsigned P = 1;
  std::vector<std::vector<double>> rows;
  std::vector<const double*> phaseRows;  // the row of each phase
  std::vector<unsigned> advance;
  std::vector<unsigned> next;
  std::vector<unsigned> counts;
  unsigned counter = 0;
  unsigned phase = 0;
  uint64_t position = 0;
  unsigned initialPhase = 0;
  unsigned initialPosition = 0;
  unsigned latency = 0;
  float centroid = 0.0f;
  float extraDelay = 0.0f;
  bool reduced = false;
  float ratioPL = 1.0f;
  // FixedOutput: one input sample held ahead when the last output of some
  // block would otherwise need the first sample of the next block.
  unsigned lookahead = 0;
  bool lookaheadPending = false;

  DSP::DataTailT<double> history;
  // One-stage form: the rows in single precision (per phase) for float
  // blocks, the taps [singleDoubleFrom, singleDoubleTo) that they sum in
  // double, and whether historyFloat follows history (not in a second stage,
  // whose history the first stage writes).
  std::vector<float> rowsFloat;
  std::vector<const float*> phaseRowsFloat;
  unsigned singleDoubleFrom = 0, singleDoubleTo = 0;
  bool keepsFloatHistory = false;
  // Per output of a call: its row and the position of its first input.
  std::vector<const double*> plannedRows;
  std::vector<uint64_t> plannedAt;
  DSP::DataTailT<double> inputConversion;
  DSP::DataTailT<double> outputConversion;

  // The prefiltered form: the sharp filter, and its delay in input samples
  // (the second stage's extra delay beside extraDelay).
  bool prefiltered = false;
  DSP::OverlapSaveFilter prefilter;
  unsigned prefilterDelay = 0;
  std::vector<double*> historyAt;  // where the prefilter writes

  bool twoStage = false;
  DSP::Conv<double> conv;
  DSP::DataTailT<double> phases[2];  // the two phases of the upsampled input
  std::unique_ptr<TsResamplerImpl> second;
  // The two stages' filters convolved, per second-stage row and parity of
  // its first tap; empty where the stages run one after the other.
  std::vector<double> composite;
  std::vector<const double*> compositeRows;  // per second-stage phase and parity
  std::vector<unsigned> compositeShift;      // the zeros each row starts with
  unsigned compositeTaps = 0;
  // The taps each row keeps, from compositeLead on (negligible ends left out),
  // after its leading zeros and padded with zeros to whole vectors.
  unsigned compositeLead = 0;
  unsigned compositeLength = 0;
  unsigned compositePreroll = 0;
  // The table and input history again in single precision, at the same
  // offsets, for float blocks (their outer taps); both histories take every
  // block.
  std::vector<float> compositeFloat;
  const double* compositeTable = nullptr;
  const float* compositeFloatTable = nullptr;
  unsigned compositeDoubleFrom = 0, compositeDoubleTo = 0;  // the taps float blocks sum in double
  DSP::DataTailT<float> historyFloat;
  std::vector<const float*> plannedRowsFloat;
  // Float blocks of the one-stage and one-table forms: the outputs of a
  // period (groupPeriod: L, or the one-table form's period of rows) as groups
  // of groupWidth consecutive outputs, each a vector (Simd::GroupOutputs);
  // none where groupWidth is 0. cycle: the next output's place in the
  // period.
  unsigned groupWidth = 0;
  std::vector<Simd::TapGroup> groups;
  std::vector<float> groupTaps;
  std::vector<double> groupWideTaps;
  std::vector<int> groupStarts, groupEnds;
  // Per output of the period and the one after it: PeriodOutput's at,
  // stage and phase.
  std::vector<int64_t> periodAt, periodStage;
  std::vector<unsigned> periodPhase;
  std::vector<float*> groupOut;
  unsigned groupPeriod = 0;
  unsigned cycle = 0;
};

}  // namespace TsResampler
