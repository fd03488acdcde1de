/*
 * Turns batches of level, gain reduction and readout results into pixel counts and paints them as
 * vertical bars with a dB text below. onResults reduces a batch to one result per stream name,
 * converts it to dB, scales it to the bar length and passes it to one of three take methods, whose
 * stored values draw reads later. Levels go through a delay line that covers the latency. Stored
 * values fit only the current height and latency, so a change of either goes through resetMeters.
 */
#include "ui/views/meters/ThresholdMeter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "TsBase/Util/PropertyTypes.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/ScaleLaws.h"

namespace UI {

namespace {

const char* const kCenterLineColor = "Center Line Color";
const char* const kLevelColor = "Level Color";
const char* const kReductionColor = "Reduction Color";
const char* const kBoostColor = "Boost Color";
const char* const kReadoutColor = "Readout Color";
const char* const kReadoutBoostColor = "Readout Boost Color";
const char* const kMeterBackgroundColor = "Meter Background Color";
const char* const kLevelMeterWidth = "Level Meter Width";
const char* const kReductionMeterWidth = "Reduction Meter Width";
const char* const kLevelMeterXSpacing = "Level Meter X Spacing";
const char* const kReductionMeterXSpacing = "Reduction Meter X Spacing";
const char* const kFooterYMargin = "Reduction Meter Footer Y Margin";
const char* const kDrawCenterLine = "Draw Center Line";
const char* const kDrawSecondMeters = "Draw Second Meters";
const char* const kReadoutFont = "Readout Font";
const char* const kReadoutYOffset = "Readout Y Offset";
const char* const kReadoutDecimals = "Readout Number of Decimals";
const char* const kScaleType = "Scale Type";

const int kTop = 7;           // rows above the bar area
const int kBelow = 11;        // rows below it
const int kTrackLevelAlpha = 26;
const int kTrackReductionAlpha = 52;

const String kLevelName("Level");
const String kGainReductionName("Gain Reduction");
const String kReadoutName("Readout");

// The factor is 20 / ln 10, so this is 20 log10(v): 0.5 gives about -6.02 and 2 about +6.02. Zero
// and negative values get -400, which is also what the formula yields at 1e-20, so there is no
// jump at the limit.
float toDB(float v) { return v < 1e-20f ? -400.0f : 8.685889f * std::log(v); }

}  // namespace

bool ThresholdMeter::DelayLine::push(int v) {
  if (size == slots.size()) return false;
  slots[(head + size) % slots.size()] = v;
  ++size;
  return true;
}

// The line must not be empty, which is not checked here; takeLevel pops right after a push or from
// a full line.
int ThresholdMeter::DelayLine::pop() {
  const int v = slots[head];
  head = (head + 1) % slots.size();
  --size;
  return v;
}

ThresholdMeter::ThresholdMeter(Frame* frame, Window* parent, const String& name, ValueStream* level,
                               ValueStream* gainReduction, ValueStream* readout, bool narrow)
    : Window(frame, parent, name),
      PluginWindow(this),
      MeterUI<Result>(this, std::vector<ValueStream*>{level, gainReduction, readout}, KeepNone,
                      std::vector<String>{kLevelName, kGainReductionName, kReadoutName}) {
  addStyleClass("ThresholdMeter");
  for (DelayLine& line : fifo_) line.slots.assign(kLevelDelayLimit, 0);
  levelWidth_ = reductionWidth_ = narrow ? 4u : 7u;
  setDynamicLayout(LayoutFactoryMade);

  // The text has to exist before registerProperties, whose font handler uses it without a null
  // check, and before resetMeters, which hides it.
  readoutText_ = new Text(frame, this, String("%1 Readout Text").Arg(name), String(), checked_value<unsigned int>(1u),
                          LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                          checked_value<String>(), true);
  readoutText_->hide();

  registerProperties(narrow);

  setBounds(m_rect.left, m_rect.top, getWidth(), 150);
  updateWidth();
  resetMeters();
}

ThresholdMeter::~ThresholdMeter() = default;

// The handlers are connected after their properties are added, so they see only later changes. The
// defaults given here therefore repeat the initial field values, and the two have to be changed
// together.
void ThresholdMeter::registerProperties(bool narrow) {
  namespace T = Util::PropertyTypeName;
  // A colour or flag handler copies the value (0 or false when missing) and repaints.
  const auto colour = [this](const char* name, unsigned int fallback, unsigned int* field) {
    addStyledProperty<unsigned int>(name, T::Color(), fallback);
    // name and field are captured as plain pointers, which works because the callers pass string
    // constants and members of this object.
    getPropertyChangedSignal(name).connect(this, [this, name, field]() {
      *field = getProperty<unsigned int>(name).value_or(0u);
      invalidate();
    });
  };
  const auto flag = [this](const char* name, bool* field) {
    addStyledProperty<bool>(name, T::Bool(), true);
    getPropertyChangedSignal(name).connect(this, [this, name, field]() {
      *field = getProperty<bool>(name).value_or(false);
      invalidate();
    });
  };
  const auto size = [this](const char* name, unsigned int fallback, unsigned int* field, bool widens) {
    addStyledProperty<unsigned int>(name, T::UInt(), fallback);
    getPropertyChangedSignal(name).connect(this, [this, name, field, widens]() {
      *field = getProperty<unsigned int>(name).value_or(0u);
      if (widens) updateWidth();
      invalidate();
    });
  };

  colour(kCenterLineColor, 0xff262626u, &centerLineColor_);
  colour(kLevelColor, 0x59ffffffu, &levelColor_);
  colour(kReductionColor, 0xff800000u, &reductionColor_);
  colour(kBoostColor, 0xff00ff64u, &boostColor_);
  colour(kReadoutColor, 0xffcc0000u, &readoutColor_);
  colour(kReadoutBoostColor, 0xff00ff64u, &readoutBoostColor_);
  addStyledProperty<unsigned int>(kMeterBackgroundColor, T::Color(), 0u);
  getPropertyChangedSignal(kMeterBackgroundColor).connect(this, [this]() {
    // The field stays unset until the property changes, and draw then gives the tracks the bars'
    // own colours. A value of 0 is valid and means tracks with alpha 0.
    const checked_value<unsigned int> v = getProperty<unsigned int>(kMeterBackgroundColor);
    meterBackgroundColor_ = v.valid() ? v : checked_value<unsigned int>();
    invalidate();
  });
  const unsigned int width = narrow ? 4u : 7u;
  size(kLevelMeterWidth, width, &levelWidth_, true);
  size(kReductionMeterWidth, width, &reductionWidth_, true);
  size(kLevelMeterXSpacing, 2u, &levelSpacing_, true);
  size(kReductionMeterXSpacing, 2u, &reductionSpacing_, true);
  size(kFooterYMargin, 0u, &footerMargin_, false);
  flag(kDrawCenterLine, &drawCenterLine_);
  flag(kDrawSecondMeters, &drawSecondMeters_);

  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String(kReadoutFont));
  addStyledProperty<DefaultFont>(kReadoutFont, String(kReadoutFont), DEFAULTFONT_SMALL);
  getPropertyChangedSignal(kReadoutFont).connect(this, [this]() {
    const checked_value<DefaultFont> font = getProperty<DefaultFont>(kReadoutFont);
    readoutText_->setFont(font.valid() ? checked_value<unsigned int>(static_cast<unsigned int>(font.get()))
                                       : checked_value<unsigned int>());
  });

  addStyledProperty<int>(kReadoutYOffset, T::Int(), 2);
  getPropertyChangedSignal(kReadoutYOffset).connect(this, [this]() {
    readoutYOffset_ = getProperty<int>(kReadoutYOffset).value_or(0);
    placeReadoutY();
    invalidate();
  });

  addStyledProperty<unsigned int>(kReadoutDecimals, T::UInt(), 2u);
  getPropertyChangedSignal(kReadoutDecimals).connect(this, [this]() {
    readoutDecimals_ = getProperty<unsigned int>(kReadoutDecimals).value_or(0u);
    invalidate();
  });
  // Read once by hand, since the handler connected above has not seen the initial value.
  readoutDecimals_ = getProperty<unsigned int>(kReadoutDecimals).value_or(0u);

  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<SliderScaleType>(canvas->getPropertySerializer(), String(kScaleType));
  // No handler is needed: onResults reads the scale type with each batch it handles, so a new law
  // applies from the next results on.
  addStyledProperty<SliderScaleType>(kScaleType, String(kScaleType), ScaleMirroredLog);
}

void ThresholdMeter::setResultDelegates(ValueStream* level, ValueStream* gainReduction, ValueStream* readout) {
  MeterUI<Result>::setResultDelegates(std::vector<ValueStream*>{level, gainReduction, readout},
                                      std::vector<String>{kLevelName, kGainReductionName, kReadoutName});
}

void ThresholdMeter::setLatencySource(DSP::Element* source) {
  // Stored even when the latency is equal, because onResults and resetMeters ask the new source
  // from now on. The source is not owned and has to stay alive until it is replaced or cleared.
  latencySource_ = source;
  const unsigned latency = source ? source->GetLatency(DSP::kUIThread) : 0u;
  if (latency == latency_) return;
  // The delay built up for the old latency would keep its length under the
  // new one (without a source the level shows at once): it goes.
  latency_ = latency;
  resetMeters();
}

// Stored levels count unlit pixels, so an empty level bar is barLength_ while an empty reduction
// bar is 0. boost_ can keep its value, because a reduction of 0 paints the same plain track in
// both modes.
void ThresholdMeter::resetMeters() {
  for (int c = 0; c < 2; ++c) {
    reduction_[c] = 0;
    level_[c] = barLength_;
    fifo_[c].clear();
  }
  sampleCounter_ = 0;
  readoutText_->hide();
  if (latencySource_) latency_ = latencySource_->GetLatency(DSP::kUIThread);
  invalidate();
}

void ThresholdMeter::setMetersVisible(bool visible) {
  if (visible == metersVisible_) return;
  metersVisible_ = visible;
  invalidate();
}

// With bars of 7 and gaps of 2 this is 14 + 2 + 18 = 34 pixels; narrow bars of 4 give 8 + 2 + 12 =
// 22.
void ThresholdMeter::updateWidth() {
  const int w = static_cast<int>(reductionWidth_ * 2 + reductionSpacing_ + (levelSpacing_ + levelWidth_) * 2);
  setFixedWidth(w);
}

// ---- Layout and drawing -------------------------------------------------------------

void ThresholdMeter::placeReadoutX() {
  if (!readoutText_) return;
  const int x = getWidth() / 2 - readoutText_->getWidth() / 2;
  readoutText_->setBounds(x, readoutText_->getRect().top, readoutText_->getWidth(), readoutText_->getHeight());
}

void ThresholdMeter::placeReadoutY() {
  if (!readoutText_) return;
  const int y = getHeight() - readoutText_->getHeight() + readoutYOffset_;
  readoutText_->setBounds(readoutText_->getRect().left, y, readoutText_->getWidth(), readoutText_->getHeight());
}

void ThresholdMeter::layoutChildren() {
  // A height of 150 leaves 132 rows. Stored bar values are pixels of the old height, so they are
  // cleared below rather than rescaled.
  barLength_ = getHeight() - (kTop + kBelow);
  placeReadoutX();
  placeReadoutY();
  // The constructor lays out once before the readout and the delay lines exist.
  if (readoutText_) resetMeters();
}

// onResults drops results while the meter is disabled, so without the reset the last bars would
// stay on screen.
void ThresholdMeter::onEnabledChanged(bool enabled) {
  Window::onEnabledChanged(enabled);
  if (!enabled) resetMeters();
}

int ThresholdMeter::alphaOf(unsigned int alphaByte) const {
  return static_cast<int>(std::lround(static_cast<float>(alphaByte) * (getEffectiveAlpha() * (1.0f / 255.0f))));
}

void ThresholdMeter::drawLevelBar(DrawContext& dc, int left, int right, int unlit, unsigned int track,
                                  int trackAlpha) {
  // Rect takes left, right, top, bottom with both ends included. For a bar length of 132 and 100
  // unlit pixels the track covers rows 7 to 106 and the level rows 107 to 138.
  const int bottom = barLength_ + kTop - 1;
  const int split = std::min(std::max(unlit, 0), std::max(barLength_, 0)) + kTop;
  if (split - 1 >= kTop) dc.fillRect(Rect(left, right, kTop, split - 1), 1, track, trackAlpha);
  if (bottom >= split) dc.fillRect(Rect(left, right, split, bottom), 1, levelColor_, alphaOf(levelColor_ >> 24));
}

void ThresholdMeter::drawReductionBar(DrawContext& dc, int left, int right, int reduction, unsigned int track,
                                      int trackAlpha) {
  // Reduction hangs down from the top, boost stands up from the floor. With a bar length of 132
  // and a footer margin of 10 the floor is row 128: a reduction of 30 fills rows 7 to 36, a boost
  // of 30 fills rows 99 to 128, and the track takes the rest.
  const int floor = barLength_ + kTop - 1 - static_cast<int>(footerMargin_);  // last row of the bar area
  if (boost_) {
    const int top = floor + 1 - reduction;
    if (floor >= top) dc.fillRect(Rect(left, right, top, floor), 1, boostColor_, alphaOf(boostColor_ >> 24));
    if (top - 1 >= kTop) dc.fillRect(Rect(left, right, kTop, top - 1), 1, track, trackAlpha);
    return;
  }
  const int m = std::min(reduction, barLength_ - static_cast<int>(footerMargin_));
  if (m + kTop - 1 >= kTop)
    dc.fillRect(Rect(left, right, kTop, m + kTop - 1), 1, reductionColor_, alphaOf(reductionColor_ >> 24));
  if (floor >= m + kTop) dc.fillRect(Rect(left, right, m + kTop, floor), 1, track, trackAlpha);
}

void ThresholdMeter::draw(DrawContext& dc) {
  if (!metersVisible_) return;
  const int W = getWidth(), H = getHeight();
  // H - 12 equals H - kBelow - 1, the last row of the bar area, and has to follow a change of
  // kBelow.
  if (drawCenterLine_)
    dc.drawLine(Point(W / 2, kTop), Point(W / 2, H - 12), centerLineColor_, false, alphaOf(centerLineColor_ >> 24));

  unsigned int levelTrack = levelColor_, reductionTrack = reductionColor_;
  int levelTrackAlpha = alphaOf(kTrackLevelAlpha), reductionTrackAlpha = alphaOf(kTrackReductionAlpha);
  if (meterBackgroundColor_.valid()) {
    levelTrack = reductionTrack = meterBackgroundColor_.get();
    levelTrackAlpha = reductionTrackAlpha = alphaOf(meterBackgroundColor_.get() >> 24);
  }

  const int LW = static_cast<int>(levelWidth_), RW = static_cast<int>(reductionWidth_);
  const int LS = static_cast<int>(levelSpacing_), RS = static_cast<int>(reductionSpacing_);
  drawLevelBar(dc, 0, LW - 1, level_[0], levelTrack, levelTrackAlpha);
  if (drawSecondMeters_) drawLevelBar(dc, W - LW, W - 1, level_[1], levelTrack, levelTrackAlpha);

  // With a mono level stream the second bar repeats reduction_[0]; otherwise it shows channel 1.
  unsigned second = 0;
  const std::vector<ValueStream*>& streams = getDelegates();
  if (!streams.empty() && streams.front() && streams.front()->GetHolder()->GetChannelConfig() != DSP::kChannelConfigMono)
    second = 1;
  const int r0 = LW + LS;
  drawReductionBar(dc, r0, r0 + RW - 1, reduction_[0], reductionTrack, reductionTrackAlpha);
  if (drawSecondMeters_) {
    const int r1 = r0 + RW + RS;
    drawReductionBar(dc, r1, r1 + RW - 1, reduction_[second], reductionTrack, reductionTrackAlpha);
  }
  Window::draw(dc);
}

// ---- Results --------------------------------------------------------------------------

int ThresholdMeter::streamFor(const String& holderName) const {
  const String* names[] = {&kLevelName, &kGainReductionName, &kReadoutName};
  for (int i = 0; i < 3; ++i) {
    ValueStream* stream = getNamedDelegate(*names[i]);
    if (stream && stream->GetName() == holderName) return i;
  }
  return -1;
}

// Queues the value for both channels and shows the oldest once sampleCounter_ has reached the
// latency. Until then the line grows by one value a call; afterwards one leaves for each that
// enters. With latency 1024 and 256 samples a call, the fourth call shows the first one's level
// and three values stay queued.
void ThresholdMeter::takeLevel(int unlit) {
  for (int c = 0; c < 2; ++c) {
    DelayLine& line = fifo_[c];
    if (!line.push(unlit)) {
      // Full: the oldest value shows now, whatever the latency asks.
      ++delayOverflows_;
      level_[c] = line.pop();
      line.push(unlit);
      continue;
    }
    if (sampleCounter_ >= latency_) level_[c] = line.pop();
  }
}

void ThresholdMeter::takeReduction(const Result& r, int pixels) {
  if (r.hasChannel && r.channel >= 0 && r.channel <= 1) {
    reduction_[r.channel] = pixels;
    return;
  }
  // Without a usable channel the value goes to the first two channels the source has, so a mono
  // source leaves reduction_[1] as it was.
  const unsigned n = std::min(r.source ? r.source->GetNumChannels() : 0u, 2u);
  for (unsigned c = 0; c < n; ++c) reduction_[c] = pixels;
}

void ThresholdMeter::takeReadout(float dB) {
  const String text = String("%1").Arg(dB, static_cast<int>(std::min(readoutDecimals_, 99u)));
  readoutText_->setText(text);
  placeReadoutX();
  // Visibility follows the printed number, not dB itself: with 0 decimals, -0.4 prints as zero and
  // is hidden although its size is above 0.01.
  const checked_value<float> shown = text.ToFloat();
  readoutText_->setVisible(shown.valid() && std::fabs(shown.get()) > 0.01f);
  readoutText_->setProperty<unsigned int>("Color", dB > 0.0f ? readoutBoostColor_ : readoutColor_);
  if (Window* parent = getParent()) {
    const Rect r = getRect();
    // The text can reach beyond the meter's own bounds, so the parent repaints 20 pixels more on
    // all four sides.
    parent->invalidate(Rect(r.left - 20, r.right + 20, r.top - 20, r.bottom + 20));
  }
}

void ThresholdMeter::onResults(const std::vector<Result*>& results, checked_value<unsigned int> /*index*/) {
  if (results.empty() || !isEnabled() || !isShowing()) return;
  if (latencySource_) {
    const unsigned latency = latencySource_->GetLatency(DSP::kUIThread);
    if (latency != latency_) {
      latency_ = latency;
      resetMeters();
    }
  }

  ValueStream* level = getNamedDelegate(kLevelName);
  // Keeps the largest result per stream name; on a tie the earlier one stays. The pointers are
  // borrowed from results for this call.
  std::map<String, const Result*> groups;
  for (const Result* r : results) {
    if (!r || !r->source) continue;
    const String& name = r->source->GetName();
    // Counting comes before the grouping, so level results that lose the comparison below still
    // advance the counter.
    if (latencySource_ && level && name == level->GetName()) sampleCounter_ += r->count;
    auto it = groups.find(name);
    if (it == groups.end())
      groups.emplace(name, r);
    else if (r->value > it->second->value)
      it->second = r;
  }

  const SliderScaleType law = getProperty<SliderScaleType>(kScaleType).value_or(ScaleLinear);
  const value_range<int> span(0, barLength_);
  for (const auto& group : groups) {
    const int stream = streamFor(group.first);
    if (stream < 0) continue;
    const Result& r = *group.second;
    const float d = toDB(r.value);
    if (stream == 0) {
      takeLevel(barLength_ - scaleValueToPosition(law, span, levelRange, d, 50.0f));
    } else if (stream == 1) {
      // A factor above 1 is a boost: 2 gives about +6.02 dB, scaled with boostRange. 0.5 gives
      // about -6.02 dB and uses levelRange, subtracted so that more reduction makes a longer bar.
      // drawReductionBar takes direction and colour from boost_.
      boost_ = d > 0.0f;
      takeReduction(r, boost_ ? scaleValueToPosition(law, span, boostRange, d, 50.0f)
                              : barLength_ - scaleValueToPosition(law, span, levelRange, d, 50.0f));
    } else {
      takeReadout(d);
    }
  }
  invalidate();
}

}  // namespace UI
