/*
 * Shows the bit element's activity as four columns of coloured boxes, 24 rows high. pollBits
 * copies the element's bits into currentBits_ and asks for a repaint; draw then combines them with
 * the dither resolution to light, hold and release boxes. Held flags and counters are set and aged
 * only inside draw, so hold times are measured from one repaint to the next. Changed settings and
 * a left click both end in reset, which empties these shared arrays. Box sizes and colours are
 * styled properties mirrored into plain fields.
 */
#include "ui/views/meters/BitMeter.h"

#include <algorithm>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/BitMeter.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {

// "5", "250", "500", "1000", "5000", "Infinite" (0: held for ever).
const int kHoldTimes[] = {5, 250, 500, 1000, 5000, 0};
// "8", "12", "16", "20", "24".
const unsigned kResolutions[] = {8, 12, 16, 20, 24};

// Null without a set, and also when the element is of another type, so every use of the result has
// to be guarded.
DSP::ElementDispatcher* findElement(DSP::AutoDSPSet* set, const char* name) {
  return set ? dynamic_cast<DSP::ElementDispatcher*>(set->GetElementPointer(String(name))) : nullptr;
}

}  // namespace

// The elements are borrowed: the meter never deletes them, so they must stay valid while it is in
// use.
BitMeter::BitMeter(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet* dspSet,
                   DSP::Meter::Bit::Bit* bitElement, bool bottomUp)
    : Window(frame, parent, name), bitElement_(bitElement), bottomUp_(bottomUp), clock_(&Util::GetTimeMs) {
  addStyleClass("BitMeter");
  globalElement_ = findElement(dspSet, "Global");
  ditherElement_ = findElement(dspSet, "Dither");
  for (auto& bits : polled_) bits.assign(kPositions, 0);
  // Fills the size fields before the layout is set up, because OnLayoutLoaded computes the window
  // size from them.
  registerProperties();
  setDynamicLayout(LayoutFactoryMade);
  if (bitElement_) bitElement_->enable();
}

BitMeter::~BitMeter() = default;

void BitMeter::registerProperties() {
  namespace T = Util::PropertyTypeName;
  struct Entry {
    const char* name;
    const String& (*type)();
    unsigned int* field;
  } const entries[] = {
      {"Box Width", &T::UInt, &boxWidth_},
      {"Box Height", &T::UInt, &boxHeight_},
      {"Horizontal Space Between Boxes", &T::UInt, &horizontalSpace_},
      {"Vertical Space Between Boxes", &T::UInt, &verticalSpace_},
      {"Bitmeter Left Margin", &T::UInt, &leftMargin_},
      {"Bitmeter Top Margin", &T::UInt, &topMargin_},
      {"Bitmeter Right Margin", &T::UInt, &rightMargin_},
      {"Bitmeter Bottom Margin", &T::UInt, &bottomMargin_},
      {"Bitmeter Middle Margin", &T::UInt, &middleMargin_},
      {"Bitmeter Bit Cluster Margin", &T::UInt, &clusterMargin_},
      {"Bitmeter History Bit Color", &T::Color, &historyColor_},
      {"Bitmeter Active Bit Color", &T::Color, &activeColor_},
      {"Bitmeter Unflipped Bit Color", &T::Color, &unflippedColor_},
      {"Bitmeter Inactive Bit Color", &T::Color, &inactiveColor_},
  };
  for (const Entry& e : entries) {
    // The initial value of the field in the header serves as the property's default, and the
    // resolved value is then read back into the same field.
    addStyledProperty<unsigned int>(e.name, e.type(), *e.field);
    *e.field = getProperty<unsigned int>(e.name).value_or(0u);
    // The slot outlives this loop and the local table, so it captures the literal's pointer and
    // the member's address by value instead of the entry.
    const char* name = e.name;
    unsigned int* field = e.field;
    getPropertyChangedSignal(name).connect(this,
                                           [this, name, field]() { *field = getProperty<unsigned int>(name).value_or(0u); });
  }
}

void BitMeter::OnLayoutLoaded() {
  Window::OnLayoutLoaded();
  const int w = static_cast<int>(leftMargin_ + 4 * boxWidth_ + 3 * horizontalSpace_ + middleMargin_ + rightMargin_);
  // Each row is followed by a gap: after every fourth row a cluster margin, 6 in all, and after
  // the other 18 the vertical space. The defaults give 18 + 144 + 18 + 24 + 15 = 219 pixels.
  const int h = static_cast<int>(topMargin_ + kPositions * boxHeight_ + 18 * verticalSpace_ + 6 * clusterMargin_ +
                                 bottomMargin_);
  setFixedSize(w, h);
}

Rect BitMeter::getMeterArea() const {
  return Rect(static_cast<int>(leftMargin_),
              getWidth() - 1 - static_cast<int>(rightMargin_) + static_cast<int>(middleMargin_),
              static_cast<int>(topMargin_), getHeight() - 1 - static_cast<int>(bottomMargin_));
}

void BitMeter::updateSettings() {
  // A missing switch counts as on: without "Global" the meters run.
  bool enabled = true;
  if (globalElement_)
    if (Controller::BoolParam* p = globalElement_->GetBoolController(String("Global Enable Meters")))
      enabled = p->get();
  bool show = true;
  int hold = kHoldTimes[1];
  if (bitElement_) {
    // The element's own switch can only turn the meter off further; it is not consulted once the
    // global one is off.
    if (enabled)
      if (Controller::BoolParam* p = bitElement_->GetBoolController(String("BitMeter Enable"))) enabled = p->get();
    if (Controller::BoolParam* p = bitElement_->GetBoolController(String("BitMeter Show Peak Hold"))) show = p->get();
    if (Controller::EnumParam* p = bitElement_->GetEnumController(String("BitMeter Peak Hold Time"))) {
      const unsigned index = p->get();
      // An index beyond the table is treated like the last entry, held without end.
      hold = index < 6 ? kHoldTimes[index] : 0;
    }
  } else {
    enabled = false;
  }
  // Without this early return, every call would wipe the held bits, even when no setting had
  // changed.
  if (enabled == enabled_ && show == showPeakHold_ && hold == holdTime_) return;
  enabled_ = enabled;
  showPeakHold_ = show;
  holdTime_ = hold;
  reset();
}

void BitMeter::reset() {
  ++resets_;
  for (unsigned c = 0; c < 2; ++c) {
    holdCounters_[c].fill(0);
    currentBits_[c].fill(0);
    heldBits_[c].fill(false);
  }
  invalidate(getMeterArea());
}

void BitMeter::pollBits() {
  if (!bitElement_) return;
  bitElement_->getBits(polled_[0], polled_[1]);
  bool changed = false;
  // The size check keeps a shorter array from being read past its end; positions beyond it keep
  // their previous bits.
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned i = 0; i < kPositions && i < polled_[c].size(); ++i)
      if (polled_[c][i] != currentBits_[c][i]) {
        currentBits_[c][i] = polled_[c][i];
        changed = true;
      }
  if (changed) invalidate(getMeterArea());
}

unsigned BitMeter::getResolution() const {
  // Without "Dither" nothing lies inside the resolution.
  if (!ditherElement_) return 0;
  Controller::EnumParam* p = ditherElement_->GetEnumController(String("Dither Resolution"));
  if (!p) return 0;
  const unsigned index = p->get();
  // An index outside the table gives 0, which puts every position outside the resolution.
  return index < 5 ? kResolutions[index] : 0;
}

void BitMeter::draw(DrawContext& dc) {
  const int unpressed = getPaletteAlpha(String("ButtonUnpressedAlpha")).value_or(0);
  // Adds the two alphas and subtracts 255, clamped to a byte: 200 and 100 give 45, while 100 and
  // 100 give 0.
  const unsigned char alpha =
      static_cast<unsigned char>(std::min(255, std::max(0, static_cast<int>(getOwnAlpha()) + unpressed - 255)));
  const uint32_t now = static_cast<uint32_t>(clock_ ? clock_() : Util::GetTimeMs());
  // A clock that steps back or wraps at 32 bits counts as no time. The first draw measures from 0,
  // but that large value reaches no counter, since nothing is held yet.
  const uint32_t elapsed = now >= lastDrawTime_ ? now - lastDrawTime_ : 0;
  lastDrawTime_ = now;
  const unsigned resolution = getResolution();

  const int bw = static_cast<int>(boxWidth_), bh = static_cast<int>(boxHeight_);
  const int hs = static_cast<int>(horizontalSpace_), mm = static_cast<int>(middleMargin_);
  const int x0 = static_cast<int>(leftMargin_);
  // Hold left, current left, current right, hold right. The middle margin replaces the horizontal
  // space between the channels, so the defaults start the columns at 20, 30, 43 and 53.
  const int columns[4] = {x0, x0 + bw + hs, x0 + 2 * bw + hs + mm, x0 + 3 * bw + 2 * hs + mm};
  int top = bottomUp_ ? getHeight() - static_cast<int>(bottomMargin_) - bh : static_cast<int>(topMargin_);
  // Captures top by reference, so each call paints in the row the loop has reached. Rectangle
  // edges are inclusive, hence the - 1 and the skip for empty boxes.
  const auto box = [&](int x, unsigned int colour) {
    if (bw > 0 && bh > 0) dc.fillRect(Rect(x, x + bw - 1, top, top + bh - 1), 1, colour, alpha);
  };

  for (unsigned i = 0; i < kPositions; ++i) {
    bool fresh[2] = {false, false};
    for (unsigned c = 0; c < 2; ++c) {
      // Bits may still be polled while the meter is off; clearing here lets it start without stale
      // holds when it is switched on again.
      if (!enabled_) {
        holdCounters_[c][i] = 0;
        heldBits_[c][i] = false;
        continue;
      }
      if (currentBits_[c][i] == 0) {
        if (heldBits_[c][i]) {
          // The counter is tested before this frame's time is added, so release comes one draw
          // after the limit is passed. With a hold of 250 and draws 100 ms apart, it reaches 300
          // on the third draw without the bit and the fourth releases it.
          if (holdTime_ != 0 && holdCounters_[c][i] > static_cast<uint32_t>(holdTime_))
            heldBits_[c][i] = false;
          else
            holdCounters_[c][i] += elapsed;
        }
      } else if (i < resolution) {
        // Only a set bit inside the resolution lights up and restarts its hold; one outside leaves
        // both flag and counter as they were.
        fresh[c] = true;
        holdCounters_[c][i] = 0;
        heldBits_[c][i] = true;
      }
    }
    const auto holdColour = [&](unsigned c) {
      // Hiding the peak hold changes the colour only; the flags and counters keep running
      // underneath.
      if (heldBits_[c][i] && showPeakHold_) return historyColor_;
      return i < resolution ? unflippedColor_ : inactiveColor_;
    };
    box(columns[0], holdColour(0));
    box(columns[1], fresh[0] ? activeColor_ : inactiveColor_);
    box(columns[2], fresh[1] ? activeColor_ : inactiveColor_);
    box(columns[3], holdColour(1));
    const int gap = static_cast<int>((i + 1) % 4 == 0 ? clusterMargin_ : verticalSpace_);
    top += bottomUp_ ? -(bh + gap) : bh + gap;
  }
  Window::draw(dc);
}

bool BitMeter::onMouseLeftPress(const Point& /*pt*/, unsigned /*modifiers*/) {
  reset();
  return true;
}

bool BitMeter::onMouseRightPress(const Point& /*pt*/, unsigned /*modifiers*/) {
  rightClicked_();
  return true;
}

}  // namespace UI
