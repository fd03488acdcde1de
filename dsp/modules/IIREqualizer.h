/*
 * Keeps two views of every band: bound values and filter banks for the processing side, and
 * coefficient sets for the UI side. Small change structs say which values are new, and two
 * commands take them across together with coefficients that are already designed, so the
 * processing thread normally just loads them. The static functions hold the rules for shapes,
 * design and Q scales; they need no engine, only the ranges to work in. Commands keep a raw
 * pointer to the engine and use it even while being destroyed, so the engine must outlive them.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "dsp/blocks/IIRDesign.h"
#include "dsp/blocks/SmoothIIRFilter.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Shared {
namespace EqualizerIIR {

// The band shapes of the equalizer family, by id.
enum Shape : unsigned {
  // Ids serve as values of the shape parameter and as positions in kShapeNames, so the order of
  // both must agree. New shapes go before kShapeCount, which sets the top of the parameter range,
  // now 19.
  kBell = 0,
  kLowShelf,
  kHighShelf,
  kLowPass,
  kHighPass,
  kLowPass24,
  kHighPass24,
  kFlatLowPass,
  kFlatHighPass,
  kBrickwallLowPass,
  kBrickwallHighPass,
  kVintageLowShelf,
  kVintageHighShelf,
  kVintageBell,
  kBaxandallBass,
  kBaxandallTreble,
  kResonantLowShelf,
  kResonantHighShelf,
  kProportionalBell,
  kBandShelf,
  kShapeCount
};
extern const char* const kShapeNames[kShapeCount];

enum PassDirection : unsigned { kNoPass = 0, kPassLow = 1, kPassHigh = 2 };

// The limits are used both for registering the band parameters and in the design. The static
// functions below fall back to these defaults, so code working for an engine with its own layout
// has to pass that engine's ranges().
struct Ranges {
  float qMin = 0.2f, qMax = 12.0f;
  float gainMin = -30.0f, gainMax = 15.0f;
  float frequencyMin = 20.0f, frequencyMax = 20000.0f;
};

// Band count and ranges for the second constructor.
struct BandLayout {
  uint32_t bands = 8;
  Ranges ranges;
};

// A default-made state is a placeholder, with a frequency of 0 that lies outside the default
// range. Real defaults such as 1000 Hz and a Q of 0.707 come from parameter registration.
struct BandState {
  bool enabled = false;
  uint32_t shape = 0;
  float frequency = 0.0f;  // Hz
  float gain = 0.0f;       // dB
  float q = 0.0f;
};

struct Percentages {
  float gain = 100.0f;  // "Boost/Flatten Gain"
  float q = 100.0f;     // "Narrow/Widen Q"
};

template <typename T>
struct Changed {
  // The value counts only while changed is true. Setting marks the field even when the new value
  // equals the old one.
  T value{};
  bool changed = false;
  void set(T v) {
    value = v;
    changed = true;
  }
};

// Fields left unmarked keep their current parameter values. Enable is absent, as it does not alter
// a band's coefficients.
struct BandParamsChange {
  Changed<uint32_t> shape;
  Changed<float> frequency, gain, q;
};

struct GlobalParamsChange {
  Changed<float> gain, q;
};

// One filter per channel, indexed by channel number.
typedef std::vector<std::shared_ptr<SmoothIIRFilter>> FilterBank;

// Minimum-phase parametric equalizer: bands of biquad cascades designed on
// the side where a change starts; UI-side changes travel to the processing
// side as finished coefficients.
class EqualizerIIR : public ElementDispatcher, public MultibandParamMapper {
 public:
  // The per-band entries name kinds and go through paramIndex together with a band to give a
  // parameter index. They must stay consecutive from kFirstBandParam, and kKindsPerBand must match
  // their count: 3 to 7 makes 5.
  enum : unsigned {
    kBoostFlatten = 0,
    kNarrowWiden = 1,
    kBypass = 2,
    kFrequency = 3,
    kGain = 4,
    kQ = 5,
    kEnable = 6,
    kShape = 7,
    kFirstBandParam = 3,
    kKindsPerBand = 5
  };

  EqualizerIIR(ElementHost* host, ChannelConfig config, unsigned bandCount, IIRDesignSet* designs, float sampleRate);
  EqualizerIIR(ElementHost* host, ChannelConfig config, const BandLayout& layout, IIRDesignSet* designs,
               float sampleRate);
  ~EqualizerIIR() override;

  bool IsActive(ElementThreadID thread) const noexcept override;

  unsigned paramIndex(unsigned band, unsigned kind) const { return GetBandParamIndex(band, kind); }
  const Ranges& ranges() const { return ranges_; }

  void setBandParams(unsigned band, const BandParamsChange& change);
  // With post set, the change travels as a command and the UI side is updated at once. Without it,
  // values and filters change immediately, which is for the processing thread alone.
  void setGlobalParams(bool post, const GlobalParamsChange& change);
  // Processing thread: every band from its processing-side values, or from
  // blocks[b] where given.
  void redesignAllBandsDSP(const std::vector<const std::vector<double>*>* blocks);
  void designBandUI(unsigned band, const BandState& state, Percentages percentages);
  const std::vector<double>& getBandCoefficients(unsigned band) const;
  const std::vector<double>& getBandDisplayCoefficients(unsigned band) const;
  const FilterBank& getBandFilters(unsigned band) const;
  // This is the count last chosen by updateBandFilters, so it can lag behind a shape just set on
  // the UI side.
  unsigned getBandSectionCount(unsigned band) const { return band < bands_.size() ? bands_[band].sections : 1; }
  BandState snapshotBand(ElementThreadID thread, unsigned band) const;
  Percentages snapshotGlobalParams(ElementThreadID thread) const;
  float getEffectiveFrequency(ElementThreadID thread, unsigned band) const;
  float getEffectiveGain(ElementThreadID thread, unsigned band) const;
  float getEffectiveQ(ElementThreadID thread, unsigned band) const;
  bool isBandNeutral(ElementThreadID thread, unsigned band) const;

  // Processing thread: loads a block (or designs from the processing-side
  // values when none) into the band's bank for its shape.
  void updateBandFilters(unsigned band, const std::vector<double>* block);

  // ---- Shapes ----
  static unsigned shapeSectionCount(unsigned shape);
  static bool isPassShape(unsigned shape);
  static bool shapeIgnoresQ(unsigned shape);
  static bool isGainShape(unsigned shape);
  static unsigned passDirection(unsigned shape);

  // ---- Design ----
  static float effectiveFrequency(unsigned shape, float f, float gainPercent, const Ranges& ranges = Ranges());
  static float effectiveGain(unsigned shape, float g, float gainPercent, const Ranges& ranges = Ranges());
  static float effectiveQ(float q, float qPercent, const Ranges& ranges = Ranges());
  // Resizes out to 6 x sections of the shape and designs the band.
  static void designBand(std::vector<double>& out, const BandState& state, Percentages percentages, IIRDesign& design,
                         const Ranges& ranges = Ranges());
  // Selectivity of the brickwall shapes' elliptic design.
  static double brickwallSelectivity();

  // ---- Q conversions ----
  static float qToDisplay(unsigned shape, float q, const Ranges& ranges = Ranges());
  static void qDisplayRange(unsigned shape, float& lo, float& hi, const Ranges& ranges = Ranges());
  static float qToSlope(float q, const Ranges& ranges = Ranges());
  static float slopeToQ(float slope, const Ranges& ranges = Ranges());
  static float qToShelfControl(float q, const Ranges& ranges = Ranges());
  static float shelfControlToQ(float value, const Ranges& ranges = Ranges());
  static float qToVintageControl(float q, const Ranges& ranges = Ranges());
  static double qToVintageControl(double q, const Ranges& ranges = Ranges());
  static float vintageControlToQ(float value, const Ranges& ranges = Ranges());
  static double vintageControlToQ(double value, const Ranges& ranges = Ranges());
  static float qToResonance(float q, const Ranges& ranges = Ranges());
  static float resonanceToQ(float value, const Ranges& ranges = Ranges());
  static float slopeFromValue(float value);
  static float nextSlope(float slope);
  static float previousSlope(float slope);
  static float qToShelfShape(float q, const Ranges& ranges = Ranges());
  static unsigned qToButterworthSections(float q, const Ranges& ranges = Ranges());

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  void OnParamsChanged(bool changed) override;
  unsigned GetExtraPoolMemorySize() override;
  Controller::ControllerSet* CreateControllerSet() override;

 private:
  // The commands read states_ and call designBandUIFromValues, both private.
  friend class SetBandParamsCommand;
  friend class SetGlobalParamsCommand;

  struct Band {
    // Keyed by section count. The set of keys is fixed at construction, so the processing thread
    // only looks banks up.
    std::map<unsigned, FilterBank> banks;
    unsigned sections = 1;
    // False until the first load, which therefore skips the reset made when the section count
    // changes.
    bool initialised = false;
    std::vector<double> scaled;   // UI side, with the UI percentages
    std::vector<double> display;  // UI side, at 100 and 100
  };

  void construct(ElementHost* host, IIRDesignSet* designs);
  void registerParams();
  void resetBank(unsigned band, unsigned sections);
  BandState uiBandState(unsigned band) const;
  void designBandUIFromValues(unsigned band);
  void postBandChange(unsigned band, unsigned kind, float value);
  void onBypassDSP(bool on);
  void onEnableDSP(unsigned band, bool on);

  Ranges ranges_;
  // Parameters hold the addresses of these fields, so the vector must not be resized after
  // registration.
  std::vector<BandState> states_;  // processing side, bound
  std::vector<Band> bands_;
  Percentages percentages_;        // processing side, bound
  bool bypass_ = true;             // processing side, bound
  // Shared by all bands: each design overwrites it, and its contents are loaded into the filters
  // before the next one.
  std::vector<double> scratch_;    // processing-side design
  std::shared_ptr<IIRDesign> designDSP_;
  std::shared_ptr<IIRDesign> designUI_;
};

// Carries one band's UI-side change and its finished coefficients.
class SetBandParamsCommand : public DSPCommand {
 public:
  SetBandParamsCommand(EqualizerIIR* engine, unsigned band, const BandParamsChange& change);
  ~SetBandParamsCommand() override;
  bool ExecuteDSP() override;
  bool ExecuteUI() override { return false; }
  const std::vector<double>& block() const { return block_; }

 private:
  void releasePending();
  EqualizerIIR* engine_;
  unsigned band_;
  BandParamsChange change_;
  // Filled in the constructor from the UI-side design; an empty block makes ExecuteDSP skip both
  // values and filters.
  std::vector<double> block_;
  // Keeps the destructor from giving back marks that ExecuteDSP has already released.
  bool released_ = false;
};

// Carries a change of the global percentages and every band's new block.
class SetGlobalParamsCommand : public DSPCommand {
 public:
  SetGlobalParamsCommand(EqualizerIIR* engine, const GlobalParamsChange& change);
  ~SetGlobalParamsCommand() override;
  bool ExecuteDSP() override;
  bool ExecuteUI() override { return false; }

 private:
  void releasePending();
  EqualizerIIR* engine_;
  GlobalParamsChange change_;
  std::vector<std::vector<double>> blocks_;
  // Points into blocks_ of the same command, so blocks_ must keep its size once these are set.
  std::vector<const std::vector<double>*> pointers_;
  bool released_ = false;
};

}  // namespace EqualizerIIR
}  // namespace Shared
}  // namespace DSP
