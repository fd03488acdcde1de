/*
 * Keeps the split as a fraction of the width, from which layoutChildren derives every child
 * rectangle. A moved splitter works the other way: its pixel position becomes the fraction, which
 * is then laid out again.
 */
#include "ui/core/HorizontalPanes.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Splitter.h"

namespace UI {

HorizontalPanes::HorizontalPanes(Frame* frame, Window* parent, const String& name, Splitter* splitter, Window* left,
                                 Window* right)
    : Window(frame, parent, name), m_pSplitter(splitter), m_pLeft(left), m_pRight(right) {
  for (Window* w : {static_cast<Window*>(m_pSplitter), m_pLeft, m_pRight})
    if (w) w->setParent(this);
  if (m_pSplitter) {
    m_pSplitter->raise();
    m_pSplitter->moved.connect(this, [this](Splitter* s, int position) { onSplitterMoved(s, position); });
  }
}

HorizontalPanes::~HorizontalPanes() = default;

void HorizontalPanes::setSplit(float fraction) {
  // NaN needs its own test, because both comparisons are false for it.
  if (std::isnan(fraction) || fraction < 0.0f || fraction > 1.0f) return;
  m_fSplit = fraction;
  splitChanged(m_fSplit);
  layoutChildren();
}

void HorizontalPanes::onSplitterMoved(Splitter* splitter, int position) {
  const int W = getWidth();
  // A zero width could not be divided by below.
  if (W <= 0) return;
  position = std::clamp(position, 0, W);
  if (splitter) splitter->setBounds(position, splitter->getRect().top, splitter->getWidth(), splitter->getHeight());
  m_fSplit = static_cast<float>(position) / static_cast<float>(W);
  splitChanged(m_fSplit);
  layoutChildren();
}

void HorizontalPanes::layoutChildren() {
  Window::layoutChildren();
  const int W = getWidth(), H = getHeight();
  // Width 301 at 0.5 rounds 150.5 up to 151, the left window's width and the x of both splitter
  // and right window.
  const int c = static_cast<int>(std::lround(static_cast<double>(W) * m_fSplit));
  if (m_pSplitter) m_pSplitter->setBounds(c, 0, m_pSplitter->getWidth(), H);
  if (m_pLeft) m_pLeft->setBounds(0, 0, c, H);
  if (m_pRight) m_pRight->setBounds(c, 0, W - 1 - c, H);
}

}  // namespace UI
