/*
 * Turns batches of channel levels and pair correlations into geometry kept in members, which
 * draw() then paints. The result hooks, layoutChildren(), onShow() and draw() all start with
 * refreshChannelSet(), so a changed channel configuration rebuilds the set before anything indexes
 * it. Levels are rewritten into display order as they arrive, while the correlation matrix stays
 * in element order; the band tables carry both kinds of index. Layout computes the margin first,
 * because the radii, arcs and positions depend on it.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SoundField/SurroundMeter.h"

#include <algorithm>
#include <cmath>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "controller/Param.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/saffron/SaffronLabel.h"

namespace UI {
inline namespace Varnel {

// Before C++17 a static constexpr array needs this definition once it is odr-used, as the
// range-for in drawRings() does.
constexpr float SurroundMeter::kRingValues[SurroundMeter::kRings];

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// Index of the "Stereo" panel in "Maximized Panel".
constexpr unsigned kStereoPanel = 1;

::DSP::ElementDispatcher* element(Plugin* plugin, const char* name) {
  return plugin ? plugin->GetDSPSet().GetElement(String(name)) : nullptr;
}

// Displayed position i shows element channel order[i].
const unsigned kLRCOrder[] = {0, 2, 1};
// The element delivers the left surround before the right one. The display runs clockwise, so
// element channel 3 comes to position 2 and channel 2 to position 3.
const unsigned kQuadOrder[] = {0, 1, 3, 2};
const unsigned kFiveOrder[] = {0, 2, 1, 4, 3};
const unsigned kFiveOneOrder[] = {0, 2, 1, 5, 4, 3};

const char* const kStereoNames[] = {"L", "R"};
const char* const kLRCNames[] = {"L", "C", "R"};
const char* const kQuadNames[] = {"L", "R", "Rs", "Ls"};
const char* const kFiveNames[] = {"L", "C", "R", "Rs", "Ls"};

}  // namespace

// dynamic_cast gives null for a missing element as well as for one of another type, and the
// constructor below accepts null for each of the three.
SurroundMeter::SurroundMeter(Frame* frame, Window* parent, String name, Plugin* plugin)
    : SurroundMeter(frame, parent, std::move(name), dynamic_cast<LevelElement*>(element(plugin, "Input/Output Level")),
                    dynamic_cast<PhaseElement*>(element(plugin, "Phase")),
                    dynamic_cast<::DSP::HudState::HudState*>(element(plugin, "State"))) {}

SurroundMeter::SurroundMeter(Frame* frame, Window* parent, String name, LevelElement* level, PhaseElement* phase,
                             ::DSP::HudState::HudState* state)
    : Window(frame, parent, std::move(name)),
      SurroundSubscription(this, level ? &level->GetSurroundDelegate() : nullptr, SurroundSubscription::kStoreNewest,
                           0,
                           [this](std::vector<SurroundResult*> batch, checked_value<unsigned>) {
                             onSurroundResults(batch);
                           }),
      CorrelationSubscription(this, phase ? &phase->GetCorrelationDelegate() : nullptr,
                              CorrelationSubscription::kStoreNothing, 0,
                              [this](std::vector<CorrelationResult*> batch, checked_value<unsigned>) {
                                // This subscription stores nothing because matrix_ already keeps
                                // the last value of each pair.
                                onCorrelationResults(batch);
                              }),
      level_(level),
      phase_(phase),
      state_(state) {
  construct();
}

// The shared pointers own the labels, which are set not to be deleted with their parent. They are
// released here while the window they belong to still exists.
SurroundMeter::~SurroundMeter() {
  channelLabels_.clear();
  for (auto& label : ringLabels_) label.reset();
}

void SurroundMeter::construct() {
  // Must be set before updateChannelLayout(), which reads it to choose the mono layout.
  mono_ = level_ && level_->GetNumChannels() == 1;
  // Every band's polygon fits: two rows of one band's points.
  bandX_.reserve(2 * kArcPoints);
  bandY_.reserve(2 * kArcPoints);

  Frame* frame = getFrame();
  for (unsigned j = 0; j < kRings; ++j) {
    auto label = std::make_shared<Text>(frame, this, String("Surround Meter Ring Label %1").Arg(j),
                                        String("%1").Arg(double(kRingValues[j]), 1, checked_value<char>('f')), checked_value<unsigned int>(2u),
                                        LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                        checked_value<unsigned int>(0xFFFFFFFFu), checked_value<String>(), true);
    label->setDeleteWithParent(false);
    ringLabels_[j] = std::move(label);
  }
  // Building the set first records its configuration, so the refresh inside layoutChildren() finds
  // nothing changed and goes on to the geometry. In the other order a valid element would be built
  // twice.
  updateChannelLayout();
  layoutChildren();

  if (Controller::ControllerSet* cs = state_ ? state_->GetControllerSet() : nullptr) {
    if (Controller::EnumParam* panel = cs->getEnumController(String("Maximized Panel")))
      panel->valueChanged.connect(this, [this](const unsigned&) { updateRingLabelVisibility(); });
    if (Controller::BoolParam* maximized = cs->getBoolController(String("Is Panel Maximized")))
      maximized->valueChanged.connect(this, [this](const bool&) { updateRingLabelVisibility(); });
  }
  // The handlers above run on later changes only, so the starting state is set here. Without a
  // state element this call hides the labels.
  updateRingLabelVisibility();
}

// ---- Channel set ---------------------------------------------------------------

SurroundMeter::Layout SurroundMeter::layoutFor(::DSP::ChannelConfig config) {
  switch (config) {
    case ::DSP::kChannelConfigMono:
      return Layout::kMono;
    case ::DSP::kChannelConfigStereo:
      return Layout::kStereo;
    // From here on configurations are matched by number. updateChannelLayout() still compares the
    // layout with the real channel count and falls back to kOther when they disagree.
    case 3:
      return Layout::kLRC;
    case 4:
      return Layout::kQuad;
    case 5:
      return Layout::kFive;
    case 6:
      return Layout::kFiveOne;
    default:
      return Layout::kOther;
  }
}

// In each table ma and mb are the element channels that the display order places at a and b. For
// quad, the band between positions 1 and 2 reads the pair 1 and 3, because kQuadOrder[2] is 3. A
// band has a < b except the last one, which closes the circle with b = 0; drawCorrelationBand()
// relies on this. A change to a display order must be repeated here.
const std::vector<SurroundMeter::Band>& SurroundMeter::bandsFor(Layout layout) {
  static const std::vector<Band> kNone;
  static const std::vector<Band> kTwo = {{0, 1, false, 0, 1}, {1, 0, false, 1, 0}};
  static const std::vector<Band> kLRC = {{0, 1, false, 0, 2}, {1, 2, false, 2, 1}, {2, 0, false, 1, 0}};
  static const std::vector<Band> kQuad = {
      {0, 1, false, 0, 1}, {1, 2, false, 1, 3}, {2, 3, false, 3, 2}, {3, 0, false, 2, 0}};
  static const std::vector<Band> kFive = {{0, 1, false, 0, 2}, {1, 2, false, 2, 1}, {0, 2, true, 0, 1},
                                          {2, 3, false, 1, 4}, {3, 4, false, 4, 3}, {4, 0, false, 3, 0}};
  static const std::vector<Band> kFiveOne = {{0, 1, false, 0, 2}, {1, 2, false, 2, 1}, {0, 2, true, 0, 1},
                                             {2, 3, false, 1, 5}, {3, 4, false, 5, 4}, {4, 0, false, 4, 0}};
  switch (layout) {
    case Layout::kMono:
    case Layout::kStereo:
      return kTwo;
    case Layout::kLRC:
      return kLRC;
    case Layout::kQuad:
      return kQuad;
    case Layout::kFive:
      return kFive;
    case Layout::kFiveOne:
      return kFiveOne;
    default:
      return kNone;
  }
}

// A position past the layout's names, or any position in kOther, gives an empty string, so such a
// label stays blank. Mono is named "L" and "R" because its one channel is shown on both sides.
String SurroundMeter::channelName(unsigned displayed) const {
  auto pick = [displayed](const char* const* names, unsigned count) {
    return displayed < count ? String(names[displayed]) : String();
  };
  switch (layout_) {
    case Layout::kMono:
    case Layout::kStereo:
      return pick(kStereoNames, 2);
    case Layout::kLRC:
      return pick(kLRCNames, 3);
    case Layout::kQuad:
      return pick(kQuadNames, 4);
    case Layout::kFive:
    case Layout::kFiveOne:
      return pick(kFiveNames, 5);
    default:
      return String();
  }
}

// Rebuilds everything sized by the channel set but leaves positions and arcs empty, so a caller
// must run layoutChildren() afterwards. The margin and the ring labels are not touched.
void SurroundMeter::updateChannelLayout() {
  const ::DSP::ChannelConfig config = level_ ? level_->GetChannelConfig() : ::DSP::kChannelConfigInvalid;
  const unsigned channels = level_ ? level_->GetNumChannels() : 0;
  // Recorded before any layout runs: refreshChannelSet() and layoutChildren() call each other, and
  // the matching values here end that recursion.
  builtConfig_ = config;
  builtChannels_ = channels;
  ++builds_;

  layout_ = mono_ && channels == 1 ? Layout::kMono : layoutFor(config);
  // The set must agree with the channels the element delivers.
  const unsigned layoutChannels[] = {1, 2, 3, 4, 5, 6};
  // The table is indexed by the enum's order, and kOther, which has no entry, is tested first. The
  // check also bounds the angle copy below: a five-channel configuration reporting 7 channels
  // would otherwise read 7 values from a table of 5.
  if (layout_ != Layout::kOther && channels != layoutChannels[int(layout_)]) layout_ = Layout::kOther;

  // Mono is displayed as two channels and six channels as five, since the LFE has no direction of
  // its own.
  if (channels == 1)
    n_ = 2;
  else if (channels == 6)
    n_ = 5;
  else
    n_ = channels;
  n_ = std::min(n_, kMaxChannels);

  // The displayed set and the correlation matrix.
  angles_.assign(n_, 0.0f);
  // The matrix is indexed by element channel, so it can be larger than the displayed set. For 5.1,
  // n_ is 5 but the side is 6, to reach element channel 5. For mono the side is 2, so the bands'
  // pair (0, 1) stays inside.
  side_ = std::max(n_, std::min(channels, kMaxChannels));
  matrix_.assign(size_t(side_) * side_, 0.0f);

  // One label per displayed channel.
  channelLabels_.clear();
  Frame* frame = getFrame();
  for (unsigned i = 0; i < n_; ++i) {
    auto label = std::make_shared<SaffronLabel>(frame, this, String("Channel %1 Label").Arg(i + 1), String(),
                                                checked_value<unsigned int>(), LayoutCodeMadeNoGeometry,
                                                checked_value<Point>(), checked_value<unsigned int>(),
                                                checked_value<String>(String("LabelTextColor")));
    label->setDeleteWithParent(false);
    label->setText(channelName(i));
    label->setPreRendered(true);
    // The width stays 15 px whatever the text measures.
    label->setAutoSize(false);
    label->setFixedWidth(kChannelLabelWidth);
    label->setProperty<unsigned int>(String("Color"), 0xFFFFFFFFu);
    channelLabels_.push_back(std::move(label));
  }

  // The channels' angles for the layout.
  static const float kTwoAngles[] = {-90.0f, 90.0f};
  // Angles must rise from the first channel and span less than a full turn, because the shape and
  // the bands are found by scanning forward. That is why the left surround is 216 and not -144.
  static const float kThreeAngles[] = {-72.0f, 0.0f, 72.0f};
  static const float kQuadAngles[] = {-72.0f, 72.0f, 144.0f, 216.0f};
  static const float kFiveAngles[] = {-72.0f, 0.0f, 72.0f, 144.0f, 216.0f};
  const float* table = nullptr;
  switch (layout_) {
    case Layout::kMono:
    case Layout::kStereo:
      table = kTwoAngles;
      break;
    case Layout::kLRC:
      table = kThreeAngles;
      break;
    case Layout::kQuad:
      table = kQuadAngles;
      break;
    case Layout::kFive:
    case Layout::kFiveOne:
      table = kFiveAngles;
      break;
    default:
      break;
  }
  // A layout of kOther has no table and keeps all its angles at zero.
  if (table) std::copy(table, table + n_, angles_.begin());

  // 5: the rows are fixed arrays; they start empty.
  for (ArcRow& row : rows_) row.first = row.end = 0;
  positions_.assign(n_, Point(0, 0));

  // What the meter shows belongs to the set it was measured with.
  levels_.fill(0.0f);
  jellyX_.fill(0.0f);
  jellyY_.fill(0.0f);
  // Hides the dot and also switches off the level gate in gatedCorrelation() until a record of the
  // new set arrives.
  hasPoint_ = false;
}

// Compares the element with what the set was built from, and returns true only after a full
// rebuild and layout. A caller must not carry counts or indexes across this call.
bool SurroundMeter::refreshChannelSet() {
  const ::DSP::ChannelConfig config = level_ ? level_->GetChannelConfig() : ::DSP::kChannelConfigInvalid;
  const unsigned channels = level_ ? level_->GetNumChannels() : 0;
  if (config == builtConfig_ && channels == builtChannels_) return false;
  mono_ = channels == 1;
  // Cleared before the layout below, so that a record measured with the old set is not drawn with
  // the new angles.
  storedIsCurrent_ = false;
  updateChannelLayout();
  layoutChildren();
  return true;
}

// For 5.1 the reordering permutes six values although five are displayed. Mono needs two, because
// the hook writes the copy into the second value.
unsigned SurroundMeter::neededValues() const { return layout_ == Layout::kFiveOne ? 6u : n_; }

// Gives null when nothing is stored, when the record predates the current set, or when it is too
// short. The values are used as being in display order already; callers do not reorder them.
const std::vector<float>* SurroundMeter::storedValues() const {
  const std::vector<SurroundResult>& stored = SurroundSubscription::getStored();
  if (stored.empty() || !storedIsCurrent_) return nullptr;
  const std::vector<float>& v = stored.back().values;
  return v.size() >= neededValues() ? &v : nullptr;
}

// ---- Geometry -------------------------------------------------------------------

float SurroundMeter::levelToDB(float level) {
  // Written as a negated comparison so that NaN, like zero and negative levels, ends up as silence
  // and never reaches the logarithm.
  if (!(level >= 1e-20f)) return kSilentDB;
  // The factor is 20 / ln 10, so a level of 0.1 gives -20 dB.
  return 8.685889f * std::log(level);
}

// Maps -60..0 dB to 0..R0 along a square curve, which gives loud levels more room. With a width of
// 200 and a margin of 6, R0 is 82: -30 dB gives t = 0.5 and a radius of 20.5. Levels above 0 dB
// stop at R0, and the last line turns a negative R0 into 0.
float SurroundMeter::radiusForLevel(float dB) const {
  const float R0 = 0.5f * float(getWidth()) - 3.0f * margin_;
  if (!(dB > -60.0f)) return 0.0f;
  const float t = (dB + 60.0f) / 60.0f;
  const float r = R0 * std::min(1.0f, t * t);
  return r > 0.0f ? r : 0.0f;
}

void SurroundMeter::pointAt(float degrees, float distance, float& x, float& y) const {
  const float W = float(getWidth()), H = float(getHeight());
  const float th = degrees * kDegrees;
  x = 0.5f * W + distance * std::sin(th);
  // Window y grows downwards, so the result is flipped to put 0 degrees at the top. In a 200 by
  // 200 window, 90 degrees at distance 50 is the point (150, 100).
  y = H - (0.5f * H + distance * std::cos(th));
}

float SurroundMeter::correlation(unsigned a, unsigned b) const {
  return a < side_ && b < side_ ? matrix_[size_t(a) * side_ + b] : 0.0f;
}

SaffronLabel* SurroundMeter::getChannelLabel(unsigned i) const {
  return i < channelLabels_.size() ? channelLabels_[i].get() : nullptr;
}

Text* SurroundMeter::getRingLabel(unsigned j) const { return j < kRings ? ringLabels_[j].get() : nullptr; }

// ---- Steps ------------------------------------------------------------------------

void SurroundMeter::toDisplayOrder(std::vector<float>& v) const {
  const unsigned* order = nullptr;
  unsigned count = 0;
  switch (layout_) {
    case Layout::kLRC:
      order = kLRCOrder, count = 3;
      break;
    case Layout::kQuad:
      order = kQuadOrder, count = 4;
      break;
    case Layout::kFive:
      order = kFiveOrder, count = 5;
      break;
    case Layout::kFiveOne:
      order = kFiveOneOrder, count = 6;
      break;
    default:
      return;
  }
  // A record shorter than the layout is left as it was, since the copy below reads count values.
  if (v.size() < count) return;
  // The copy is needed because the permutation would otherwise overwrite values it has yet to
  // read. For 5.1, {1, 2, 3, 4, 5, 6} becomes {1, 3, 2, 6, 5, 4}. Each of these orders is its own
  // inverse, so a second pass over the same record would undo the first.
  float in[6];
  std::copy(v.begin(), v.begin() + count, in);
  for (unsigned i = 0; i < count; ++i) v[i] = in[order[i]];
}

// Makes one point per degree, starting at the first channel's angle, by blending the levels of the
// two channels around that degree. Expects values in display order.
void SurroundMeter::updateJellyfish(const std::vector<float>& v) {
  if (n_ == 0 || v.size() < n_) return;
  float S = 0.0f;
  for (unsigned i = 0; i < n_; ++i) S += v[i];
  const bool silent = !(S > 0.0f);
  // Kept across the degrees and only moved forward, so the search for the neighbouring channel
  // costs one pass over the angles in total.
  unsigned a = 0;
  for (unsigned d = 0; d < 360; ++d) {
    const float theta = angles_[0] + float(d);
    float r = 0.0f;
    if (!silent) {
      // The last displayed index whose angle lies below theta.
      if (d > 0)
        while (a + 1 < n_ && angles_[a + 1] < theta) ++a;
      // Past the last channel the neighbour is channel 0 again, and the span is what remains of
      // the circle. For quad that is 360 - (216 + 72) = 72 degrees, so at 252 degrees f is 0.5 and
      // both channels count equally.
      const unsigned b = a + 1 < n_ ? a + 1 : 0;
      const float span = b > a ? angles_[b] - angles_[a] : 360.0f - (angles_[a] - angles_[b]);
      // Channels on one direction (a layout without angles) share it.
      const float f = span > 0.0f ? (theta - angles_[a]) / span : 0.0f;
      // The blend is made on linear levels and converted to dB afterwards. A channel at zero can
      // thus still be blended with a loud neighbour.
      const float level = (1.0f - f) * v[a] + f * v[b];
      r = radiusForLevel(levelToDB(level));
    }
    pointAt(theta, r, jellyX_[d], jellyY_[d]);
  }
  // The last of the 361 points repeats the first, so the polyline closes.
  jellyX_[360] = jellyX_[0];
  jellyY_[360] = jellyY_[0];
}

// Averages the channel directions weighted by level. The reach, half of the width less six
// margins, equals R0 in radiusForLevel(). With stereo levels 0.3 and 0.1, width 200 and margin 6,
// the offset is -16.4 / 0.4 = -41, so the dot sits at x = 59, halfway towards the left.
void SurroundMeter::updatePingPong(const std::vector<float>& v) {
  if (v.size() < n_) return;
  const float W = float(getWidth()), H = float(getHeight());
  float S = 0.0f, X = 0.0f, Y = 0.0f;
  for (unsigned i = 0; i < n_; ++i) {
    const float th = angles_[i] * kDegrees;
    S += v[i];
    X += 0.5f * v[i] * (W - 6.0f * margin_) * std::sin(th);
    Y += 0.5f * v[i] * (H - 6.0f * margin_) * std::cos(th);
  }
  // Near silence the division is replaced by zero, which puts the dot in the centre.
  const float g = S < 1e-5f ? 0.0f : 1.0f / S;
  pingX_ = 0.5f * W + g * X;
  pingY_ = H - (0.5f * H + g * Y);
  hasPoint_ = true;
}

// Fills row k with points half a degree apart, so 720 of them make one turn. Row 0 is the
// innermost at three margins from the edge, row 2 the outermost at one. The end index is the first
// point at or past endAngle: from -72 to 72 degrees the row ends at 288.
void SurroundMeter::updateArc(unsigned k, float startAngle, float endAngle) {
  if (k >= 3) return;
  ArcRow& row = rows_[k];
  const float W = float(getWidth()), H = float(getHeight());
  const float inset = float(3 - k) * margin_;
  const float rx = 0.5f * W - inset, ry = 0.5f * H - inset;
  row.first = 0;
  row.end = kArcPoints;
  bool ended = false;
  for (unsigned i = 0; i < kArcPoints; ++i) {
    const float theta = startAngle + 0.5f * float(i);
    if (!ended && theta >= endAngle) {
      row.end = i;
      ended = true;
    }
    row.x[i] = 0.5f * W + std::sin(theta * kDegrees) * rx;
    row.y[i] = H - (0.5f * H + std::cos(theta * kDegrees) * ry);
  }
  // A row that never reached its end angle is a full ring. Its last point is moved onto the first,
  // so the outline closes and the closing band reaches the first channel's angle.
  if (!ended) {
    row.x[kArcPoints - 1] = row.x[0];
    row.y[kArcPoints - 1] = row.y[0];
  }
}

void SurroundMeter::updateArcs() {
  if (n_ == 0) {
    for (ArcRow& row : rows_) row.first = row.end = 0;
    return;
  }
  const bool five = layout_ == Layout::kFive || layout_ == Layout::kFiveOne;
  updateArc(0, angles_[0], 360.0f);
  updateArc(1, angles_[0], 360.0f);
  // With five displayed channels the third row spans only from L to R and carries the outer band
  // between them. In the other layouts it is a full ring that drawOutline() leaves out.
  updateArc(2, angles_[0], five ? angles_[2] : 360.0f);
}

void SurroundMeter::updateChannelPositions() {
  const int W = getWidth(), H = getHeight();
  const float halfW = 0.5f * float(W), halfH = 0.5f * float(H);
  positions_.assign(n_, Point(0, 0));
  for (unsigned i = 0; i < n_; ++i) {
    const float th = angles_[i] * kDegrees;
    // In a five-channel set the L and R spokes run on to the outer arc, one margin from the edge.
    // The others stop at the second row, two margins in.
    const float e = (n_ == 5 && (i == 0 || i == 2)) ? margin_ : 2.0f * margin_;
    positions_[i] = Point(int(halfW + std::sin(th) * (halfW - e)), int(float(H) - (halfH + std::cos(th) * (halfW - e))));
    if (i < channelLabels_.size()) {
      SaffronLabel* label = channelLabels_[i].get();
      const int lw = label->getWidth(), lh = label->getHeight();
      // The label is centred on a point one label width inside the edge. At 90 degrees in a window
      // 200 wide, a 15 px label is centred at 185 and starts at 178.
      const int left = int(halfW + std::sin(th) * (halfW - float(lw))) - lw / 2;
      const int top = int(float(H) - (halfH + std::cos(th) * (halfW - float(lw)))) - lh / 2;
      label->setBounds(left, top, lw, lh);
    }
  }
}

void SurroundMeter::placeRingLabels() {
  const int W = getWidth(), H = getHeight();
  for (unsigned j = 0; j < kRings; ++j) {
    Text* label = ringLabels_[j].get();
    if (!label) continue;
    const float r = radiusForLevel(kRingValues[j]);
    const int lw = label->getWidth();
    // Puts the label 2 px below the lowest point of its ring, using the same radius as
    // drawRings().
    label->setBounds(W / 2 - lw / 2, int(0.5f * float(H) + r + 2.0f), lw, label->getHeight());
  }
}

// ---- Hooks -----------------------------------------------------------------------

void SurroundMeter::onSurroundResults(const std::vector<SurroundResult*>& batch) {
  // Comes first because the needed count, mono_ and the display order all depend on the current
  // set.
  refreshChannelSet();
  const unsigned needed = neededValues();
  SurroundResult* newest = nullptr;
  for (SurroundResult* r : batch) {
    if (!r) continue;
    std::vector<float>& v = r->values;
    // A short record is counted and skipped while the rest of the batch goes on. The mono copy and
    // the code after it rely on this length.
    if (v.size() < needed) {
      ++shortRecords_;
      continue;
    }
    // Runs before any sum or blend, since a single NaN would spread to the shape and the dot.
    for (float& x : v) {
      if (!std::isfinite(x)) {
        x = 0.0f;
        ++nonFinite_;
      }
    }
    // Mono needs two values, so index 1 exists here. The copy makes the shape and the dot
    // symmetrical.
    if (mono_) v[1] = v[0];
    toDisplayOrder(v);
    updateJellyfish(v);
    const size_t count = std::min<size_t>(v.size(), kMaxChannels);
    // Stored after the reordering, so levels_ is indexed by displayed position, as
    // gatedCorrelation() expects.
    std::copy(v.begin(), v.begin() + count, levels_.begin());
    newest = r;
  }
  if (newest) {
    // Only the last accepted record moves the dot. A batch with no usable record leaves the dot
    // and the stored-record flag unchanged.
    updatePingPong(newest->values);
    storedIsCurrent_ = true;
  }
}

void SurroundMeter::onCorrelationResults(const std::vector<CorrelationResult*>& batch) {
  refreshChannelSet();
  for (const CorrelationResult* r : batch) {
    // Pairs outside the matrix are ignored, for instance channels beyond the display limit.
    if (!r || r->channelA >= side_ || r->channelB >= side_) continue;
    if (!std::isfinite(r->value)) {
      ++nonFiniteCorrelations_;
      continue;
    }
    // The channels are element channels and are not reordered. Both halves are written because the
    // band tables name pairs in either order, such as (2, 1) for LRC.
    matrix_[size_t(r->channelA) * side_ + r->channelB] = r->value;
    matrix_[size_t(r->channelB) * side_ + r->channelA] = r->value;
  }
}

void SurroundMeter::updateRingLabelVisibility() {
  Controller::ControllerSet* cs = state_ ? state_->GetControllerSet() : nullptr;
  Controller::EnumParam* panel = cs ? cs->getEnumController(String("Maximized Panel")) : nullptr;
  Controller::BoolParam* maximized = cs ? cs->getBoolController(String("Is Panel Maximized")) : nullptr;
  // Both conditions are required, and a missing controller counts as not shown.
  const bool shown = panel && maximized && panel->get() == kStereoPanel && maximized->get();
  for (auto& label : ringLabels_)
    if (label) label->setVisible(shown);
}

// ---- Window operations -------------------------------------------------------------

void SurroundMeter::layoutChildren() {
  if (refreshChannelSet()) return;  // it laid the new set out
  // Set before everything below, which reads it for radii, insets and spoke lengths.
  margin_ = 0.03f * float(getWidth());
  // Shape and dot are kept in pixels, so a new size means computing them again from the stored
  // record. Without a current one they are left alone until the next result.
  const std::vector<float>* stored = storedValues();
  if (stored) updateJellyfish(*stored);
  updateChannelPositions();
  updateArcs();
  if (stored) updatePingPong(*stored);
  placeRingLabels();
  invalidate();
}

void SurroundMeter::onShow() {
  refreshChannelSet();
  const std::vector<float>* stored = storedValues();
  if (!stored) return;
  updateJellyfish(*stored);
  updateChannelPositions();
  updateArcs();
  invalidate();
}

// Zero, positive and NaN correlations share one faint fixed colour. Negative ones are opaque, with
// red growing with the size of c: -0.5 gives 127, so 0xFF7F0000, and -1 gives full red. A value
// just below zero is therefore opaque and almost black.
uint32_t SurroundMeter::bandColor(float c) {
  if (!(c < 0.0f)) return kCorrelatedBandColor;
  const unsigned red = std::min(255u, unsigned(-255.0f * c));
  return 0xFF000000u | (red << 16);
}

// If either channel is below -50 dB the correlation is taken as 0, so a nearly silent pair gets
// the faint colour. A level of 0.001, which is -60 dB, triggers this. Before the first record
// there are no levels to judge by, and c passes unchanged.
float SurroundMeter::gatedCorrelation(unsigned a, unsigned b, float c) const {
  if (!hasPoint_) return c;
  const float la = a < kMaxChannels ? levelToDB(levels_[a]) : kSilentDB;
  const float lb = b < kMaxChannels ? levelToDB(levels_[b]) : kSilentDB;
  return la < kBandGateDB || lb < kBandGateDB ? 0.0f : c;
}

void SurroundMeter::draw(DrawContext& dc) {
  // Catches a configuration change that no result or layout has picked up yet. The steps below
  // paint from back to front, so their order decides what covers what.
  refreshChannelSet();
  drawRings(dc);
  drawJellyfish(dc);
  drawPingPong(dc);
  drawSpokes(dc);
  drawCorrelation(dc);
  drawOutline(dc);
  Window::draw(dc);
}

void SurroundMeter::drawRings(DrawContext& dc) {
  static const String kName("Surround Backing Renderer");
  AGGInlineRenderer renderer(kName, &dc);
  const float cx = float(getWidth() / 2), cy = float(getHeight() / 2);
  // Uses the same level-to-radius mapping as the shape, so the shape crosses a ring exactly at
  // that ring's level.
  for (float value : kRingValues) renderer.drawCircle(kRingColor, cx, cy, 1.5f, radiusForLevel(value), 1.0f);
}

void SurroundMeter::drawJellyfish(DrawContext& dc) {
  static const String kName("SurroundMeter Jellyfish Renderer");
  AGGInlineRenderer renderer(kName, &dc);
  renderer.drawPolyline(jellyX_.data(), jellyY_.data(), kJellyfishPoints, kJellyfishColor, 2.0f, 1.0f);
  renderer.fillPolygon(jellyX_.data(), jellyY_.data(), kJellyfishPoints, kJellyfishFillColor);
}

void SurroundMeter::drawPingPong(DrawContext& dc) {
  if (!hasPoint_) return;
  static const String kName("Ping-Pong Renderer");
  AGGInlineRenderer renderer(kName, &dc);
  renderer.fillCircle(kPingPongColor, pingX_, pingY_, 3.0f);
}

void SurroundMeter::drawSpokes(DrawContext& dc) {
  const Point centre(getWidth() / 2, getHeight() / 2);
  // The alpha is passed separately as the top byte of the colour, here 0x80.
  for (const Point& p : positions_) dc.drawLine(p, centre, kSpokeColor, false, kSpokeColor >> 24);
}

void SurroundMeter::drawCorrelation(DrawContext& dc) {
  for (const Band& band : bandsFor(layout_)) {
    if (band.a >= n_ || band.b >= n_) continue;
    drawCorrelationBand(dc, band.a, band.b, band.outer, correlation(band.ma, band.mb));
  }
}

// Fills the strip between two neighbouring arc rows from channel a to channel b. The gate takes
// the displayed indexes, while c was already looked up by element channels.
void SurroundMeter::drawCorrelationBand(DrawContext& dc, unsigned a, unsigned b, bool outer, float c) {
  if (a >= n_ || b >= n_) return;
  c = gatedCorrelation(a, b, c);
  const bool closing = a == n_ - 1 && b == 0;
  if (!(a < b) && !closing) return;

  const ArcRow& inner = rows_[outer ? 1 : 0];
  const ArcRow& next = rows_[outer ? 2 : 1];
  // Finds the first half-degree point at or past an angle, or kArcPoints when there is none.
  auto indexOf = [this](float angle) {
    for (unsigned i = 0; i < kArcPoints; ++i)
      if (angles_[0] + 0.5f * float(i) >= angle) return i;
    return kArcPoints;
  };
  const unsigned ia = indexOf(angles_[a]);
  const unsigned first = ia + 1;
  // The band leaves out the points at the channels' own angles. For LRC, L at -72 is index 0 and C
  // at 0 is index 144, so the band covers 1 to 143. The closing band runs to the last point, 719.
  const unsigned last = closing ? kArcPoints - 1 : indexOf(angles_[b]) - 1;
  if (first > last || last >= kArcPoints) return;
  // Both rows must hold the band's points.
  if (last >= inner.end || last >= next.end) return;

  // Clearing keeps the capacity reserved in construct(), so no memory is allocated while drawing.
  bandX_.clear();
  bandY_.clear();
  for (unsigned i = first; i <= last; ++i) {
    bandX_.push_back(inner.x[i]);
    bandY_.push_back(inner.y[i]);
  }
  // Goes back along the second row so that the polygon's outline does not cross itself. Testing
  // before the decrement visits last down to first without an unsigned index falling below zero.
  for (unsigned i = last + 1; i-- > first;) {
    bandX_.push_back(next.x[i]);
    bandY_.push_back(next.y[i]);
  }
  static const String kName("SurroundMeter Correlation Renderer");
  AGGInlineRenderer renderer(kName, &dc);
  renderer.fillPolygon(bandX_.data(), bandY_.data(), unsigned(bandX_.size()), bandColor(c));
}

void SurroundMeter::drawOutline(DrawContext& dc) {
  static const String kName("Surround Outline Renderer");
  AGGInlineRenderer renderer(kName, &dc);
  const bool five = layout_ == Layout::kFive || layout_ == Layout::kFiveOne;
  for (unsigned k = 0; k < (five ? 3u : 2u); ++k) {
    const ArcRow& row = rows_[k];
    // Rows are empty when no channels are displayed, and there is then nothing to draw.
    if (row.end <= row.first) continue;
    renderer.drawPolyline(row.x.data() + row.first, row.y.data() + row.first, row.end - row.first,
                          k == 0 ? kRingColor : kOuterArcColor, 1.5f, 1.0f);
  }
}

}  // namespace Varnel
}  // namespace UI
