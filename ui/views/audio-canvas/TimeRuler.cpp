/*
 * Lays out and draws a horizontal time axis and turns mouse input into changes of the TimeScale it
 * is given. Setters, styled properties and the scale's signals lead to updateLayout, which works
 * out labels and tick pixels for seconds and samples itself and passes timecode on to
 * layoutTimecode and one of three step methods. draw paints the stored tick pixels, while labels
 * are child windows. The mouse handlers never touch labels: they move the scale's view, and the
 * ruler follows through viewChanged. Each layout first retires the old labels to a pool keyed by
 * text, so a label whose text recurs keeps its window.
 */
#include "ui/views/audio-canvas/TimeRuler.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/RulerBase.h"
#include "ui/views/audio-canvas/RulerLabels.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// Returns a raw child of parent. A caller that wants to own it must turn off deletion with the
// parent, as placeLabel does.
Text* newText(Frame* frame, Window* parent, const String& name, const String& text,
              const checked_value<unsigned int>& font) {
  return new Text(frame, parent, name, text, font, Window::LayoutCodeMadeNoGeometry, checked_value<Point>(),
                  checked_value<unsigned int>(), checked_value<String>(), true);
}

double roundHalfAway(double x) { return std::round(x); }

// Whole seconds only, the frames are dropped: 1:02:03 gives 3600 + 120 + 3 = 3723.
uint64_t secondsOf(const Util::Timecode& tc) {
  return static_cast<uint64_t>(tc.hours) * 3600 + static_cast<uint64_t>(tc.minutes) * 60 + tc.seconds;
}

}  // namespace

// The scale must not be null, since it is used at once and in every layout. The canvas may be
// null: it is then simply not listened to.
TimeRuler::TimeRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, TimeScale* scale,
                     TimeUnit unit, const checked_value<unsigned int>& font)
    : RulerWindow(canvas, frame, parent, name), m_pScale(scale), m_eUnit(unit), m_labelFont(font) {
  if (canvas) canvas->sampleRateChanged.connect(this, [this](float) { updateLayout(); });
  m_pScale->cleared.connect(this, [this]() { updateLayout(); });
  m_pScale->viewChanged.connect(this, [this]() { updateLayout(); });
  // Must exist before createProperties, which may hide it, and before the first layout, which sets
  // its colour and text.
  m_pUnitLabel = newText(frame, this, String("Time Ruler Unit Label"), String(""), font);
  m_pUnitLabel->setBounds(2, 4, m_pUnitLabel->getWidth(), m_pUnitLabel->getHeight());
  setFixedHeight(19);
  createProperties();
  // Within the constructor this virtual call reaches TimeRuler's own updateLayout and
  // onLabelsRebuilt, so a subclass's overrides first run on a later layout.
  updateLayout();
}

// The label windows belong to these shared pointers and not to the parent window, so they are
// released here while this window still exists.
TimeRuler::~TimeRuler() {
  m_labels.clear();
  m_labelPool.clear();
}

// Each member's initial value is registered as the property's default and then read back, so a
// styled value replaces it before the first layout. Afterwards the change signals keep the members
// in step with the properties.
void TimeRuler::createProperties() {
  namespace PropertyTypeName = Util::PropertyTypeName;
  // A colour or a count: a change relayouts when it matters to the labels,
  // else repaints.
  auto number = [this](const char* name, const String& typeName, unsigned int* member, bool relayout) {
    addStyledProperty<unsigned int>(name, typeName, *member);
    *member = getProperty<unsigned int>(name).value_or(*member);
    // The handler keeps the name pointer beyond this call, so only string literals, or strings
    // that live as long as the ruler, may be passed.
    getPropertyChangedSignal(name).connect(this, [this, name, member, relayout]() {
      const unsigned int v = getProperty<unsigned int>(name).value_or(*member);
      if (relayout) {
        if (v == *member) return;
        *member = v;
        updateLayout();
      } else {
        *member = v;
        invalidate();
      }
    });
  };
  auto flag = [this](const char* name, bool* member, bool relayout) {
    addStyledProperty<bool>(name, PropertyTypeName::Bool(), *member);
    *member = getProperty<bool>(name).value_or(*member);
    getPropertyChangedSignal(name).connect(this, [this, name, member, relayout]() {
      const bool v = getProperty<bool>(name).value_or(*member);
      if (v == *member) return;
      *member = v;
      if (relayout)
        updateLayout();
      else
        invalidate();
    });
  };
  auto color = [&number](const char* name, unsigned int* member, bool relayout) {
    number(name, PropertyTypeName::Color(), member, relayout);
  };
  auto count = [&number](const char* name, unsigned int* member, bool relayout) {
    number(name, PropertyTypeName::UInt(), member, relayout);
  };
  color("Background Color", &m_uBackgroundColor, false);
  color("Border Color", &m_uBorderColor, false);
  color("Tick Color", &m_uTickColor, false);
  flag("Opaque", &m_bOpaque, false);
  color("Label Color", &m_uLabelColor, true);
  flag("Shadows Visible", &m_bShadowsVisible, true);
  flag("Labels to Right of Tick", &m_bLabelsRightOfTick, true);
  // There is no member behind this property; the unit label's own visibility is the state, and
  // placeLabel asks the window for it.
  addStyledProperty<bool>("Label Visible", PropertyTypeName::Bool(), true);
  if (!getProperty<bool>("Label Visible").value_or(true)) m_pUnitLabel->hide();
  getPropertyChangedSignal("Label Visible").connect(this, [this]() {
    setUnitLabelVisible(getProperty<bool>("Label Visible").value_or(true));
  });
  count("Small Tick Height", &m_uSmallTickHeight, false);
  count("Large Tick Height", &m_uLargeTickHeight, false);
  count("Min Label Spacing", &m_uMinLabelSpacing, true);
  addStyledProperty<int>("Fixed Height", PropertyTypeName::Int(), 19);
  setFixedHeight(getProperty<int>("Fixed Height").value_or(19));
  getPropertyChangedSignal("Fixed Height").connect(this, [this]() {
    setFixedHeight(getProperty<int>("Fixed Height").value_or(19));
  });
}

void TimeRuler::setTimeUnit(TimeUnit unit) {
  if (unit == m_eUnit) return;
  m_eUnit = unit;
  updateLayout();
}

void TimeRuler::setFrameRate(float rate, bool dropFrame) {
  // Keeps the rate above zero for the divisions in the timecode layouts. Clamping comes before the
  // comparison, so a request for 0 when the rate is already 1 causes no relayout.
  rate = std::min(std::max(rate, 1.0f), 1000.0f);
  if (rate == m_fFrameRate && dropFrame == m_bDropFrame) return;
  m_fFrameRate = rate;
  m_bDropFrame = dropFrame;
  updateLayout();
}

// The offset is added to view positions to get the labelled time and taken off again before a
// pixel is looked up. At 48000 Hz an offset of 48000 makes sample 0 read as one second without
// moving the view.
void TimeRuler::setTimeOffset(uint64_t offset) {
  m_uTimeOffset = offset;
  updateLayout();
}

void TimeRuler::setBackgroundColor(unsigned int c) {
  m_uBackgroundColor = c;
  invalidate();
}
void TimeRuler::setBorderColor(unsigned int c) {
  m_uBorderColor = c;
  invalidate();
}
void TimeRuler::setTickColor(unsigned int c) {
  m_uTickColor = c;
  invalidate();
}
// Heights are read only in draw, so a repaint is enough; the stored tick pixels stay valid.
void TimeRuler::setTickHeights(unsigned int small, unsigned int large) {
  m_uSmallTickHeight = small;
  m_uLargeTickHeight = large;
  invalidate();
}
void TimeRuler::setBorderSuppressed(bool on) {
  if (on == m_bBorderSuppressed) return;
  m_bBorderSuppressed = on;
  invalidate();
}

void TimeRuler::setBracketBorder(bool on) {
  m_bBracketBorder = on;
  invalidate();
}
void TimeRuler::setOpaque(bool on) {
  if (on == m_bOpaque) return;
  m_bOpaque = on;
  invalidate();
}
void TimeRuler::setMinLabelSpacing(unsigned int pixels) {
  if (pixels == m_uMinLabelSpacing) return;
  m_uMinLabelSpacing = pixels;
  updateLayout();
}
void TimeRuler::setShadowsVisible(bool on) {
  if (on == m_bShadowsVisible) return;
  m_bShadowsVisible = on;
  updateLayout();
}
void TimeRuler::setLabelsRightOfTick(bool on) {
  if (on == m_bLabelsRightOfTick) return;
  m_bLabelsRightOfTick = on;
  updateLayout();
}
void TimeRuler::setLabelColor(unsigned int color) {
  if (color == m_uLabelColor) return;
  m_uLabelColor = color;
  updateLayout();
}
void TimeRuler::setLabelFont(const checked_value<unsigned int>& font) {
  // Two unset fonts count as equal, and get() is reached only when both are set.
  const bool same = font.valid() == m_labelFontOverride.valid() &&
                    (!font.valid() || font.get() == m_labelFontOverride.get());
  if (!same) m_labelFontOverride = font;
  updateLayout();
}
void TimeRuler::setUnitLabelRight(bool right) {
  if (right == m_bUnitLabelRight) return;
  m_bUnitLabelRight = right;
  if (!right) {
    // Forgets the right-hand position, so labels are again checked against the unit label's
    // rectangle at the left. In the other direction alignUnitLabel sets the position during the
    // layout.
    m_unitLabelX = checked_value<int>();
    m_pUnitLabel->setBounds(2, 4, m_pUnitLabel->getWidth(), m_pUnitLabel->getHeight());
  }
  updateLayout();
}

void TimeRuler::setUnitLabelVisible(bool visible) {
  if (visible)
    m_pUnitLabel->show();
  else
    m_pUnitLabel->hide();
}

void TimeRuler::zoomToPixels(int low, int high) {
  const double a = m_pScale->getExactSampleAtPixel(false, true, low);
  const double b = m_pScale->getExactSampleAtPixel(false, true, high);
  m_pScale->setViewRange(value_range<uint64_t>(static_cast<uint64_t>(a), static_cast<uint64_t>(b)), false);
}

String TimeRuler::formatTimecode(const Util::Timecode& tc, int decimals, bool dropFrame) {
  return ruler_labels::formatTimecode(tc, decimals, dropFrame);
}

int TimeRuler::pixelFor(double sample) const {
  return static_cast<int>(m_pScale->getPixelForSample(sample, false).get());
}

checked_value<long long> TimeRuler::checkedPixelFor(double sample) const {
  const auto p = m_pScale->getPixelForSample(sample, true);
  if (!p.valid()) return checked_value<long long>();
  return checked_value<long long>(static_cast<long long>(p.get()));
}

// Both layouts call this ahead of their early return, so a view that becomes empty also loses the
// hand cursor.
void TimeRuler::setCursorForView() {
  if (viewEmpty() || !m_bInteractive)
    resetCursor();
  else
    setCursor(Cursor(Cursor::PointingHand));
}

// On the labels' row, the label gap inside the right border: flush with the
// edge the border line ran through the unit.
void TimeRuler::alignUnitLabel() {
  const int y = m_bLabelsRightOfTick ? 2 : m_nLabelTop;
  // Measures the current text, so the text must be set first. With width 400, gap 3 and a text 20
  // pixels wide, x is 400 - 1 - 3 - 20 = 376.
  const int x = getWidth() - 1 - m_nLabelGap - m_pUnitLabel->measureTextWidth(m_pUnitLabel->getText());
  m_unitLabelX = checked_value<int>(x);
  m_pUnitLabel->setBounds(x, y, m_pUnitLabel->getWidth(), m_pUnitLabel->getHeight());
}

// Moves the current labels into the pool for the layout that follows. Clearing the pool first
// drops windows the previous layout did not reuse, so an unused window is kept for one layout at
// most. Labels with equal text share a key, and only the last of them stays pooled.
void TimeRuler::recycleLabels() {
  m_labelPool.clear();
  for (Label& l : m_labels) {
    if (l.window) l.window->hide();
    m_labelPool[l.text.StdString()] = std::move(l);
  }
  m_labels.clear();
  m_labelledTicks.clear();
}

// Creates or reuses the window for one label, positions it and decides whether it fits. Hidden
// labels are still recorded in m_labels; only visible ones enter m_labelledTicks, and the return
// value tells which it was.
bool TimeRuler::placeLabel(int pixel, const String& text, bool largeTick) {
  std::shared_ptr<Text> window;
  auto pooled = m_labelPool.find(text.StdString());
  if (pooled != m_labelPool.end()) {
    window = pooled->second.window;
    // Taken out of the pool, so a second label with the same text in this layout gets a window of
    // its own.
    m_labelPool.erase(pooled);
  } else {
    window.reset(newText(m_pFrame, this, String("TimeRuler Label %1").Arg(text), text, m_labelFont));
    // The shared pointer owns the window; leaving deletion with the parent as well would destroy
    // it twice.
    window->setDeleteWithParent(false);
  }
  // A pooled window may still carry an earlier colour, so it is set every time. The alpha is the
  // top byte: 0x78BFFF80 gives 0x78, or 120.
  window->setProperty<unsigned int>("Color", m_uLabelColor);
  window->setAlpha(static_cast<unsigned char>(m_uLabelColor >> 24));
  const int w = window->getWidth(), h = window->getHeight();
  // For a tick at pixel 100 and a window 40 wide, the left edge is 103 beside the tick (gap 3) or
  // 80 when centred on it.
  if (m_bLabelsRightOfTick)
    window->setBounds(pixel + m_nLabelGap, 2, w, h);
  else
    window->setBounds(pixel - w / 2, m_nLabelTop, w, h);
  if (m_bShadowsVisible) window->setDropShadow(checked_value<unsigned int>(m_uShadowColor), m_shadowOffset);
  if (m_labelFontOverride.valid()) window->setFont(m_labelFontOverride);
  const Rect r = window->getRect();
  bool visible;
  if (m_bUnitLabelRight && m_unitLabelX.valid()) {
    // With the unit label at x = 376 and a digit 6 pixels wide, a label may reach pixel 369 at
    // most.
    visible = r.left >= 0 && r.right + 1 + m_pUnitLabel->measureTextWidth(String("0")) <= m_unitLabelX.get();
  } else {
    // The unit label is on the left here: a label must start beyond it, unless it is hidden, and
    // must end short of the ruler's last pixel.
    visible = r.left >= 0 && r.right + 1 < getWidth() &&
              (!m_pUnitLabel->isVisible() || m_pUnitLabel->getRect().right + 1 <= r.left);
  }
  if (m_minLabelX.valid() && r.left <= static_cast<int>(m_minLabelX.get())) visible = false;
  if (visible)
    window->show();
  else
    window->hide();
  // Independent of visibility, so a tick on the ruler stays even where its text does not fit.
  if (largeTick && 0 <= pixel && pixel <= getWidth() - 1) m_largeTicks.push_back(pixel);
  m_labels.push_back(Label{text, pixel, window});
  if (visible) m_labelledTicks.push_back(pixel);
  return visible;
}

// Rebuilds all labels and ticks from the scale's current view. Seconds and samples share the code
// below, working in units of one second or one sample. Old labels and ticks are cleared before the
// early return, so an empty view shows none.
void TimeRuler::updateLayout() {
  if (m_eUnit == Frames) {
    layoutTimecode();
    return;
  }
  setCursorForView();
  recycleLabels();
  m_largeTicks.clear();
  m_smallTicks.clear();
  String unit = m_eUnit == Samples ? String("smp") : m_eUnit == Seconds ? String("hms") : String("?");
  m_pUnitLabel->setProperty<unsigned int>("Color", m_uLabelColor);
  m_pUnitLabel->setAlpha(static_cast<unsigned char>(m_uLabelColor >> 24));
  const int W = getWidth();
  if (viewEmpty() || W < 2) {
    invalidate();
    return;
  }
  const double first = static_cast<double>(m_uTimeOffset + m_pScale->view.min);
  const double last = static_cast<double>(m_uTimeOffset + m_pScale->view.max);
  // A sample covers half a unit to each side of its position, so a view of samples 0 to 99 is 100
  // wide, and 200 pixels give 2 pixels per sample.
  const double lo = first - 0.5, hi = last + 0.5;
  const double end = static_cast<double>(m_uTimeOffset) + static_cast<double>(m_pScale->length) - 1;
  const double offset = static_cast<double>(m_uTimeOffset);
  const double R = m_pAudioCanvas ? m_pAudioCanvas->getSampleRate() : 44100.0;
  const bool seconds = m_eUnit == Seconds;
  double startU, endU, ppu;
  if (seconds) {
    // Labels are confined to the existing audio, while the pixel density below uses the whole
    // view, which may extend past the end.
    startU = std::max(lo, offset) / R;
    endU = std::min(hi, end) / R;
    ppu = W / (hi / R - lo / R);
    if (endU < 60) unit = String("s");
  } else {
    startU = std::max(lo, offset);
    endU = std::min(hi, end);
    ppu = W / (hi - lo);
  }
  const double span = endU - startU;
  m_pUnitLabel->setText(unit);
  // Has to follow setText, whose width it measures, and precede placeLabel, which tests labels
  // against the position it stores.
  if (m_bUnitLabelRight) alignUnitLabel();
  if (m_eUnit == Seconds || m_eUnit == Samples) {
    const int S = ruler_labels::timeLabelSpacing(seconds, m_uMinLabelSpacing, static_cast<float>(span),
                                                 static_cast<float>(endU));
    const ruler_labels::TimeSteps steps =
        ruler_labels::timeSteps(seconds, static_cast<float>(S) / static_cast<float>(ppu));
    if (steps.step > 0) {
      const double step = steps.step;
      // Rounding down starts at or before the left edge, so the small ticks between a label off
      // the left and the first one in view are not lost. A start of 2.3 with step 0.5 gives k = 4,
      // the label 2.0.
      const long long k0 = static_cast<long long>(roundHalfAway(std::floor(startU / step)));
      const long long k1 = std::max(static_cast<long long>(roundHalfAway(std::floor(endU / step))), k0);
      const int J = steps.smallTicks;
      const double scale = seconds ? R : 1.0;
      for (long long k = k0; k <= k1; ++k) {
        // Multiplied afresh for each label rather than summed, so rounding errors do not build up
        // along the axis.
        const double v = static_cast<double>(k) * step;
        const String text = seconds ? ruler_labels::formatSeconds(v, steps.decimals, endU)
                                    : ruler_labels::formatSamples(v, steps.decimals);
        placeLabel(pixelFor(v * scale - offset), text, true);
        // Small ticks less than one sample apart are left out: step 2 with 4 small ticks would put
        // them 0.4 samples apart, while step 10 puts them 2 apart.
        if (!seconds && step / (J + 1) < 1) continue;
        double t = v;
        for (int i = 1; i <= J; ++i) {
          t += step / (J + 1);
          const int p = pixelFor(t * scale - offset);
          if (0 <= p && p <= W - 1) m_smallTicks.push_back(p);
        }
      }
    }
  }
  m_nLaidOutWidth = W;
  m_bLaidOut = true;
  // The subclass hook runs before the signal, so listeners to layoutChanged see its results.
  onLabelsRebuilt();
  layoutChanged();
  invalidate();
}

// The timecode counterpart of updateLayout. It picks the step method by density: at 30 frames per
// second and 800 pixels, a 20 s view has 40 pixels per second and gets second steps, a 10 s view
// has 80 and gets frame steps, and a 0.25 s view has about 107 pixels per frame and gets subframe
// steps.
void TimeRuler::layoutTimecode() {
  setCursorForView();
  recycleLabels();
  m_largeTicks.clear();
  m_smallTicks.clear();
  m_pUnitLabel->setText(String(m_bDropFrame ? "drp" : "fr"));
  const int W = getWidth();
  if (viewEmpty() || W < 2) {
    invalidate();
    return;
  }
  const double R = m_pAudioCanvas ? m_pAudioCanvas->getSampleRate() : 44100.0;
  const double first = static_cast<double>(m_uTimeOffset + m_pScale->view.min);
  const double last = static_cast<double>(m_uTimeOffset + m_pScale->view.max);
  const double offset = static_cast<double>(m_uTimeOffset);
  const double end = offset + static_cast<double>(m_pScale->length) - 1;
  // Both ends are held to the existing audio, so the step methods do not count through time before
  // the offset or beyond the last sample.
  const Util::Timecode tcStart = Util::SamplesToTimecode(m_bDropFrame, std::max(first - 0.5, offset), R, m_fFrameRate);
  const Util::Timecode tcEnd = Util::SamplesToTimecode(m_bDropFrame, std::min(last + 0.5, end), R, m_fFrameRate);
  const double pps = W / ((last - first + 1) / R);
  if (pps < 70)
    layoutSecondSteps(tcStart, tcEnd, R, pps);
  else if (pps / m_fFrameRate < 70)
    layoutFrameSteps(tcStart, tcEnd, R, R / m_fFrameRate, pps / m_fFrameRate);
  else
    layoutSubframeSteps(R, R / m_fFrameRate, pps / m_fFrameRate);
  m_nLaidOutWidth = W;
  m_bLaidOut = true;
  if (m_bUnitLabelRight) alignUnitLabel();
  invalidate();
}

void TimeRuler::layoutSecondSteps(const Util::Timecode& tcStart, const Util::Timecode& tcEnd, double R,
                                  double pps) {
  const int b = ruler_labels::timecodeSecondStep(pps);
  const int c = ruler_labels::timecodeSecondSmallTicks(b);
  const uint64_t u = static_cast<uint64_t>(b / (c + 1));
  // The start is rounded down and the end up to a multiple of the step: with b = 10, times 13 s to
  // 47 s run from 10 to 50. Labels thus stay on round times while the view pans.
  const uint64_t from = secondsOf(tcStart) / b * b;
  const uint64_t to = (secondsOf(tcEnd) + b - 1) / b * b;
  const double offset = static_cast<double>(m_uTimeOffset);
  for (uint64_t t = from; t <= to; t += b) {
    const Util::Timecode tc = Util::SecondsToTimecode(t, m_bDropFrame);
    // The position comes from the timecode and not from t * R, because with dropped frames or a
    // fractional rate the counted seconds drift from real ones.
    const double pos = Util::TimecodeToSamples(tc, m_bDropFrame, R, m_fFrameRate);
    const checked_value<long long> p = checkedPixelFor(pos - offset);
    if (p.valid()) placeLabel(static_cast<int>(p.get()), formatTimecode(tc, 0, m_bDropFrame), true);
    // Runs even when the label itself is off the axis, since some of its small ticks may still be
    // on it.
    for (int i = 1; i <= c; ++i) {
      const float q = static_cast<float>(i * u * R + pos - offset);
      const checked_value<long long> s = checkedPixelFor(q);
      if (s.valid()) m_smallTicks.push_back(static_cast<int>(s.get()));
    }
  }
}

// Goes through every timecode second in view and restarts the frame count in each, so labels fall
// on the same frame numbers in every second. Inside a second there is a label each f frames and
// small ticks each N / n frames.
void TimeRuler::layoutFrameSteps(const Util::Timecode& tcStart, const Util::Timecode& tcEnd, double R,
                                 double samplesPerFrame, double pixelsPerFrame) {
  const ruler_labels::FrameSteps fs = ruler_labels::timecodeFrameSteps(m_fFrameRate, pixelsPerFrame);
  const int N = fs.framesPerSecond, f = fs.labelStep;
  const int n = fs.tickStep > 0 ? N / fs.tickStep : 0;
  const double offset = static_cast<double>(m_uTimeOffset);
  bool anyVisible = false;
  for (uint64_t t = secondsOf(tcStart); t <= secondsOf(tcEnd); ++t) {
    const Util::Timecode tc = Util::SecondsToTimecode(t, m_bDropFrame);
    const double base = Util::TimecodeToSamples(tc, m_bDropFrame, R, m_fFrameRate);
    for (int j = 0; j < N / f; ++j) {
      Util::Timecode tcj = tc;
      tcj.frames += static_cast<float>(j * f);
      const double pos = base + j * f * samplesPerFrame;
      const checked_value<long long> p = checkedPixelFor(pos - offset);
      if (p.valid()) {
        String text = formatTimecode(tcj, 0, m_bDropFrame);
        // Blanks a label too close to the next second's first one, but keeps its large tick. With
        // N = 30 and f = 10, a second starting at frame 2 has labels at 2, 12 and 22; 22 is above
        // 20 and loses its text.
        if (f < N && std::floor(tcj.frames) > N - f) text = String("");
        if (placeLabel(static_cast<int>(p.get()), text, true)) anyVisible = true;
      }
      if (n > 1) {
        const int w = N / n;
        for (int m = 1; m <= n - 1; ++m) {
          // Keeps small ticks inside their own second. With N = 30 and w = 5, the label at frame
          // 20 gets a tick at 25, but not at 30, which is the next second's start.
          if (!(w >= N || std::floor(m * w + tcj.frames) <= N - w)) continue;
          const float q = static_cast<float>(m * w * samplesPerFrame + pos - offset);
          const checked_value<long long> s = checkedPixelFor(q);
          if (s.valid()) m_smallTicks.push_back(static_cast<int>(s.get()));
        }
      }
    }
  }
  // If no label fitted, the middle of the view gets one so that the ruler still shows a time. It
  // marks no step, so it comes without a large tick.
  if (!anyVisible) {
    const uint64_t mid = (2 * m_uTimeOffset + m_pScale->view.min + m_pScale->view.max) / 2;
    placeLabel(pixelFor(static_cast<double>(mid) - offset),
               formatTimecode(Util::SamplesToTimecode(m_bDropFrame, static_cast<double>(mid), R, m_fFrameRate), 0,
                              m_bDropFrame),
               false);
  }
  onLabelsRebuilt();
}

// Works in fractional frames counted from time zero. At 48000 Hz and 24 frames per second a frame
// is 2000 samples, so a view from sample 3100 starts near frame 1.55; with step 0.25 that gives k0
// = 6, and the first label lies at frame 1.5, sample 3000.
void TimeRuler::layoutSubframeSteps(double R, double samplesPerFrame, double pixelsPerFrame) {
  const double first = static_cast<double>(m_uTimeOffset + m_pScale->view.min);
  const double last = static_cast<double>(m_uTimeOffset + m_pScale->view.max);
  const double offset = static_cast<double>(m_uTimeOffset);
  const double F0 = std::max(first - 0.5, 0.0) / R * m_fFrameRate;
  const double F1 = std::min(last + 0.5, offset + static_cast<double>(m_pScale->length) - 1) / R * m_fFrameRate;
  // Happens when the view lies wholly beyond the last sample; there is nothing to label.
  if (F0 > F1) return;
  const ruler_labels::SubframeSteps ss = ruler_labels::timecodeSubframeSteps(pixelsPerFrame);
  if (!(ss.step > 0)) return;
  const long long k0 = static_cast<long long>(std::round(std::floor(F0 / ss.step)));
  const long long k1 = static_cast<long long>(std::round(std::ceil(F1 / ss.step)));
  const long long count = k1 - k0 + 1;
  double pos = static_cast<double>(k0) * ss.step / m_fFrameRate * R;
  Util::Timecode tc = Util::SamplesToTimecode(m_bDropFrame, pos, R, m_fFrameRate);
  const int c = ss.smallTicks;
  const double u = samplesPerFrame * ss.step / (c + 1);
  for (long long i = 0; i < count; ++i) {
    const checked_value<long long> p = checkedPixelFor(pos - offset);
    if (p.valid()) placeLabel(static_cast<int>(p.get()), formatTimecode(tc, ss.decimals, m_bDropFrame), true);
    double q = pos;
    for (int k = 1; k <= c; ++k) {
      q += u;
      const checked_value<long long> s = checkedPixelFor(static_cast<float>(q - offset));
      if (s.valid()) m_smallTicks.push_back(static_cast<int>(s.get()));
    }
    // Text and position advance by the same step; changing one without the other would make labels
    // drift from their ticks.
    tc = Util::AddTimecodeFrames(tc, m_bDropFrame, ss.step, m_fFrameRate);
    pos += samplesPerFrame * ss.step;
  }
}

// Paints back to front: background, border, ticks, then the base class. Without m_bOpaque both
// background and border are left out and only the ticks are drawn here.
void TimeRuler::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  const unsigned char A = static_cast<unsigned char>(m_uBorderColor >> 24);
  if (m_bOpaque) {
    dc.fillRect(Rect(1, W - 2, 1, H - 2), 1, m_uBackgroundColor, 255);
    if (m_bBorderSuppressed) {
    } else if (!m_bBracketBorder) {
      dc.fillRect(Rect(0, W - 1, 0, H - 1), 0, m_uBorderColor, A);
      dc.drawLine(Point(0, 1), Point(0, H - 2), m_uBorderColor, false, A);
      dc.drawLine(Point(W - 1, 1), Point(W - 1, H - 2), m_uBorderColor, false, A);
    } else {
      // The bracket is a line along the top with a short stroke down at each end.
      dc.drawLine(Point(0, 1), Point(W - 1, 1), m_uBorderColor, false, A);
      dc.drawLine(Point(0, 1), Point(0, 4), m_uBorderColor, false, A);
      dc.drawLine(Point(W - 1, 1), Point(W - 1, 4), m_uBorderColor, false, A);
    }
  }
  for (int x : m_largeTicks)
    dc.drawLine(Point(x, 1), Point(x, static_cast<int>(m_uLargeTickHeight)), m_uTickColor, false, A);
  for (int x : m_smallTicks)
    dc.drawLine(Point(x, 1), Point(x, static_cast<int>(m_uSmallTickHeight)), m_uTickColor, false, A);
  Window::draw(dc);
}

void TimeRuler::layoutChildren() {
  // Tick and label positions depend on the width, not the height, so a pass at unchanged width
  // need not rebuild them.
  if (m_bLaidOut && getWidth() == m_nLaidOutWidth) return;
  updateLayout();
}

// Recolours the existing windows in place; no position changes, so no layout is needed.
void TimeRuler::onPaletteChanged() {
  for (const Label& l : m_labels) {
    l.window->setProperty<unsigned int>("Color", m_uLabelColor);
    l.window->setAlpha(static_cast<unsigned char>(m_uLabelColor >> 24));
    if (m_bShadowsVisible) l.window->setDropShadow(checked_value<unsigned int>(m_uShadowColor), m_shadowOffset);
  }
  m_pUnitLabel->setDropShadow(checked_value<unsigned int>(m_uShadowColor), m_shadowOffset);
}

bool TimeRuler::onMouseLeftPress(const Point& pt, unsigned) {
  if (!m_bInteractive) return true;
  m_bPointerOutside = false;
  if (m_pScale->length != 0 && !viewEmpty()) {
    // Remembers the sample under the pointer, which onMouseMove then keeps there. Positions before
    // the first sample count as 0, since the anchor is unsigned.
    m_uDragAnchor = static_cast<uint64_t>(std::max<int64_t>(m_pScale->getSampleAtPixel(pt.x, false, true), 0));
    m_bDragging = true;
    m_pFrame->setMouseCapture(this);
    // Emitted last, so listeners already find isDragging() true and the mouse captured.
    dragStarted();
  }
  return true;
}

bool TimeRuler::onMouseMove(const Point& pt, unsigned) {
  if (!m_bInteractive) return true;
  const int W = getWidth();
  if (pt.x < 0 || pt.x >= W) {
    // Outside the ruler's width a move does not pan; autoScroll does that. The flag makes the next
    // move inside take a new anchor, as the view may have scrolled meanwhile and the old anchor
    // would make it jump.
    m_bPointerOutside = true;
    return true;
  }
  if (m_bPointerOutside) {
    m_bPointerOutside = false;
    m_uDragAnchor = static_cast<uint64_t>(std::max<int64_t>(m_pScale->getSampleAtPixel(pt.x, false, true), 0));
    m_bDragging = true;
  }
  // Both tests are needed: re-entry above sets m_bDragging even without a press, and only the
  // capture shows that a button press began here.
  if (m_pFrame->getCaptureWindow() != this || !m_bDragging) return false;
  const uint64_t n = viewCount();
  const uint64_t length = m_pScale->length;
  int64_t left;
  if (n >= length) {
    left = static_cast<int64_t>(m_pScale->view.min);
  } else {
    // Puts the anchor back under the pointer. With anchor 5000, 1000 samples in view, width 500
    // and x = 100, the left edge becomes 5000 - 200 = 4800; it is then held between 0 and length -
    // n.
    const double l = static_cast<double>(m_uDragAnchor) - static_cast<double>(pt.x) / W * static_cast<double>(n);
    left = static_cast<int64_t>(std::min(std::max(l, 0.0), static_cast<double>(length - n)));
  }
  // The scale wants a centre, so half the view is added: 4800 + 500 = 5300.
  m_pScale->centerOn(static_cast<int64_t>(n), false, static_cast<double>(left + static_cast<int64_t>(n / 2)));
  return true;
}

bool TimeRuler::onMouseLeftRelease(const Point&, unsigned) {
  m_pFrame->clearMouseCapture();
  m_uDragAnchor = 0;
  m_bDragging = false;
  // Emitted on every release, including one after a press that started no drag, so listeners must
  // not count on a matching dragStarted.
  dragEnded();
  return true;
}

bool TimeRuler::onMouseLeftDoubleClick(const Point&, unsigned) {
  // The test for a zero length also keeps length - 1 from wrapping round.
  if (m_pScale->length != 0 && m_bInteractive)
    m_pScale->setViewRange(value_range<uint64_t>(0, m_pScale->length - 1), false);
  return true;
}

// Scrolls while the captured pointer is beyond the left or right edge, by at most a tenth of the
// view per call. Directly above or below the ruler nothing moves.
void TimeRuler::autoScroll(const Point& pt) {
  if (m_pFrame->getCaptureWindow() != this || getLocalRect().contains(pt)) return;
  const int W = getWidth();
  // To the left the pointer has only the space up to the screen edge, so full speed is reached
  // within that distance, held between 30 and 200 pixels. With 50 pixels of room, a pointer 25
  // pixels out gives half speed, 5% of the view.
  const double room = std::min(std::max(m_pFrame->getScreenOrigin().x + getAbsolutePosition().x, 30), 200);
  double speed = 0;
  int sign = 0;
  if (pt.x < 0) {
    speed = std::min(1.0, -pt.x / room);
    sign = 1;
  } else if (pt.x >= W) {
    speed = std::min(1.0, (pt.x - W) / 200.0);
    sign = -1;
  }
  if (sign == 0) return;
  const double n = static_cast<double>(viewCount());
  const double centre = static_cast<double>(m_pScale->view.min) + n * 0.5 + sign * speed * 0.1 * n;
  m_pScale->centerOn(static_cast<int64_t>(n), false, centre);
}

bool TimeRuler::onMouseWheel(const Point& pt, int delta, unsigned) {
  if (m_pScale->length == 0 || !m_bInteractive) return true;
  const float s = static_cast<float>(delta) / 120.0f;
  if (s == 0) return true;
  const int W = getWidth();
  const double c = static_cast<double>(viewCount());
  // One wheel notch of 120 scales the view by 1.2: 1000 samples become 833 zooming in and 1200
  // zooming out.
  int64_t g = static_cast<int64_t>(std::round(std::pow(1.2f, -s) * static_cast<float>(c)));
  const int64_t p = static_cast<int64_t>(std::round(static_cast<float>(g) / static_cast<float>(W)));
  // From about two samples per pixel the view snaps to a whole number per pixel: at width 100, 833
  // becomes 800. If the snapped size equals the current one, the wheel would have no effect, so it
  // goes a step further: 300 zooms in to 250, which rounds back to 300, and so becomes 200.
  if (p > 1) {
    if (static_cast<double>(p * W) != c)
      g = p * W;
    else if (s < 0)
      g = (p + 1) * W;
    else if (g >= 2 * W)
      g = (p - 1) * W;
  }
  if (g <= 0) return true;
  if (pt.x >= W - 1) {
    // The end edge as an anchor would round the new end half a sample past
    // the last one; the view keeps its last sample instead.
    const uint64_t w = std::min(static_cast<uint64_t>(g), m_pScale->length), e = m_pScale->view.max;
    // With last sample 999 and 400 samples wanted the view is 600 to 999. If fewer samples precede
    // the end than wanted, it starts at 0, which also avoids an unsigned underflow.
    m_pScale->setViewRange(e + 1 >= w ? TimeScale::SampleRange(e + 1 - w, e) : TimeScale::SampleRange(0, w - 1), false);
    return true;
  }
  // At the left edge the anchor is the outer edge of the first visible sample, half a sample
  // before its position, so that edge stays in place.
  const double anchor = pt.x < 1 ? static_cast<double>(m_pScale->view.min) - 0.5
                                 : m_pScale->getExactSampleAtPixel(false, true, pt.x);
  m_pScale->zoomAround(static_cast<uint64_t>(g), false, anchor);
  return true;
}

}  // namespace UI
