/*
 * Prepares one band record and derives from its settings what the per-sample code runs on. Build
 * comes first: it sets the rate, channel count and present detectors that the other methods read,
 * and sizes the buffers for the largest block. SetLookahead, BuildTables and ComputeTimeConstants
 * then turn settings into ring length, gain tables and coefficients, and have to run again when
 * those settings change. Reset returns the running state to rest and leaves settings and
 * coefficients alone.
 */
#include "dsp/modules/DynamicsBand.h"

#include <algorithm>
#include <cmath>

#include "dsp/modules/DynamicsMeteringDelegate.h"

namespace DSP {
namespace Dynamics {

namespace {
// Values at or below 0 give 0, since converting a negative double to unsigned can be undefined;
// 2.4 gives 2 and 2.5 gives 3.
unsigned RoundHalfAway(double v) { return v <= 0.0 ? 0u : unsigned(v + 0.5); }
}  // namespace

void DynamicsBand::Build(unsigned c, unsigned block, float rate, bool comp_, bool lim_, bool gate_,
                         const std::shared_ptr<IIRDesignSet>& designs,
                         std::shared_ptr<ExcitationLookupTable> excitationTable) {
  channels = c;
  maxBlock = block;
  fs = rate;
  hasComp = comp_;
  hasLim = lim_;
  hasGate = gate_;
  const unsigned hannMax = RoundHalfAway(0.025 * fs);
  for (Detector* d : {&comp, &lim, &gate}) {
    d->sidechain.assign(channels, std::vector<float>(maxBlock, 0.0f));
    d->sidechainPtrs.clear();
    for (auto& c : d->sidechain) d->sidechainPtrs.push_back(c.data());
    BiquadCoeffs k;
    ComputePeakingBiquad(k, fs, 3500.0, 9.0, 0.2);
    const double coefficients[6] = {k.b0, k.b1, k.b2, k.a0, k.a1, k.a2};
    d->preEmphasis = std::make_shared<IIRFilter>(2, coefficients, 1, channels);
    d->preEmphasis->ReserveScratch(maxBlock);
    d->hann.Init(hannMax, 0.0);  // capacity for the longest window
    d->hann.Init(0, 0.0);
  }
  const bool present[3] = {hasComp, hasLim, hasGate};
  Detector* detectors[3] = {&comp, &lim, &gate};
  // A missing detector has a null filter, which is why Reset tests the pointer first.
  for (unsigned k = 0; k < 3; ++k)
    detectors[k]->filter = present[k] ? std::make_shared<SidechainFilter>(channels, designs, fs) : nullptr;
  excitation = std::make_shared<Excitation>(channels, std::move(excitationTable), fs);
  envelopers.assign(channels, Enveloper());
  windows.Reserve(RoundHalfAway(1.5 * 5000.0 * fs / 1000.0));
  pdrMean.Init(0.2f, fs, 1.0f);
  pdrPeak.riseCoefficient = 1.0f;
  pdrPeak.fallCoefficient = 1.0f - std::exp(-1.0f / (0.2f * fs));
  pdrPeak.resetValue = pdrPeak.state = 1.0f;
  // Room for 10 ms of look-ahead, 441 frames per channel at 44100 Hz, so SetLookahead allocates
  // nothing up to that length.
  ring.reserve(size_t(channels) * std::max(1u, RoundHalfAway(0.010 * fs)));
  autoCoefficient = 1.0f - std::exp(-1.0f / (0.5f * fs));
  trace.reset(new std::atomic<float>[maxBlock ? maxBlock : 1]);
  traceSize = maxBlock;
  for (unsigned i = 0; i < traceSize; ++i) trace[i].store(1.0f, std::memory_order_relaxed);
  for (auto& h : heldChanged) h.store(true, std::memory_order_relaxed);
}

// The ring keeps at least one frame so that a write position exists; 1 ms at 44100 Hz rounds to 44
// frames. The position goes back to 0 because the old one could lie past the end of a shorter
// ring.
void DynamicsBand::SetLookahead(float ms) {
  L = std::max(1u, RoundHalfAway(double(ms) * fs / 1000.0));
  ring.assign(size_t(channels) * L, 0.0f);
  writePos = 0;
}

// Writes only to t, so another set can be filled while the record's own tables stay as they are.
// Tables of missing stages are left untouched. With vintage slopes the two compressor tables
// differ (a2 and a3), otherwise both use a1.
void DynamicsBand::BuildTables(DynamicsTables& t, bool vintageSlopes) const {
  float a1, a2, a3;
  GainCurves::CompressorSlopes(s.compRatio, a1, a2, a3);
  const float ct = GainCurves::LinearGain(s.compThreshold);
  if (hasComp) {
    GainCurves::BuildCompressor(t.comp.data(), ct, s.compRatio, vintageSlopes ? a2 : a1, s.compKnee);
    GainCurves::BuildCompressor(t.comp2.data(), ct, s.compRatio, vintageSlopes ? a3 : a1, s.compKnee);
  }
  if (hasLim)
    GainCurves::BuildLimiter(t.lim.data(), GainCurves::LinearGain(s.limThreshold), s.limRatio, s.limKnee, hasComp, a1);
  if (hasGate) {
    float floorGain, floorInput;
    GainCurves::GateFloor(s.gateThreshold, s.gateFloor, s.gateRatio, floorGain, floorInput);
    GainCurves::BuildGate(t.gate.data(), GainCurves::LinearGain(s.gateThreshold), s.gateRatio, s.gateKnee,
                          s.compRatio, floorGain, floorInput, s.gateFloor != -96.0f);
  }
}

// The factor k stretches only the compressor's releases and the two windows; limiter and gate keep
// their own times. With a release of 100 ms and k = 2 the four compressor releases are 200, 200,
// 400 and 2000 ms.
void DynamicsBand::ComputeTimeConstants(float k, float lookaheadMs) {
  using GainCurves::SmoothingCoefficient;
  GainCurves::CompressorSlopes(s.compRatio, s1, s2, s3);
  if (hasComp) {
    comp.attack = SmoothingCoefficient(s.compAttack, fs);
    attack2 = SmoothingCoefficient(0.3f * s.compAttack, fs);
    attack3 = SmoothingCoefficient(2048.0f, fs);
    comp.release = SmoothingCoefficient(k * s.compRelease, fs);
    release2 = SmoothingCoefficient(k * s.compRelease, fs);
    release3 = SmoothingCoefficient(2.0f * k * s.compRelease, fs);
    release10 = SmoothingCoefficient(10.0f * k * s.compRelease, fs);
    comp.hann.Init(GainCurves::HannHalfLength(s.compAttack, s.compRelease, fs), 0.0);
  }
  if (hasLim) {
    lim.hann.Init(GainCurves::HannHalfLength(s.limAttack, s.limRelease, fs), 0.0);
    lim.attack = SmoothingCoefficient(s.limAttack, fs);
    lim.release = SmoothingCoefficient(s.limRelease, fs);
  }
  if (hasGate) {
    gate.hann.Init(GainCurves::HannHalfLength(s.gateAttack, s.gateRelease, fs), 0.0);
    gate.attack = SmoothingCoefficient(s.gateAttack, fs);
    gate.release = SmoothingCoefficient(s.gateRelease, fs);
  }
  const unsigned lengths[2] = {RoundHalfAway(fs * 0.001 * 1.5 * k * s.compRelease),
                               RoundHalfAway(fs * 0.001 * k * s.compRelease)};
  windows.Init(lengths, 2, 0.0f, 0.9f);
  const unsigned longest = std::max(1u, std::max(lengths[0], lengths[1]));
  // An input at this ceiling, raised to the fourth power and summed with a decay of
  // 0.9^(1/longest) per sample, converges to half the largest float, so such a sum cannot
  // overflow. Taking longest as at least 1 keeps the exponent finite.
  windows.inputCeiling = float(std::pow((1.0 - std::pow(0.9, 1.0 / longest)) * 0.5 * 3.4028235e38, 0.25));
  windows.scale1 = lengths[0] ? float(std::pow(2.0 / lengths[0], 0.25)) : 0.0f;
  windows.scale2 = lengths[1] ? float(std::pow(2.0 / lengths[1], 0.25)) : 0.0f;
  peakDecay = GainCurves::PeakDecay(lookaheadMs, s.compAttack, s.compRelease, s.compRatio, fs);
}

void DynamicsBand::Reset() {
  for (auto& e : envelopers) e.Reset();
  for (Detector* d : {&comp, &lim, &gate}) {
    d->peak = 0.0f;
    d->hann.Reset();
    if (d->preEmphasis) d->preEmphasis->Reset();
    if (d->filter) d->filter->Reset();
    d->levelMeter.store(0.0f, std::memory_order_relaxed);
    // The value is stored before the flag is released, so a reader that acquires the flag also
    // sees the value.
    for (MeterReaderSlot& r : d->readers) {
      r.value.store(0.0f, std::memory_order_relaxed);
      r.changed.store(true, std::memory_order_release);
    }
    d->filled = false;
  }
  sComp = sComp2 = sComp3 = sGate = sLim = 1.0f;
  blockExtreme = 1.0f;
  for (MeterReaderSlot& r : gainReaders) {
    r.value.store(1.0f, std::memory_order_relaxed);
    r.changed.store(true, std::memory_order_release);
  }
  for (unsigned i = 0; i < traceSize; ++i) trace[i].store(1.0f, std::memory_order_relaxed);
  traceWritten.store(true, std::memory_order_release);
  held = 1.0f;
  heldShown.store(1.0f, std::memory_order_relaxed);
  holdCounter = 0;
  for (auto& h : heldChanged) h.store(true, std::memory_order_release);
  autoIn = autoOut = 0.0f;
  std::fill(ring.begin(), ring.end(), 0.0f);
  writePos = 0;
  if (!windows.ready) windows.Prime();
  counter = 0;
  // The band gain starts at its target, so nothing glides in from before the reset.
  gainValue = gainTarget;
  gainSnap = true;
  pdrMean.Reset();
  pdrPeak.Reset();
  if (excitation) excitation->Reset();
  if (blockDelegate) blockDelegate->Reset();
}

}  // namespace Dynamics
}  // namespace DSP
