/*
 * Limits audio to a threshold and then lifts it to the margin, in place in the host's buffers. A
 * block passes the optional spectral shaper, one gain path (soft, hard or the main limiter), the
 * optional safety limiter, the makeup gain and a final clamp, while the metering delegate is given
 * the input and the gains. Parameter callbacks turn settings into coefficients, ceilings and the
 * fixed block size ahead of the sample loops. The shaper and both limiters must exist before the
 * parameters are registered, since the callbacks dereference them. The reported latency is worked
 * out separately from the processing, so a change to a ring length or a stage has to be made in
 * both places.
 */
#include "dsp/modules/MaximizerProcessor.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "dsp/blocks/LimEnvelopePsycho.h"

#include "dsp/element/ElementHost.h"

namespace DSP {
namespace Shared {
namespace ZAV {

namespace {

// The position in each list is the parameter value: index 3, "ZAV II", is kZAV2. A new entry also
// needs the enum and the upper end of the range passed to registerEnumParam to grow with it.
const char* const kModeItems[] = {"Soft", "Hard", "ZAV", "ZAV II", "ZAV III"};
const char* const kThresholdMeterItems[] = {"Histogram", "Gain Reduction"};
const char* const kDrawModeItems[] = {"Attached", "Detached"};
const char* const kAmountConfigItems[] = {"Scale Threshold"};
const char* const kMeterViewItems[] = {"Mini-Spectrum", "Dither Shape", "Dither Gain"};
const char* const kMaxCharacterItems[] = {"Off", "1", "2", "3"};

// The factor is ln(10) / 20, so -20 dB gives 0.1. Anything under -400 dB becomes an exact zero.
float DbToLinear(float db) { return db < -400.0f ? 0.0f : float(std::exp(double(db) * 0.115129255)); }

// One-pole coefficient of a time constant of v/2 ms.
float PairCoefficient(float ms, float fs) {
  // 100 ms at 48 kHz is 50 ms, or 2400 samples, giving exp(-1/2400), about 0.99958. A time of zero
  // or less gives 0, which makes the smoother follow its target at once and avoids the division by
  // zero.
  return ms <= 0.0f ? 0.0f : float(std::exp(-1000.0 / (double(ms) * 0.5 * fs)));
}

// The longest block the stages see: the host's, or the fixed block of whole
// hops that the psychoacoustic release and the spectral shaper run on.
unsigned ProcessingBlock(unsigned hostMaxBlock, float fs) {
  return std::max(hostMaxBlock, unsigned(std::lcm(SpectralShaper::hopFor(fs), LimEnvelopePsycho::hopFor(fs))));
}

}  // namespace

Maximizer::Maximizer(ElementHost* host, float sampleRate, ChannelConfig config)
    : Maximizer(host, sampleRate, config, Config()) {}

Maximizer::Maximizer(ElementHost* host, float sampleRate, ChannelConfig config, const Config& settings)
    : ElementDispatcher(host, String("Maximizer"), config, 0, 0, sampleRate, 1),
      maxCharacter_(settings.maxCharacter),
      reducedOversampling_(settings.reducedOversampling),
      fixedMaxCharacter_(settings.fixedMaxCharacter) {
  std::shared_ptr<MaximizerMeteringDelegate> delegate = settings.meteringDelegate;
  if (!delegate) {
    // The default delegate is set up while shaper_, main_ and safety_ are still null and no
    // parameter is registered. Its init may therefore use the base class and the passed settings,
    // but not these stages.
    auto made = std::make_shared<DefaultMeteringDelegate>();
    DefaultMeteringDelegate::Config dc;
    dc.levelPeakHoldMs = settings.levelPeakHoldMs;
    dc.gainReductionPeakHoldMs = settings.gainReductionPeakHoldMs;
    dc.levelPeakReleaseMs = settings.levelPeakReleaseMs;
    dc.maxCharacter = settings.maxCharacter;
    dc.reducedOversampling = settings.reducedOversampling;
    dc.fixedMaxCharacter = settings.fixedMaxCharacter;
    dc.name = String("Maximizer");
    dc.gainReductionPeakReleaseMs = 100.0f;
    made->init(this, ProcessingBlock(GetMaxBlockSize(), GetSampleRate()), dc, this);
    delegate = made;
  }
  init(delegate);
}

Maximizer::~Maximizer() = default;

// Order matters here: buffers and stages first, then the parameters whose callbacks write to them,
// then a pass that pushes the defaults into the stages, and last the block size, which depends on
// the mode and the shaper's hop.
void Maximizer::init(std::shared_ptr<MaximizerMeteringDelegate> delegate) {
  const unsigned channels = GetNumChannels();
  const float fs = GetSampleRate();
  // 1. Soft and hard stages.
  decay_ = float(std::pow(0.03, 1.0 / (0.05 * fs)));
  // Both rings are written, advanced and then read at the new position, which holds the oldest
  // sample. They delay by one less than their length, 63 and 199 samples, together the 262 that
  // ComputeLatency reports for "Soft" and "Hard".
  detectRing_.assign(channels, std::vector<float>(64, 0.0f));
  outputRing_.assign(channels, std::vector<float>(200, 0.0f));
  // The window holds negated gains, so filling it with -1 means unity gain until real targets
  // arrive.
  gainWindow_.Init(200, -1.0f);
  scratchSample_.assign(channels, 0.0f);
  env_ = 0.0f;
  g_ = 1.0f;
  // 2. Spectral shaper.
  shaper_.reset(new SpectralShaper());
  shaper_->init(channels, fs);
  // 3. Limiters.
  main_.reset(new ZAVLimiter(0, reducedOversampling_));
  // The last stage detects over the whole band: what it passes, any
  // reconstruction of the output reads.
  safety_.reset(new ZAVLimiter(1, reducedOversampling_, true));
  main_->setCeiling(0.0f);
  safety_->setCeiling(-0.01f);
  const float rate = std::floor(fs);
  // Both limiters are sized for this block, and processZAV and processSafety never hand them a
  // longer one.
  processBlock_ = ProcessingBlock(GetMaxBlockSize(), fs);
  main_->init(channels, processBlock_, rate);
  chunkPtrs_.assign(channels, nullptr);
  safety_->init(channels, processBlock_, rate);
  // 4. Fixed latency over the whole "Character" range.
  if (fixedMaxCharacter_) main_->setMaxCharacter(maxCharacter_ * 0.15f);
  // 5. Safety stage.
  safety_->setCharacter(0.5f);
  safety_->setTransientShaping(false);
  safety_->setTransientMode(false);
  safety_->setPsychoacoustic(false);
  safety_->setStereoLink(100.0f);
  safety_->setTruePeak(true);
  safety_->cubicInterpolation = true;
  // 6.
  delegate_ = delegate;

  // 7. Parameters.
  registerFloatParam(kModuleAmount, String("Module Amount"), value_range<float>(0.0f, 200.0f), 100.0f,
                     &moduleAmount_, [this](float) { updateThreshold(); });
  registerFloatParam(kThreshold, String("Threshold"), value_range<float>(-20.0f, 0.0f), 0.0f, &threshold_,
                     [this](float) { updateThreshold(); })
      .SetUnitKind(12);
  registerFloatParam(kMargin, String("Margin"), value_range<float>(-20.0f, 0.0f), 0.0f, &margin_,
                     [this](float) { updateMakeup(); })
      .SetUnitKind(7);
  registerFloatParam(kRatio, String("Ratio"), value_range<float>(1.0f, 25.0f), 20.0f, &ratio_);
  registerFloatParam(kAttack, String("Attack"), value_range<float>(10.0f, 500.0f), 100.0f, &attack_,
                     [this](float v) { attackA_ = PairCoefficient(v, GetSampleRate()); });
  registerFloatParam(kRelease, String("Release"), value_range<float>(10.0f, 500.0f), 100.0f, &release_,
                     [this](float v) { releaseR_ = PairCoefficient(v, GetSampleRate()); })
      .SetUnitKind(20);
  registerFloatParam(kCharacter, String("Character"), value_range<float>(0.0f, 10.0f), 4.0f, &character_,
                     [this](float) { updateCharacter(); });
  registerFloatParam(kStereoLink, String("Stereo Link"), value_range<float>(0.0f, 100.0f), 100.0f, &stereoLink_,
                     [this](float v) { main_->setStereoLink(v); });
  registerFloatParam(kTransientShaping, String("Transient Shaping"), value_range<float>(0.0f, 200.0f), 0.0f,
                     &transientShaping_, [this](float v) { main_->setTransientAmount(v * 0.01f); });
  registerBoolParam(kBypass, String("Bypass"), false, &bypass_, [this](bool) { updateGranularity(); });
  registerBoolParam(kSoloMute, String("Solo Mute"), false, &soloMute_, [this](bool) { updateGranularity(); });
  registerBoolParam(kEnableStereoLinking, String("Enable Stereo Linking"), false, &enableStereoLinking_,
                    [this](bool v) { main_->setStereoLinking(v); });
  registerBoolParam(kEnableTransientShaping, String("Enable Transient Shaping"), false, &enableTransientShaping_,
                    [this](bool v) {
                      // Transient shaping is one of the inputs of the main limiter's latency, so
                      // the host has to be told; updateGranularity does that as its last step.
                      main_->setTransientShaping(v);
                      updateGranularity();
                    });
  registerBoolParam(kPreventIntersampleClipping, String("Prevent Intersample Clipping"), false,
                    &preventIntersample_, [this](bool v) {
                      main_->setTruePeak(v);
                      // The safety limiter does not run while the option is off, so it still holds
                      // audio and gain from the last time it was on. Clearing it keeps that old
                      // signal out of the output.
                      if (v) safety_->reset();
                      notifyLatency();
                    });
  registerBoolParam(kCubicInterpolation, String("Enable cubic interpolation for intersample peak detection"), true,
                    &cubic_, [this](bool v) {
                      main_->cubicInterpolation = v;
                      safety_->cubicInterpolation = v;
                    });
  registerEnumParam(kMode, String("Mode"), value_range<unsigned>(0, 4), kZAV, kModeItems, &mode_,
                    [this](unsigned) { updateMode(); });
  registerEnumParam(kThresholdMeterMode, String("Threshold Meter Mode"), value_range<unsigned>(0, 1), 1,
                    kThresholdMeterItems, &thresholdMeterMode_)
      .SerializeToConfig();
  registerEnumParam(kGainReductionDrawMode, String("Gain Reduction Draw Mode"), value_range<unsigned>(0, 1), 1,
                    kDrawModeItems, &drawMode_)
      .SerializeToConfig();
  registerEnumParam(kModuleAmountConfig, String("Module Amount Config"), value_range<unsigned>(0, 0), 0,
                    kAmountConfigItems, &amountConfig_, [this](unsigned) { updateThreshold(); });
  registerEnumParam(kMeterView, String("Meter View"), value_range<unsigned>(0, 2), 2, kMeterViewItems,
                    &meterView_);
  registerEnumParam(kMaxCharacter, String("Max Character"), value_range<unsigned>(0, 3), 1, kMaxCharacterItems,
                    &maxCharacterChoice_, [this](unsigned) { updateCharacter(); });
  registerBoolParam(kLowLatency, String("Low-latency mode"), false, &lowLatency_, [this](bool v) {
    // Both limiters switch together because ComputeLatency passes the one flag to both of its
    // latency terms.
    main_->setLowLatency(v);
    safety_->setLowLatency(v);
    notifyLatency();
  });
  registerBoolParam(kEnableSpectralShaping, String("Enable spectral shaping"), false, &enableSpectral_,
                    [this](bool) {
                      updateGranularity();
                      notifyLatency();
                    });
  registerFloatParam(kSpectralShapingAmount, String("Spectral shaping amount"), value_range<float>(0.0f, 100.0f),
                     50.0f, &spectralAmount_, [this](float v) { shaper_->amount = v; });
  registerFloatParam(kSpectralShapingSmoothing, String("Spectral shaping frequency smoothing"),
                     value_range<float>(0.0f, 100.0f), 50.0f, &spectralSmoothing_,
                     [this](float v) { shaper_->setFrequencySmoothing(v * 0.01f); });
  finishParamRegistration();

  // The processing objects agree with the registered defaults from the start.
  attackA_ = PairCoefficient(attack_, fs);
  releaseR_ = PairCoefficient(release_, fs);
  main_->setStereoLink(stereoLink_);
  main_->setTransientAmount(transientShaping_ * 0.01f);
  main_->setStereoLinking(enableStereoLinking_);
  main_->setTransientShaping(enableTransientShaping_);
  main_->setTruePeak(preventIntersample_);
  main_->cubicInterpolation = cubic_;
  main_->setTransientMode(mode_ == kZAV2);
  main_->setPsychoacoustic(mode_ == kZAV3);
  shaper_->amount = spectralAmount_;
  shaper_->setFrequencySmoothing(spectralSmoothing_ * 0.01f);
  updateThreshold();
  updateCharacter();
  // Reserves the largest block updateGranularity can ask for. Its result is no fixed block, one of
  // the two hops, or their least common multiple, so later mode changes stay within this size.
  ReserveFixedBlockSize(std::lcm(shaper_->hop(), Shared::ZAV::LimEnvelopePsycho::hopFor(GetSampleRate())));
  // No stage's output depends on how the hops are grouped into calls, so
  // every ready hop runs in one call.
  SetFixedBlockRuns(true);
  updateGranularity();
}

// An inactive module leaves the buffer untouched in ProcessDSP, hence undelayed, and
// ComputeLatency returns 0 to match. A change to one of the three must be carried to the others.
bool Maximizer::IsActive(ElementThreadID thread) const noexcept {
  return !(GetBoolParam(thread, kBypass) || GetBoolParam(thread, kSoloMute));
}

// "Module Amount" scales the threshold in dB and the result is held to -20..0. An amount of 150
// with a threshold of -8 gives -12 dB; 200 with -15 would give -30 and is held at -20. The gain
// made from it is thus never below 0.1, so dividing by it or taking its level is well defined.
float Maximizer::effectiveThreshold() const {
  const float t = GetFloatParam(kDSPThread, kModuleAmount) * 0.01f * GetFloatParam(kDSPThread, kThreshold);
  return std::min(0.0f, std::max(-20.0f, t));
}

// Sets every value that depends on the threshold together, so that the stages and the makeup gain
// agree. With a threshold of -12 and a margin of -1, peaks are held at -12 dB and the makeup is
// +11 dB, a factor of about 3.55. The safety limiter sits 0.01 dB lower than the main one.
void Maximizer::updateThreshold() {
  const float t = effectiveThreshold();
  thresholdGain_ = DbToLinear(t);
  makeup_ = DbToLinear(GetFloatParam(kDSPThread, kMargin) - t);
  shaper_->ceiling = thresholdGain_;
  main_->setCeiling(t);
  safety_->setCeiling(t - 0.01f);
}

// The margin only moves the makeup gain; the stages work at the threshold and need no update.
void Maximizer::updateMakeup() { makeup_ = DbToLinear(GetFloatParam(kDSPThread, kMargin) - effectiveThreshold()); }

void Maximizer::updateCharacter() {
  const float c = GetFloatParam(kDSPThread, kCharacter);
  // At the default "Character" of 4 this is 0.8^1.5 + 0.1, about 0.82.
  shaper_->setSpeed(std::pow(0.2f * c, 1.5f) + 0.1f);
  main_->setCharacter(c * 0.15f);
  // 1.5 is the top of the scaled "Character" range (10 * 0.15) and stays in force for "Off". At
  // "Character" 4, scaled to 0.6, the choices "1", "2" and "3" give 0.87, 0.6 and 0.12. Choice "1"
  // also reaches 1.5 when "Character" is 10.
  float m = 1.5f;
  switch (GetEnumParam(kDSPThread, kMaxCharacter)) {
    case 1:
      m = c * 0.15f * 0.7f + 0.45f;
      break;
    case 2:
      m = c * 0.15f;
      break;
    case 3:
      m = c * 0.15f * 0.2f;
      break;
    default:
      break;
  }
  main_->setPsychoMaxCharacter(m);
  // With a fixed maximum, ComputeLatency ignores the current "Character", so turning the knob
  // changes nothing for the host.
  if (!fixedMaxCharacter_) notifyLatency();
}

void Maximizer::updateMode() {
  const unsigned mode = GetEnumParam(kDSPThread, kMode);
  // "Soft" and "Hard" leave the transient mode as it was, since the main limiter does not run in
  // them; each of the other modes sets it again on entry.
  if (mode == kZAV || mode == kZAV3) main_->setTransientMode(false);
  if (mode == kZAV2) main_->setTransientMode(true);
  main_->setPsychoacoustic(mode == kZAV3);
  // The modes share env_, g_ and the rings but use them differently, so the new mode has to start
  // from cleared state.
  Reset();
  updateGranularity();
  notifyLatency();
}

void Maximizer::updateGranularity() {
  // The spectral shaper and the psychoacoustic mode work in whole hops.
  const bool active = IsActive(kDSPThread);
  // While bypassed or muted no stage needs whole hops, so the fixed block is dropped and its G - 1
  // samples of delay go with it.
  const bool shaping = GetBoolParam(kDSPThread, kEnableSpectralShaping) && active;
  const bool psycho = GetEnumParam(kDSPThread, kMode) == kZAV3 && active;
  SetFixedBlockSize(granularity(shaping, psycho, GetSampleRate()));
  notifyLatency();
}

// Takes plain flags so that ComputeLatency can ask for the values of any thread while
// updateGranularity asks for the DSP thread's. Hops of 256 and 384, for example, would give 768; a
// single active stage gives its own hop.
unsigned Maximizer::granularity(bool shaping, bool psycho, float fs) {
  const unsigned a = shaping ? SpectralShaper::hopFor(fs) : 1u;
  const unsigned b = psycho ? Shared::ZAV::LimEnvelopePsycho::hopFor(fs) : 1u;
  const unsigned g = std::lcm(a, b);
  return g > 1 ? g : 0u;
}

void Maximizer::notifyLatency() {
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
}

unsigned Maximizer::ComputeLatency(ElementThreadID thread) {
  if (!IsActive(thread)) return 0;
  const unsigned mode = GetEnumParam(thread, kMode);
  const float fs = GetSampleRate();
  // The shaper's delay plus the rebuffering to the fixed hop.
  const bool shaping = GetBoolParam(thread, kEnableSpectralShaping);
  const unsigned G = granularity(shaping, mode == kZAV3, fs);
  // Collecting a block of G samples holds the first one back by G - 1, so a block of 768 adds 767
  // samples.
  const unsigned S = (shaping ? SpectralShaper::latencyFor(fs) : 0u) + (G ? G - 1 : 0u);
  const bool tp = GetBoolParam(thread, kPreventIntersampleClipping);
  const bool low = GetBoolParam(thread, kLowLatency);
  const unsigned l1 =
      tp ? ZAVLimiter::latencyFor(true, true, false, false, false, reducedOversampling_, fs, maxCharacter_ * 0.15f, low,
                                  true)
         : 0u;
  if (mode == kSoft || mode == kHard) return 262 + l1 + S;
  // A fixed maximum keeps the latency constant while "Character" moves; otherwise it follows the
  // current value, and updateCharacter notifies the host.
  const float k = fixedMaxCharacter_ ? maxCharacter_ * 0.15f : GetFloatParam(thread, kCharacter) * 0.15f;
  unsigned l0 = ZAVLimiter::latencyFor(tp, false, mode == kZAV2, mode == kZAV3,
                                       GetBoolParam(thread, kEnableTransientShaping), reducedOversampling_, fs, k, low);
  return l0 + l1 + S;
}

unsigned Maximizer::ComputeMaxLatency() {
  const float fs = GetSampleRate();
  // Transient mode counted too: "ZAV II" has the longest look-ahead here.
  return ZAVLimiter::latencyFor(true, false, true, true, true, reducedOversampling_, fs, maxCharacter_ * 0.15f,
                                false) +
         ZAVLimiter::latencyFor(true, true, false, false, false, reducedOversampling_, fs, maxCharacter_ * 0.15f,
                                false, true) +
         SpectralShaper::latencyFor(fs) + granularity(true, true, fs) - 1;
}

// Room for the gain buffer of ProcessDSP, at 4 bytes per float for each frame and channel: 8192
// stereo frames take 65536 bytes. If that buffer grows, this has to grow too.
unsigned Maximizer::GetExtraPoolMemorySize() { return std::max(8192u, processBlock_) * GetNumChannels() * 4u; }

void Maximizer::ResetDSP() {
  env_ = 0.0f;
  g_ = 1.0f;
  for (auto& r : detectRing_) std::fill(r.begin(), r.end(), 0.0f);
  for (auto& r : outputRing_) std::fill(r.begin(), r.end(), 0.0f);
  // Refilled with unity, as in init; leftover targets would hold the gain of "Hard" down for up to
  // 200 samples after a reset.
  gainWindow_.Init(200, -1.0f);
  std::fill(scratchSample_.begin(), scratchSample_.end(), 0.0f);
  detectPos_ = 0;
  outputPos_ = 0;
  shaper_->reset();
  main_->reset();
  safety_->reset();
  if (delegate_) delegate_->Reset();
}

void Maximizer::ProcessDSP(unsigned n, float** ch) {
  if (!IsActive(kDSPThread)) return;
  const unsigned channels = GetNumChannels();
  ElementHost* host = GetHost();
  const unsigned bytes = n * channels * unsigned(sizeof(float));
  // When gains is null the gain path, safety limiter, makeup and clamp are all skipped; metering
  // of the input and the shaper do not depend on it.
  float* gains = (host && bytes) ? static_cast<float*>(host->Allocate(bytes)) : nullptr;
  if (delegate_) delegate_->OnInput(n, ch);
  // The shaper runs only on whole hops, which the fixed block size set by updateGranularity
  // provides. It comes before the limiter so that the limiter catches the peaks of the shaped
  // signal.
  if (GetBoolParam(kDSPThread, kEnableSpectralShaping) && n % shaper_->hop() == 0) shaper_->process(ch, n);
  if (gains) {
    switch (GetEnumParam(kDSPThread, kMode)) {
      case kSoft:
        processSoft(n, ch, gains);
        break;
      case kHard:
        processHard(n, ch, gains);
        break;
      default:
        processZAV(n, ch, gains);
        break;
    }
    // Every stage works at the threshold; the intersample stage follows any
    // of them, then the makeup gain lifts the threshold to the margin.
    if (GetBoolParam(kDSPThread, kPreventIntersampleClipping)) processSafety(n, ch);
    // The makeup must follow the limiters, whose ceilings are set relative to the threshold;
    // applied earlier, it would be limited away again.
    const float M = makeup_;
    for (unsigned c = 0; c < channels; ++c)
      for (unsigned i = 0; i < n; ++i) ch[c][i] *= M;
    // A safety net at the margin: only the 20:1 slope of "Soft" reaches it
    // by design; the count shows when anything else does.
    const float ceiling = DbToLinear(GetFloatParam(kDSPThread, kMargin));
    uint64_t changed = 0;
    for (unsigned c = 0; c < channels; ++c)
      for (unsigned i = 0; i < n; ++i) {
        const float v = ch[c][i];
        // The argument order matters for NaN: by IEEE comparison the inner max returns -ceiling,
        // so a NaN leaves as a finite sample and is counted as changed.
        const float clamped = std::min(ceiling, std::max(-ceiling, v));
        changed += clamped != v;
        ch[c][i] = clamped;
      }
    clampCount_ += changed;
    // The gains are those of the selected path alone, without the safety limiter's reduction or
    // the makeup. The delegate has to finish with them in this call, because the buffer is freed
    // next.
    if (delegate_) delegate_->OnGain(n, {gains, n * channels});
    host->Free(gains, bytes);
  }
}

// Peak limiter with a 20:1 slope and one gain for all channels, which keeps the stereo image in
// place. A sample is measured 63 samples after it enters and leaves 199 samples later, so the gain
// starts to fall about 4 ms (at 48 kHz) before the peak is heard.
void Maximizer::processSoft(unsigned n, float** ch, float* gains) {
  const unsigned channels = GetNumChannels();
  const float T = thresholdGain_;
  const float a = attackA_, r = releaseR_;
  const float tDb = LevelTables::ToDb(T);
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned c = 0; c < channels; ++c) detectRing_[c][detectPos_] = ch[c][i];
    // The mask works because the ring has 64 entries, a power of two.
    detectPos_ = (detectPos_ + 1) & 63u;
    float p = 0.0f;
    for (unsigned c = 0; c < channels; ++c) {
      scratchSample_[c] = detectRing_[c][detectPos_];
      p = std::max(p, std::fabs(scratchSample_[c]));
    }
    if (p >= env_) {
      env_ = p;
    } else {
      // decay_ takes the envelope down to 3 % in 50 ms, which is 2400 samples at 48 kHz. Rises are
      // instant, so env_ is never below the current peak.
      env_ *= decay_;
      if (p > env_) env_ = p;
    }
    // (env / T)^-0.95 by table.
    const float q = env_ >= T && env_ > 0.0f ? LevelTables::FromDb(-0.95f * (LevelTables::ToDb(env_) - tDb)) : 1.0f;
    // Over the threshold the target removes 95 % of the excess: 10 dB over asks for 9.5 dB of
    // reduction and leaves 0.5 dB. The release branch heads for unity, not for q; once g_ has
    // passed q, the next sample turns back to the attack branch.
    if (g_ > q)
      g_ = g_ * a + q * (1.0f - a);
    else
      g_ = g_ * r + (1.0f - r);
    for (unsigned c = 0; c < channels; ++c) outputRing_[c][outputPos_] = scratchSample_[c];
    outputPos_ = outputPos_ + 1 == 200 ? 0 : outputPos_ + 1;
    for (unsigned c = 0; c < channels; ++c) ch[c][i] = outputRing_[c][outputPos_] * g_;
    gains[i] = g_;
  }
}

// Works like processSoft with the same delays, but aims exactly at the threshold and holds the
// smallest target over the look-ahead.
void Maximizer::processHard(unsigned n, float** ch, float* gains) {
  const unsigned channels = GetNumChannels();
  const float T = thresholdGain_;
  const float r = releaseR_;
  const float ea = std::exp(-0.01f);
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned c = 0; c < channels; ++c) detectRing_[c][detectPos_] = ch[c][i];
    detectPos_ = (detectPos_ + 1) & 63u;
    float p = 0.0f;
    for (unsigned c = 0; c < channels; ++c) {
      scratchSample_[c] = detectRing_[c][detectPos_];
      p = std::max(p, std::fabs(scratchSample_[c]));
    }
    if (p >= env_) {
      env_ = p;
    } else {
      // Snapping tiny values to zero ends the decay in silence instead of letting it run on into
      // ever smaller numbers.
      env_ = env_ > 1e-9f ? env_ * decay_ : 0.0f;
      if (p > env_) env_ = p;
    }
    // With a threshold gain of 0.5, an envelope of 0.8 gives 0.625, which brings a peak of 0.8
    // back to 0.5.
    const float q = env_ >= T && env_ > 0.0f ? T / env_ : 1.0f;
    // The window covers the current target and the 199 before it, and the output ring delays by
    // 199. The target of the sample now leaving is therefore still in the window; a shorter window
    // or a longer ring would let peaks through.
    const float v = -gainWindow_.Process(-q);
    const float s = g_ > v ? g_ * ea + v * (1.0f - ea) : g_ * r + (1.0f - r);
    // Capping the smoothed gain at v keeps every output sample at or below the threshold, even
    // while the release is rising.
    g_ = std::min(v, s);
    for (unsigned c = 0; c < channels; ++c) outputRing_[c][outputPos_] = scratchSample_[c];
    outputPos_ = outputPos_ + 1 == 200 ? 0 : outputPos_ + 1;
    for (unsigned c = 0; c < channels; ++c) ch[c][i] = outputRing_[c][outputPos_] * g_;
    gains[i] = g_;
  }
}

void Maximizer::processZAV(unsigned n, float** ch, float* gains) {
  const unsigned channels = GetNumChannels();
  // The limiter's gain read-out holds one of its blocks; the blocks here are
  // at most the processing block (a fixed block of whole hops in "ZAV III").
  const unsigned chunk = std::max(1u, processBlock_);
  if (chunkPtrs_.size() < channels) return;  // sized at construction
  float** part = chunkPtrs_.data();
  for (unsigned start = 0; start < n; start += chunk) {
    const unsigned k = std::min(chunk, n - start);
    for (unsigned c = 0; c < channels; ++c) part[c] = ch[c] + start;
    main_->process(part, k, part);
    for (unsigned c = 0; c < channels; ++c) {
      // gains holds one row of n values per channel, so the row offset uses the full n, not the
      // chunk length k.
      float* g = gains + size_t(c) * n + start;
      // Channel 0 is converted first in every chunk, so its row is ready to copy when the limiter
      // shares one gain.
      if (c > 0 && main_->gainReductionShared())
        std::copy(gains + start, gains + start + k, g);  // the first channel's row, converted once
      else
        LevelTables::FromNegatedDbRow(main_->gainReduction(c), g, k);
    }
  }
}

// Runs in place in the same chunks as processZAV, but takes no gain read-out, so its reduction
// does not reach the gains given to the delegate.
void Maximizer::processSafety(unsigned n, float** ch) {
  const unsigned channels = GetNumChannels();
  const unsigned chunk = std::max(1u, processBlock_);
  if (chunkPtrs_.size() < channels) return;
  float** part = chunkPtrs_.data();
  for (unsigned start = 0; start < n; start += chunk) {
    for (unsigned c = 0; c < channels; ++c) part[c] = ch[c] + start;
    safety_->process(part, std::min(chunk, n - start), part);
  }
}

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
