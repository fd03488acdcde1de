/*
 * Splits a stereo block into two signals, runs each through its own element and joins the results,
 * or hands the whole block to the main element alone. The mode parameter sets a pending mode, and
 * its callback either switches at once or starts a fade that Process advances sample by sample,
 * switching when the fade-out ends. Block processing and processing-side latency follow the active
 * mode, so both change together in SwitchMode. Delay lines bring the two paths to one latency,
 * which keeps the joined signal in time and lets bypass substitute a copy of the input.
 */
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {
const char* const kModeLabels[] = {"Stereo", "Mid/Side", "Left/Right"};

String AuxName(const String& name) { return String("%1: %2").Arg(String("Aux")).Arg(name); }

// Rounds to the nearest sample: 10 ms at 48000 Hz gives 480.
unsigned Samples(float ms, float rate) { return static_cast<unsigned>(std::lround(ms * 0.001 * rate)); }

// Bytes of the split modes' two stereo buffer sets for a block, kept a
// multiple of 16 so that what is taken after them stays aligned.
unsigned SplitScratchBytes(unsigned frames) { return (frames * 2u * 2u * unsigned(sizeof(float)) + 15u) & ~15u; }
}  // namespace

AuxProcessingElementWrapper::AuxProcessingElementWrapper(ElementHost* host, const String& name, float sampleRate,
                                                         ChannelConfig config, const ElementFactory& factory,
                                                         unsigned numBuses, ModeChangeBypassOptions options)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, numBuses), MultibandParamMapper(numBuses, 0, 0) {
  if (!factory) throw std::bad_function_call();
  for (int i = 0; i < 2; ++i) {
    std::shared_ptr<ElementDispatcher> element = factory(host, name, sampleRate, config);
    if (!element) throw std::bad_function_call();
    elements_.push_back(element);
    AttachElement(element.get());
  }

  // Both paths are aligned to the larger maximum latency of the two.
  const unsigned capacity = std::max(elements_[0]->GetMaxLatency(), elements_[1]->GetMaxLatency()) + 1;
  const unsigned channels = GetNumChannels();
  // RunPath carries delay history from block to block, so each path keeps separate lines for every
  // bus and channel.
  for (Path& path : paths_) {
    path.buses.resize(GetNumBuses());
    for (PathDelays& bus : path.buses) {
      bus.dry.assign(channels, DelayLine(sampleRate, 0.0f));
      bus.wet.assign(channels, DelayLine(sampleRate, 0.0f));
      for (DelayLine& d : bus.dry) d.SetMaxDelaySamples(capacity);
      for (DelayLine& d : bus.wet) d.SetMaxDelaySamples(capacity);
    }
  }

  const float rate = GetSampleRate();
  fadeOutSamples_ = Samples(options.fadeOutMs, rate);
  holdSamples_ = Samples(options.holdMs, rate);
  fadeInSamples_ = Samples(options.fadeInMs, rate);

  // The parameter is bound to the pending mode, not the active one, so a change cannot alter the
  // split in the middle of a fade-out.
  registerEnumParam(0, "Processing Mode", value_range<unsigned>(0, 2), 0, kModeLabels, &pendingMode_,
                    [this](unsigned) { RequestModeSwitch(); });
  registerBoolParam(1, "Solo Main", false, &soloMain_);
  registerBoolParam(2, "Solo Aux", false, &soloAux_);
  registerBoolParam(3, "Bypass Main", false, &bypassMain_);
  registerBoolParam(4, "Bypass Aux", false, &bypassAux_);
  registerBoolParam(5, "Link Processing Mode Controls", false, &linkModeControls_);

  ElementDispatcher& main = *elements_[0];
  ElementDispatcher& aux = *elements_[1];
  // Indices 0 to 5 are the wrapper's own parameters; forwarded ones start at 6, each main
  // parameter directly followed by its aux partner.
  unsigned g = 6;
  // Registers one main and aux pair and records both outer names. A parameter "Gain" appears as
  // "Gain" and "Aux: Gain", while the inner name passed on stays unprefixed.
  auto addPair = [&](unsigned mainIndex, unsigned auxIndex, unsigned at, unsigned auxAt) {
    const String mainName = main.GetParamName(mainIndex);
    const String auxName = aux.GetParamName(auxIndex);
    registerForwardedParam(at, mainName, &main, mainName);
    registerForwardedParam(auxAt, AuxName(auxName), &aux, auxName);
    mainAuxParamNames_.push_back({mainName, AuxName(auxName)});
  };
  const auto* mainMapper = dynamic_cast<const MultibandParamMapper*>(&main);
  const auto* auxMapper = dynamic_cast<const MultibandParamMapper*>(&aux);
  if (mainMapper && auxMapper) {
    const unsigned first = mainMapper->GetFirstBandParamIndex();
    // With three parameters ahead of the bands, the pairs take 6 to 11 and g ends at 12, which
    // becomes the first band index.
    for (unsigned k = 0; k < first; ++k, g += 2) addPair(k, k, g, g + 1);
    const unsigned perBand = mainMapper->GetNumParamsPerBand();
    const unsigned bands = mainMapper->GetNumBands();
    // Replaces the placeholder mapping from the initializer list. This has to come before the loop
    // below, whose unqualified GetBandParamIndex calls use the new mapping.
    static_cast<MultibandParamMapper&>(*this) = MultibandParamMapper(bands, g, perBand + auxMapper->GetNumParamsPerBand());
    for (unsigned i = 0; i < bands; ++i) {
      // Restarts at g for each band because the mapper takes an index within the first band and
      // the band number separately.
      unsigned t = g;
      for (unsigned l = 0; l < perBand; ++l, t += 2)
        addPair(mainMapper->GetBandParamIndex(i, first + l), auxMapper->GetBandParamIndex(i, first + l),
                GetBandParamIndex(i, t), GetBandParamIndex(i, t + 1));
    }
  } else {
    for (unsigned k = 0; k < main.GetNumParams(); ++k, g += 2) addPair(k, k, g, g + 1);
    static_cast<MultibandParamMapper&>(*this) = MultibandParamMapper(GetNumBuses(), g, 0);
  }
  finishParamRegistration();
}

AuxProcessingElementWrapper::~AuxProcessingElementWrapper() = default;

// The processing side aligns to the mode that runs; the UI side reports the
// mode its parameter asks for.
unsigned AuxProcessingElementWrapper::ComputeLatency(ElementThreadID thread) {
  const unsigned main = elements_[0]->GetLatency(thread);
  const unsigned mode = thread == kDSPThread ? activeMode_ : GetEnumParam(kUIThread, 0);
  // Without a split only the main element runs, so the aux latency must not count. With latencies
  // of 10 and 25, "Stereo" reports 10 and the split modes 25.
  if (mode == 0 || GetNumChannels() != 2) return main;
  return std::max(main, elements_[1]->GetLatency(thread));
}

unsigned AuxProcessingElementWrapper::ComputeMaxLatency() {
  return std::max(elements_[0]->GetMaxLatency(), elements_[1]->GetMaxLatency());
}

void AuxProcessingElementWrapper::ClearDelays() {
  for (Path& path : paths_)
    for (PathDelays& bus : path.buses) {
      for (DelayLine& d : bus.dry) d.Reset();
      for (DelayLine& d : bus.wet) d.Reset();
    }
}

// Drops a running fade and adopts a pending mode at once, since there is no continuing output to
// fade.
void AuxProcessingElementWrapper::ResetDSP() {
  for (const auto& e : elements_) e->Reset();
  ClearDelays();
  fade_ = Fade::kIdle;
  processedSinceReset_ = false;
  if (pendingMode_ != activeMode_) SwitchMode();
}

void AuxProcessingElementWrapper::SwitchMode() {
  if (pendingMode_ == activeMode_) return;
  // Has to be taken before activeMode_ changes, because ComputeLatency reads it. The host is
  // notified only if the two values differ.
  const unsigned before = ComputeLatency(kDSPThread);
  activeMode_ = pendingMode_;
  // The lines still hold samples of the previous split, which would otherwise sound in the new
  // one.
  ClearDelays();
  if (ComputeLatency(kDSPThread) != before)
    if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
}

// Switches directly when nothing has been processed since the reset or when all fade lengths are
// zero. A request during a fade-out does not restart it: SwitchMode reads the pending mode at the
// end, so the latest choice wins.
void AuxProcessingElementWrapper::RequestModeSwitch() {
  if (!processedSinceReset_ || fadeOutSamples_ + holdSamples_ + fadeInSamples_ == 0) {
    SwitchMode();
    fade_ = Fade::kIdle;
    return;
  }
  if (fade_ == Fade::kIdle || fade_ == Fade::kIn) {
    fade_ = Fade::kOut;
    fadePosition_ = 0;
  }
}

void AuxProcessingElementWrapper::Process(unsigned frames, float** channels) {
  // The block is rendered before the gain is applied, so a switch reached partway through it
  // affects rendering from the next call on.
  ElementDispatcher::Process(frames, channels);
  processedSinceReset_ = true;
  if (fade_ == Fade::kIdle || channels == nullptr) return;
  const unsigned count = GetNumChannels();
  for (unsigned i = 0; i < frames; ++i) {
    float gain = 1.0f;
    // The stages are tested in sequence rather than as alternatives, so a finished stage passes on
    // within the same sample and a stage of zero length uses none. The length checks also keep a
    // zero length out of the divisions.
    if (fade_ == Fade::kOut) {
      if (fadePosition_ >= fadeOutSamples_) {
        SwitchMode();
        fade_ = Fade::kHold;
        fadePosition_ = 0;
      } else {
        // Four samples give gains of 1, 0.75, 0.5 and 0.25; the mode switches on the fifth.
        gain = 1.0f - float(fadePosition_++) / float(fadeOutSamples_);
      }
    }
    if (fade_ == Fade::kHold) {
      if (fadePosition_ >= holdSamples_) {
        fade_ = Fade::kIn;
        fadePosition_ = 0;
      } else {
        ++fadePosition_;
        gain = 0.0f;
      }
    }
    if (fade_ == Fade::kIn) {
      if (fadePosition_ >= fadeInSamples_) {
        fade_ = Fade::kIdle;
        gain = 1.0f;
      } else {
        // Starts at zero, so four samples give 0, 0.25, 0.5 and 0.75 before the fade goes idle at
        // full gain.
        gain = float(fadePosition_++) / float(fadeInSamples_);
      }
    }
    for (unsigned c = 0; c < count; ++c) channels[c][i] *= gain;
  }
}

// Sized for the largest block, to which ProcessBusBlock limits its request; 512 frames of 4-byte
// floats need 8192 bytes.
unsigned AuxProcessingElementWrapper::GetExtraPoolMemorySize() {
  return GetNumChannels() == 2 ? SplitScratchBytes(GetMaxBlockSize()) : 0u;
}

// Runs one path's element on `signal` and keeps a copy of its input in
// `spare`; afterwards `signal` holds the path's output (the element's, or the
// copy when the path is bypassed) delayed by the common latency.
void AuxProcessingElementWrapper::RunPath(unsigned which, unsigned bus, unsigned frames, bool bypassed,
                                          float** signal, float** spare) {
  PathDelays& delays = paths_[which].buses[bus];
  const unsigned common = ComputeLatency(kDSPThread);
  const unsigned own = elements_[which]->GetLatency(kDSPThread);
  // If main has a latency of 10 and aux 25, main's output waits 15 more samples and aux's none,
  // while both input copies wait 25. The comparison keeps the unsigned difference from wrapping.
  const unsigned compensation = common > own ? common - own : 0;
  for (unsigned c = 0; c < 2; ++c) {
    // The copy must precede ProcessBus, which works in place on `signal`.
    std::copy(signal[c], signal[c] + frames, spare[c]);
    delays.dry[c].SetDelaySamples(common);
    delays.wet[c].SetDelaySamples(compensation);
  }
  elements_[which]->ProcessBus(bus, frames, signal);
  for (unsigned c = 0; c < 2; ++c) {
    delays.wet[c].Process(frames, signal[c]);
    // Runs even when the path is not bypassed, so the delayed copy has its history ready when
    // bypass is turned on. The element likewise keeps running during bypass.
    delays.dry[c].Process(frames, spare[c]);
  }
  if (bypassed)
    for (unsigned c = 0; c < 2; ++c) std::copy(spare[c], spare[c] + frames, signal[c]);
}

bool AuxProcessingElementWrapper::RunsWholeSignal() const {
  if (elements_.empty() || !elements_[0]->RunsWholeSignal()) return false;
  // The same conditions under which ProcessBusBlock uses the main element alone; aux has no say
  // then.
  if (activeMode_ == 0 || GetNumChannels() != 2 || GetHost() == nullptr) return true;
  return elements_.size() > 1 && elements_[1]->RunsWholeSignal();
}

void AuxProcessingElementWrapper::ProcessBusBlock(unsigned bus, unsigned frames, float** channels) {
  ElementHost* host = GetHost();
  // A split needs exactly two channels and a host to lend the scratch memory.
  if (activeMode_ == 0 || GetNumChannels() != 2 || host == nullptr) {
    if (IsInputScanned()) elements_[0]->ProcessBusScanned(bus, frames, channels);
    else elements_[0]->ProcessBus(bus, frames, channels);
    return;
  }
  if (bus >= paths_[0].buses.size()) return;
  frames = std::min(frames, GetMaxBlockSize());
  if (frames == 0) return;
  // Main and aux inputs in scratch; the block's own channels hold each
  // path's input copy in turn, once the mix below has read them.
  const unsigned bytes = SplitScratchBytes(frames);
  float* scratch = static_cast<float*>(host->Allocate(bytes));
  // Four consecutive runs of `frames` floats: for 64 frames they start at 0, 64, 128 and 192.
  float* mainIn[2] = {scratch, scratch + frames};
  float* auxIn[2] = {scratch + 2 * frames, scratch + 3 * frames};
  const bool midSide = activeMode_ != 2;
  for (unsigned i = 0; i < frames; ++i) {
    const float l = channels[0][i];
    const float r = channels[1][i];
    // Halving here lets the join use a plain sum and difference: 0.8 and 0.2 become mid 0.5 and
    // side 0.3, which give back 0.8 and 0.2.
    const float m = midSide ? (l + r) * 0.5f : l;
    const float s = midSide ? (l - r) * 0.5f : r;
    // Each element receives its signal on both channels.
    mainIn[0][i] = mainIn[1][i] = m;
    auxIn[0][i] = auxIn[1][i] = s;
  }
  // The input has been fully read, so `channels` is free as spare space. The second call
  // overwrites the first one's copy, which RunPath has already moved into `signal` if it was
  // needed.
  RunPath(0, bus, frames, bypassMain_, mainIn, channels);
  RunPath(1, bus, frames, bypassAux_, auxIn, channels);
  // Solo mutes after both paths have run, so elements and delays stay current. Main is read back
  // from its first channel alone, but aux from the first in "Mid/Side" and the second in
  // "Left/Right", hence two fills for aux.
  if (soloAux_) std::fill(mainIn[0], mainIn[0] + frames, 0.0f);
  if (soloMain_) {
    std::fill(auxIn[0], auxIn[0] + frames, 0.0f);
    std::fill(auxIn[1], auxIn[1] + frames, 0.0f);
  }
  for (unsigned i = 0; i < frames; ++i) {
    if (midSide) {
      const float m = mainIn[0][i];
      const float d = auxIn[0][i];
      channels[0][i] = m + d;
      channels[1][i] = m - d;
    } else {
      channels[0][i] = mainIn[0][i];
      channels[1][i] = auxIn[1][i];
    }
  }
  host->Free(scratch, bytes);
}

}  // namespace DSP
