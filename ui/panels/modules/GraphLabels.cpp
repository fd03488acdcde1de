/*
 * Turns two lists of numbers into text children of a window and lays them out along the edges of a
 * graph. The constructor makes the texts hidden; place then positions them by the scales, decides
 * which ones show and records a line for each gain label shown. drawGainLines reads those records,
 * so it draws nothing before the first place, and place has to run again when the window's size or
 * the scales change. The texts are not held by pointer but looked up by name in the owner, which
 * must outlive this object.
 */
#include "ui/panels/modules/GraphLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// Room between a label and the edges, its pixel and its neighbours.
constexpr int kInset = 3;
constexpr int kGap = 4;

// Rect edges are inclusive. Sideways a clear space is demanded: with b.right at 20, a.left at 24
// still collides and 25 does not. Vertically a collision needs a shared row.
bool overlaps(const Rect& a, const Rect& b) {
  return a.left <= b.right + kGap && b.left <= a.right + kGap && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

// The rounded number is part of the name a label is later found by, so the values of one list have
// to differ after rounding: 1000 and 1020 would both be named for "1k".
GraphLabels::GraphLabels(Window* w, std::vector<float> hz, std::vector<float> dB)
    : owner(w), frequencies(std::move(hz)), gains(std::move(dB)) {
  for (float f : frequencies) {
    const String text = frequencyText(f);
    frequencyNames.push_back(String("Frequency Label %1 Hz").Arg(text));
    makeText(frequencyNames.back(), text);
  }
  for (float g : gains) {
    const String text = gainText(g);
    gainNames.push_back(String("Gain Label %1 dB").Arg(text));
    makeText(gainNames.back(), text);
  }
}

// Hidden until placed.
void GraphLabels::makeText(const String& name, const String& text) {
  auto* t = new Text(owner->getFrame(), owner, name, text, checked_value<unsigned int>(kFont),
                     Window::LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(kLabelColor),
                     checked_value<String>(), false);
  t->hide();
}

String GraphLabels::frequencyText(float hz) {
  char text[32];
  if (!std::isfinite(hz)) return String("");
  // From 1000 up the value is rounded to a tenth of a thousand: 1540 gives 15.4, then 15, then
  // "1.5k". %g drops a trailing zero, so 2000 reads "2k".
  if (std::fabs(hz) >= 1000.0f)
    std::snprintf(text, sizeof text, "%gk", std::round(hz / 100.0f) / 10.0);
  else
    std::snprintf(text, sizeof text, "%g", std::round(hz));
  return String(text);
}

String GraphLabels::gainText(float dB) {
  char text[32];
  if (!std::isfinite(dB)) return String("");
  // Rounding to an integer first means -0.4 prints as "0" without a sign, while 9.6 becomes "+10".
  // The finite test has to come before it, as lround has no defined result for NaN or infinity.
  const long rounded = std::lround(dB);
  std::snprintf(text, sizeof text, rounded > 0 ? "+%ld" : "%ld", rounded);
  return String(text);
}

std::vector<Text*> GraphLabels::texts(const std::vector<String>& names) const {
  std::vector<Text*> out;
  for (const String& name : names)
    if (auto* t = dynamic_cast<Text*>(owner->findChild(name))) out.push_back(t);
  return out;
}

std::vector<Text*> GraphLabels::getFrequencyTexts() const { return texts(frequencyNames); }
std::vector<Text*> GraphLabels::getGainTexts() const { return texts(gainNames); }

void GraphLabels::place(const FreqScale& freq, const MagScale& mag) {
  const int width = owner->getWidth(), height = owner->getHeight();
  lines.clear();
  std::vector<Rect> shown;
  // With a width of 200 a label may reach from column 3 to column 196. Labels already shown take
  // precedence, so the earlier entry of two colliding ones stays.
  const auto fits = [&](const Rect& r) {
    if (r.left < kInset || r.top < 1 || r.right > width - 1 - kInset || r.bottom > height - 2) return false;
    for (const Rect& other : shown)
      if (overlaps(r, other)) return false;
    return true;
  };
  const auto show = [&](Text* t, const Rect& r, bool visible) {
    t->setBounds(r);
    visible ? t->show() : t->hide();
    // A hidden label takes up no room: it gets bounds but does not block later ones.
    if (visible) shown.push_back(r);
  };

  // The frequencies first, along the bottom: the gains keep above them.
  int bottomRow = height;
  const std::vector<Text*> byFrequency = getFrequencyTexts();
  for (size_t i = 0; i < byFrequency.size() && i < frequencies.size(); ++i) {
    Text* t = byFrequency[i];
    const Size size = Text::measureText(owner->getFrame(), t->getText(), t->getFont());
    const checked_value<int> x = freq.getPixelForFreq(0, false, frequencies[i]);
    const int top = height - 2 - size.height;
    // A frequency without a pixel is parked wholly left of the window and stays hidden.
    const int left = x ? *x + kInset : -size.width - kInset;
    const Rect r(left, left + size.width - 1, top, top + size.height - 1);
    const bool visible = x && size.width > 0 && fits(r);
    show(t, r, visible);
    // Ends as the highest top among the shown frequency labels, or stays at the window height when
    // none shows.
    if (visible) bottomRow = std::min(bottomRow, top);
  }
  const std::vector<Text*> byGain = getGainTexts();
  for (size_t i = 0; i < byGain.size() && i < gains.size(); ++i) {
    Text* t = byGain[i];
    const Size size = Text::measureText(owner->getFrame(), t->getText(), t->getFont());
    const double y = mag.getPixelForMag(false, gains[i]);
    // The limit keeps the rounded row well inside the range of int before the cast.
    const bool finite = std::isfinite(y) && std::fabs(y) < 1e6;
    const int row = finite ? static_cast<int>(std::lround(y)) : -1;
    // Above its line, which a flat response runs along.
    const int top = row - size.height;
    const Rect r(kInset, kInset + size.width - 1, top, top + size.height - 1);
    // Leaves a free row above the frequency labels: with bottomRow at 86 a gain label may end at
    // row 84 but not 85.
    const bool visible = finite && size.width > 0 && r.bottom < bottomRow - 1 && fits(r);
    show(t, r, visible);
    if (visible) lines.push_back({row, 0});
  }
}

// Rows come from the last place, while the right end follows the owner's present width. A window
// one pixel wide or less gets no line.
void GraphLabels::drawGainLines(DrawContext& dc) const {
  const int right = owner->getWidth() - 1;
  for (const Line& line : lines)
    if (line.left < right) dc.drawLine(Point(line.left, line.y), Point(right, line.y), kLineColor, false, kLineAlpha);
}

}  // namespace UI
