#include "ui/core/WindowAnimator.h"

#include <algorithm>
#include <cmath>

#include "ui/core/UIClock.h"
#include "ui/core/Window.h"

namespace UI {

namespace {

float lerp(float a, float b, float fraction) { return a + (b - a) * fraction; }

// Halves away from zero.
int roundAway(float v) { return static_cast<int>(v < 0.0f ? v - 0.5f : v + 0.5f); }

int lerpInt(int a, int b, float fraction) {
  if (a == b) return a;
  return roundAway(lerp(static_cast<float>(a), static_cast<float>(b), fraction));
}

void placeOn(Window* pWindow, const Rect& r) {
  pWindow->setBounds(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

// Text targets keep their text in a "Text" property holding a String.
bool setWindowText(Window* pWindow, const String& text) {
  if (!pWindow) return false;
  if (!pWindow->getProperty<String>("Text").valid()) return false;
  return pWindow->setProperty<String>("Text", text);
}

}  // namespace

WindowAnimator::WindowAnimator(Frame* pFrame) : m_pFrame(pFrame) {}

uint32_t WindowAnimator::now() const { return m_timeSource ? m_timeSource() : getUITimeMs(); }

bool WindowAnimator::tagsMatch(const Tag& a, const Tag& b) {
  if (!a.valid() && !b.valid()) return true;
  return a.valid() && b.valid() && a.get() == b.get();
}

unsigned WindowAnimator::nextId() const {
  unsigned i = 1;
  for (const auto& entry : m_animations) {
    if (entry.first == i)
      ++i;
    else if (entry.first > i)
      break;
  }
  return i;
}

void WindowAnimator::applyStart(const Record& r) {
  Window* w = r.pWindow;
  if (!w) return;
  if (r.bAlpha) {
    w->setAlpha(r.alphaFrom);
    if (r.bGroupAlpha) w->setGroupAlpha(r.alphaFrom);
  }
  if (r.bBounds) placeOn(w, r.rectFrom);
  if (r.bText || r.bMultiText) setWindowText(w, r.textFrom);
  if (r.bValue) {
    w->setAnimationValue(r.valueFrom);
    w->onAnimationStep();
  }
}

void WindowAnimator::applyEnd(const Record& r) {
  Window* w = r.pWindow;
  if (!w) return;
  if (r.bAlpha) {
    w->setAlpha(r.alphaTo);
    if (r.bGroupAlpha) w->setGroupAlpha(r.alphaTo);
  }
  if (r.bBounds) placeOn(w, r.rectTo);
  if (r.bText || r.bMultiText) setWindowText(w, r.textTo);
  if (r.bValue) {
    w->setAnimationValue(r.valueTo);
    w->onAnimationStep();
  }
}

bool WindowAnimator::applyStep(const Record& r, float fraction) {
  Window* w = r.pWindow;
  if (!w) return false;
  bool bComplete = true;
  if (r.bAlpha) {
    const unsigned char a = r.alphaFrom != r.alphaTo
                                ? static_cast<unsigned char>(std::clamp(lerpInt(r.alphaFrom, r.alphaTo, fraction), 0, 255))
                                : r.alphaFrom;
    w->setAlpha(a);
    if (r.bGroupAlpha) w->setGroupAlpha(a);
  }
  if (r.bBounds) {
    Rect placed(lerpInt(r.rectFrom.left, r.rectTo.left, fraction), lerpInt(r.rectFrom.right, r.rectTo.right, fraction),
                lerpInt(r.rectFrom.top, r.rectTo.top, fraction), lerpInt(r.rectFrom.bottom, r.rectTo.bottom, fraction));
    placeOn(w, placed);
  }
  if (r.bText || r.bMultiText) {
    const int nFrom = static_cast<int>(r.textFrom.Length());
    const int nTo = static_cast<int>(r.textTo.Length());
    const int n = lerpInt(nFrom, nTo, fraction);
    if (!setWindowText(w, r.textTo.Left(static_cast<unsigned>(std::max(n, 0))))) bComplete = false;
  }
  if (r.bValue) {
    w->setAnimationValue(lerp(r.valueFrom, r.valueTo, fraction));
    w->onAnimationStep();
  }
  return bComplete;
}

unsigned WindowAnimator::start(Record record, bool bForce) {
  if (record.after.valid() && record.after.get() == 0) record.after = After();
  const bool bAnimates = record.uDuration != 0 && (m_bEnabled || bForce);
  if (!bAnimates) {
    applyEnd(record);
    if (record.completion) record.completion();
    return 0;
  }
  applyStart(record);
  const unsigned id = nextId();
  record.uStart = now();
  m_animations[id] = std::move(record);
  return id;
}

WindowAnimator::Record WindowAnimator::Record::make(Tag tag, Window* window, unsigned duration, After after,
                                                   Completion completion) {
  Record r;
  r.tag = tag;
  r.after = after;
  r.uDuration = duration;
  r.pWindow = window;
  r.completion = std::move(completion);
  return r;
}

WindowAnimator::Record& WindowAnimator::Record::withAlpha(unsigned char from, unsigned char to) {
  bAlpha = true;
  alphaFrom = from;
  alphaTo = to;
  return *this;
}

WindowAnimator::Record& WindowAnimator::Record::withBounds(const Rect& from, const Rect& to) {
  bBounds = true;
  rectFrom = from;
  rectTo = to;
  return *this;
}

WindowAnimator::Record& WindowAnimator::Record::withText(const String& from, const String& to, bool multi) {
  (multi ? bMultiText : bText) = true;
  textFrom = from;
  textTo = to;
  return *this;
}

WindowAnimator::Record& WindowAnimator::Record::withValue(float from, float to) {
  bValue = true;
  valueFrom = from;
  valueTo = to;
  return *this;
}

unsigned WindowAnimator::animateAlpha(Tag tag, Window* pWindow, unsigned uDuration, unsigned char from,
                                      unsigned char to, After after, Completion completion, bool bForce,
                                      bool bGroup) {
  Record r = Record::make(tag, pWindow, uDuration, after, std::move(completion)).withAlpha(from, to);
  r.bGroupAlpha = bGroup;
  return start(std::move(r), bForce);
}

unsigned WindowAnimator::animateBounds(Tag tag, Window* pWindow, unsigned uDuration, const Rect& from,
                                       const Rect& to, After after, Completion completion, bool bForce) {
  return start(Record::make(tag, pWindow, uDuration, after, std::move(completion)).withBounds(from, to), bForce);
}

unsigned WindowAnimator::animateAlphaAndBounds(Tag tag, Window* pWindow, unsigned uDuration,
                                               unsigned char alphaFrom, unsigned char alphaTo, const Rect& from,
                                               const Rect& to, After after, Completion completion, bool bForce) {
  return start(Record::make(tag, pWindow, uDuration, after, std::move(completion))
                   .withAlpha(alphaFrom, alphaTo)
                   .withBounds(from, to),
               bForce);
}

unsigned WindowAnimator::animateText(Tag tag, Window* pWindow, unsigned uDuration, const String& from,
                                     const String& to, After after, Completion completion, bool bForce) {
  return start(Record::make(tag, pWindow, uDuration, after, std::move(completion)).withText(from, to, false),
               bForce);
}

unsigned WindowAnimator::animateMultiText(Tag tag, Window* pWindow, unsigned uDuration, const String& from,
                                          const String& to, After after, Completion completion, bool bForce) {
  return start(Record::make(tag, pWindow, uDuration, after, std::move(completion)).withText(from, to, true),
               bForce);
}

unsigned WindowAnimator::animateAlphaAndText(Tag tag, Window* pWindow, unsigned uDuration,
                                             unsigned char alphaFrom, unsigned char alphaTo, const String& from,
                                             const String& to, After after, Completion completion, bool bForce) {
  return start(Record::make(tag, pWindow, uDuration, after, std::move(completion))
                   .withAlpha(alphaFrom, alphaTo)
                   .withText(from, to, false),
               bForce);
}

unsigned WindowAnimator::animateAlphaAndMultiText(Tag tag, Window* pWindow, unsigned uDuration,
                                                  unsigned char alphaFrom, unsigned char alphaTo,
                                                  const String& from, const String& to, After after,
                                                  Completion completion, bool bForce) {
  return start(Record::make(tag, pWindow, uDuration, after, std::move(completion))
                   .withAlpha(alphaFrom, alphaTo)
                   .withText(from, to, true),
               bForce);
}

unsigned WindowAnimator::animateValue(Tag tag, Window* pWindow, unsigned uDuration, After after,
                                      Completion completion, float from, float to, bool bForce) {
  return start(Record::make(tag, pWindow, uDuration, after, std::move(completion)).withValue(from, to), bForce);
}

void WindowAnimator::removeChained(unsigned uId) {
  std::vector<unsigned> waiting;
  for (const auto& entry : m_animations)
    if (entry.second.after.valid() && entry.second.after.get() == uId) waiting.push_back(entry.first);
  for (unsigned id : waiting) m_animations.erase(id);
  for (unsigned id : waiting) removeChained(id);
}

void WindowAnimator::startChained(unsigned uId) {
  const uint32_t uNow = now();
  for (auto& entry : m_animations) {
    Record& r = entry.second;
    if (r.after.valid() && r.after.get() == uId) {
      r.after = After();
      r.uStart = uNow;
    }
  }
}

void WindowAnimator::cancel(unsigned uId, bool bCascade) {
  if (uId == 0) return;
  if (bCascade)
    removeChained(uId);
  else
    startChained(uId);
  auto it = m_animations.find(uId);
  if (it == m_animations.end()) return;
  // Taken out first so that a completion cancelling the same id runs nothing twice.
  Completion completion = std::move(it->second.completion);
  it->second.completion = Completion();
  if (completion) completion();
  m_animations.erase(uId);
}

void WindowAnimator::finish(unsigned uId) {
  auto it = m_animations.find(uId);
  if (it == m_animations.end()) return;
  applyEnd(it->second);
  cancel(uId, false);
}

bool WindowAnimator::isAnimating(Tag tag) const { return countAnimations(tag) != 0; }

unsigned WindowAnimator::countAnimations(Tag tag) const {
  unsigned n = 0;
  for (const auto& entry : m_animations)
    if (tagsMatch(entry.second.tag, tag)) ++n;
  return n;
}

void WindowAnimator::removeTagged(Tag tag) {
  for (auto it = m_animations.begin(); it != m_animations.end();) {
    if (tagsMatch(it->second.tag, tag))
      it = m_animations.erase(it);
    else
      ++it;
  }
}

void WindowAnimator::tick() {
  if (m_animations.empty()) return;
  const uint32_t uNow = now();
  std::vector<unsigned> ids;
  ids.reserve(m_animations.size());
  for (const auto& entry : m_animations) ids.push_back(entry.first);

  std::vector<unsigned> finished;
  for (unsigned id : ids) {
    auto it = m_animations.find(id);
    if (it == m_animations.end()) continue;
    const Record r = it->second;
    if (r.after.valid() || r.uStart > uNow) continue;
    const uint32_t elapsed = uNow - r.uStart;
    const uint32_t span = std::max(r.uDuration, elapsed);
    const float fraction = span == 0 ? 1.0f : static_cast<float>(elapsed) / static_cast<float>(span);
    const bool bComplete = applyStep(r, fraction);
    if (bComplete && uNow >= r.uStart + r.uDuration) finished.push_back(id);
  }
  for (unsigned id : finished) cancel(id, false);
}

void WindowAnimator::windowRemoved(Window* pWindow) {
  std::vector<unsigned> erased;
  for (auto it = m_animations.begin(); it != m_animations.end();) {
    if (it->second.pWindow == pWindow) {
      erased.push_back(it->first);
      it = m_animations.erase(it);
    } else {
      ++it;
    }
  }
  // Animations of other windows that waited for an erased one start now.
  for (unsigned id : erased) startChained(id);
}

SteppedAnimatorClock::SteppedAnimatorClock(WindowAnimator& animator, uint32_t uStart)
    : m_animator(animator), m_uNow(uStart) {
  m_animator.setTimeSource([this] { return m_uNow; });
}

SteppedAnimatorClock::~SteppedAnimatorClock() { m_animator.setTimeSource(WindowAnimator::TimeSource()); }

void SteppedAnimatorClock::step(uint32_t uMs) {
  m_uNow += uMs;
  m_animator.tick();
}

uint32_t SteppedAnimatorClock::runUntilIdle(uint32_t uSliceMs, uint32_t uLimitMs) {
  uint32_t uStepped = 0;
  if (uSliceMs == 0) uSliceMs = 1;
  while (m_animator.size() != 0 && uStepped < uLimitMs) {
    step(uSliceMs);
    uStepped += uSliceMs;
  }
  return uStepped;
}

}  // namespace UI
