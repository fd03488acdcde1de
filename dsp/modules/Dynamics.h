#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultTransport.h"
#include "dsp/modules/DynamicsBand.h"
#include "dsp/modules/DynamicsMeteringDelegate.h"

namespace DSP {
namespace Dynamics {

// Multiband compressor, limiter and gate. The element does not split bands
// itself: a crossover wrapper hands each band to ProcessBus with the band as
// bus index; with "Enable Multiband" on bus k runs band record k+1, with it
// off bus k runs record k (bus 0 the single-band record).
// The band layout names the records: band 0 is the single-band record, band k
// the record of band k.
class Dynamics : public ElementDispatcher, public Meter::MeterDelegateTables, public MultibandParamMapper {
 public:
  MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  struct Config {
    unsigned numBands = 4;
    bool hasCompressor = true;
    bool hasGate = false;
    bool hasLimiter = true;
    bool meterOption = true;
    bool analysisOnly = false;
    float grHoldMs = 0.0f;
    float grReleaseMs = 300.0f;
    // The default of "Enable Multiband".
    bool multibandByDefault = false;
  };

  enum GlobalParam : unsigned {
    kGlobalGain = 0,
    kGlobalMix,
    kLookahead,
    kSidechainHPF,
    kSidechainLPF,
    kSidechainHPFQ,
    kSidechainLPFQ,
    kSidechainThrust,
    kAutoGain,
    kEnableCurveLevelMeter,
    kSoloSidechain,
    kSoloInput,
    kEnableMultiband,
    kMode,
    kVintageMode,
    kDetectionMethod,
    kSidechainSlope,
    kSidechainFilterMode,
    kBufferSizeMs,
    kBandGainSmoothing,
    kMeterProcessBand,
    kFirstBandParam
  };
  enum BandParam : unsigned {
    kGain = 21,
    kMix,
    kCompThreshold,
    kCompRatio,
    kCompAttack,
    kCompRelease,
    kCompKnee,
    kLimThreshold,
    kLimRatio,
    kLimAttack,
    kLimRelease,
    kLimKnee,
    kGateThreshold,
    kGateRatio,
    kGateAttack,
    kGateRelease,
    kGateKnee,
    kGateFloor,
    kCompSource,
    kGateSource,
    kLimSource,
    kBandParamEnd
  };
  enum Mode : unsigned { kVintage = 0, kDigital, kPDR };
  enum Detection : unsigned { kPeak = 0, kRMS, kEnvelope };

  Dynamics(ElementHost* host, ChannelConfig config, float sampleRate);
  Dynamics(ElementHost* host, ChannelConfig config, float sampleRate, const Config& settings);
  // designs: the chain's shared designers (may be empty); excitationTable:
  // shared by the band records (an empty one makes the element's own).
  Dynamics(ElementHost* host, ChannelConfig config, float sampleRate, std::shared_ptr<IIRDesignSet> designs,
           std::shared_ptr<ExcitationLookupTable> excitationTable, const Config& settings);
  ~Dynamics() override;

  // Index of band parameter t (kGain..kLimSource) of record b (0 single band).
  unsigned BandParamIndex(unsigned record, unsigned t) const { return 21 + record + (t - 21) * (numRecords_); }
  unsigned GetNumRecords() const { return numRecords_; }
  const DynamicsBand& getBand(unsigned record) const { return *bands_[record]; }
  // The band record's own metering delegate (0 single band, k band k).
  DynamicsMeteringDelegate* getMeteringDelegate(unsigned record) const {
    return record < numRecords_ ? bands_[record]->meteringDelegate.get() : nullptr;
  }
  // Replace one of a record's metering links (null removes it).
  void setBlockMeteringDelegate(unsigned record, std::shared_ptr<DynamicsMeteringDelegate> delegate);
  void setAppliedGainDelegate(unsigned record, std::shared_ptr<AppliedGainDelegate> delegate);
  void setDetectedLevelsDelegate(unsigned record, std::shared_ptr<DetectedLevelsDelegate> delegate);

  // Polled meter read-outs (UI side). Reader slots have a fixed capacity of
  // DynamicsBand::kMaxReaders; adding beyond it returns kNoReader.
  static constexpr unsigned kNoReader = 0xFFFFFFFFu;
  unsigned addLevelReader();
  bool readCompLevel(float& value, unsigned record, unsigned reader);
  bool readLimLevel(float& value, unsigned record, unsigned reader);
  bool readGateLevel(float& value, unsigned record, unsigned reader);
  unsigned addGainReader();
  bool readGainExtreme(float& value, unsigned record, unsigned reader);
  unsigned addHeldGainReader();
  bool readHeldGain(float& value, unsigned record, unsigned reader);
  // Copies the record's per-sample gain trace, refills it with 1.0 and
  // returns (and clears) whether it was written since the last call. A poll
  // keeps the meters running for two seconds, whether or not the host shows
  // them.
  bool takeGainTrace(std::vector<float>& out, unsigned record);
  void resetLevelReaders();
  bool isPDRMode(ElementThreadID thread) const { return GetEnumParam(thread, kMode) == kPDR; }
  // The next processing call of the record detects on this signal instead of
  // its own input (source channel c, or 0 beyond the source's count).
  void setCompSidechainInput(unsigned record, unsigned frames, const float* const* source, unsigned count);
  void setLimSidechainInput(unsigned record, unsigned frames, const float* const* source, unsigned count);
  void setGateSidechainInput(unsigned record, unsigned frames, const float* const* source, unsigned count);
  bool usesSidechainSource(unsigned record) const;
  bool usesVintageSlopes(ElementThreadID thread) const;
  // Sections x 6 coefficients of the side-chain filter for the user-interface
  // side's settings, designed with the element's own designer.
  std::vector<double> getSidechainFilterCurve();
  std::vector<double> getSidechainFilterCoefficients() { return getSidechainFilterCurve(); }
  // Apply to every present detector's filter in every record; with an empty
  // section list the design is made once and copied.
  void setSidechainHighpass(SidechainFilter::Optional frequency, SidechainFilter::Optional q,
                            SidechainFilter::Coefficients sections = SidechainFilter::Coefficients());
  void setSidechainLowpass(SidechainFilter::Optional frequency, SidechainFilter::Optional q,
                           SidechainFilter::Coefficients sections = SidechainFilter::Coefficients());
  void setSidechainThrust(SidechainFilter::Optional amount,
                          SidechainFilter::Coefficients sections = SidechainFilter::Coefficients());
  const std::shared_ptr<ExcitationLookupTable>& getExcitationTable() const { return excitationTable_; }
  // With "Enable Multiband" off the single-band record takes the whole signal.
  bool RunsWholeSignal() const override;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  void ProcessBusBlock(unsigned bus, unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  class LoadTablesCommand;
  class LoadSidechainDesignCommand;
  // User-interface side: designs the side-chain filter for the new settings
  // and hands the coefficients over with the value.
  void onSidechainSettingUI(unsigned index, bool isFloat);
  void registerBandParams(unsigned record);
  float releaseFactor(ElementThreadID thread) const;
  void onModeChange();
  void onTableSettingUI(unsigned record, unsigned index);
  void rebuildTablesDSP(unsigned record);
  void recomputeTimeConstants();
  void processBand(DynamicsBand& b, unsigned n, float** ch);
  // Designs once on the single-band record's first filter and copies the
  // result to every other filter.
  template <typename Apply>
  void updateSidechainFilters(Apply apply);
  void onExcitationModeChange();
  void setSidechainInput(DynamicsBand::Detector& d, bool present, unsigned frames, const float* const* source,
                         unsigned count);
  bool readLevel(DynamicsBand::Detector DynamicsBand::*detector, bool DynamicsBand::*present, float& value,
                 unsigned record, unsigned reader);

  Config config_;
  std::shared_ptr<IIRDesignSet> designs_;
  std::shared_ptr<ExcitationLookupTable> excitationTable_;
  std::unique_ptr<SidechainFilter::DesignHandle> curveDesign_;
  unsigned numRecords_;
  std::vector<std::unique_ptr<DynamicsBand>> bands_;
  unsigned selected_ = 0;
  std::atomic<unsigned> levelReaders_{0}, gainReaders_{0}, heldReaders_{0};
  // Samples for which the meters run for a poller of the gain traces.
  std::atomic<uint32_t> traceLease_{0};
  unsigned holdSamples_ = 0;
  float releaseCoefficient_ = 1.0f;
  float globalGain_ = 1.0f;
  bool loadingPrebuilt_ = false;
  // Coefficients designed on the user-interface side, while one is applied.
  const std::vector<double>* prebuiltSidechain_ = nullptr;

  float globalGainDb_ = 0.0f, globalMix_ = 100.0f, lookahead_ = 1.0f, scHPF_ = 50.0f, scLPF_ = 18000.0f,
        scHPFQ_ = 0.707f, scLPFQ_ = 0.707f, scThrust_ = 0.0f, bufferSizeMs_ = 2.5f, bandGainSmoothing_ = 0.0f;
  bool autoGain_ = false, curveMeter_ = true, soloSidechain_ = false, soloInput_ = false, multiband_ = false;
  unsigned mode_ = kDigital, vintageMode_ = 0, detection_ = kEnvelope, scSlope_ = 1, scFilterMode_ = 0,
           meterBand_ = 1;
};

}  // namespace Dynamics
}  // namespace DSP
