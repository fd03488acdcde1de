#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace DSP {
class AutoDSPSet;
class ElementDispatcher;
namespace Meter {
namespace Bit {
class Bit;
}
}  // namespace Meter
}  // namespace DSP

namespace UI {

// Which bits of the output's 24-bit words are in use, left and right: per
// bit position (sign first) a hold column and a current column for each
// channel, the positions inside the dither resolution marked, activity held
// for the bit element's hold time. It polls the bit element on the UI thread.
class BitMeter : public Window {
 public:
  static constexpr unsigned kPositions = 24;
  // Milliseconds of a monotonic clock; only differences matter.
  typedef std::function<uint64_t()> Clock;

  BitMeter(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet* dspSet,
           DSP::Meter::Bit::Bit* bitElement, bool bottomUp);
  ~BitMeter() override;

  // Re-reads the meters switch, the hold display and the hold time; resets
  // when one changed.
  void updateSettings();
  // Clears current bits, held activity and counters; repaints.
  void reset();
  // Copies the element's bits; repaints when one changed.
  void pollBits();

  // The resolution in bits that the dither element selects (0 without one).
  unsigned getResolution() const;
  // The rectangle that reset and pollBits repaint, window-relative.
  Rect getMeterArea() const;
  void setClock(Clock clock) { clock_ = std::move(clock); }

  bool isMeterEnabled() const { return enabled_; }
  bool isShowingPeakHold() const { return showPeakHold_; }
  int getHoldTime() const { return holdTime_; }
  bool isHeld(unsigned channel, unsigned position) const { return heldBits_[channel & 1][position % kPositions]; }
  uint32_t getHoldCounter(unsigned channel, unsigned position) const {
    return holdCounters_[channel & 1][position % kPositions];
  }
  uint8_t getCurrentBit(unsigned channel, unsigned position) const {
    return currentBits_[channel & 1][position % kPositions];
  }
  unsigned getResetCount() const { return resets_; }
  DSP::ElementDispatcher* getGlobalElement() const { return globalElement_; }
  DSP::ElementDispatcher* getDitherElement() const { return ditherElement_; }

  Signal<>& rightClicked() { return rightClicked_; }

  // ---- Window operations ---------------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

 private:
  void registerProperties();

  Signal<> rightClicked_;
  DSP::Meter::Bit::Bit* bitElement_;
  DSP::ElementDispatcher* globalElement_ = nullptr;
  DSP::ElementDispatcher* ditherElement_ = nullptr;
  std::array<std::array<uint8_t, kPositions>, 2> currentBits_{};
  bool enabled_ = true;
  bool showPeakHold_ = true;
  bool bottomUp_;
  unsigned int boxWidth_ = 8, boxHeight_ = 6, horizontalSpace_ = 2, verticalSpace_ = 1;
  unsigned int leftMargin_ = 20, topMargin_ = 18, rightMargin_ = 20, bottomMargin_ = 15, middleMargin_ = 5;
  unsigned int clusterMargin_ = 4;
  // Seen without a style: held bits amber, set bits white, the bits of the
  // output's word grey, the bits below it dark.
  unsigned int historyColor_ = 0xFFE0A020u, activeColor_ = 0xFFF0F0F0u, unflippedColor_ = 0xFF5A5C60u,
               inactiveColor_ = 0xFF26272Au;
  uint32_t lastDrawTime_ = 0;
  int holdTime_ = 0;
  std::array<std::array<uint32_t, kPositions>, 2> holdCounters_{};
  std::array<std::array<bool, kPositions>, 2> heldBits_{};
  // The element's arrays, kept so that a poll does not allocate.
  std::vector<uint8_t> polled_[2];
  Clock clock_;
  unsigned resets_ = 0;
};

}  // namespace UI
