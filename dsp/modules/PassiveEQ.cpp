/*
 * Filters audio through two nodal circuit solvers in series, the EQP one and then the MEQ one,
 * raising the sample rate around them when the host rate is under 88.2 kHz. All state sits in one
 * Core object, built first in the constructor because the parameter registrations that follow hand
 * out pointers into it. A parameter change travels through its callback to the matching solver, as
 * a switch position inside a Params struct or as a control value. The oversampling factor is fixed
 * at construction, and the latency, the extra pool size and the block path all depend on it.
 */
#include "dsp/modules/PassiveEQ.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/blocks/OversamplingPair.h"
#include "dsp/element/ElementHost.h"

namespace DSP {
namespace Shared {
namespace PassiveEQ {

namespace {

// Each table ends with nullptr, and the number of labels before it has to equal the positions
// argument passed at registration: five here, so valid indices are 0 to 4.
const char* const kEQPLowLabels[] = {"20 Hz", "30 Hz", "45 Hz", "60 Hz", "100 Hz", nullptr};
const char* const kEQPHighBoostLabels[] = {"3 kHz", "4 kHz", "5 kHz", "8 kHz", "10 kHz", "12 kHz", "16 kHz", nullptr};
const char* const kEQPHighAttenLabels[] = {"5 kHz", "10 kHz", "20 kHz", nullptr};
const char* const kMEQLowLabels[] = {"200 Hz", "300 Hz", "500 Hz", "700 Hz", "1000 Hz", nullptr};
const char* const kMEQMidLabels[] = {"200 Hz",  "300 Hz",  "500 Hz",  "700 Hz",  "1000 Hz", "1500 Hz",
                                     "2000 Hz", "3000 Hz", "4000 Hz", "5000 Hz", "7000 Hz", nullptr};
const char* const kMEQHighLabels[] = {"1500 Hz", "2000 Hz", "3000 Hz", "4000 Hz", "5000 Hz", nullptr};

VirtualAnalog::NodalDKBase::Options SolverOptions() {
  VirtualAnalog::NodalDKBase::Options o;
  o.SetHoldMs(0.2f).SetFadeMs(50.0f).SetInputGainDb(-3.5f).SetUpdateIntervalMs(2.0f).SetSmoothingMs(100.0f);
  return o;
}

}  // namespace

// 44.1 kHz gives exactly 2; 48 kHz gives 1.84, rounded up to 2, so the circuits run at 96 kHz. The
// negated comparison sends NaN, as well as zero and negative rates, to factor 1.
unsigned OversamplingFactor(float fs) {
  if (!(fs > 0.0f) || fs >= 88200.0f) return 1;
  // Rates down to 5.5 kHz reach 88.2 kHz; lower ones (down to 1 Hz) would
  // ask for filters of tens of thousands of phases.
  return std::min(kMaxOversamplingFactor, unsigned(std::ceil(88200.0f / fs)));
}

struct PassiveEQ::Core {
  Core(unsigned channels, unsigned factor, unsigned maxBlock, double rate)
      : F(factor),
        oversampler(channels, factor, maxBlock, OversamplingPair::FilterSettings{10, 80.0f},
                    OversamplingPair::FilterSettings{10, 80.0f}),
        eqp(channels, rate, EQPModel(rate), EQPModel::Params(), SolverOptions()),
        meq(channels, rate, MEQModel(rate), MEQModel::Params(), SolverOptions()) {}

  unsigned F;
  OversamplingPair oversampler;
  // Last accepted switch positions. SetParams takes the whole struct, so this copy lets one switch
  // move while the other two stay put.
  EQPModel::Params eqpRequested;
  EQPSolver eqp;
  unsigned eqpEnums[3] = {0, 0, 0};
  float eqpControls[5] = {0.0f, 0.0f, 0.0f, 0.5f, 0.0f};
  MEQModel::Params meqRequested;
  MEQSolver meq;
  // Same positions as the registration defaults (500 Hz, 1500 Hz and 3000 Hz in the label tables);
  // change both together.
  unsigned meqEnums[3] = {2, 5, 2};
  float meqControls[4] = {0.0f, 0.0f, 0.0f, 0.5f};
};

PassiveEQ::PassiveEQ(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("PassiveEQ"), config, 0, 0, sampleRate, 1) {
  const unsigned F = OversamplingFactor(sampleRate);
  core_.reset(new Core(GetNumChannels(), F, GetMaxBlockSize(), double(F) * double(sampleRate)));
  Core& c = *core_;

  // The callback drops a position past the last one before it can reach the solver, and the member
  // pointer selects the switch field to write. It looks up core_ when it runs, not when it is
  // registered.
  auto eqpEnum = [this](unsigned index, const char* name, unsigned positions, const char* const* labels,
                        unsigned* slot, unsigned EQPModel::Params::*field) {
    registerEnumParam(index, String(name), value_range<unsigned>(0, positions - 1), 0, labels, slot,
                      [this, positions, field](unsigned v) {
                        if (v > positions - 1) return;
                        Core& s = *core_;
                        s.eqpRequested.*field = v;
                        s.eqp.SetParams(s.eqpRequested);
                      });
  };
  auto meqEnum = [this](unsigned index, const char* name, unsigned positions, unsigned def,
                        const char* const* labels, unsigned* slot, unsigned MEQModel::Params::*field) {
    registerEnumParam(index, String(name), value_range<unsigned>(0, positions - 1), def, labels, slot,
                      [this, positions, field](unsigned v) {
                        if (v > positions - 1) return;
                        Core& s = *core_;
                        s.meqRequested.*field = v;
                        s.meq.SetParams(s.meqRequested);
                      });
  };
  auto eqpFloat = [this](unsigned index, const char* name, float def, float* slot, unsigned control) {
    registerFloatParam(index, String(name), value_range<float>(0.0f, 1.0f), def, slot,
                       [this, control](float v) { core_->eqp.SetControl(control, v); });
  };
  auto meqFloat = [this](unsigned index, const char* name, float def, float* slot, unsigned control) {
    registerFloatParam(index, String(name), value_range<float>(0.0f, 1.0f), def, slot,
                       [this, control](float v) { core_->meq.SetControl(control, v); });
  };

  eqpEnum(kEQPLowFrequency, "EQP Low Frequency", 5, kEQPLowLabels, &c.eqpEnums[0], &EQPModel::Params::lowFrequency);
  eqpFloat(kEQPLowBoost, "EQP Low Boost", 0.0f, &c.eqpControls[0], EQPModel::kLowBoost);
  eqpFloat(kEQPLowAtten, "EQP Low Atten", 0.0f, &c.eqpControls[1], EQPModel::kLowAtten);
  eqpEnum(kEQPHighBoostFrequency, "EQP High Boost Frequency", 7, kEQPHighBoostLabels, &c.eqpEnums[1],
          &EQPModel::Params::highBoostFrequency);
  eqpFloat(kEQPHighBoost, "EQP High Boost", 0.0f, &c.eqpControls[2], EQPModel::kHighBoost);
  eqpFloat(kEQPHighBoostBandwidth, "EQP High Boost Bandwidth", 0.5f, &c.eqpControls[3],
           EQPModel::kHighBoostBandwidth);
  eqpEnum(kEQPHighAttenFrequency, "EQP High Atten Frequency", 3, kEQPHighAttenLabels, &c.eqpEnums[2],
          &EQPModel::Params::highAttenFrequency);
  eqpFloat(kEQPHighAtten, "EQP High Atten", 0.0f, &c.eqpControls[4], EQPModel::kHighAtten);
  meqEnum(kMEQLowFrequency, "MEQ Low Frequency", 5, 2, kMEQLowLabels, &c.meqEnums[0], &MEQModel::Params::lowFrequency);
  meqFloat(kMEQLowBoost, "MEQ Low Boost", 0.0f, &c.meqControls[0], MEQModel::kLowBoost);
  meqEnum(kMEQMidFrequency, "MEQ Mid Frequency", 11, 5, kMEQMidLabels, &c.meqEnums[1], &MEQModel::Params::midFrequency);
  meqFloat(kMEQMidCut, "MEQ Mid Cut", 0.0f, &c.meqControls[1], MEQModel::kMidCut);
  // Bandwidth is registered before High Boost but uses slot 3, the one that starts at 0.5; slot
  // order and registration order differ.
  meqFloat(kMEQMidBandwidth, "MEQ Mid Bandwidth", 0.5f, &c.meqControls[3], MEQModel::kMidBandwidth);
  meqEnum(kMEQHighFrequency, "MEQ High Frequency", 5, 2, kMEQHighLabels, &c.meqEnums[2],
          &MEQModel::Params::highFrequency);
  meqFloat(kMEQHighBoost, "MEQ High Boost", 0.0f, &c.meqControls[2], MEQModel::kHighBoost);
  finishParamRegistration();
}

PassiveEQ::~PassiveEQ() = default;

unsigned PassiveEQ::GetFactor() const { return core_->F; }
const PassiveEQ::EQPSolver& PassiveEQ::GetEQPSolver() const { return core_->eqp; }
const PassiveEQ::MEQSolver& PassiveEQ::GetMEQSolver() const { return core_->meq; }

unsigned PassiveEQ::ComputeLatency(ElementThreadID) { return ComputeMaxLatency(); }

// At factor 1 the block path bypasses the oversampler, so its filters must not count towards the
// latency.
unsigned PassiveEQ::ComputeMaxLatency() { return core_->F > 1 ? core_->oversampler.GetLatency().latency : 0u; }

// The first term is the scratch memory ProcessDSP requests for a full block and must stay in step
// with the size computed there. The second reserves two more sets of sample rows at the raised
// rate. With M = 512, F = 2 and two channels this gives 8208 + 16384 = 24592 bytes.
unsigned PassiveEQ::GetExtraPoolMemorySize() {
  const unsigned M = GetMaxBlockSize(), F = core_->F, ch = GetNumChannels();
  return (M * F * 4 + 8) * ch + 2 * (ch * M * F * 4);
}

void PassiveEQ::ResetDSP() {
  Core& c = *core_;
  c.oversampler.Reset();
  c.eqp.Reset();
  c.meq.Reset();
}

void PassiveEQ::ProcessDSP(unsigned frames, float** channels) {
  Core& c = *core_;
  if (frames == 0) return;
  const unsigned channelsCount = GetNumChannels();
  ElementHost* host = GetHost();
  // Without oversampling both solvers work in place on the caller's buffers and no scratch rows
  // are needed.
  if (c.F == 1) {
    c.eqp.Process(frames, channels, host);
    c.meq.Process(frames, channels, host);
    return;
  }
  const unsigned n = frames * c.F;
  const unsigned bytes = (n * 4 + 8) * channelsCount;
  // One allocation holds the row pointers, 8 bytes per channel, and then the samples. For two
  // channels of 1024 raised-rate samples that is 16 + 8192 bytes.
  uint8_t* memory = static_cast<uint8_t*>(host ? host->Allocate(bytes) : ::operator new(bytes));
  float** rows = reinterpret_cast<float**>(memory);
  float* data = reinterpret_cast<float*>(memory + 8 * channelsCount);
  for (unsigned ch = 0; ch < channelsCount; ++ch) rows[ch] = data + size_t(ch) * n;
  c.oversampler.Upsample(frames, channels, rows);
  c.eqp.Process(n, rows, host);
  c.meq.Process(n, rows, host);
  // Takes the raised-rate count n, whereas Upsample took the host-rate count.
  c.oversampler.Downsample(n, rows, channels);
  // The release has to mirror the allocation: the host gets back the same byte count it was asked
  // for.
  if (host)
    host->Free(memory, bytes);
  else
    ::operator delete(memory);
}

}  // namespace PassiveEQ
}  // namespace Shared
}  // namespace DSP
