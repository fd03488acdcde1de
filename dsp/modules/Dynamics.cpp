/*
 * Runs compressor, limiter and gate detectors over audio blocks and multiplies the channels by the
 * resulting smoothed gain, once for the whole signal or once per band. Record 0 holds the
 * single-band settings and records 1 upward hold the bands. A block passes through side-chain
 * preparation, level detection, table lookup, gain smoothing, the look-ahead and mix stage, and
 * then the meters. Gain tables and side-chain filter designs are normally computed on the
 * user-interface side and carried over by commands, which the processing side applies together
 * with the parameter value. Meter results reach other threads through atomics, one slot per
 * registered reader.
 */
#include "dsp/modules/Dynamics.h"

#include <algorithm>
#include <cmath>

#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementHost.h"
#include "dsp/modules/DynamicsBandKernels.h"

namespace DSP {
namespace Dynamics {

namespace {

// The position of each string is the stored parameter value, so the order has to match the mode
// constants and the literals compared in the code. For example, entry 1 of the vintage list,
// "Optical", is the value that usesVintageSlopes, releaseFactor and processBand test for.
const char* const kModeItems[] = {"Vintage", "Digital", "PDR"};
const char* const kVintageItems[] = {"Vintage", "Optical", "Solid-State"};
const char* const kDetectionItems[] = {"Peak", "RMS", "Envelope"};
const char* const kSlopeItems[] = {"6 dB", "12 dB", "24 dB", "48 dB"};
const char* const kFilterModeItems[] = {"None",        "Highpass",         "Highpass Flat", "Lowpass",
                                        "Lowpass Flat", "Highpasss/Lowpass", "Tilt"};
const char* const kMeterBandItems[] = {"Single Band", "Band 1", "Band 2", "Band 3", "Band 4"};
// Entry 0 means no source; usesSidechainSource treats any other index as a request for one.
const char* const kSourceItems[] = {"None", "External", "Band 1", "Band 2", "Band 3", "Band 4"};

// Rounds to the nearest whole number, so 47.5 becomes 48. Zero and negative values give 0, which
// keeps the conversion to unsigned within range.
unsigned RoundHalfAway(double v) { return v <= 0.0 ? 0u : unsigned(v + 0.5); }

// Bytes of one scratch buffer of x floats.
unsigned B(unsigned x) { return x ? 4 * x + 64 : 0; }

// Scratch memory from the host for one block, released in reverse order.
class Scratch {
 public:
  Scratch(ElementHost* host) : host_(host) {}
  ~Scratch() {
    while (count_ > 0) {
      --count_;
      host_->Free(blocks_[count_], bytes_[count_]);
    }
  }
  // Returns an aligned buffer that lives until this Scratch goes out of scope. The contents are
  // not cleared, so a row must be written before it is read. A request for 512 floats takes 4 *
  // 512 + 64 = 2112 bytes, of which alignment uses at most 15.
  float* Take(unsigned floats) {
    const unsigned bytes = B(floats);
    void* p = host_->Allocate(bytes);
    // The address as allocated is kept, not the aligned one handed out, because Free has to
    // receive the pointer and size that belong to the allocation.
    blocks_[count_] = p;
    bytes_[count_] = bytes;
    ++count_;
    // 16-byte alignment within the 64 spare bytes.
    uintptr_t a = (reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15);
    return reinterpret_cast<float*>(a);
  }

 private:
  ElementHost* host_;
  // Room for 16 blocks at a time. processBand takes at most ten: three level rows, the envelopes,
  // three compressor gain rows, the gate row, the limiter row and the applied gains.
  void* blocks_[16];
  unsigned bytes_[16];
  unsigned count_ = 0;
};

}  // namespace

// Carries tables built on the user-interface side; the processing side
// applies the parameter value without rebuilding and swaps the tables in.
class Dynamics::LoadTablesCommand : public DSPCommand {
 public:
  LoadTablesCommand(Dynamics* owner, unsigned record, unsigned index, bool isFloat, float value, unsigned enumValue,
                    std::unique_ptr<DynamicsTables> tables)
      : owner_(owner),
        record_(record),
        index_(index),
        isFloat_(isFloat),
        value_(value),
        enumValue_(enumValue),
        tables_(std::move(tables)) {
    // Marks the parameter as having a command under way from construction on; ExecuteDSP removes
    // exactly this mark when it is done, so the two calls must stay paired.
    owner_->AddPendingCommand(index_);
  }
  bool ExecuteDSP() override {
    // The flag has to be up while the value is set, because the parameter callbacks test it to
    // decide whether to rebuild the tables themselves. It is lowered straight after, so that later
    // direct changes do rebuild.
    owner_->loadingPrebuilt_ = true;
    if (isFloat_)
      owner_->SetFloatParam(kDSPThread, index_, value_);
    else
      owner_->SetEnumParam(kDSPThread, index_, enumValue_);
    owner_->loadingPrebuilt_ = false;
    // A record index equal to the number of records is the marker for a mode change and takes the
    // other branch.
    if (record_ < owner_->bands_.size()) {
      DynamicsTables& live = owner_->bands_[record_]->tables;
      // Swapping exchanges the contents without copying the tables, and leaves the old ones inside
      // this command. The swap comes after the value is set, so the new tables take effect with
      // the new setting, between two blocks.
      live.comp.swap(tables_->comp);
      live.comp2.swap(tables_->comp2);
      live.lim.swap(tables_->lim);
      live.gate.swap(tables_->gate);
    } else {
      // A mode change: one table set per record, in record order.
      for (size_t r = 0; r < owner_->bands_.size() && r < extra_.size(); ++r) {
        DynamicsTables& live = owner_->bands_[r]->tables;
        live.comp.swap(extra_[r]->comp);
        live.comp2.swap(extra_[r]->comp2);
        live.lim.swap(extra_[r]->lim);
        live.gate.swap(extra_[r]->gate);
      }
    }
    owner_->RemovePendingCommand(index_);
    return false;
  }
  bool ExecuteUI() override { return false; }

  // Filled by onTableSettingUI for mode changes only, before the command is posted; for a single
  // record it stays empty and tables_ is used.
  std::vector<std::unique_ptr<DynamicsTables>> extra_;

 private:
  Dynamics* owner_;
  unsigned record_, index_;
  bool isFloat_;
  float value_;
  unsigned enumValue_;
  std::unique_ptr<DynamicsTables> tables_;
};

// Carries a side-chain filter design made on the user-interface side; the
// processing side applies the value and loads the coefficients into every
// filter without designing.
class Dynamics::LoadSidechainDesignCommand : public DSPCommand {
 public:
  LoadSidechainDesignCommand(Dynamics* owner, unsigned index, bool isFloat, float value, unsigned enumValue,
                             std::vector<double> coefficients)
      : owner_(owner),
        index_(index),
        isFloat_(isFloat),
        value_(value),
        enumValue_(enumValue),
        coefficients_(std::move(coefficients)) {
    owner_->AddPendingCommand(index_);
  }
  bool ExecuteDSP() override {
    // Points at this command's own vector, so it is valid only during this call.
    // updateSidechainFilters sees it while the value is set and loads these coefficients instead
    // of designing; it must be null again before the command goes away.
    owner_->prebuiltSidechain_ = &coefficients_;
    if (isFloat_)
      owner_->SetFloatParam(kDSPThread, index_, value_);
    else
      owner_->SetEnumParam(kDSPThread, index_, enumValue_);
    owner_->prebuiltSidechain_ = nullptr;
    owner_->RemovePendingCommand(index_);
    return false;
  }
  bool ExecuteUI() override { return false; }

 private:
  Dynamics* owner_;
  unsigned index_;
  bool isFloat_;
  float value_;
  unsigned enumValue_;
  std::vector<double> coefficients_;
};

Dynamics::Dynamics(ElementHost* host, ChannelConfig config, float sampleRate)
    : Dynamics(host, config, sampleRate, Config()) {}

Dynamics::Dynamics(ElementHost* host, ChannelConfig config, float fs, const Config& settings)
    : Dynamics(host, config, fs, nullptr, nullptr, settings) {}

// The other constructors end here. The order matters: the bands are built first, since the
// parameters bind to variables inside them, then the parameters are registered, and at the end
// tables, time constants and excitation modes are derived from the defaults.
Dynamics::Dynamics(ElementHost* host, ChannelConfig config, float fs, std::shared_ptr<IIRDesignSet> designs,
                   std::shared_ptr<ExcitationLookupTable> excitationTable, const Config& settings)
    : ElementDispatcher(host, String("Dynamics"), config, 0, 0, fs, settings.numBands + 1),
      MultibandParamMapper(settings.numBands + 1, kGain, kBandParamEnd - kGain),
      config_(settings),
      designs_(std::move(designs)),
      excitationTable_(std::move(excitationTable)),
      numRecords_(settings.numBands + 1) {
  // One table serves the bands of this object; a caller that passes its own can share it between
  // several objects.
  if (!excitationTable_) excitationTable_ = std::make_shared<ExcitationLookupTable>();
  // The user-interface side designs with this object, so it does not touch the filters that the
  // processing side is running.
  curveDesign_ = SidechainFilter::AcquireDesign(1, designs_, fs);
  // Converts the hold time to samples: 10 ms at 48000 Hz gives 480.
  holdSamples_ = RoundHalfAway(config_.grHoldMs * fs / 1000.0);
  // Per-sample step of a one-pole decay. A release of 100 ms at 48000 Hz spans 4800 samples and
  // gives about 0.000208; a release of zero gives 1, a return in a single step.
  releaseCoefficient_ =
      config_.grReleaseMs > 0.0f ? float(1.0 - std::exp(-1.0 / (config_.grReleaseMs / 1000.0 * fs))) : 1.0f;
  const unsigned channels = GetNumChannels();
  for (unsigned r = 0; r < numRecords_; ++r) {
    bands_.emplace_back(new DynamicsBand());
    bands_.back()->Build(channels, GetMaxBlockSize(), fs, config_.hasCompressor, config_.hasLimiter, config_.hasGate,
                         designs_, excitationTable_);
  }
  for (unsigned r = 0; r < numRecords_; ++r) {
    DynamicsMeteringDelegate::Options o;
    o.minMaxStream = config_.meterOption;
    o.minMaxBlockMs = bufferSizeMs_;
    o.peakHoldMs = config_.grHoldMs;
    o.peakReleaseMs = config_.grReleaseMs;
    o.name = String("Dynamics Band %1").Arg(int(r));
    DynamicsBand& b = *bands_[r];
    b.meteringDelegate = std::make_shared<DynamicsMeteringDelegate>(this, GetMaxBlockSize(), o);
    // One metering object starts out in all three delegate roles. The setters further down can
    // replace each role separately without affecting the other two.
    b.blockDelegate = b.meteringDelegate;
    b.appliedGainDelegate = b.meteringDelegate;
    b.detectedLevelsDelegate = b.meteringDelegate;
  }

  registerFloatParam(kGlobalGain, String("Global Gain"), value_range<float>(-30.0f, 30.0f), 0.0f, &globalGainDb_,
                     [this](float v) { globalGain_ = GainCurves::LinearGain(v); });
  registerFloatParam(kGlobalMix, String("Global Mix"), value_range<float>(0.0f, 100.0f), 100.0f, &globalMix_);
  // A new look-ahead changes each band's delay and peak decay as well as the latency that
  // ComputeLatency derives from the same parameter, so the host is notified once the bands have
  // taken the value.
  registerFloatParam(kLookahead, String("Lookahead"), value_range<float>(0.0f, 10.0f), 1.0f, &lookahead_,
                     [this](float v) {
                       for (auto& b : bands_) {
                         b->SetLookahead(v);
                         b->peakDecay =
                             GainCurves::PeakDecay(v, b->s.compAttack, b->s.compRelease, b->s.compRatio, b->fs);
                       }
                       if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
                     });
  using SF = SidechainFilter;
  // Makes the user-interface callback of a side-chain parameter. The new value is ignored, since
  // onSidechainSettingUI reads all the filter settings again; only the index and the type are
  // needed to send the value along.
  auto sidechainUI = [this](unsigned index, bool isFloat) {
    return [this, index, isFloat](float) { onSidechainSettingUI(index, isFloat); };
  };
  registerFloatParam(kSidechainHPF, String("Sidechain HPF"), value_range<float>(20.0f, 20000.0f), 50.0f, &scHPF_,
                     [this](float v) {
                       updateSidechainFilters([v](SF& f, SF::Coefficients c) { f.SetHighpass(v, SF::Optional(), c); });
                     }, sidechainUI(kSidechainHPF, true));
  registerFloatParam(kSidechainLPF, String("Sidechain LPF"), value_range<float>(20.0f, 20000.0f), 18000.0f, &scLPF_,
                     [this](float v) {
                       updateSidechainFilters([v](SF& f, SF::Coefficients c) { f.SetLowpass(v, SF::Optional(), c); });
                     }, sidechainUI(kSidechainLPF, true));
  registerFloatParam(kSidechainHPFQ, String("Sidechain HPF Q"), value_range<float>(0.2f, 5.0f), 0.707f, &scHPFQ_,
                     [this](float v) {
                       updateSidechainFilters([v](SF& f, SF::Coefficients c) { f.SetHighpass(SF::Optional(), v, c); });
                     }, sidechainUI(kSidechainHPFQ, true));
  registerFloatParam(kSidechainLPFQ, String("Sidechain LPF Q"), value_range<float>(0.2f, 5.0f), 0.707f, &scLPFQ_,
                     [this](float v) {
                       updateSidechainFilters([v](SF& f, SF::Coefficients c) { f.SetLowpass(SF::Optional(), v, c); });
                     }, sidechainUI(kSidechainLPFQ, true));
  registerFloatParam(kSidechainThrust, String("Sidechain Thrust"), value_range<float>(0.0f, 100.0f), 0.0f,
                     &scThrust_, [this](float v) {
                       updateSidechainFilters([v](SF& f, SF::Coefficients c) { f.SetThrust(v, c); });
                     }, sidechainUI(kSidechainThrust, true));
  registerBoolParam(kAutoGain, String("Auto Gain Compensation"), false, &autoGain_);
  registerBoolParam(kEnableCurveLevelMeter, String("Enable Curve Level Meter"), true, &curveMeter_);
  registerBoolParam(kSoloSidechain, String("Solo Sidechain"), false, &soloSidechain_, [this](bool) { Reset(); });
  registerBoolParam(kSoloInput, String("Solo Input"), false, &soloInput_, [this](bool) { Reset(); });
  registerBoolParam(kEnableMultiband, String("Enable Multiband"), config_.multibandByDefault, &multiband_, [this](bool) { Reset(); });
  // Passing numRecords_ as the record asks onTableSettingUI for the tables of all records, because
  // the mode changes the slopes of every one of them.
  auto modeUI = [this](unsigned) { onTableSettingUI(numRecords_, kMode); };
  auto vintageUI = [this](unsigned) { onTableSettingUI(numRecords_, kVintageMode); };
  registerEnumParam(kMode, String("Mode"), value_range<unsigned>(0, 2), kDigital, kModeItems, &mode_,
                    [this](unsigned) { onModeChange(); }, modeUI);
  registerEnumParam(kVintageMode, String("Vintage Mode"), value_range<unsigned>(0, 2), 0, kVintageItems,
                    &vintageMode_, [this](unsigned) { onModeChange(); }, vintageUI);
  registerEnumParam(kDetectionMethod, String("Detection Method"), value_range<unsigned>(0, 2), kEnvelope,
                    kDetectionItems, &detection_);
  registerEnumParam(kSidechainSlope, String("Sidechain Slope"), value_range<unsigned>(0, 3), 1, kSlopeItems,
                    &scSlope_, [this](unsigned v) {
                      updateSidechainFilters([v](SF& f, SF::Coefficients c) { f.SetSlope(int(v), c); });
                    }, [this](unsigned) { onSidechainSettingUI(kSidechainSlope, false); });
  registerEnumParam(kSidechainFilterMode, String("Sidechain Filter Mode"), value_range<unsigned>(0, 6), 0,
                    kFilterModeItems, &scFilterMode_, [this](unsigned v) {
                      updateSidechainFilters([v](SF& f, SF::Coefficients c) { f.SetMode(int(v), c); });
                    }, [this](unsigned) { onSidechainSettingUI(kSidechainFilterMode, false); });
  registerFloatParam(kBufferSizeMs, String("Buffer Size MS"), value_range<float>(1.0f, 250.0f), 2.5f,
                     &bufferSizeMs_, [this](float v) {
                       for (auto& b : bands_)
                         if (b->meteringDelegate) b->meteringDelegate->SetMinMaxBlockMs(v, GetSampleRate());
                     });
  // Turns seconds into a one-pole step per sample: 0.1 s at 48000 Hz gives about 0.000208, while 0
  // gives 1, so the band gain reaches its target at once and the division by zero is avoided.
  registerFloatParam(kBandGainSmoothing, String("Band Gain Smoothing Seconds"), value_range<float>(0.0f, 10.0f),
                     0.0f, &bandGainSmoothing_, [this](float v) {
                       for (auto& b : bands_)
                         b->gainCoefficient = v <= 0.0f ? 1.0f : float(1.0 - std::exp(-1.0 / (b->fs * v)));
                     });
  registerEnumParam(kMeterProcessBand, String("Meter Process Band"), value_range<unsigned>(0, 4), 1,
                    kMeterBandItems, &meterBand_);
  for (unsigned r = 0; r < numRecords_; ++r) registerBandParams(r);
  finishParamRegistration();

  // Derived values and tables agree with the registered defaults from the start.
  for (auto& b : bands_) {
    b->SetLookahead(lookahead_);
    b->BuildTables(b->tables, usesVintageSlopes(kDSPThread));
  }
  recomputeTimeConstants();
  onExcitationModeChange();
  if (host) host->Reserve(GetPoolMemorySize());
}

Dynamics::~Dynamics() = default;

// Registers one record's parameters, bound to its settings. The callbacks run long after this
// function has returned, so they capture the record and parameter index by value and look the band
// up again.
void Dynamics::registerBandParams(unsigned r) {
  DynamicsBand& b = *bands_[r];
  DynamicsBandSettings& s = b.s;
  const String name = r == 0 ? String("Single-band") : String("Band %1").Arg(int(r));
  auto nm = [&name](const char* pattern) { return String(pattern).Arg(name); };
  auto idx = [this, r](unsigned t) { return BandParamIndex(r, t); };
  // Parameters that shape the tables: built on the user-interface side.
  auto tableParam = [&](unsigned t, const char* pattern, float lo, float hi, float def, float* var) {
    const unsigned index = idx(t);
    // The callbacks work from the stored settings and not from the value passed in, so the bound
    // variable has to hold the new value before they run. The rebuild is skipped while a command
    // is bringing finished tables.
    registerFloatParam(
        index, nm(pattern), value_range<float>(lo, hi), def, var,
        [this, r](float) {
          if (!loadingPrebuilt_) rebuildTablesDSP(r);
          bands_[r]->ComputeTimeConstants(releaseFactor(kDSPThread), lookahead_);
        },
        [this, r, index](float) { onTableSettingUI(r, index); });
  };
  // Attack and release do not enter the tables, so these parameters have no user-interface step;
  // the coefficients are cheap enough to be recomputed where the change arrives.
  auto timeParam = [&](unsigned t, const char* pattern, float lo, float hi, float def, float* var) {
    registerFloatParam(idx(t), nm(pattern), value_range<float>(lo, hi), def, var, [this, r](float) {
      bands_[r]->ComputeTimeConstants(releaseFactor(kDSPThread), lookahead_);
    });
  };
  registerFloatParam(idx(kGain), nm("%1 Gain"), value_range<float>(-30.0f, 30.0f), 0.0f, &s.gainDb,
                     [this, r](float v) {
                       DynamicsBand& band = *bands_[r];
                       band.gainTarget = GainCurves::LinearGain(v);
                       // Until a first block has been processed there is nothing to glide from, so
                       // the gain jumps to its target. processBand clears the flag, except in
                       // analysis-only use, and later changes then move by gainCoefficient.
                       if (band.gainSnap) band.gainValue = band.gainTarget;
                     });
  registerFloatParam(idx(kMix), nm("%1 Mix"), value_range<float>(0.0f, 100.0f), 100.0f, &s.mix);
  tableParam(kCompThreshold, "%1 Comp Threshold", -130.0f, 0.0f, -10.0f, &s.compThreshold);
  tableParam(kCompRatio, "%1 Comp Ratio", 0.1f, 30.0f, 1.0f, &s.compRatio);
  timeParam(kCompAttack, "%1 Comp Attack", 0.0f, 500.0f, 10.0f, &s.compAttack);
  timeParam(kCompRelease, "%1 Comp Release", 0.0f, 5000.0f, 100.0f, &s.compRelease);
  tableParam(kCompKnee, "%1 Comp Soft Knee", 0.0f, 10.0f, 0.0f, &s.compKnee);
  tableParam(kLimThreshold, "%1 Lim Threshold", -130.0f, 0.0f, 0.0f, &s.limThreshold);
  tableParam(kLimRatio, "%1 Lim Ratio", 0.4f, 30.0f, 10.0f, &s.limRatio);
  timeParam(kLimAttack, "%1 Lim Attack", 0.0f, 500.0f, 5.0f, &s.limAttack);
  timeParam(kLimRelease, "%1 Lim Release", 0.0f, 5000.0f, 100.0f, &s.limRelease);
  tableParam(kLimKnee, "%1 Lim Soft Knee", 0.0f, 10.0f, 0.0f, &s.limKnee);
  tableParam(kGateThreshold, "%1 Gate Threshold", -130.0f, 0.0f, -80.0f, &s.gateThreshold);
  tableParam(kGateRatio, "%1 Gate Ratio", 0.1f, 30.0f, 1.0f, &s.gateRatio);
  timeParam(kGateAttack, "%1 Gate Attack", 0.0f, 500.0f, 10.0f, &s.gateAttack);
  timeParam(kGateRelease, "%1 Gate Release", 0.0f, 5000.0f, 100.0f, &s.gateRelease);
  tableParam(kGateKnee, "%1 Gate Soft Knee", 0.0f, 10.0f, 0.0f, &s.gateKnee);
  {
    // Registered apart from the other table parameters: the floor shapes the gate table but leaves
    // the time constants alone.
    const unsigned index = idx(kGateFloor);
    registerFloatParam(
        index, nm("%1 Gate Floor Threshold"), value_range<float>(-96.0f, 0.0f), -96.0f, &s.gateFloor,
        [this, r](float) {
          if (!loadingPrebuilt_) rebuildTablesDSP(r);
        },
        [this, r, index](float) { onTableSettingUI(r, index); })
        .SetFlag();
  }
  registerEnumParam(idx(kCompSource), nm("%1 Comp Sidechain Source"), value_range<unsigned>(0, 5), 0, kSourceItems,
                    &s.compSource);
  registerEnumParam(idx(kGateSource), nm("%1 Gate Sidechain Source"), value_range<unsigned>(0, 5), 0, kSourceItems,
                    &s.gateSource);
  registerEnumParam(idx(kLimSource), nm("%1 Lim Sidechain Source"), value_range<unsigned>(0, 5), 0, kSourceItems,
                    &s.limSource);
}

// True for the vintage mode except its entry 1, "Optical". This is the same condition as V in
// processBand, and the two must stay in step: the tables built under it are the ones that the
// dual-window lookup reads. The thread argument selects whose view of the parameters is used.
bool Dynamics::usesVintageSlopes(ElementThreadID thread) const {
  return GetEnumParam(thread, kMode) == kVintage && GetEnumParam(thread, kVintageMode) != 1;
}

// Factor handed to ComputeTimeConstants: 0.2 for PDR, 1 for digital and for the vintage entry 1,
// and 0.5 for the other vintage entries.
float Dynamics::releaseFactor(ElementThreadID thread) const {
  const unsigned mode = GetEnumParam(thread, kMode);
  if (mode == kPDR) return 0.2f;
  if (mode == kDigital) return 1.0f;
  return GetEnumParam(thread, kVintageMode) == 1 ? 1.0f : 0.5f;
}

// User-interface side: build the tables the new settings give and send them
// with the value, so the processing side only swaps them in.
void Dynamics::onTableSettingUI(unsigned record, unsigned index) {
  const bool vintage = usesVintageSlopes(kUIThread);
  // Fills a temporary band with just the inputs of the tables: which processors exist, and the
  // threshold, ratio and knee of each plus the gate floor. They are read from the user-interface
  // side's values, so the live band is not touched. A new setting that shapes the tables has to be
  // added here too, or tables built on this side would use its default.
  auto settingsFor = [this](unsigned r, DynamicsBand& copy) {
    copy.hasComp = config_.hasCompressor;
    copy.hasLim = config_.hasLimiter;
    copy.hasGate = config_.hasGate;
    DynamicsBandSettings& s = copy.s;
    auto f = [this, r](unsigned t) { return GetFloatParam(kUIThread, BandParamIndex(r, t)); };
    s.compThreshold = f(kCompThreshold);
    s.compRatio = f(kCompRatio);
    s.compKnee = f(kCompKnee);
    s.limThreshold = f(kLimThreshold);
    s.limRatio = f(kLimRatio);
    s.limKnee = f(kLimKnee);
    s.gateThreshold = f(kGateThreshold);
    s.gateRatio = f(kGateRatio);
    s.gateKnee = f(kGateKnee);
    s.gateFloor = f(kGateFloor);
  };
  LoadTablesCommand* command;
  if (record < numRecords_) {
    std::unique_ptr<DynamicsTables> t(new DynamicsTables());
    DynamicsBand b;
    settingsFor(record, b);
    b.BuildTables(*t, vintage);
    command = new LoadTablesCommand(this, record, index, true, GetFloatParam(kUIThread, index), 0, std::move(t));
  } else {
    // The mode parameters are enums, so the float slot carries 0. The single table set is an empty
    // placeholder, as the command takes the per-record sets from extra_ instead.
    command = new LoadTablesCommand(this, numRecords_, index, false, 0.0f, GetEnumParam(kUIThread, index),
                                    std::unique_ptr<DynamicsTables>(new DynamicsTables()));
    for (unsigned r = 0; r < numRecords_; ++r) {
      std::unique_ptr<DynamicsTables> t(new DynamicsTables());
      DynamicsBand b;
      settingsFor(r, b);
      b.BuildTables(*t, vintage);
      // Pushed in record order, because the command matches sets to bands by position.
      command->extra_.push_back(std::move(t));
    }
  }
  PostCommand(command);
}

// Processing side, for changes that arrive there directly (host automation).
void Dynamics::rebuildTablesDSP(unsigned record) {
  // Builds straight into the live tables, so it belongs on the processing side between blocks.
  DynamicsBand& b = *bands_[record];
  b.BuildTables(b.tables, usesVintageSlopes(kDSPThread));
}

// Runs for both mode parameters. The time constants come first, as the release factor depends on
// the mode; tables are rebuilt only when no command is bringing them.
void Dynamics::onModeChange() {
  recomputeTimeConstants();
  const bool vintageSlopes = usesVintageSlopes(kDSPThread);
  const unsigned mode = GetEnumParam(kDSPThread, kMode);
  for (auto& b : bands_) {
    if (!loadingPrebuilt_) b->BuildTables(b->tables, vintageSlopes);
    // The second and third followers rest at unity gain while their windows are out of use, so a
    // later return to those modes does not start from an old reduction.
    if (mode != kVintage || GetEnumParam(kDSPThread, kVintageMode) == 1) b->sComp2 = b->sComp3 = 1.0f;
    // PDR uses the second follower for its other release. Starting it at the compressor's present
    // gain avoids a jump, and this has to follow the line above, which has just set it to 1.
    if (mode == kPDR) b->sComp2 = b->sComp;
  }
  onExcitationModeChange();
}

// Designs the complete filter from all seven side-chain settings, even though only one changed,
// since the coefficients depend on them together. The changed value and the finished coefficients
// then travel in one command.
void Dynamics::onSidechainSettingUI(unsigned index, bool isFloat) {
  std::vector<double> c;
  SidechainFilter::Design(c, *curveDesign_, int(GetEnumParam(kUIThread, kSidechainFilterMode)),
                          int(GetEnumParam(kUIThread, kSidechainSlope)), GetFloatParam(kUIThread, kSidechainHPF),
                          GetFloatParam(kUIThread, kSidechainHPFQ), GetFloatParam(kUIThread, kSidechainLPF),
                          GetFloatParam(kUIThread, kSidechainLPFQ), GetFloatParam(kUIThread, kSidechainThrust));
  PostCommand(new LoadSidechainDesignCommand(this, index, isFloat, isFloat ? GetFloatParam(kUIThread, index) : 0.0f,
                                             isFloat ? 0u : GetEnumParam(kUIThread, index), std::move(c)));
}

// Applies one setting to the filters of all records and detectors. `apply` receives the filter and
// a set of coefficients; with an empty set the filter designs for itself, otherwise it takes the
// values given.
template <typename Apply>
void Dynamics::updateSidechainFilters(Apply apply) {
  if (prebuiltSidechain_) {
    // Designed on the user-interface side for the same settings.
    const SidechainFilter::Coefficients c(prebuiltSidechain_->data(), prebuiltSidechain_->size());
    for (auto& b : bands_)
      for (DynamicsBand::Detector* d : {&b->comp, &b->lim, &b->gate})
        if (d->filter) apply(*d->filter, c);
    return;
  }
  // The first filter found does the design and the rest receive its result. With four bands and
  // all three detectors there are up to 15 filters, so this replaces 15 designs by one design and
  // 14 copies. It relies on all the filters holding the same settings.
  SidechainFilter* designed = nullptr;
  for (auto& b : bands_)
    for (DynamicsBand::Detector* d : {&b->comp, &b->lim, &b->gate}) {
      if (!d->filter) continue;
      if (!designed) {
        designed = d->filter.get();
        apply(*designed, SidechainFilter::Coefficients());
      } else {
        const std::vector<double>& c = designed->GetCoefficients();
        // An empty design ("None") is passed as absent: nothing to copy.
        apply(*d->filter, SidechainFilter::Coefficients(c.data(), c.size()));
      }
    }
}

// Sections supplied by the caller win over the copy from the first filter. Without them the first
// filter designs and the others copy, as for a parameter change.
void Dynamics::setSidechainHighpass(SidechainFilter::Optional f, SidechainFilter::Optional q,
                                    SidechainFilter::Coefficients sections) {
  updateSidechainFilters([&](SidechainFilter& filter, SidechainFilter::Coefficients copy) {
    filter.SetHighpass(f, q, sections.count ? sections : copy);
  });
}

void Dynamics::setSidechainLowpass(SidechainFilter::Optional f, SidechainFilter::Optional q,
                                   SidechainFilter::Coefficients sections) {
  updateSidechainFilters([&](SidechainFilter& filter, SidechainFilter::Coefficients copy) {
    filter.SetLowpass(f, q, sections.count ? sections : copy);
  });
}

void Dynamics::setSidechainThrust(SidechainFilter::Optional amount, SidechainFilter::Coefficients sections) {
  updateSidechainFilters([&](SidechainFilter& filter, SidechainFilter::Coefficients copy) {
    // Without an amount the stored thrust stays as it is, and the filter is only updated with the
    // sections.
    if (amount.present)
      filter.SetThrust(amount.value, sections.count ? sections : copy);
    else
      filter.Update(sections.count ? sections : copy);
  });
}

// Uses the same inputs as onSidechainSettingUI, so the result describes the coefficients that a
// command for the current settings would carry. The vector can be empty, as it is for the filter
// mode "None".
std::vector<double> Dynamics::getSidechainFilterCurve() {
  std::vector<double> out;
  SidechainFilter::Design(out, *curveDesign_, int(GetEnumParam(kUIThread, kSidechainFilterMode)),
                          int(GetEnumParam(kUIThread, kSidechainSlope)), GetFloatParam(kUIThread, kSidechainHPF),
                          GetFloatParam(kUIThread, kSidechainHPFQ), GetFloatParam(kUIThread, kSidechainLPF),
                          GetFloatParam(kUIThread, kSidechainLPFQ), GetFloatParam(kUIThread, kSidechainThrust));
  return out;
}

void Dynamics::onExcitationModeChange() {
  const int mode = int(GetEnumParam(kDSPThread, kVintageMode));
  for (auto& b : bands_)
    if (b->excitation) b->excitation->SetMode(mode);
}

void Dynamics::recomputeTimeConstants() {
  const float k = releaseFactor(kDSPThread);
  for (auto& b : bands_) b->ComputeTimeConstants(k, lookahead_);
}

// Supplies an outside side-chain signal for the next block. It must be called before that block is
// processed, because processBand clears `filled` at its end and the detector then listens to the
// band's own input again. At most one maximum block is copied; without a detector or a source
// nothing changes.
void Dynamics::setSidechainInput(DynamicsBand::Detector& d, bool present, unsigned frames,
                                 const float* const* source, unsigned count) {
  if (!present || !source || count == 0) return;
  const unsigned n = std::min(frames, GetMaxBlockSize());
  for (unsigned c = 0; c < d.sidechain.size(); ++c) {
    // A source with fewer channels repeats its first one: a mono source feeding a stereo detector
    // supplies source[0] to both rows.
    const float* from = source[c < count ? c : 0];
    std::copy(from, from + n, d.sidechain[c].begin());
  }
  d.filled = true;
}

void Dynamics::setCompSidechainInput(unsigned r, unsigned frames, const float* const* source, unsigned count) {
  if (r < numRecords_) setSidechainInput(bands_[r]->comp, bands_[r]->hasComp, frames, source, count);
}
void Dynamics::setLimSidechainInput(unsigned r, unsigned frames, const float* const* source, unsigned count) {
  if (r < numRecords_) setSidechainInput(bands_[r]->lim, bands_[r]->hasLim, frames, source, count);
}
void Dynamics::setGateSidechainInput(unsigned r, unsigned frames, const float* const* source, unsigned count) {
  if (r < numRecords_) setSidechainInput(bands_[r]->gate, bands_[r]->hasGate, frames, source, count);
}

bool Dynamics::usesSidechainSource(unsigned r) const {
  if (r >= numRecords_) return false;
  for (unsigned t : {unsigned(kCompSource), unsigned(kGateSource), unsigned(kLimSource)})
    if (GetEnumParam(kDSPThread, BandParamIndex(r, t)) != 0) return true;
  return false;
}

// The look-ahead in samples less one: 1 ms at 48000 Hz is 48 samples and gives 47. Zero is handled
// separately, since subtracting one from an unsigned 0 would wrap to a huge latency.
unsigned Dynamics::ComputeLatency(ElementThreadID thread) {
  const unsigned L = RoundHalfAway(double(GetFloatParam(thread, kLookahead)) * GetSampleRate() / 1000.0);
  return L == 0 ? 0 : L - 1;
}

unsigned Dynamics::ComputeMaxLatency() {
  // 10 ms is the upper end of the Lookahead range, so the two must change together.
  const unsigned L = RoundHalfAway(0.010 * GetSampleRate());
  return L == 0 ? 0 : L - 1;
}

// Enough for every mode: three levels, g, g2, g3, gate and limiter gains,
// the applied gains and the channels' envelopes.
unsigned Dynamics::GetExtraPoolMemorySize() {
  // The sum mirrors the Take calls in processBand, and a buffer added there has to be counted
  // here. For blocks of 512 and two channels it is 9 * 2112 + 4160 = 23168 bytes.
  const unsigned M = GetMaxBlockSize(), C = std::max(1u, GetNumChannels());
  return 9 * B(M) + B(C * M);
}

void Dynamics::ResetDSP() {
  // Records that are not running at the moment are cleared too, so switching between single-band
  // and multiband starts without leftovers.
  for (auto& b : bands_) b->Reset();
}

bool Dynamics::RunsWholeSignal() const { return !GetBoolParam(kDSPThread, kEnableMultiband); }

// With multiband on, bus 0 maps to record 1, since record 0 holds the single-band settings; with
// it off, bus 0 maps to record 0. A bus without a record leaves its channels untouched. The choice
// is kept in selected_, which ProcessDSP reads.
void Dynamics::ProcessBusBlock(unsigned bus, unsigned frames, float** channels) {
  const unsigned record = GetBoolParam(kDSPThread, kEnableMultiband) ? bus + 1 : bus;
  if (record >= numRecords_) return;
  selected_ = record;
  ProcessDSP(frames, channels);
}

void Dynamics::ProcessDSP(unsigned n, float** ch) {
  // processBand uses arrays of two channels and divides by the frame count in its meters, so wider
  // layouts and empty blocks return with the audio unchanged.
  if (GetNumChannels() > 2 || n == 0) return;
  DynamicsBand& b = *bands_[selected_ < numRecords_ ? selected_ : 0];
  // The levels are published before the band changes the channels in place, and the gains
  // afterwards, so the delegate sees the input first and the output second.
  if (b.blockDelegate) b.blockDelegate->PublishLevels(n, ch);
  processBand(b, n, ch);
  if (b.blockDelegate) b.blockDelegate->PublishGains(n, ch);
}

// Runs one record over a block of at least one frame, in place. Per-sample state is copied from
// the band into locals and written back after use; any state added to the stages needs the same
// write-back, or it would start over with each block.
void Dynamics::processBand(DynamicsBand& b, unsigned n, float** ch) {
  ElementHost* host = GetHost();
  if (!host) return;
  const unsigned C = GetNumChannels();
  const unsigned mode = GetEnumParam(kDSPThread, kMode);
  const unsigned vintageMode = GetEnumParam(kDSPThread, kVintageMode);
  // P turns on pre-emphasis and the lower detection scales, for vintage entries 0 and 1. V turns
  // on the dual windows with three followers, for entries 0 and 2. Entry 0 therefore has both.
  const bool P = mode == kVintage && vintageMode != 2;
  const bool V = mode == kVintage && vintageMode != 1;
  const bool PDR = mode == kPDR;
  const float fs = GetSampleRate();
  // Both mixes are percentages, hence the 0.0001: 50 and 50 give 0.25. The clamp keeps rounding
  // from pushing the factor outside 0 to 1.
  float m = GetFloatParam(kDSPThread, kGlobalMix) * b.s.mix * 0.0001f;
  m = std::min(1.0f, std::max(0.0f, m));

  DynamicsBand::Detector* detectors[3] = {b.hasComp ? &b.comp : nullptr, b.hasLim ? &b.lim : nullptr,
                                          b.hasGate ? &b.gate : nullptr};
  const unsigned method = GetEnumParam(kDSPThread, kDetectionMethod);
  const bool envelopeDetection = method != kPeak && method != kRMS;
  // The envelope detection listens to a single detector's row, the first present in the order
  // compressor, limiter, gate.
  DynamicsBand::Detector* source = detectors[0] ? detectors[0] : (detectors[1] ? detectors[1] : detectors[2]);
  // 3-5. Side-chain signals.
  for (DynamicsBand::Detector* d : detectors) {
    if (!d) continue;
    // A row the signal passes unfiltered: its small offset is added as it is
    // copied. With the envelope detection only the first detector's row is
    // read, and such a row of another keeps nothing from block to block.
    const bool unfiltered = (!d->filter || d->filter->GetMode() == SidechainFilter::kNone) && !P;
    if (unfiltered && envelopeDetection && d != source) continue;
    if (unfiltered) {
      for (unsigned c = 0; c < C; ++c) {
        float* s = d->sidechain[c].data();
        if (d->filled) {
          // The row already holds the outside signal, so the band's input must not overwrite it.
          // The offset, about -240 dB, lifts digital silence to a value far above the denormal
          // range of float, where the recursions behind it would slow down.
          for (unsigned i = 0; i < n; ++i) s[i] += 1e-12f;
        } else {
          const float* x = ch[c];
          for (unsigned i = 0; i < n; ++i) s[i] = x[i] + 1e-12f;
        }
      }
      continue;
    }
    // This path runs even when the envelope detection will not read the row, because filter and
    // pre-emphasis carry state from block to block and would otherwise fall behind the signal. The
    // offset is added last so that a filter cannot remove it.
    for (unsigned c = 0; c < C; ++c)
      if (!d->filled) std::copy(ch[c], ch[c] + n, d->sidechain[c].begin());
    if (d->filter) d->filter->Process(n, d->sidechainPtrs.data(), d->sidechainPtrs.data());
    if (P) d->preEmphasis->ProcessChannelsInPlace(n, d->sidechainPtrs.data());
    for (unsigned c = 0; c < C; ++c) {
      float* s = d->sidechain[c].data();
      for (unsigned i = 0; i < n; ++i) s[i] += 1e-12f;
    }
  }
  Scratch scratch(host);
  float* levels[3] = {scratch.Take(n), scratch.Take(n), scratch.Take(n)};

  // 7. Detection.
  if (method == kPeak) {
    const float scale = P ? 0.7f : 1.0f;
    for (unsigned k = 0; k < 3; ++k) {
      DynamicsBand::Detector* d = detectors[k];
      if (!d) continue;
      // Mono passes the same row twice, so both pointers are valid whatever the channel count.
      float* in[2] = {d->sidechain[0].data(), d->sidechain[C > 1 ? 1 : 0].data()};
      followPeak(n, C, in, levels[k], d->peak, scale, b.peakDecay);
    }
  } else if (method == kRMS) {
    // The factor makes a steady sine read as its peak: amplitude 1 has a mean square of 0.5, its
    // root is 0.7071, and times 1.41421 that is 1. With pre-emphasis the factor is multiplied by
    // 0.7, as in the peak detection, which gives 0.98994696.
    const double scale = P ? 0.98994696 : 1.41421;
    for (unsigned k = 0; k < 3; ++k) {
      DynamicsBand::Detector* d = detectors[k];
      if (!d) continue;
      for (unsigned i = 0; i < n; ++i) {
        double ms = 0.0;
        for (unsigned c = 0; c < C; ++c) ms += double(d->sidechain[c][i]) * d->sidechain[c][i];
        const double v = d->hann.Process(ms / C);
        // Tiny results, and any that rounding has pushed below zero, become 0, so the square root
        // cannot return a NaN.
        levels[k][i] = v > 1e-35 ? float(std::sqrt(v) * scale) : 0.0f;
      }
    }
  } else {
    // This factor applies to the squared envelopes, so the 0.7 of the other detections appears as
    // its square, 0.49, and the division by the channel count makes the sum a mean: 0.245 per
    // channel in stereo.
    const float kk = (P ? 0.49f : 1.0f) / float(C);
    // The channels' envelopes side by side, then their mean square, one row
    // for every detector (at most two channels reach this point).
    Enveloper* envelopers[2];
    const float* rows[2];
    float* envelope[2];
    float* all = scratch.Take(C * n);
    for (unsigned c = 0; c < C; ++c) {
      envelope[c] = all + size_t(c) * n;
      envelopers[c] = &b.envelopers[c];
      rows[c] = source->sidechain[c].data();
    }
    Enveloper::ProcessChannels(envelopers, C, n, rows, envelope);
    EnvelopeLevels(C, n, envelope, kk, levels[0]);
    // Only the pointers change; the scratch memory is released through its own list. The equal
    // pointers are also the sign by which the table lookup and the meters recognise a shared row.
    levels[1] = levels[2] = levels[0];
  }

  // 8-9. Static gains.
  float* g = scratch.Take(n);
  float* g2 = (PDR || V) ? scratch.Take(n) : nullptr;
  float* g3 = V ? scratch.Take(n) : nullptr;
  float* gateGain = scratch.Take(n);
  float* limGain = scratch.Take(n);
  // Detectors that share a level row share its table positions.
  const bool sharedLevels = b.hasComp && !V && b.hasLim && levels[1] == levels[0];
  if (sharedLevels) {
    TableGains(n, levels[0], b.tables.comp.data(), g, b.tables.lim.data(), limGain);
  } else if (b.hasComp) {
    if (V) {
      // Power levels into the dual windows.
      for (unsigned i = 0; i < n; ++i) g3[i] = levels[0][i] * levels[0][i];
      mapVintageLevels(n, g3, g, g2, g3, GainCurves::kTableScale, b.windows, b.tables.comp.data(),
                       b.tables.comp2.data());
    } else {
      TableGains(n, levels[0], b.tables.comp.data(), g);
    }
  }
  // Without a gate or limiter its row stays unwritten, so each later use has to check for the
  // detector first.
  if (b.hasGate) TableGains(n, levels[2], b.tables.gate.data(), gateGain);
  if (b.hasLim && !sharedLevels) TableGains(n, levels[1], b.tables.lim.data(), limGain);

  // The meters run while the host shows them, and for two seconds after each
  // poll of a gain trace.
  bool W = host->IsMeteringEnabled();
  if (!W) {
    uint32_t lease = traceLease_.load(std::memory_order_acquire);
    if (lease != 0) {
      W = true;
      // The lease counts samples: with 96000 left, a block of 512 leaves 95488. If takeGainTrace
      // renews it between the load and this line, the exchange fails and the fresh lease stands.
      traceLease_.compare_exchange_strong(lease, lease > n ? lease - n : 0u, std::memory_order_acq_rel);
    }
  }
  // The held gain of the meters, followed with the gains where they are
  // smoothed in one pass.
  HeldGain hold{b.held, b.holdCounter};
  bool heldMoved = false, heldFollowed = false;
  const unsigned heldReaders = std::min(heldReaders_.load(std::memory_order_acquire), DynamicsBand::kMaxReaders);
  auto markHeld = [&b, heldReaders]() {
    for (unsigned k = 0; k < heldReaders; ++k) b.heldChanged[k].store(true, std::memory_order_release);
  };
  AppliedGainDelegate* appliedGain = b.appliedGainDelegate.get();

  // The last stage's values, for the stage below or for the smoothing's pass that runs it.
  if (!config_.analysisOnly && n > 0) b.gainSnap = false;
  float* applied = appliedGain ? scratch.Take(n) : nullptr;
  // Gathers the look-ahead ring, the auto gain followers and the gliding band gain for the final
  // stage. That stage runs exactly once per block, either within the combined smoothing or through
  // ApplyBandGains, and stageRan records which.
  BandOutput stage;
  stage.ring = b.ring.data();
  stage.ringLength = unsigned(b.ring.size());
  stage.writePos = b.writePos;
  stage.autoIn = b.autoIn;
  stage.autoOut = b.autoOut;
  stage.gainValue = b.gainValue;
  stage.counter = b.counter;
  stage.mix = m;
  stage.autoCoefficient = b.autoCoefficient;
  stage.gainTarget = b.gainTarget;
  stage.gainCoefficient = b.gainCoefficient;
  stage.globalGain = globalGain_;
  stage.autoGain = GetBoolParam(kDSPThread, kAutoGain);
  stage.analysisOnly = config_.analysisOnly;
  bool stageRan = false;

  // 11. Compressor smoothing.
  auto smooth = [n](float* x, float& state, float rising, float falling) {
    // The state in a register: stores to x cannot reach it.
    float s = state;
    for (unsigned i = 0; i < n; ++i) {
      const float v = x[i];
      s += (v - s) * (s < v ? rising : falling);
      x[i] = s;
    }
    state = s;
  };
  // The vintage windows and PDR need additional compressor followers that the combined pass does
  // not have, so they use the separate smoothing below, as does a compressor on its own.
  if (b.hasComp && !V && !PDR && (b.hasGate || b.hasLim)) {
    // The compressor's, gate's and limiter's smoothing in one pass, their
    // recursions side by side, each as `smooth` runs it; the gain is their
    // product.
    const bool compUp = b.s.compRatio >= 1.0f, limUp = b.s.limRatio >= 1.0f;
    // From a ratio of 1 upward the gain drops as the level rises, so attack belongs to falling
    // gain. Below 1 the gain rises with the level and the two change places. The gate opens with
    // rising gain, so its attack is the rising step.
    const float rc = compUp ? b.comp.release : b.comp.attack, fc = compUp ? b.comp.attack : b.comp.release;
    const float rg = b.gate.attack, fg = b.gate.release;
    const float rl = limUp ? b.lim.release : b.lim.attack, fl = limUp ? b.lim.attack : b.lim.release;
    float sc = b.sComp, sg = b.sGate, sl = b.sLim;
    // A block of one gain for each follower, each follower already where its
    // step leaves it (a band resting below its thresholds): every step of the
    // loop would give the same values, so the gain is their product
    // throughout.
    auto resting = [n](float state, const float* x, float rising, float falling) {
      // The comparison is exact on purpose: the next step must return the same float. A state of 1
      // with a row of ones passes, while one that still creeps by a last bit does not and goes
      // through the full loop.
      return AllEqual(x, n) && state + (x[0] - state) * (state < x[0] ? rising : falling) == state;
    };
    const bool rest = n > 0 && resting(sc, g, rc, fc) && (!b.hasGate || resting(sg, gateGain, rg, fg)) &&
                      (!b.hasLim || resting(sl, limGain, rl, fl));
    if (rest) {
      const float product = b.hasGate && b.hasLim ? sc * sg * sl : (b.hasLim ? sc * sl : sc * sg);
      std::fill(g, g + n, product);
      // For an infinite product the difference between row and state would be NaN and the standing
      // follower would not give back the row. Such a block leaves the gain row as filled and goes
      // to ApplyBandGains and HoldGains instead.
      if (W && std::isfinite(product)) {
        // The meters' held gain moves over the resting gain as the last
        // stage runs: a follower standing at the row's value and never
        // moving gives the row itself, and the two recursions run side by
        // side.
        Follower still{product, 0.0f, 0.0f};
        FollowAndApplyGains(n, g, still, nullptr, nullptr, nullptr, nullptr, &hold, holdSamples_,
                            releaseCoefficient_, &heldMoved, stage, C, ch, applied);
        heldFollowed = true;
        stageRan = true;
      }
    } else {
      // Null followers stand for an absent gate or limiter, so their unwritten rows are not read.
      Follower comp{sc, rc, fc}, gate{sg, rg, fg}, lim{sl, rl, fl};
      // The meters' held gain and the last stage ride along.
      FollowAndApplyGains(n, g, comp, b.hasGate ? &gate : nullptr, gateGain, b.hasLim ? &lim : nullptr, limGain,
                          W ? &hold : nullptr, holdSamples_, releaseCoefficient_, &heldMoved, stage, C, ch, applied);
      heldFollowed = W;
      stageRan = true;
      sc = comp.state;
      sg = gate.state;
      sl = lim.state;
    }
    b.sComp = sc;
    if (b.hasGate) b.sGate = sg;
    if (b.hasLim) b.sLim = sl;
  } else {
    if (b.hasComp) {
      const bool up = b.s.compRatio >= 1.0f;
      auto pair = [up](float release, float attack, float& rising, float& falling) {
        rising = up ? release : attack;
        falling = up ? attack : release;
      };
      float r1, f1;
      // The raw gains are copied before smoothing, because smooth overwrites its row and the
      // second follower needs the same unsmoothed input.
      if (PDR) std::copy(g, g + n, g2);
      pair(b.comp.release, b.comp.attack, r1, f1);
      smooth(g, b.sComp, r1, f1);
      if (V) {
        float r2, f2, r3, f3;
        pair(b.release2, b.attack2, r2, f2);
        pair(b.release3, b.attack3, r3, f3);
        smooth(g2, b.sComp2, r2, f2);
        smooth(g3, b.sComp3, r3, f3);
        // The three windows each contribute a factor, so their smoothed gains multiply into the
        // compressor's total.
        for (unsigned i = 0; i < n; ++i) g[i] *= g2[i] * g3[i];
      }
      if (PDR) {
        float r10, f10;
        pair(b.release10, b.comp.attack, r10, f10);
        smooth(g2, b.sComp2, r10, f10);
        for (unsigned i = 0; i < n; ++i) {
          // The distance from unity gain is measured with a mean and a peak, and their ratio
          // chooses between the two releases. Brief reductions give a low ratio and keep g;
          // sustained ones move towards g2. A ratio of 0.35 gives a weight of 0.5. At complete
          // rest the small constants make the ratio one third and the weight about 0.44, without
          // dividing zero by zero.
          const float a = std::fabs(g[i] - 1.0f);
          const float mean = b.pdrMean.Process(a);
          const float peak = b.pdrPeak.Process(a);
          const float r = (mean + 1e-9f) / (peak + 3e-9f);
          const float w = r <= 0.2f ? 0.0f : (r >= 0.5f ? 1.0f : (r - 0.2f) * 3.3333333f);
          g[i] += (g2[i] - g[i]) * w;
        }
      }
    } else {
      // Gate and limiter multiply into g, so without a compressor it has to start from unity.
      std::fill(g, g + n, 1.0f);
    }
    // 12-13. Gate and limiter.
    if (b.hasGate) {
      smooth(gateGain, b.sGate, b.gate.attack, b.gate.release);
      for (unsigned i = 0; i < n; ++i) g[i] *= gateGain[i];
    }
    if (b.hasLim) {
      const bool up = b.s.limRatio >= 1.0f;
      smooth(limGain, b.sLim, up ? b.lim.release : b.lim.attack, up ? b.lim.attack : b.lim.release);
      for (unsigned i = 0; i < n; ++i) g[i] *= limGain[i];
    }
  }

  // 14-15. Look-ahead, mix, auto gain, band and global gain, and 16. back
  // into the channels, unless the smoothing already ran them beside its own.
  if (!stageRan) ApplyBandGains(stage, C, n, g, ch, applied);
  // The combined pass and ApplyBandGains both leave their final state in `stage`, so the
  // write-back serves either path.
  b.writePos = stage.writePos;
  b.autoIn = stage.autoIn;
  b.autoOut = stage.autoOut;
  b.gainValue = stage.gainValue;
  b.counter = stage.counter;
  if (appliedGain) appliedGain->onAppliedGains(applied, n);

  // The held gain, the per-sample trace and the block's gain extremes.
  float smallest = 1e30f, largest = 0.0f;
  if (W) {
    // When the held gain already moved along with the smoothing, running it again would advance
    // the hold and release twice for the same samples.
    if (!heldFollowed) heldMoved = HoldGains(hold, g, n, holdSamples_, releaseCoefficient_);
    GainExtremes(g, n, smallest, largest);
    b.held = hold.held;
    b.holdCounter = hold.counter;
    if (heldMoved) markHeld();
    // The trace has a fixed length, so a longer block is cut to what fits.
    TraceGains(b.trace.get(), g, std::min(n, b.traceSize));
    if (n > 0) b.traceWritten.store(true, std::memory_order_release);
  }
  // Comes after the gains, so the excitation acts on the processed signal, and it is left out in
  // analysis-only use, where the block is only being measured.
  if (!config_.analysisOnly && mode == kVintage && b.excitation) b.excitation->Process(n, ch);
  // 17. Solo of the detection signal.
  if (b.hasComp && (GetBoolParam(kDSPThread, kSoloSidechain) || GetBoolParam(kDSPThread, kSoloInput)))
    for (unsigned c = 0; c < C; ++c) std::copy(b.comp.sidechain[c].begin(), b.comp.sidechain[c].begin() + n, ch[c]);
  // 18. Block meters.
  if (W) {
    // Turns a 50 ms time constant into a step per block, so the decay keeps its speed at any block
    // size. 480 frames at 48000 Hz give exp(-0.2), about 0.819, a step of 0.181.
    const float c1 = std::exp(-1.0f / (0.05f * fs / float(n)));
    // A deeper reduction or a larger boost is taken over at once; otherwise the value glides back.
    // With an extreme of 0.5, a block at unity gain and a step of 0.181, the next value is about
    // 0.59. Reduction is tested first, so a block with both shows the reduction.
    if (smallest <= 1.0f && smallest < b.blockExtreme)
      b.blockExtreme = smallest;
    else if (largest > 1.0f && largest > b.blockExtreme)
      b.blockExtreme = largest;
    else if (std::fabs(b.blockExtreme - 1.0f) > 0.0001f)
      b.blockExtreme += ((smallest <= 1.0f ? smallest : largest) - b.blockExtreme) * (1.0f - c1);
    const float e = b.blockExtreme;
    const unsigned gainReaders = std::min(gainReaders_.load(std::memory_order_acquire), DynamicsBand::kMaxReaders);
    for (unsigned k = 0; k < gainReaders; ++k) {
      MeterReaderSlot& slot = b.gainReaders[k];
      const float v = slot.value.load(std::memory_order_relaxed);
      // Each reader's slot keeps the value farthest from unity until it is collected, so a short
      // peak between two polls is not lost. The value is stored before the flag, so a reader that
      // sees the flag also sees the value.
      if ((e <= 1.0f && v > e) || (e >= 1.0f && e > v)) {
        slot.value.store(e, std::memory_order_relaxed);
        slot.changed.store(true, std::memory_order_release);
      }
    }
    const unsigned levelReaders = std::min(levelReaders_.load(std::memory_order_acquire), DynamicsBand::kMaxReaders);
    const float c2 = std::exp(-1.0f / (0.1f * fs / float(n)));
    float M = 0.0f;
    for (unsigned k = 0; k < 3; ++k) {
      DynamicsBand::Detector* d = detectors[k];
      if (!d) continue;
      // Detectors that share a level row share its maximum.
      if (k == 0 || levels[k] != levels[k - 1] || !detectors[k - 1]) M = LargestValue(levels[k], n);
      float meter = d->levelMeter.load(std::memory_order_relaxed);
      if (M > meter)
        meter = M;
      else
        meter += (M - meter) * (1.0f - c2);
      if (meter < 1e-12f) meter = 0.0f;
      d->levelMeter.store(meter, std::memory_order_relaxed);
      for (unsigned r = 0; r < levelReaders; ++r) {
        d->readers[r].value.store(meter, std::memory_order_relaxed);
        d->readers[r].changed.store(true, std::memory_order_release);
      }
    }
    b.heldShown.store(b.held, std::memory_order_relaxed);
    if (DetectedLevelsDelegate* dl = b.detectedLevelsDelegate.get()) {
      // The compressor's and the gate's levels; an absent detector's buffer
      // was never written, so the first present one stands in for it.
      const int firstPresent = detectors[0] ? 0 : (detectors[1] ? 1 : (detectors[2] ? 2 : -1));
      if (firstPresent >= 0) {
        const float* first = levels[detectors[0] ? 0 : firstPresent];
        const float* second = levels[detectors[2] ? 2 : firstPresent];
        dl->onDetectedLevels(n, first, second);
      }
    }
  }
  // 19.
  for (DynamicsBand::Detector* d : detectors)
    if (d) d->filled = false;
}

// An out-of-range record is ignored. The replaced delegate loses just this one reference, so the
// built-in metering object lives on through meteringDelegate.
void Dynamics::setBlockMeteringDelegate(unsigned record, std::shared_ptr<DynamicsMeteringDelegate> delegate) {
  if (record < numRecords_) bands_[record]->blockDelegate = std::move(delegate);
}

void Dynamics::setAppliedGainDelegate(unsigned record, std::shared_ptr<AppliedGainDelegate> delegate) {
  if (record < numRecords_) bands_[record]->appliedGainDelegate = std::move(delegate);
}

void Dynamics::setDetectedLevelsDelegate(unsigned record, std::shared_ptr<DetectedLevelsDelegate> delegate) {
  if (record < numRecords_) bands_[record]->detectedLevelsDelegate = std::move(delegate);
}

namespace {
// Takes the next free reader index below the fixed capacity.
unsigned TakeReaderIndex(std::atomic<unsigned>& count) {
  // Several threads may register at the same time. A failed exchange reloads the count and tries
  // again, so each caller gets a different index, and the count stops at kMaxReaders, after which
  // callers receive kNoReader.
  unsigned current = count.load(std::memory_order_relaxed);
  while (current < DynamicsBand::kMaxReaders)
    if (count.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel)) return current;
  return Dynamics::kNoReader;
}

bool TakeSlot(MeterReaderSlot& slot, float& value, float rest) {
  // The flag is cleared before the value is taken. In the other order, a value written in between
  // would have its flag wiped and go unnoticed. The value is handed over and reset to `rest` even
  // when nothing changed.
  const bool changed = slot.changed.exchange(false, std::memory_order_acq_rel);
  value = slot.value.exchange(rest, std::memory_order_acq_rel);
  return changed;
}
}  // namespace

// The flags start raised, so the first read of each meter reports a change and shows its resting
// value. The slots of absent detectors are prepared too, but readLevel refuses them.
unsigned Dynamics::addLevelReader() {
  const unsigned index = TakeReaderIndex(levelReaders_);
  if (index == kNoReader) return index;
  for (auto& b : bands_)
    for (DynamicsBand::Detector* d : {&b->comp, &b->lim, &b->gate}) {
      d->readers[index].value.store(0.0f, std::memory_order_relaxed);
      d->readers[index].changed.store(true, std::memory_order_release);
    }
  return index;
}

// The member pointers select the detector and its presence flag, so compressor, limiter and gate
// share one implementation. A bad record, an unregistered reader or an absent detector returns
// false and leaves `value` as it was.
bool Dynamics::readLevel(DynamicsBand::Detector DynamicsBand::*detector, bool DynamicsBand::*present, float& value,
                         unsigned record, unsigned reader) {
  if (record >= numRecords_ || reader >= std::min(levelReaders_.load(), DynamicsBand::kMaxReaders)) return false;
  DynamicsBand& b = *bands_[record];
  if (!(b.*present)) return false;
  return TakeSlot((b.*detector).readers[reader], value, 0.0f);
}

bool Dynamics::readCompLevel(float& value, unsigned record, unsigned reader) {
  return readLevel(&DynamicsBand::comp, &DynamicsBand::hasComp, value, record, reader);
}
bool Dynamics::readLimLevel(float& value, unsigned record, unsigned reader) {
  return readLevel(&DynamicsBand::lim, &DynamicsBand::hasLim, value, record, reader);
}
bool Dynamics::readGateLevel(float& value, unsigned record, unsigned reader) {
  return readLevel(&DynamicsBand::gate, &DynamicsBand::hasGate, value, record, reader);
}

unsigned Dynamics::addGainReader() {
  const unsigned index = TakeReaderIndex(gainReaders_);
  if (index == kNoReader) return index;
  for (auto& b : bands_) {
    // Gain meters rest at 1, meaning no change, where level meters rest at 0. processBand compares
    // against this value to find the farthest gain since the last read.
    b->gainReaders[index].value.store(1.0f, std::memory_order_relaxed);
    b->gainReaders[index].changed.store(true, std::memory_order_release);
  }
  return index;
}

bool Dynamics::readGainExtreme(float& value, unsigned record, unsigned reader) {
  if (record >= numRecords_ || reader >= std::min(gainReaders_.load(), DynamicsBand::kMaxReaders)) return false;
  return TakeSlot(bands_[record]->gainReaders[reader], value, 1.0f);
}

unsigned Dynamics::addHeldGainReader() {
  const unsigned index = TakeReaderIndex(heldReaders_);
  if (index == kNoReader) return index;
  for (auto& b : bands_) b->heldChanged[index].store(true, std::memory_order_release);
  return index;
}

// The held gain is one value shared by the readers, with a change flag for each. Reading therefore
// does not consume it, unlike levels and gain extremes, and one reader cannot hide a change from
// another.
bool Dynamics::readHeldGain(float& value, unsigned record, unsigned reader) {
  if (record >= numRecords_ || reader >= std::min(heldReaders_.load(), DynamicsBand::kMaxReaders)) return false;
  DynamicsBand& b = *bands_[record];
  value = b.heldShown.load(std::memory_order_relaxed);
  return b.heldChanged[reader].exchange(false, std::memory_order_acq_rel);
}

bool Dynamics::takeGainTrace(std::vector<float>& out, unsigned record) {
  if (record >= numRecords_) return false;
  // Each poll extends the metering by two seconds of samples, 96000 at 48000 Hz, so traces are
  // recorded even while the host shows no meters. The minimum of 1 keeps the lease from reading as
  // expired at once.
  traceLease_.store(std::max(1u, unsigned(2.0f * GetSampleRate())), std::memory_order_release);
  DynamicsBand& b = *bands_[record];
  out.resize(b.traceSize);
  // Each sample is taken and set back to unity gain in one atomic step, so reduction already
  // collected does not appear in the next poll. The result tells whether a block was traced since
  // the previous call.
  for (unsigned i = 0; i < b.traceSize; ++i) out[i] = b.trace[i].exchange(1.0f, std::memory_order_acq_rel);
  return b.traceWritten.exchange(false, std::memory_order_acq_rel);
}

// Clears the running meters as well as the readers' slots; otherwise the next block would let the
// old level decay into them again. Slots of absent detectors are skipped, since readLevel does not
// return them.
void Dynamics::resetLevelReaders() {
  const unsigned readers = std::min(levelReaders_.load(), DynamicsBand::kMaxReaders);
  for (auto& b : bands_) {
    const bool present[3] = {b->hasComp, b->hasLim, b->hasGate};
    DynamicsBand::Detector* detectors[3] = {&b->comp, &b->lim, &b->gate};
    for (unsigned k = 0; k < 3; ++k) {
      detectors[k]->levelMeter.store(0.0f, std::memory_order_relaxed);
      if (!present[k]) continue;
      for (unsigned r = 0; r < readers; ++r) {
        detectors[k]->readers[r].value.store(0.0f, std::memory_order_relaxed);
        detectors[k]->readers[r].changed.store(true, std::memory_order_release);
      }
    }
  }
}

}  // namespace Dynamics
}  // namespace DSP
