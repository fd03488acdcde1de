/*
 * Runs a multiband exciter: for one band at a time, ProcessDSP pre-filters the input, optionally
 * upsamples it, shapes it by a curve or a triode model, then removes DC, post-filters, delays and
 * mixes the result with a latency-matched dry signal. Parameter callbacks keep each Band's gains
 * and constants current, so the audio path only reads them. Filter changes from the UI side travel
 * as SetFilterParamsCommand with coefficients already designed. Triode models are built on a
 * separate thread and reach the processing side through the atomic incoming_ and retired_ slots,
 * swapped only at the start of a block.
 */
#include "dsp/modules/ExciterElement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/blocks/DCBlocker.h"
#include "dsp/element/RingRun.h"
#include "dsp/blocks/IIRFilter.h"
#include "dsp/kernels/OversampledFilterbank.h"
#include "math/Simd.h"

namespace DSP {
namespace Shared {
namespace Exciter {

namespace {
const char* const kModeLabels[] = {"Analog", "Retro", "Tape", "Tube", "Warm", "Mixed", "Triode", "Dual Triode"};
// A power of two: 1 / 128 is exact in float, so fade_ reaches 1 after exactly 128 samples.
const unsigned kFadeSteps = 128;

unsigned RoundHalfAway(double v) { return v <= 0 ? 0u : unsigned(std::floor(v + 0.5)); }

// The coefficient order is b0, b1, b2, a0, a1, a2, so this section starts as a pass-through.
std::unique_ptr<IIRFilter> MakeSection() {
  double identity[6] = {1, 0, 0, 1, 0, 0};
  return std::unique_ptr<IIRFilter>(new IIRFilter(2, identity, 1, 1, 1));
}
}  // namespace

// ---- Unit sections ----

namespace {
// Compares bit patterns, so +0 and -0 count as different, which a float comparison would hide.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

uint32_t Bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Whether every value is finite; with negativeZero, also none is -0.
TAVRO_SIMD_KERNEL bool AllPlain(const float* x, unsigned n, bool negativeZero) {
  typedef int32_t I8 __attribute__((vector_size(32)));
  // aligned(4) lets x start at any float rather than a 32-byte boundary, and may_alias permits
  // reading floats as integers.
  typedef int32_t I8U __attribute__((vector_size(32), aligned(4), may_alias));
  // Without negativeZero, zero repeats the infinity pattern. The exponent test already catches
  // that, so the second comparison then adds nothing.
  const int32_t exponent = 0x7F800000, zero = negativeZero ? int32_t(0x80000000u) : exponent;
  I8 odd[2] = {};
  unsigned i = 0;
  for (; i + 16 <= n; i += 16)
    for (int k = 0; k < 2; ++k) {
      const I8 b = *reinterpret_cast<const I8U*>(x + i + 8 * k);
      odd[k] |= ((b & exponent) == exponent) | (b == zero);
    }
  const I8 both = odd[0] | odd[1];
  uint32_t any = 0;
  for (int k = 0; k < 8; ++k) any |= uint32_t(both[k]);
  for (; i < n; ++i) {
    const uint32_t b = Bits(x[i]);
    any |= uint32_t((b & 0x7F800000u) == 0x7F800000u) | uint32_t(b == uint32_t(zero));
  }
  return !any;
}
}  // namespace

// Only a single second-order section can count as unit. The taps are compared after rounding to
// float, as the bits decide whether the output can equal the input exactly; a tap of -0 does not
// qualify.
void UnitSectionSkip::TapsSet(const IIRFilter& section) {
  if (section.Order() != 2 || section.Sections() != 1) {
    unit_ = false;
    return;
  }
  double c[6];
  section.CopyCoefficients(c);
  unit_ = SameBits(float(c[0]), 1.0f) && SameBits(float(c[1]), 0.0f) && SameBits(float(c[2]), 0.0f) &&
          SameBits(float(c[4]), 0.0f) && SameBits(float(c[5]), 0.0f);
}

// True means that running the section would give x back bit for bit: unit taps, states of +0, and
// input that is finite and free of -0, since -0 + 0 comes out as +0. Otherwise the facts about the
// input are noted here rather than in Ran, because the section may run in place and overwrite x.
bool UnitSectionSkip::Skips(const float* x, unsigned n) {
  if (unit_ && zero_ && AllPlain(x, n, true)) return true;
  inputFinite_ = AllPlain(x, n, false);
  endsNonzero_ = unit_ && n >= 3 && x[n - 3] != 0.0f && x[n - 2] != 0.0f && x[n - 1] != 0.0f;
  return false;
}

// Must follow each run that Skips did not avert. finite_ can only fall here: an infinite or NaN
// sample may live on in the states, so zero_ then stays false through later runs too.
void UnitSectionSkip::Ran(const float* y, unsigned n) {
  finite_ = finite_ && inputFinite_ && AllPlain(y, n, false);
  // At unit taps three finite nonzero inputs in a row leave both states +0
  // from any finite states.
  zero_ = unit_ && finite_ && endsNonzero_;
}

// ---- Delay line ----

ExciterDelayLine::ExciterDelayLine(unsigned length) : buffer_(std::max(1u, length), 0.0f) {}

// A delay that does not fit the buffer is ignored. Before the first Process it takes effect at
// once; afterwards it waits for the next block and fades in, and a newer value replaces one still
// waiting.
void ExciterDelayLine::SetDelay(unsigned delay) {
  const unsigned length = unsigned(buffer_.size());
  if (delay >= length) return;
  if (!started_) {
    delay_ = delay;
    // Adding length before subtracting keeps the unsigned sum from wrapping: length 10, write 3
    // and delay 5 give read 8.
    read_ = (write_ + length - delay) % length;
    return;
  }
  pending_ = delay;
  hasPending_ = true;
}

// Empties the line but keeps delay_ and started_. A pending delay is dropped, so a new one has to
// be set after this call, not before it.
void ExciterDelayLine::Clear() {
  std::fill(buffer_.begin(), buffer_.end(), 0.0f);
  hasPending_ = false;
  fade_ = 1.0f;
  const unsigned length = unsigned(buffer_.size());
  read_ = (write_ + length - delay_) % length;
}

void ExciterDelayLine::Process(unsigned n, float* data) {
  if (n == 0) return;
  started_ = true;
  const unsigned length = unsigned(buffer_.size());
  unsigned i = 0;
  // Sample by sample while a delay change fades in.
  for (; i < n && (hasPending_ || fade_ < 1.0f); ++i) {
    // The write comes before the read so that a delay of 0 returns the current sample.
    buffer_[write_] = data[i];
    if (hasPending_) {
      hasPending_ = false;
      // read_ still points at the old delay's sample here, so oldRead_ carries on from it while
      // read_ jumps to the new one.
      oldRead_ = read_;
      delay_ = pending_;
      read_ = (write_ + length - delay_) % length;
      fade_ = 0.0f;
    }
    float y = buffer_[read_];
    if (fade_ < 1.0f) {
      const float old = buffer_[oldRead_];
      // fade_ starts at 0, so the first faded sample is entirely the old tap; 64 samples later the
      // two are mixed evenly.
      y = old + (y - old) * fade_;
      fade_ += 1.0f / float(kFadeSteps);
      oldRead_ = (oldRead_ + 1) % length;
    }
    data[i] = y;
    write_ = (write_ + 1) % length;
    read_ = (read_ + 1) % length;
  }
  if (i < n) RunRing(buffer_.data(), length, write_, read_, data + i, n - i);
}

// ---- Band and channel state ----

struct Exciter::Channel {
  // With band delay the line holds 10 ms plus 2 samples, 482 at 48 kHz, so the longest delay of
  // 480 fits. The shaper buffers hold kFactor times a block for oversampled runs. The dryDelay
  // length is provisional: the Exciter constructor replaces the line once the maximum latency is
  // known.
  Channel(unsigned maxBlock, float fs, bool bandDelay, ElementHost*)
      : wetDelay(bandDelay ? RoundHalfAway(0.01 * fs) + 2 : 1),
        post(MakeSection()),
        pre(MakeSection()),
        shaperOut(size_t(maxBlock) * kFactor, 0.0f),
        shaperIn(size_t(maxBlock) * kFactor, 0.0f),
        mixScratch(size_t(maxBlock) * kFactor, 0.0f),
        wet(maxBlock, 0.0f),
        dryDelay(33) {
    post->ReserveScratch(maxBlock);
    pre->ReserveScratch(maxBlock);
  }
  ExciterDelayLine wetDelay;
  ExciterCurveState curve;
  std::unique_ptr<IIRFilter> post, pre;
  std::vector<float> shaperOut, shaperIn, mixScratch, wet;
  float mixTarget = 0, mix = 0, mixCoefficient = 1;
  bool firstBlock = true;
  ExciterDelayLine dryDelay;
  // Borrowed pointers into the active_ payloads, index 0 for the base rate and 1 for the
  // oversampled rate. They stay null until AdoptPayloads sets them.
  Triode* triode[2] = {nullptr, nullptr};
  DualTriode* dualTriode[2] = {nullptr, nullptr};
  // triode in, dual-triode in, triode out, dual-triode out
  float smoother[4] = {1, 1, 1, 1};
  uint8_t phase = 0;
  UnitSectionSkip preSkip, postSkip;
};

struct Exciter::Band {
  // RegisterParams hands out the addresses of these fields except mixFraction's neighbour mode, so
  // a Band must not move once registered; bands_ holds it by pointer.
  float amount = 0, mixPercent = 0, delayMs = 0, y = 0.5f, x = 0.5f;
  float mixFraction = 0;
  unsigned mode = kModeTube;
  ExciterGains gains;
  ExciterCurveConstants constants;
  // Upper limit of the band in Hz, half the sample rate until SetCrossoverFrequencies changes it.
  // It feeds only warmCoefficient.
  float upperEdge;
  float g10;
  float fs;
  std::vector<std::unique_ptr<Channel>> channels;
  // The channels' wet signals, together.
  std::unique_ptr<DCBlocker> dcBlocker;
  Band(float sampleRate, unsigned numChannels, unsigned maxBlock, ElementHost* host)
      : upperEdge(0.5f * sampleRate),
        fs(sampleRate),
        dcBlocker(new DCBlocker(int(numChannels), int(maxBlock), host, sampleRate, 5.0f)) {
    // Per-sample step of a 10 ms glide for the triode gains, about 0.0021 at 48 kHz.
    g10 = float(1.0 - std::exp(-1.0 / (0.01 * double(sampleRate))));
    constants.Compute(fs, upperEdge);
  }
  void Recompute() {
    gains.Compute(amount, x, y);
    constants.Compute(fs, upperEdge);
    // Before the first block since a reset there is no sound to glide from:
    // the tube gains start where a reset in this state puts them.
    for (auto& ch : channels)
      if (ch->firstBlock) {
        ch->smoother[0] = gains.triodeIn;
        ch->smoother[1] = gains.dualTriodeIn;
        ch->smoother[2] = gains.triodeOut;
        ch->smoother[3] = gains.dualTriodeOut;
      }
  }
};

// ---- Construction ----

Exciter::Exciter(ElementHost* host, float sampleRate, ChannelConfig config, std::shared_ptr<ExciterMemoryCache> cache,
                 Options options)
    : ElementDispatcher(host, String("Exciter"), config, 0, 0, sampleRate, options.bandCount),
      MultibandParamMapper(options.bandCount, 9, 5),
      bandCount_(options.bandCount),
      hasPreFilter_(options.preFilter),
      hasPostFilter_(options.postFilter),
      hasBandDelay_(options.bandDelay),
      hasTubeModels_(options.tubeModels && options.bandCount <= 4) {
  incoming_[0] = incoming_[1] = nullptr;
  retired_[0] = retired_[1] = nullptr;
  const unsigned channels = GetNumChannels();
  maxBlock_ = host ? host->GetMaxBlockSize() : GetMaxBlockSize();
  for (unsigned b = 0; b < bandCount_; ++b) {
    std::unique_ptr<Band> band(new Band(sampleRate, channels, maxBlock_, host));
    for (unsigned c = 0; c < channels; ++c)
      band->channels.emplace_back(new Channel(maxBlock_, sampleRate, hasBandDelay_, host));
    band->gains.Compute(0, 0.5f, 0.5f);
    bands_.push_back(std::move(band));
  }
  wetTable_.assign(channels, nullptr);
  shaperInTable_.assign(channels, nullptr);
  shaperOutTable_.assign(channels, nullptr);
  if (hasPostFilter_) {
    if (options.postFilterDesignSet) {
      // Each side keeps its own design object, and DesignFilter picks one by thread.
      postDesignDSP_ = options.postFilterDesignSet->GetDesign(sampleRate);
      postDesignUI_ = options.postFilterDesignSet->GetSecondaryDesign(sampleRate);
    } else {
      postDesignDSP_ = std::make_shared<IIRDesign>(sampleRate);
      postDesignUI_ = std::make_shared<IIRDesign>(sampleRate);
    }
  }
  if (hasPreFilter_) {
    if (options.preFilterDesignSet) {
      preDesignDSP_ = options.preFilterDesignSet->GetDesign(sampleRate);
      preDesignUI_ = options.preFilterDesignSet->GetSecondaryDesign(sampleRate);
    } else {
      preDesignDSP_ = std::make_shared<IIRDesign>(sampleRate);
      preDesignUI_ = std::make_shared<IIRDesign>(sampleRate);
    }
  }
  for (unsigned b = 0; b < bandCount_; ++b)
    oversamplers_.emplace_back(new OversampleInt(int(channels), int(maxBlock_), kFactor, kOversamplerTaps,
                                                 sampleRate, 9.0f));
  // One more than the largest latency, because SetDelay refuses a delay equal to the buffer
  // length.
  const unsigned dryLength = ComputeMaxLatency() + 1;
  for (auto& band : bands_)
    for (auto& ch : band->channels) ch->dryDelay = ExciterDelayLine(dryLength);
  // Parameters bind to fields inside the bands and their callbacks walk bands_, so the bands and
  // their channels must exist by now.
  RegisterParams();
  // hasTubeModels_ is false above 4 bands, since a payload holds just four rows of models.
  if (hasTubeModels_) {
    std::vector<ModelRequest> requests;
    ModelRequest base;
    base.element = this;
    base.rate = sampleRate;
    base.channels = int(channels);
    requests.push_back(base);
    // One request per rate the shaper can run at. This rate must equal the product that
    // SetCalculationPayload compares with, or the finished payload is dropped.
    ModelRequest high = base;
    high.rate = sampleRate * float(kFactor);
    requests.push_back(high);
    calculationThread_.reset(new CalculationThread(this, options.modelFolder, options.modelFolder, cache.get(),
                                                   requests, options.modelGridSize));
    calculationThread_->Start();
  }
  // This has to wait for registration, because DesignFilter reads the parameters' UI-side values.
  if (hasPreFilter_) DesignFilter(0, kUIThread, preCoefficientsUI_);
  if (hasPostFilter_) DesignFilter(1, kUIThread, postCoefficientsUI_);
}

Exciter::~Exciter() {
  // The model being built is abandoned without a wait: the element may go
  // on the main loop, and a build at a high rate takes its time to notice.
  CalculationThread::LetGo(std::move(calculationThread_));
  // exchange empties each slot as it hands over the pointer, so a payload is deleted once.
  for (int r = 0; r < 2; ++r) {
    delete active_[r];
    delete incoming_[r].exchange(nullptr);
    delete retired_[r].exchange(nullptr);
  }
}

// Blocks until the model thread has ended. Models it delivered take effect at the next processed
// block, not on return.
void Exciter::WaitForModels() {
  if (calculationThread_) calculationThread_->Join();
}

// Each filter's frequency, gain and Q must keep consecutive indices in that order, and each trio
// must start at a multiple of 3: DesignFilter and SetFilterParamsCommand count up from the first
// index, and OnFilterUI uses index % 3 as the slot.
void Exciter::RegisterParams() {
  const value_range<float> freq(1000.0f, 20000.0f), gain(-12.0f, 0.0f), q(0.2f, 10.0f);
  registerFloatParam(kPreFrequency, String("Pre-Filter Frequency"), freq, 20000.0f, &preFrequency_,
                     [this](float) { OnFilterDSP(0); }, [this](float v) { OnFilterUI(kPreFrequency, v); })
      .SetUnits(String("Hz"));
  registerFloatParam(kPreGain, String("Pre-Filter Gain"), gain, 0.0f, &preGain_, [this](float) { OnFilterDSP(0); },
                     [this](float v) { OnFilterUI(kPreGain, v); })
      .SetUnits(String("dB"));
  registerFloatParam(kPreQ, String("Pre-Filter Q"), q, 10.0f, &preQ_, [this](float) { OnFilterDSP(0); },
                     [this](float v) { OnFilterUI(kPreQ, v); });
  registerFloatParam(kPostFrequency, String("Post-Filter Frequency"), freq, 20000.0f, &postFrequency_,
                     [this](float) { OnFilterDSP(1); }, [this](float v) { OnFilterUI(kPostFrequency, v); })
      .SetUnits(String("Hz"));
  registerFloatParam(kPostGain, String("Post-Filter Gain"), gain, 0.0f, &postGain_, [this](float) { OnFilterDSP(1); },
                     [this](float v) { OnFilterUI(kPostGain, v); })
      .SetUnits(String("dB"));
  registerFloatParam(kPostQ, String("Post-Filter Q"), q, 10.0f, &postQ_, [this](float) { OnFilterDSP(1); },
                     [this](float v) { OnFilterUI(kPostQ, v); });
  registerEnumParam(kMode, String("Mode"), value_range<unsigned>(0, kModeCount - 1), kModeTube, kModeLabels, &mode_,
                    [this](unsigned m) { OnMode(m); });
  registerBoolParam(kOversample, String("Oversample"), false, &oversample_, [this](bool v) { OnOversample(v); })
      .DontSerialize();
  registerFloatParam(kMixSmoothing, String("Mix Smoothing Time"), value_range<float>(0.0f, 1.0f), 0.0f,
                     &mixSmoothing_, [this](float t) { OnMixSmoothing(t); })
      .SetUnits(String("s"));
  for (unsigned b = 0; b < bandCount_; ++b) {
    Band& band = *bands_[b];
    const String n = String("%1");
    // b is captured by value, since the callbacks run after this loop has ended.
    registerFloatParam(GetBandParamIndex(b, kAmount), String("Band %1 Amount").Arg(int(b + 1)),
                       value_range<float>(0.0f, 15.0f), 0.0f, &band.amount, [this, b](float v) { OnAmount(b, v); });
    registerFloatParam(GetBandParamIndex(b, kMix), String("Band %1 Mix").Arg(int(b + 1)),
                       value_range<float>(0.0f, 100.0f), 100.0f, &band.mixPercent,
                       [this, b](float v) { OnMix(b, v); })
        .SetUnits(String("%"));
    registerFloatParam(GetBandParamIndex(b, kY), String("Band %1 Y").Arg(int(b + 1)), value_range<float>(0.0f, 1.0f),
                       0.5f, &band.y, [this, b](float) { OnXY(b); });
    registerFloatParam(GetBandParamIndex(b, kX), String("Band %1 X").Arg(int(b + 1)), value_range<float>(0.0f, 1.0f),
                       0.5f, &band.x, [this, b](float) { OnXY(b); });
    if (hasBandDelay_)
      registerFloatParam(GetBandParamIndex(b, kDelay), String("Band %1 Delay").Arg(int(b + 1)),
                         value_range<float>(0.0f, 10.0f), 0.0f, &band.delayMs, [this, b](float v) { OnDelay(b, v); })
          .SetUnits(String("ms"));
  }
  finishParamRegistration();
}

// ---- Filters ----

void Exciter::DesignFilter(unsigned filter, ElementThreadID thread, std::vector<double>& out) {
  IIRDesign* design = filter == 0 ? (thread == kDSPThread ? preDesignDSP_ : preDesignUI_).get()
                                  : (thread == kDSPThread ? postDesignDSP_ : postDesignUI_).get();
  // A filter that was not enabled has no design object; out then keeps what it held.
  if (!design) return;
  const unsigned first = filter == 0 ? kPreFrequency : kPostFrequency;
  const float f = GetFloatParam(thread, first);
  const float g = GetFloatParam(thread, first + 1);
  const float q = GetFloatParam(thread, first + 2);
  BiquadCoeffs c;
  design->DesignShelf(c, f, g, SlopeForQ(q));
  out.assign({c.b0, c.b1, c.b2, c.a0, c.a1, c.a2});
}

void Exciter::ApplyFilterCoefficients(unsigned filter, const double* coefficients) {
  for (auto& band : bands_)
    for (auto& ch : band->channels) {
      IIRFilter& section = *(filter == 0 ? ch->pre : ch->post);
      // The skip test reads the taps back from the section, so they must be set before TapsSet
      // runs.
      section.SetCoefficients(coefficients, true);
      (filter == 0 ? ch->preSkip : ch->postSkip).TapsSet(section);
    }
}

// The path for changes that arrive on the DSP side: the shelf is designed right here from the
// member values, whereas SetFilterParamsCommand brings its coefficients ready made.
void Exciter::OnFilterDSP(unsigned filter) {
  if (filter == 0 ? !hasPreFilter_ : !hasPostFilter_) return;
  IIRDesign* design = (filter == 0 ? preDesignDSP_ : postDesignDSP_).get();
  const float f = filter == 0 ? preFrequency_ : postFrequency_;
  const float g = filter == 0 ? preGain_ : postGain_;
  const float q = filter == 0 ? preQ_ : postQ_;
  BiquadCoeffs c;
  design->DesignShelf(c, f, g, SlopeForQ(q));
  const double coefficients[6] = {c.b0, c.b1, c.b2, c.a0, c.a1, c.a2};
  ApplyFilterCoefficients(filter, coefficients);
}

void Exciter::OnFilterUI(unsigned index, float value) {
  const unsigned filter = index < kPostFrequency ? 0 : 1;
  if (filter == 0 ? !hasPreFilter_ : !hasPostFilter_) return;
  checked_value<float> v[3];
  // Only the changed value is filled in; a gain, for example, goes to v[1]. The command takes the
  // other two from the current UI values.
  v[index % 3] = checked_value<float>(value);
  PostCommand(new SetFilterParamsCommand(this, v[0], v[1], v[2], filter));
}

void Exciter::SetPreFilterParams(checked_value<float> f, checked_value<float> g, checked_value<float> q) {
  PostCommand(new SetFilterParamsCommand(this, f, g, q, 0));
}

void Exciter::SetPostFilterParams(checked_value<float> f, checked_value<float> g, checked_value<float> q) {
  PostCommand(new SetFilterParamsCommand(this, f, g, q, 1));
}

// Runs on the UI side. The new values are stored before DesignFilter is called, because it reads
// all three back from the UI parameters, including those not given. Each valid value marks its
// parameter as pending until ExecuteDSP has run.
SetFilterParamsCommand::SetFilterParamsCommand(Exciter* element, checked_value<float> frequency,
                                               checked_value<float> gain, checked_value<float> q, unsigned filter)
    : element_(element), filter_(filter) {
  values_[0] = frequency;
  values_[1] = gain;
  values_[2] = q;
  const unsigned first = filter == 0 ? Exciter::kPreFrequency : Exciter::kPostFrequency;
  for (unsigned k = 0; k < 3; ++k) {
    if (!values_[k].valid()) continue;
    element_->AddPendingCommand(first + k);
    element_->SetFloatParamUIValueQuietly(first + k, values_[k].get());
  }
  std::vector<double>& ui = filter == 0 ? element_->preCoefficientsUI_ : element_->postCoefficientsUI_;
  element_->DesignFilter(filter, kUIThread, ui);
  coefficients_ = ui;
}

// The coefficients are empty if the filter was never designed. Nothing is applied then, yet the
// pending marks are still removed, so each AddPendingCommand has its match.
bool SetFilterParamsCommand::ExecuteDSP() {
  const unsigned first = filter_ == 0 ? Exciter::kPreFrequency : Exciter::kPostFrequency;
  if (coefficients_.size() == 6) {
    for (unsigned k = 0; k < 3; ++k)
      if (values_[k].valid()) element_->SetFloatParamDSPValueQuietly(first + k, values_[k].get());
    element_->ApplyFilterCoefficients(filter_, coefficients_.data());
  }
  for (unsigned k = 0; k < 3; ++k)
    if (values_[k].valid()) element_->RemovePendingCommand(first + k);
  return false;
}

// Redesigns from the UI values unless all three of a filter's parameters have commands pending,
// since those commands designed the coefficients when they were built.
void Exciter::OnParamsChanged(bool changed) {
  if (!changed) return;
  if (hasPreFilter_ &&
      !(HasPendingCommands(kPreFrequency) && HasPendingCommands(kPreGain) && HasPendingCommands(kPreQ)))
    DesignFilter(0, kUIThread, preCoefficientsUI_);
  if (hasPostFilter_ &&
      !(HasPendingCommands(kPostFrequency) && HasPendingCommands(kPostGain) && HasPendingCommands(kPostQ)))
    DesignFilter(1, kUIThread, postCoefficientsUI_);
}

// ---- Other callbacks ----

void Exciter::OnMode(unsigned mode) {
  // The processing thread never waits for the model thread here; the
  // tube modes pass the band through until their models arrive.
  for (auto& band : bands_) {
    band->mode = mode;
    band->Recompute();
  }
}

void Exciter::OnOversample(bool) {
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
  // The dry path gets the oversampler's latency, or 0 with oversampling off, so that it lines up
  // with the wet path in the mix.
  const unsigned latency = ComputeLatency(kDSPThread);
  for (auto& band : bands_)
    for (auto& ch : band->channels) {
      // Clear must come first: once the line has run, SetDelay only leaves a pending value, and
      // Clear would drop it.
      ch->dryDelay.Clear();
      ch->dryDelay.SetDelay(latency);
    }
}

void Exciter::OnMixSmoothing(float t) {
  // A time of 0 gives k = 1, which jumps instead of gliding. For 0.1 s at 48 kHz, k = 1 - exp(-1 /
  // 4800), about 0.00021.
  const float k = t > 0 ? float(1.0 - std::exp(-1.0 / (double(t) * double(GetSampleRate())))) : 1.0f;
  for (auto& band : bands_)
    for (auto& ch : band->channels) ch->mixCoefficient = k;
}

void Exciter::OnAmount(unsigned b, float v) {
  if (b >= bandCount_) return;
  Band& band = *bands_[b];
  // At amount 0 the shaper only copies, so the blocker is set fully dry; at other amounts it is
  // fully wet.
  band.dcBlocker->SetWetPercent(v != 0.0f ? 100.0f : 0.0f);
  band.dcBlocker->SetDryPercent(v != 0.0f ? 0.0f : 100.0f);
  band.Recompute();
}

void Exciter::OnMix(unsigned b, float v) {
  if (b >= bandCount_) return;
  Band& band = *bands_[b];
  band.mixFraction = v * 0.01f;
  for (auto& ch : band.channels) {
    ch->mixTarget = band.mixFraction;
    // Before the first block there is no sound to glide from, so the mix starts on its target.
    if (ch->firstBlock) ch->mix = band.mixFraction;
  }
}

void Exciter::OnXY(unsigned b) {
  if (b < bandCount_) bands_[b]->Recompute();
}

void Exciter::OnDelay(unsigned b, float v) {
  if (b >= bandCount_ || !hasBandDelay_) return;
  // For example, 2.5 ms at 48 kHz gives 120 samples.
  const unsigned d = RoundHalfAway(double(v) * 0.001 * double(GetSampleRate()));
  for (auto& ch : bands_[b]->channels)
    if (ch->wetDelay.GetLength() > d) ch->wetDelay.SetDelay(d);
}

// Each frequency is the upper edge of one band, and the band after them ends at half the sample
// rate: 200 and 2000 Hz at 48 kHz give edges of 200, 2000 and 24000. A count that needs more bands
// than exist is ignored as a whole.
void Exciter::SetCrossoverFrequencies(unsigned count, const float* frequencies) {
  if (count + 1 > bandCount_) return;
  for (unsigned i = 0; i < count; ++i) bands_[i]->upperEdge = frequencies[i];
  bands_[count]->upperEdge = 0.5f * GetSampleRate();
  for (auto& band : bands_) band->constants.Compute(band->fs, band->upperEdge);
}

// ---- Latency, reset ----

unsigned Exciter::ComputeLatency(ElementThreadID thread) {
  if (!GetBoolParam(thread, kOversample) || oversamplers_.empty()) return 0;
  return oversamplers_[std::min<unsigned>(currentBand_, bandCount_ - 1)]->GetLatency();
}

// ComputeLatency must not exceed this: the dry lines are sized from it and ignore a longer delay.
unsigned Exciter::ComputeMaxLatency() { return (kOversamplerTaps + 2 - 2) / kFactor; }

unsigned Exciter::GetExtraPoolMemorySize() {
  const unsigned c = GetNumChannels();
  return 4 * maxBlock_ * c + c + 8 * c + DCBlocker::GetScratchBytes(c, maxBlock_);
}

void Exciter::ResetDSP() {
  for (auto& band : bands_) {
    band->dcBlocker->Reset();
    for (auto& ch : band->channels) {
      // Starting at 1 makes WarmEnvelopePower begin at about 1. From 0 it would be floored at
      // 0.001 and begin near 126, giving the first samples a burst of the squared term.
      ch->curve.warmEnvelope = 1.0f;
      ch->curve.tapeGain = 1.0f;
      ch->wetDelay.Clear();
      if (hasPostFilter_) {
        ch->post->Reset();
        ch->postSkip.Cleared();
      }
      if (hasPreFilter_) {
        ch->pre->Reset();
        ch->preSkip.Cleared();
      }
      ch->phase = 0;
      ch->mix = ch->mixTarget;
      // With firstBlock set again, mix and gain changes made before the next block apply at once.
      ch->firstBlock = true;
      ch->smoother[0] = band->gains.triodeIn;
      ch->smoother[1] = band->gains.dualTriodeIn;
      ch->smoother[2] = band->gains.triodeOut;
      ch->smoother[3] = band->gains.dualTriodeOut;
    }
  }
  for (CalculationPayload* p : active_) {
    if (!p) continue;
    for (auto& row : p->triodes)
      for (auto& m : row) m->Reset();
    for (auto& row : p->dualTriodes)
      for (auto& m : row) m->Reset();
  }
  for (auto& o : oversamplers_) o->Reset();
}

// ---- Models ----

std::unique_ptr<CalculationPayload> Exciter::MakeCalculationPayload(const ModelSet& set, int channels) {
  if (!set.IsComplete()) return nullptr;
  std::unique_ptr<CalculationPayload> p(new CalculationPayload);
  p->triodes.resize(4);
  p->dualTriodes.resize(4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < channels; ++c) {
      // Each band and channel gets its own copy, because a model carries state from sample to
      // sample and must not mix two signals.
      p->triodes[r].push_back(std::make_shared<Triode>(*set.triode));
      p->dualTriodes[r].push_back(std::make_shared<DualTriode>(*set.dualTriode));
    }
  return p;
}

// Takes ownership. A payload of another rate or shape is freed on return; the shape check matters
// because AdoptPayloads indexes rows and channels without testing them.
void Exciter::SetCalculationPayload(std::unique_ptr<CalculationPayload> payload, float rate) {
  if (!payload) return;
  int slot;
  if (rate == GetSampleRate()) slot = 0;
  else if (rate == GetSampleRate() * float(kFactor)) slot = 1;
  else return;
  const size_t channels = GetNumChannels();
  if (payload->triodes.size() != 4 || payload->dualTriodes.size() != 4) return;
  for (int r = 0; r < 4; ++r)
    if (payload->triodes[r].size() != channels || payload->dualTriodes[r].size() != channels) return;
  // Release what the processing side has let go, then offer the new payload;
  // the processing side adopts it at the start of its next block.
  delete retired_[slot].exchange(nullptr);
  // An earlier offer that was never adopted comes back from the exchange and is deleted here.
  delete incoming_[slot].exchange(payload.release());
}

// Called first in ProcessDSP, and frees nothing itself: the replaced payload goes into retired_
// for SetCalculationPayload or the destructor to delete. While one still waits there, a new offer
// stays in incoming_ until a later block.
void Exciter::AdoptPayloads() {
  for (int r = 0; r < 2; ++r) {
    if (retired_[r].load(std::memory_order_acquire) != nullptr) continue;
    CalculationPayload* p = incoming_[r].exchange(nullptr, std::memory_order_acq_rel);
    if (!p) continue;
    retired_[r].store(active_[r], std::memory_order_release);
    active_[r] = p;
  }
  // The old payload may be deleted as soon as it sits in retired_, so the channels' pointers must
  // be refreshed before any model runs.
  for (int r = 0; r < 2; ++r) {
    CalculationPayload* p = active_[r];
    if (!p) continue;
    for (unsigned b = 0; b < bandCount_ && b < 4; ++b)
      for (size_t c = 0; c < bands_[b]->channels.size(); ++c) {
        bands_[b]->channels[c]->triode[r] = p->triodes[b][c].get();
        bands_[b]->channels[c]->dualTriode[r] = p->dualTriodes[b][c].get();
      }
  }
}

// ---- Processing ----

void Exciter::ProcessBusBlock(unsigned bus, unsigned frames, float** channels) {
  if (bus < bandCount_) currentBand_ = bus;
  ProcessDSP(frames, channels);
}

void Exciter::RunSections(Band& band, bool post, unsigned n, float* const* in, float* const* out) {
  // The channels' sections run side by side; one that would give its input
  // back is left out.
  constexpr unsigned kLanes = 16;
  IIRFilter* filters[kLanes];
  const float* from[kLanes];
  float* to[kLanes];
  UnitSectionSkip* skips[kLanes];
  unsigned k = 0;
  // Runs the sections gathered so far, reports their output to Ran and starts a new group. With 18
  // channels and none skipped, the groups are 16 and 2.
  const auto flush = [&] {
    IIRFilter::ProcessSideBySide(filters, k, n, from, to);
    for (unsigned j = 0; j < k; ++j) skips[j]->Ran(to[j], n);
    k = 0;
  };
  for (size_t c = 0; c < band.channels.size(); ++c) {
    Channel& ch = *band.channels[c];
    UnitSectionSkip& skip = post ? ch.postSkip : ch.preSkip;
    if (skip.Skips(in[c], n)) {
      // A skipped section still owes its output when the buffers differ.
      if (out[c] != in[c]) std::memcpy(out[c], in[c], n * sizeof(float));
      continue;
    }
    filters[k] = (post ? ch.post : ch.pre).get();
    from[k] = in[c];
    to[k] = out[c];
    skips[k] = &skip;
    if (++k == kLanes) flush();
  }
  if (k) flush();
}

void Exciter::ProcessDSP(unsigned n, float** X) {
  AdoptPayloads();
  if (currentBand_ >= bandCount_ || n == 0) return;
  // The channel buffers hold maxBlock_ base-rate samples, so a longer block is processed only up
  // to there.
  n = std::min(n, maxBlock_);
  Band& band = *bands_[currentBand_];
  const unsigned C = unsigned(band.channels.size());
  const bool over = oversample_;
  const unsigned h = over ? n * kFactor : n;
  for (unsigned c = 0; c < C; ++c) {
    Channel& ch = *band.channels[c];
    if (band.amount > 0 || over) {
      // Adds a square wave of 1e-10, 128 samples up and 128 down. Silence then stays well above
      // the subnormal range, where recursive filters can run slowly, and the offsets cancel over a
      // full period. phase wraps at 256 and carries the wave across blocks.
      for (unsigned i = 0; i < n; ++i) X[c][i] += (uint8_t(ch.phase + i) < 128) ? 1e-10f : -1e-10f;
      ch.phase = uint8_t(ch.phase + n);
    }
    wetTable_[c] = ch.wet.data();
    shaperInTable_[c] = ch.shaperIn.data();
    shaperOutTable_[c] = ch.shaperOut.data();
  }
  // The pre-filter's output: the shaper's input at the base rate, the
  // oversampler's otherwise.
  float* const* preOut = over ? wetTable_.data() : shaperInTable_.data();
  RunSections(band, false, n, X, preOut);
  if (over) oversamplers_[currentBand_]->Upsample(n, wetTable_.data(), shaperInTable_.data());
  const int slot = over ? 1 : 0;
  for (unsigned c = 0; c < C; ++c) {
    Channel& ch = *band.channels[c];
    const float* in = ch.shaperIn.data();
    float* out = ch.shaperOut.data();
    if (band.mode == kModeTriode || band.mode == kModeDualTriode) {
      const bool dual = band.mode == kModeDualTriode;
      Triode* t = ch.triode[slot];
      DualTriode* d = ch.dualTriode[slot];
      if (band.amount <= 0 || (dual ? !d : !t)) {
        std::memcpy(out, in, h * sizeof(float));
      } else {
        // gi and go are working copies. The stored smoothers advance at the end of the block in
        // every mode, so a switch to a triode mode finds them already moving towards their
        // targets.
        float gi = ch.smoother[dual ? 1 : 0], go = ch.smoother[dual ? 3 : 2];
        const float ti = dual ? band.gains.dualTriodeIn : band.gains.triodeIn;
        const float to = dual ? band.gains.dualTriodeOut : band.gains.triodeOut;
        for (unsigned i = 0; i < h; ++i) {
          gi += (ti - gi) * band.g10;
          const float r = dual ? d->Process(in[i] * gi) : t->Process(in[i] * gi);
          go += (to - go) * band.g10;
          out[i] = r * go;
        }
      }
    } else {
      // Input, output and scratch are three separate buffers, as the Mixed mode requires.
      ShapeBlock(band.mode, band.amount, band.gains, band.constants, ch.curve, in, out, ch.mixScratch.data(), h);
    }
  }
  if (over) {
    oversamplers_[currentBand_]->Downsample(h, shaperOutTable_.data(), wetTable_.data());
    for (unsigned c = 0; c < C; ++c)
      for (unsigned i = 0; i < n; ++i)
        if (std::fabs(wetTable_[c][i]) < 1e-10f) wetTable_[c][i] = 0.0f;
  } else {
    for (unsigned c = 0; c < C; ++c) std::memcpy(wetTable_[c], shaperOutTable_[c], n * sizeof(float));
  }
  const float targets[4] = {band.gains.triodeIn, band.gains.dualTriodeIn, band.gains.triodeOut,
                            band.gains.dualTriodeOut};
  // X has already fed the wet path, so it can now hold the delayed dry signal until the mix
  // overwrites it.
  for (unsigned c = 0; c < C; ++c) band.channels[c]->dryDelay.Process(n, X[c]);
  // Some curves are lopsided or leave an offset at silence, so the blocker runs before the
  // post-filter and the mix.
  band.dcBlocker->Process(n, wetTable_.data());
  RunSections(band, true, n, wetTable_.data(), wetTable_.data());
  for (unsigned c = 0; c < C; ++c) {
    Channel& ch = *band.channels[c];
    float* W = ch.wet.data();
    if (hasBandDelay_) ch.wetDelay.Process(n, W);
    float m = ch.mix;
    const float t = ch.mixTarget, k = ch.mixCoefficient;
    unsigned i = 0;
    for (; i < n && m != t; ++i) {
      const float next = m + (t - m) * k;
      // When a step is too small to change the float, m is set to the target. Otherwise it would
      // stall short of it, by about 1.5e-4 for k = 0.0002 near 1, and this loop would run in every
      // later block.
      m = next == m ? t : next;
      X[c][i] = m * W[i] + (1.0f - m) * X[c][i];
    }
    // The mix has landed on its target.
    const float dry = 1.0f - m;
    for (; i < n; ++i) X[c][i] = m * W[i] + dry * X[c][i];
    ch.mix = m;
    // From here on, OnMix and Recompute let their values glide instead of jumping.
    ch.firstBlock = false;
    // Each smoother stops where a step no longer moves it: every later step
    // would repeat that one.
    for (int s = 0; s < 4; ++s) {
      float v = ch.smoother[s];
      const float t = targets[s], g = band.g10;
      for (unsigned i = 0; i < n; ++i) {
        const float next = v + (t - v) * g;
        if (next == v) break;
        v = next;
      }
      ch.smoother[s] = v;
    }
  }
}

}  // namespace Exciter
}  // namespace Shared
}  // namespace DSP
