#pragma once

// The sound field of a multichannel input. Every displayed channel has a
// direction on a circle (front at the top, angles growing clockwise). The
// channels' levels make one closed shape whose radius at every degree follows
// the level interpolated between the two neighbouring channels; a dot marks
// the level-weighted mean direction; bands between neighbouring channels are
// coloured by the pair's phase correlation; rings mark -10, -20 and -30 dB.
// The meter keeps no ballistics: every result replaces what it shows.
//
// The displayed channel set (count, angles, labels, correlation matrix) is
// made from the level element's channel configuration and made again when
// the element reports another configuration or channel count; at most
// kMaxChannels channels are displayed.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/UIGeometry.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/MeterUI.h"
#include "dsp/element/ChannelConfig.h"
#include "ui/core/Window.h"

class Plugin;

namespace DSP {
namespace HudState {
class HudState;
}
}  // namespace DSP

namespace UI {

class SaffronLabel;
class Text;

inline namespace Varnel {

class SurroundMeter : public Window,
                      public MeterUI<Ormelin::DSP::Meter::Level::SurroundMeterMess>,
                      public MeterUI<Ormelin::DSP::Meter::Phase::CorrelationStreamSpec> {
 public:
  typedef Ormelin::DSP::Meter::Level::Level LevelElement;
  typedef Ormelin::DSP::Meter::Phase::Phase PhaseElement;
  typedef Ormelin::DSP::Meter::Level::SurroundResult SurroundResult;
  typedef Ormelin::DSP::Meter::Phase::CorrelationResult CorrelationResult;
  typedef MeterUI<Ormelin::DSP::Meter::Level::SurroundMeterMess> SurroundSubscription;
  typedef MeterUI<Ormelin::DSP::Meter::Phase::CorrelationStreamSpec> CorrelationSubscription;

  // The values of one surround record.
  static constexpr unsigned kMaxChannels = 24;
  static constexpr unsigned kJellyfishPoints = 361;
  static constexpr unsigned kArcPoints = 720;
  static constexpr unsigned kRings = 3;
  static constexpr float kRingValues[kRings] = {-10.0f, -20.0f, -30.0f};
  static constexpr float kSilentDB = -400.0f;
  static constexpr float kBandGateDB = -50.0f;
  static constexpr int kChannelLabelWidth = 15;

  static constexpr uint32_t kRingColor = 0x6496C75Du;
  static constexpr uint32_t kOuterArcColor = 0x8C96C75Du;
  static constexpr uint32_t kSpokeColor = 0x8096C75Du;
  static constexpr uint32_t kJellyfishColor = 0xFFBFFF80u;
  static constexpr uint32_t kJellyfishFillColor = 0x32BFFF80u;
  static constexpr uint32_t kPingPongColor = 0xFFFFFFFFu;
  static constexpr uint32_t kCorrelatedBandColor = 0x19FF0000u;

  // The level element's layouts the display knows; any other is kOther.
  enum class Layout { kMono, kStereo, kLRC, kQuad, kFive, kFiveOne, kOther };

  // One band between displayed channels a and b, over rows 0-1 (1-2 when
  // outer), coloured by the correlation of element channels ma and mb.
  struct Band {
    unsigned a, b;
    bool outer;
    unsigned ma, mb;
  };

  struct ArcRow {
    std::array<float, kArcPoints> x{};
    std::array<float, kArcPoints> y{};
    uint32_t first = 0;
    uint32_t end = 0;
  };

  // The elements are the plug-in's "Input/Output Level", "Phase" and "State".
  SurroundMeter(Frame* frame, Window* parent, String name, Plugin* plugin);
  // The same with the elements given; any may be null.
  SurroundMeter(Frame* frame, Window* parent, String name, LevelElement* level, PhaseElement* phase,
                ::DSP::HudState::HudState* state);
  ~SurroundMeter() override;

  // ---- Result hooks --------------------------------------------------------
  // In order: the mono copy, the display order (in place), the shape, the
  // levels; after the batch the dot from its newest record.
  void onSurroundResults(const std::vector<SurroundResult*>& batch);
  void onCorrelationResults(const std::vector<CorrelationResult*>& batch);
  // Shown while the "Stereo" panel is maximised.
  void updateRingLabelVisibility();

  // ---- Window operations ---------------------------------------------------
  void draw(DrawContext& dc) override;
  void onShow() override;
  void layoutChildren() override;

  // ---- Geometry --------------------------------------------------------------
  // 20 log10 of a linear level; -400 below 1e-20.
  static float levelToDB(float level);
  float radiusForLevel(float dB) const;
  // The point at a distance from the centre in the direction of an angle
  // in degrees.
  void pointAt(float degrees, float distance, float& x, float& y) const;
  unsigned displayedChannelCount() const { return n_; }
  String channelName(unsigned displayed) const;
  static Layout layoutFor(::DSP::ChannelConfig config);
  // The bands of a layout, in drawing order.
  static const std::vector<Band>& bandsFor(Layout layout);

  // ---- Read access for the area and tests -------------------------------------
  Layout getLayout() const { return layout_; }
  bool isMono() const { return mono_; }
  const std::vector<float>& getAngles() const { return angles_; }
  const std::array<float, kMaxChannels>& getLevels() const { return levels_; }
  const std::array<float, kJellyfishPoints>& getJellyfishX() const { return jellyX_; }
  const std::array<float, kJellyfishPoints>& getJellyfishY() const { return jellyY_; }
  const ArcRow& getArcRow(unsigned k) const { return rows_[k < 3 ? k : 2]; }
  const std::vector<Point>& getChannelPositions() const { return positions_; }
  unsigned getMatrixSide() const { return side_; }
  // 0 outside the matrix.
  float correlation(unsigned a, unsigned b) const;
  bool hasPingPong() const { return hasPoint_; }
  float getPingPongX() const { return pingX_; }
  float getPingPongY() const { return pingY_; }
  float getMargin() const { return margin_; }
  unsigned getChannelLabelCount() const { return unsigned(channelLabels_.size()); }
  SaffronLabel* getChannelLabel(unsigned i) const;
  Text* getRingLabel(unsigned j) const;
  // The colour of a band of correlation c (after the level gate).
  static uint32_t bandColor(float c);
  // The correlation a band between displayed channels a and b is drawn
  // with, after the level gate.
  float gatedCorrelation(unsigned a, unsigned b, float c) const;
  // Times the channel set was made (construction counts once).
  unsigned getChannelSetBuilds() const { return builds_; }
  // Surround records too short for the displayed set, and non-finite
  // values taken as silence: neither comes from the level element.
  unsigned getShortRecords() const { return shortRecords_; }
  unsigned getNonFiniteValues() const { return nonFinite_; }
  // Correlations that were no finite number (from a non-finite input
  // block): each leaves its pair's last value in place.
  unsigned getNonFiniteCorrelations() const { return nonFiniteCorrelations_; }

  // ---- Steps -------------------------------------------------------------------
  void updateChannelLayout();
  // Rewrites a record's values in place so that value i is the element
  // channel shown at displayed position i (for 5.1 the LFE moves to slot 5).
  void toDisplayOrder(std::vector<float>& values) const;
  void updateJellyfish(const std::vector<float>& values);
  void updatePingPong(const std::vector<float>& values);
  void updateArc(unsigned row, float startAngle, float endAngle);
  void updateChannelPositions();

 private:
  void construct();
  // Makes the set again when the element's configuration or channel count
  // is no longer the one it was made from; true when it did.
  bool refreshChannelSet();
  void updateArcs();
  void placeRingLabels();
  // The stored newest record, when there is one of the current set.
  const std::vector<float>* storedValues() const;
  // Values the current set reads from a record (6 for 5.1, else n).
  unsigned neededValues() const;

  void drawRings(DrawContext& dc);
  void drawJellyfish(DrawContext& dc);
  void drawPingPong(DrawContext& dc);
  void drawSpokes(DrawContext& dc);
  void drawCorrelation(DrawContext& dc);
  void drawCorrelationBand(DrawContext& dc, unsigned a, unsigned b, bool outer, float c);
  void drawOutline(DrawContext& dc);

  LevelElement* level_;
  PhaseElement* phase_;
  ::DSP::HudState::HudState* state_;
  bool mono_ = false;
  // What the channel set was made from.
  ::DSP::ChannelConfig builtConfig_ = ::DSP::kChannelConfigInvalid;
  unsigned builtChannels_ = 0;
  Layout layout_ = Layout::kOther;
  unsigned n_ = 0;
  std::vector<float> angles_;
  std::array<float, kMaxChannels> levels_{};
  std::array<float, kJellyfishPoints> jellyX_{};
  std::array<float, kJellyfishPoints> jellyY_{};
  ArcRow rows_[3];
  std::vector<Point> positions_;
  std::vector<float> matrix_;
  unsigned side_ = 0;
  std::vector<float> bandX_, bandY_;
  float pingX_ = 0.0f, pingY_ = 0.0f;
  bool hasPoint_ = false;
  float margin_ = 0.0f;
  // False once the set is made again, until the next surround record.
  bool storedIsCurrent_ = true;
  std::vector<std::shared_ptr<SaffronLabel>> channelLabels_;
  std::array<std::shared_ptr<Text>, kRings> ringLabels_;
  unsigned builds_ = 0;
  unsigned shortRecords_ = 0;
  unsigned nonFinite_ = 0;
  unsigned nonFiniteCorrelations_ = 0;
};

}  // namespace Varnel
}  // namespace UI
