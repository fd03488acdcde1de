#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class Frame;
class Window;

// Timed, linear changes of windows' opacity, bounds, text and animation
// value, advanced by the frame's tick. Each request returns its id (1 or
// more), or 0 when the end state was applied at once.
class WindowAnimator {
 public:
  using Tag = checked_value<unsigned int>;
  using After = checked_value<unsigned int>;
  using Completion = std::function<void()>;
  // Milliseconds, wrapping modulo 2^32 like the UI clock.
  using TimeSource = std::function<uint32_t()>;

  explicit WindowAnimator(Frame* pFrame);
  WindowAnimator(const WindowAnimator&) = delete;
  WindowAnimator& operator=(const WindowAnimator&) = delete;

  unsigned animateAlpha(Tag tag, Window* pWindow, unsigned uDuration, unsigned char from, unsigned char to,
                        After after = After(), Completion completion = Completion(), bool bForce = false,
                        bool bGroup = false);
  unsigned animateBounds(Tag tag, Window* pWindow, unsigned uDuration, const Rect& from, const Rect& to,
                         After after = After(), Completion completion = Completion(), bool bForce = false);
  unsigned animateAlphaAndBounds(Tag tag, Window* pWindow, unsigned uDuration, unsigned char alphaFrom,
                                 unsigned char alphaTo, const Rect& from, const Rect& to, After after = After(),
                                 Completion completion = Completion(), bool bForce = false);
  unsigned animateText(Tag tag, Window* pWindow, unsigned uDuration, const String& from, const String& to,
                       After after = After(), Completion completion = Completion(), bool bForce = false);
  unsigned animateMultiText(Tag tag, Window* pWindow, unsigned uDuration, const String& from, const String& to,
                            After after = After(), Completion completion = Completion(), bool bForce = false);
  unsigned animateAlphaAndText(Tag tag, Window* pWindow, unsigned uDuration, unsigned char alphaFrom,
                               unsigned char alphaTo, const String& from, const String& to, After after = After(),
                               Completion completion = Completion(), bool bForce = false);
  unsigned animateAlphaAndMultiText(Tag tag, Window* pWindow, unsigned uDuration, unsigned char alphaFrom,
                                    unsigned char alphaTo, const String& from, const String& to,
                                    After after = After(), Completion completion = Completion(),
                                    bool bForce = false);
  unsigned animateValue(Tag tag, Window* pWindow, unsigned uDuration, After after, Completion completion,
                        float from, float to, bool bForce = false);

  // Ends an animation: its completion runs and the record goes. With cascade
  // the animations waiting for it are removed (no completions), without it
  // they start now.
  void cancel(unsigned uId, bool bCascade);
  // Jumps an animation to its end state, then ends it as cancel without
  // cascade does. Unknown ids are ignored.
  void finish(unsigned uId);
  void removeChained(unsigned uId);
  void startChained(unsigned uId);
  bool isAnimating(Tag tag) const;
  unsigned countAnimations(Tag tag) const;
  // Removes the tagged animations without completions.
  void removeTagged(Tag tag);
  void cancelGroup(Tag tag) { removeTagged(tag); }
  void tick();
  void windowRemoved(Window* pWindow);

  bool isEnabled() const { return m_bEnabled; }
  void setEnabled(bool b) { m_bEnabled = b; }
  bool isFocusRingMotionEnabled() const { return m_bFocusRingMotion; }
  void setFocusRingMotionEnabled(bool b) { m_bFocusRingMotion = b; }
  bool hasAnimation(unsigned uId) const { return m_animations.count(uId) != 0; }
  // The clock that starts and advances animations; an empty source restores
  // the UI clock (getUITimeMs).
  void setTimeSource(TimeSource source) { m_timeSource = std::move(source); }
  uint32_t now() const;
  size_t size() const { return m_animations.size(); }

 private:
  struct Record {
    Tag tag;
    After after;
    uint32_t uStart = 0;
    uint32_t uDuration = 0;
    Window* pWindow = nullptr;
    bool bAlpha = false;
    bool bBounds = false;
    bool bText = false;
    bool bMultiText = false;
    bool bValue = false;
    bool bGroupAlpha = false;
    unsigned char alphaFrom = 0, alphaTo = 0;
    Rect rectFrom = Rect(0, -1, 0, -1), rectTo = Rect(0, -1, 0, -1);
    String textFrom, textTo;
    float valueFrom = 0.0f, valueTo = 0.0f;
    Completion completion;

    static Record make(Tag tag, Window* window, unsigned duration, After after, Completion completion);
    Record& withAlpha(unsigned char from, unsigned char to);
    Record& withBounds(const Rect& from, const Rect& to);
    Record& withText(const String& from, const String& to, bool multi);
    Record& withValue(float from, float to);
  };

  unsigned start(Record record, bool bForce);
  void applyStart(const Record& r);
  void applyEnd(const Record& r);
  // Writes the state at a fraction; false when the target cannot take it.
  bool applyStep(const Record& r, float fraction);
  unsigned nextId() const;
  static bool tagsMatch(const Tag& a, const Tag& b);

  Frame* m_pFrame;
  bool m_bEnabled = true;
  bool m_bFocusRingMotion = true;
  std::map<unsigned, Record> m_animations;
  TimeSource m_timeSource;
};

// A clock for one animator that only moves when stepped. While it lives it is
// the animator's time source; step advances it and ticks the animator.
class SteppedAnimatorClock {
 public:
  explicit SteppedAnimatorClock(WindowAnimator& animator, uint32_t uStart = 1000);
  ~SteppedAnimatorClock();
  SteppedAnimatorClock(const SteppedAnimatorClock&) = delete;
  SteppedAnimatorClock& operator=(const SteppedAnimatorClock&) = delete;

  uint32_t now() const { return m_uNow; }
  void advance(uint32_t uMs) { m_uNow += uMs; }
  void step(uint32_t uMs);
  // Steps in slices of uSliceMs until no animation is left or uLimitMs have
  // passed; returns the time stepped.
  uint32_t runUntilIdle(uint32_t uSliceMs = 10, uint32_t uLimitMs = 10000);

 private:
  WindowAnimator& m_animator;
  uint32_t m_uNow;
};

}  // namespace UI
