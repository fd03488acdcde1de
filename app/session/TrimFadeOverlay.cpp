/*
 * Places four handles and two fade contours over the waveform and turns gestures on them into
 * writes to the trim and fade parameters. A gesture handler takes a snapshot with readValues(),
 * works out limited values and writes them; the change comes back through onParamChanged(), which
 * moves the handles and repaints, so the gesture code does not move a handle itself.
 * getBoundaries() is the shared source of pixel positions for the handles, the tinting, the
 * contours and the curve menu's hit test. Sample ranges include both ends and are empty when max
 * is below min.
 */
#include "app/session/TrimFadeOverlay.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/PropertyTypes.h"
#include "app/session/TrimFadeNode.h"
#include "app/session/TrimFadeWaveformTinting.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"

namespace UI {

namespace {

// This table and the two step tables below are indexed by HandleIndex, so their entries must keep
// the order trim start, fade-in end, fade-out start, trim end.
const char* const kHandleNames[TrimFadeOverlay::HandleCount] = {"FadeInStartHandle", "FadeInEndHandle",
                                                                 "FadeOutStartHandle", "FadeOutEndHandle"};
const char* const kDragEndedSteps[TrimFadeOverlay::HandleCount] = {
    "Trim Start Changed", "Fade-In Length Changed", "Fade-Out Length Changed", "Trim End Changed"};
const char* const kResetSteps[TrimFadeOverlay::HandleCount] = {"Trim Start Reset", "Fade-In Length Reset",
                                                               "Fade-Out Length Reset", "Trim End Reset"};
const char* const kContourColor = "Fade Contour Color";
const char* const kContourThickness = "Fade Contour Thickness";
const char* const kGuideThickness = "Vertical Node Guide Thickness";
const char* const kGuideColor = "Vertical Node Guide Color";

typedef TrimFadeOverlay::SampleRange SampleRange;

// The usual form of "no fade". Other ranges with max below min, such as (t + 1, t), count as empty
// too, so test with IsEmpty() and not by comparing with this value.
const SampleRange kEmpty(1, 0);

bool IsEmpty(const SampleRange& r) { return r.max < r.min; }
// Both ends count: 100 to 199 is 100 samples, and an empty range is 0. The saturating steps keep
// extreme ends from overflowing.
long long Length(const SampleRange& r) {
  return IsEmpty(r) ? 0 : Util::saturatingAdd(Util::saturatingSub(r.max, r.min), 1LL);
}
// A range whose ends meet would be a fade of one sample: it is written empty.
SampleRange Normalised(const SampleRange& r) { return r.max == r.min ? kEmpty : r; }

// Half away from zero. A boundary far outside the view (a short view of a
// long track puts one billions of pixels away) is held to the geometry
// bound: every column of the overlay keeps its side of it.
int Nearest(double x) { return Util::boundGeometry(std::round(x)); }
int Truncated(double x) { return Util::boundGeometry(std::trunc(x)); }

template <typename P, typename V>
void SetInOneGesture(P* param, const V& value) {
  // A parameter whose key path gives nothing is null, and the write is then dropped.
  if (param) param->setInOneGesture(value);
}

// The curve menu's image of an item: "%1" stands for the side's letter.
String CurveImageName(const String& item) {
  static const char* const kNames[][2] = {{"Log", "log_%1.png"},
                                          {"Linear", "linear_%1.png"},
                                          {"Cosine", "cosine_%1.png"},
                                          {"Equal power", "equalpower_%1.png"}};
  for (const auto& n : kNames)
    if (item == String(n[0])) return String(n[1]);
  // An item outside the table gets no image name; its menu row then has a label and an empty
  // picture.
  return String();
}

}  // namespace

TrimFadeOverlay::TrimFadeOverlay(Frame* frame, Window* parent, String name, AudioCanvas* canvas, TimeScale* scale,
                                 Window* waveformWindow, HistoryWindow* history)
    : Window(frame, parent, std::move(name)),
      AudioCanvasWindow(canvas),
      timeScale(scale),
      waveform(waveformWindow),
      historyWindow(history) {
  addStyleClass("TrimFadeOverlay");
  setTracksMouseEnterLeave(true);

  // The six key path properties share one reaction, onParamChanged(), so a change made by a drag,
  // a menu choice or other code updates the overlay in the same way.
  fadeInProperty = new KeyPathProperty<RangeParam>(String("Fade In Param KeyPath"), this,
                                                   [this](const SampleRange&) { onParamChanged(); });
  fadeOutProperty = new KeyPathProperty<RangeParam>(String("Fade Out Param KeyPath"), this,
                                                    [this](const SampleRange&) { onParamChanged(); });
  trimStartProperty = new KeyPathProperty<TrimParam>(String("Trim Start Param KeyPath"), this,
                                                     [this](const long long&) { onParamChanged(); });
  trimEndProperty = new KeyPathProperty<TrimParam>(String("Trim End Param KeyPath"), this,
                                                   [this](const long long&) { onParamChanged(); });
  fadeInTypeProperty = new KeyPathProperty<Controller::EnumParam>(String("Fade In Type Param KeyPath"), this,
                                                                  [this](const unsigned int&) { onParamChanged(); });
  fadeOutTypeProperty = new KeyPathProperty<Controller::EnumParam>(
      String("Fade Out Type Param KeyPath"), this, [this](const unsigned int&) { onParamChanged(); });

  addStyledProperty<unsigned int>(String(kContourColor), Util::PropertyTypeName::Color(), 0xFFFFFFFFu);
  addStyledProperty<float>(String(kContourThickness), Util::PropertyTypeName::Float(), 1.3f);
  addStyledProperty<float>(String(kGuideThickness), Util::PropertyTypeName::Float(), 1.0f);
  addStyledProperty<unsigned int>(String(kGuideColor), Util::PropertyTypeName::Color(), 0xFFE2F0FEu);

  for (int i = 0; i < HandleCount; ++i) handles[i] = new TrimFadeNode(frame, this, String(kHandleNames[i]));
  for (TrimFadeNode* handle : handles) {
    handle->setCursor(Cursor(Cursor::ResizeLeftRight));
    handle->setDynamicLayout(LayoutFactoryMade);
    // The dragging flag spans the whole drag, which keeps the handles visible when the mouse
    // leaves the overlay.
    handle->getDragBeganSignal().connect(this, [this](Point, Point) { setDragging(true); });
    handle->getDragMovedSignal().connect(
        this, [this, handle](Point position, Point offset) { onHandleDragged(position, offset, handle); });
    handle->getDragEndedSignal().connect(this, [this](Point, Point) { setDragging(false); });
    handle->getDoubleClickedSignal().connect(this, [this, handle]() { onHandleDoubleClicked(handle); });
    handle->getClickedSignal().connect(this, [this, handle]() { onHandleClicked(handle); });
  }
  // Each handle has its own history texts. A drag writes parameters on every move but records a
  // single step, at its end.
  for (int i = 0; i < HandleCount; ++i) {
    const String ended(kDragEndedSteps[i]), reset(kResetSteps[i]);
    handles[i]->getDragEndedSignal().connect(this, [this, ended](Point, Point) { recordStep(ended); });
    handles[i]->getDoubleClickedSignal().connect(this, [this, reset]() { recordStep(reset); });
  }
  if (timeScale)
    timeScale->viewChanged.connect(this, [this]() {
      // Scrolling or zooming moves every boundary although no parameter changed. The curve caches
      // need no clearing here, since drawFade() compares the column count and the slice it holds.
      updateHandles();
      invalidate();
    });
}

TrimFadeOverlay::~TrimFadeOverlay() {
  fadeInCurveCache.clear();
  fadeOutCurveCache.clear();
  // The properties were made with new in the constructor and are owned by this object. The handles
  // are not deleted here.
  delete fadeInTypeProperty;
  delete fadeOutTypeProperty;
  delete fadeInProperty;
  delete fadeOutProperty;
  delete trimStartProperty;
  delete trimEndProperty;
}

void TrimFadeOverlay::setTinting(TrimFadeWaveformTinting* t) { tinting = t; }

// This getter and the five below may return null, so callers test the result before use.
TrimFadeOverlay::TrimParam* TrimFadeOverlay::getTrimStartParam() const { return trimStartProperty->getParam(); }
TrimFadeOverlay::TrimParam* TrimFadeOverlay::getTrimEndParam() const { return trimEndProperty->getParam(); }
TrimFadeOverlay::RangeParam* TrimFadeOverlay::getFadeInParam() const { return fadeInProperty->getParam(); }
TrimFadeOverlay::RangeParam* TrimFadeOverlay::getFadeOutParam() const { return fadeOutProperty->getParam(); }
Controller::EnumParam* TrimFadeOverlay::getFadeInTypeParam() const { return fadeInTypeProperty->getParam(); }
Controller::EnumParam* TrimFadeOverlay::getFadeOutTypeParam() const { return fadeOutTypeProperty->getParam(); }

// ---- Positions ------------------------------------------------------------------

bool TrimFadeOverlay::isViewUsable() const { return timeScale && timeScale->view.min <= timeScale->view.max; }

// All or nothing: without a usable view or with a parameter missing it returns false, and the
// gesture handlers then leave everything as it is. T and E are the first and last kept sample, Lin
// and Lout the fade lengths in samples, 0 for an empty fade.
bool TrimFadeOverlay::readValues(Values& v) const {
  TrimParam* start = getTrimStartParam();
  TrimParam* end = getTrimEndParam();
  RangeParam* in = getFadeInParam();
  RangeParam* out = getFadeOutParam();
  if (!isViewUsable() || !start || !end || !in || !out) return false;
  v.T = start->get();
  v.E = end->get();
  v.fadeIn = in->get();
  v.fadeOut = out->get();
  v.Lin = Length(v.fadeIn);
  v.Lout = Length(v.fadeOut);
  return true;
}

// The time scale counts pixels from the waveform's left edge, this window from its own. With the
// waveform at 60 and the overlay at 50, 10 is added.
int TrimFadeOverlay::waveformOffset() const {
  return waveform ? waveform->getAbsolutePosition().x - getAbsolutePosition().x : 0;
}

double TrimFadeOverlay::sampleX(long long sample) const {
  // Uses timeScale unchecked, so callers test isViewUsable() first. A sample without a pixel falls
  // back to the waveform's left edge.
  return waveformOffset() + timeScale->getExactPixelForSample(false, double(sample)).value_or(0.0);
}

TrimFadeOverlay::Boundaries TrimFadeOverlay::getBoundaries() const {
  const double W = getWidth();
  // Without a view or parameters the boundaries rest half a pixel inside the left and right edges,
  // which places the fade boundaries on the trims and leaves the fades no width.
  Boundaries b{0.5, 0.5, W - 0.5, W - 0.5, false};
  if (!isViewUsable()) return b;
  TrimParam* start = getTrimStartParam();
  TrimParam* end = getTrimEndParam();
  RangeParam* in = getFadeInParam();
  RangeParam* out = getFadeOutParam();
  if (start) {
    b.trimStart = sampleX(start->get());
    b.trimStartKnown = true;
    // The fade's inner end comes from the trim and the fade's length, not from the range's own
    // end. With a trim start of 1000 and a fade of 500 samples the boundary is at sample 1500,
    // wherever the range itself lies.
    if (in) b.fadeInEnd = sampleX(Util::saturatingAdd(start->get(), Length(in->get())));
  }
  if (end) {
    b.trimEnd = sampleX(end->get());
    // Mirrors the fade-in: a trim end of 9999 and a fade of 500 samples put the boundary at 9499.
    if (out) b.fadeOutStart = sampleX(Util::saturatingSub(end->get(), Length(out->get())));
  }
  return b;
}

void TrimFadeOverlay::updateHandles() {
  const Boundaries b = getBoundaries();
  // The added 0.5 turns the truncation below into rounding for positions right of the edge: 40.6
  // becomes 41.1 and then 41.
  const double xs[HandleCount] = {b.trimStartKnown ? b.trimStart + 0.5 : 1.0, b.fadeInEnd + 0.5,
                                  b.fadeOutStart + 0.5, b.trimEnd + 0.5};
  const int H = getHeight();
  for (int i = 0; i < HandleCount; ++i) {
    TrimFadeNode* h = handles[i];
    // Centres the handle on its boundary: column 41 and a width of 11 give a left edge of 36.
    const int x = Truncated(xs[i]) - h->getWidth() / 2;
    // Trim handles sit at the bottom and fade handles at the top, so the two can still be told
    // apart and grabbed when a fade is empty and they share a column.
    const bool bottom = i == FadeInStart || i == FadeOutEnd;
    h->setBounds(x, bottom ? H - h->getHeight() : 0, h->getWidth(), h->getHeight());
  }
  TrimParam* start = getTrimStartParam();
  TrimParam* end = getTrimEndParam();
  RangeParam* in = getFadeInParam();
  RangeParam* out = getFadeOutParam();
  // A handle shows as active when its value differs from the untouched state: a trim away from the
  // track's end, or a fade that is not empty.
  handles[FadeInStart]->setActive(start && start->get() != 0);
  handles[FadeInEnd]->setActive(in && !IsEmpty(in->get()));
  handles[FadeOutStart]->setActive(out && !IsEmpty(out->get()));
  // The trim end is the last kept sample, so in a track of 1000 samples 999 means untrimmed and
  // 998 trimmed.
  handles[FadeOutEnd]->setActive(end && timeScale && end->get() + 1 < static_cast<long long>(timeScale->length));
  if (tinting) {
    // The tinting has its own origin. With the overlay at 100 and the tinting at 90, each boundary
    // is shifted by 10 to name the same screen column.
    const int shift = getAbsolutePosition().x - tinting->getAbsolutePosition().x;
    tinting->setBoundaries(Nearest(b.trimStart) + shift, Nearest(b.fadeInEnd) + shift,
                           Nearest(b.fadeOutStart) + shift, Nearest(b.trimEnd) + shift);
  }
}

void TrimFadeOverlay::OnLayoutLoaded() { updateHandles(); }

void TrimFadeOverlay::onParamChanged() {
  updateHandles();
  invalidate();
  // The curve type is not among the values drawFade() compares, so without this a newly chosen
  // curve would still be drawn with the old points.
  fadeInCurveCache.clear();
  fadeOutCurveCache.clear();
}

// ---- Visibility -------------------------------------------------------------------

void TrimFadeOverlay::updateHandleVisibility() {
  // Called whenever either flag changes, so the handles stay up during a drag that leaves the
  // overlay and go when both flags are off.
  for (TrimFadeNode* h : handles) h->setVisible(hovered || dragging);
}

void TrimFadeOverlay::onMouseEnter() {
  hovered = true;
  updateHandleVisibility();
  invalidate();
}

void TrimFadeOverlay::onMouseLeave() {
  hovered = false;
  updateHandleVisibility();
  invalidate();
}

void TrimFadeOverlay::setDragging(bool on) {
  dragging = on;
  updateHandleVisibility();
  invalidate();
}

// ---- Handle gestures --------------------------------------------------------------

TrimFadeOverlay::HandleIndex TrimFadeOverlay::indexOf(const TrimFadeNode* handle) const {
  for (int i = 0; i < HandleCount; ++i)
    if (handles[i] == handle) return static_cast<HandleIndex>(i);
  // HandleCount stands for "not one of ours" and matches no case in the handlers.
  return HandleCount;
}

void TrimFadeOverlay::recordStep(const String& text) {
  if (historyWindow) historyWindow->addHistoryStep(text);
}

// Positions and lengths are signed: limits such as E - Lout - Lin may lie
// below 0 while the values disagree, and must then hold the trim start at 0
// rather than wrap around.
void TrimFadeOverlay::onHandleDragged(const Point& position, const Point& grabOffset, TrimFadeNode* handle) {
  // Read anew on each move, so the limits follow what the previous move wrote. The switch works on
  // this snapshot even after its first write has changed a parameter.
  Values v;
  if (!readValues(v)) return;
  // Taking off the grab offset gives the handle's centre in frame coordinates; taking off the
  // waveform's left edge gives the pixel the time scale expects.
  const int x = position.x - grabOffset.x - (waveform ? waveform->getAbsolutePosition().x : 0);
  const long long s = timeScale->getSampleAtPixel(x, false, true);
  switch (indexOf(handle)) {
    case FadeInStart: {
      // The trim start carries its fade along and may push neither into the fade-out. With E =
      // 999, Lin = 100 and Lout = 200 the limit is 699, so a drag to sample 800 gives t = 699 and
      // a fade-in of 699 to 798.
      const long long limit = v.E - v.Lout - v.Lin;
      if (limit < 0) ++heldTrimStarts;
      // The outer max lets 0 win when the limit is negative.
      const long long t = std::max(0LL, std::min(s, limit));
      SetInOneGesture(getTrimStartParam(), t);
      // An empty fade stays empty but moves with the trim. The - 1 keeps the length, as both ends
      // count.
      const SampleRange in = v.Lin == 0 ? SampleRange(t + 1, t) : SampleRange(t, t + v.Lin - 1);
      SetInOneGesture(getFadeInParam(), Normalised(in));
      break;
    }
    case FadeInEnd: {
      // Stops where the fade-out begins: with E = 999 and Lout = 200 the end goes no further than
      // 799. Dragged to the trim start or left of it, the range becomes empty, which removes the
      // fade.
      const long long e = std::min(s, v.E - v.Lout);
      SetInOneGesture(getFadeInParam(), Normalised(SampleRange(v.T, e)));
      break;
    }
    case FadeOutStart: {
      // The same limit from the other side: the start stays at or after the end of the fade-in,
      // and dragging it to the trim end or beyond removes the fade.
      const long long b = std::max(s, v.T + v.Lin);
      SetInOneGesture(getFadeOutParam(), Normalised(SampleRange(b, v.E)));
      break;
    }
    case FadeOutEnd: {
      // The trim end must leave room for both fades. With T = 0, Lin = 100 and Lout = 200 it stays
      // at 300 or above; at 500 the fade-out becomes 300 to 499, still 200 samples long.
      const long long e = std::max(s, v.T + v.Lin + v.Lout);
      SetInOneGesture(getTrimEndParam(), e);
      const SampleRange out = v.Lout == 0 ? SampleRange(e + 1, e) : SampleRange(e - v.Lout, e - 1);
      SetInOneGesture(getFadeOutParam(), Normalised(out));
      break;
    }
    default:
      break;
  }
}

// A click on a fade handle without a fade makes a default one: three
// seconds, at most a quarter of the track, kept clear of the other fade and
// of the trims. It is an edit like a drag and is recorded as one.
void TrimFadeOverlay::onHandleClicked(TrimFadeNode* handle) {
  Values v;
  if (!readValues(v)) return;
  const float rate = m_pAudioCanvas ? m_pAudioCanvas->getSampleRate() : 0.0f;
  // At 48000 Hz, A is 144000 samples. In a track of 480000 samples Q is 120000, the smaller of the
  // two, so an untrimmed track without a fade-out gets a fade-in of 0 to 120000.
  const long long A = static_cast<long long>(3.0f * rate);
  const long long total = static_cast<long long>(timeScale->length);
  const long long Q = static_cast<long long>(0.25f * static_cast<float>(timeScale->length));
  const HandleIndex index = indexOf(handle);
  // A fade that already exists is left alone; a click on its handle does nothing and records
  // nothing.
  if (index == FadeInEnd && IsEmpty(v.fadeIn)) {
    // F is the first sample of the fade-out or, without one, the track's last sample.
    const long long F = IsEmpty(v.fadeOut) ? total - 1 : v.fadeOut.min;
    const long long last = std::min(std::min(v.T + A, v.T + Q), std::min(F, v.E));
    SetInOneGesture(getFadeInParam(), SampleRange(v.T, last));
    // A click sends no dragEnded signal, so the step connected to that signal would not be
    // recorded.
    recordStep(String(kDragEndedSteps[FadeInEnd]));
  } else if (index == FadeOutStart && IsEmpty(v.fadeOut)) {
    SetInOneGesture(getFadeOutParam(), kEmpty);
    const long long G = IsEmpty(v.fadeIn) ? 0 : v.fadeIn.max;
    // Mirrors the fade-in, with max in place of min because the start moves left from the trim
    // end. With the same track and E = 479999, the quarter-track limit gives 359999.
    const long long first = std::max(std::max(v.E - A, v.E - Q), std::max(G, v.T));
    SetInOneGesture(getFadeOutParam(), SampleRange(first, v.E));
    recordStep(String(kDragEndedSteps[FadeOutStart]));
  }
}

// Puts one value back to its untouched state. The history step comes from the constructor's second
// connection to the same signal.
void TrimFadeOverlay::onHandleDoubleClicked(TrimFadeNode* handle) {
  Values v;
  if (!readValues(v)) return;
  switch (indexOf(handle)) {
    case FadeInStart:
      SetInOneGesture(getTrimStartParam(), 0LL);
      // The fade-in moves with its trim and keeps its length: 100 samples become 0 to 99.
      SetInOneGesture(getFadeInParam(), v.Lin == 0 ? kEmpty : Normalised(SampleRange(0, v.Lin - 1)));
      break;
    case FadeInEnd:
      SetInOneGesture(getFadeInParam(), kEmpty);
      break;
    case FadeOutStart:
      SetInOneGesture(getFadeOutParam(), kEmpty);
      break;
    case FadeOutEnd: {
      // The last sample, not the length, because the trim end is inclusive. For a track of 1000
      // samples and a fade-out of 200, e is 999 and the fade becomes 799 to 998.
      const long long e = static_cast<long long>(timeScale->length) - 1;
      SetInOneGesture(getTrimEndParam(), e);
      SetInOneGesture(getFadeOutParam(),
                      v.Lout == 0 ? SampleRange(e + 1, e) : Normalised(SampleRange(e - v.Lout, e - 1)));
      break;
    }
    default:
      break;
  }
}

// ---- Curve menu ------------------------------------------------------------------

void TrimFadeOverlay::chooseCurve(bool fadeOut, unsigned int type) {
  Controller::EnumParam* param = fadeOut ? getFadeOutTypeParam() : getFadeInTypeParam();
  if (param) param->setInOneGesture(type);
  // "%1" takes the side, giving for example "Fade-In Curve Type Changed".
  recordStep(String("%1 Curve Type Changed").Arg(String(fadeOut ? "Fade-Out" : "Fade-In")));
}

bool TrimFadeOverlay::onMouseRightPress(const Point& p, unsigned) {
  // One menu is shared through the frame, so its rows are rebuilt on each use. Returning false
  // leaves the press unhandled: no menu, a point outside both fades, or no type parameter.
  Menu* menu = getActiveMenu(m_pFrame);
  if (!menu) return false;
  menu->raise();
  const Boundaries b = getBoundaries();
  const int ts = b.trimStartKnown ? Truncated(b.trimStart) : 0;
  const int fi = Truncated(b.fadeInEnd);
  const int fo = Truncated(b.fadeOutStart);
  const int te = Truncated(b.trimEnd);
  bool fadeOut;
  // The fade-in is tested first and so wins a column that both fades share. Both ends count as
  // inside.
  if (ts <= p.x && p.x <= fi)
    fadeOut = false;
  else if (fo <= p.x && p.x <= te)
    fadeOut = true;
  else
    return false;
  // Checked before the menu is cleared, so a missing parameter does not empty it.
  Controller::EnumParam* param = fadeOut ? getFadeOutTypeParam() : getFadeInTypeParam();
  if (!param) return false;
  const String letter(fadeOut ? "R" : "L");

  menu->clear();
  std::vector<std::shared_ptr<Window>> rows;
  const value_range<unsigned int> range = param->getRange();
  const unsigned int current = param->get();
  // The second test yields no rows for an inverted range. The break at range.max ends the loop
  // before ++i could wrap round to 0 when max is the largest unsigned value.
  for (unsigned int i = range.min; i <= range.max && range.min <= range.max; ++i) {
    const String item = param->getItemName(i);
    auto row = std::make_shared<Window>(m_pFrame, menu, item);
    // The shared pointer owns the row, so the parent menu must not delete it as well.
    row->setDeleteWithParent(false);
    const String file = CurveImageName(item);
    // Log on the fade-out side gives "UI/png/TrimsAndFades/log_R.png".
    const String image = file.IsEmpty() ? String() : String("UI/png/TrimsAndFades/") + file.Arg(letter);
    auto* bits = new Bitmap(m_pFrame, row.get(), item + String(" bits"), image, Point(3, 2), LayoutCodeMade);
    // The curve in use is fully opaque, the others about half.
    bits->setAlpha(i == current ? 255 : 127);
    auto* label = new Text(m_pFrame, row.get(), item + String(" Label"), item, checked_value<unsigned int>(),
                           LayoutCodeMade, checked_value<Point>(), checked_value<unsigned int>(),
                           checked_value<String>(), true);
    label->setAutoSize(true);
    const Rect& br = bits->getRect();
    label->setPosition(br.right + 5, br.top + bits->getHeight() / 2 - label->getHeight() / 2);
    row->setFixedSize(label->getRect().right + 3, br.bottom + 2);
    Window* rowWindow = row.get();
    // The label takes on the row's colour whenever that changes. Raw pointers are captured on
    // purpose: a shared pointer to the row, held by the row's own signal, would keep it alive for
    // good.
    row->getPropertyChangedSignal(String("Color")).connect(rowWindow, [rowWindow, label]() {
      label->setProperty<unsigned int>(String("Color"), rowWindow->getColor());
    });
    rows.push_back(row);
    if (i == range.max) break;
  }
  // Rows are sized to their own labels first; the widest is known only after all are built, and
  // then all get that width.
  int widest = 0;
  for (const auto& row : rows) widest = std::max(widest, row->getWidth());
  for (size_t k = 0; k < rows.size(); ++k) {
    rows[k]->setFixedSize(widest, rows[k]->getHeight());
    // Rows were added in order from range.min, one per value, so the index gives back the type.
    // The lambda copies it because the choice is made after this function has returned.
    const unsigned int type = range.min + static_cast<unsigned int>(k);
    menu->addItem(rows[k], nullptr).connect(this, [this, fadeOut, type]() { chooseCurve(fadeOut, type); });
  }
  menu->popupAt(this, checked_value<Point>(p));
  return true;
}

// ---- Drawing ---------------------------------------------------------------------

double TrimFadeOverlay::curveShape(unsigned int type, double t) {
  const double pi = 3.14159265358979323846;
  switch (type) {
    case 0:
      return 0.5 - 0.5 * std::cos(pi * std::pow(t, 1.5));
    case 1:
      return t;
    case 2:
      return 0.5 - 0.5 * std::cos(pi * t);
    case 3:
      return 0.5 - 0.5 * std::cos(pi * std::pow(t, 0.7));
    default:
      return 0.0;
  }
}

// The whole curve, as the slice that starts at 0 and has all n points.
std::vector<float> TrimFadeOverlay::buildFadeCurve(unsigned int type, int n, float yTop, float yBottom) {
  return buildFadeCurve(type, n, yTop, yBottom, 0, n);
}

std::vector<float> TrimFadeOverlay::buildFadeCurve(unsigned int type, long long n, float yTop, float yBottom,
                                                   long long first, long long count) {
  // Makes rows for points first to first + count - 1 of a curve of n points. A slice that starts
  // outside the curve gives an empty vector; one that runs past the end is shortened.
  if (n <= 0 || first < 0 || count <= 0 || first >= n) return {};
  count = std::min(count, n - first);
  std::vector<float> ys(static_cast<size_t>(count));
  // If the bottom lies above the top the height is 0, and all points fall on yTop.
  const float d = std::max(0.0f, yBottom - yTop);
  for (long long k = 0; k < count; ++k) {
    // Samples the middle of each column: n = 4 gives 0.125, 0.375, 0.625 and 0.875. A linear curve
    // from yBottom = 110 to yTop = 10 then has rows 97.5, 72.5, 47.5 and 22.5.
    const double t = std::clamp((double(first + k) + 0.5) / double(n), 0.0, 1.0);
    const float v = static_cast<float>(1.0 - curveShape(type, t));
    ys[static_cast<size_t>(k)] = yTop + v * d;
  }
  return ys;
}

namespace {
// The middle of the window's centre row, in the overlay's coordinates for a child of it: top 20
// and height 11 give 25.5.
float CentreRow(const Window* w) { return float(w->getRect().top + w->getHeight() / 2) + 0.5f; }
}  // namespace

// Only the points within the overlay, and a few beyond each edge (more than
// the stroke's width reaches) so that the contour runs out of view as it
// would whole, are made and drawn: a fade may span far more columns than the
// overlay has.
void TrimFadeOverlay::drawFade(AGGInlineRenderer& renderer, bool fadeOut) {
  RangeParam* range = fadeOut ? getFadeOutParam() : getFadeInParam();
  Controller::EnumParam* type = fadeOut ? getFadeOutTypeParam() : getFadeInTypeParam();
  if (!range || IsEmpty(range->get()) || !type) return;
  const Boundaries b = getBoundaries();
  // Rounded to 64 bits and not held to the geometry bound, because the curve's shape depends on
  // the true column count even when most of it is out of view.
  const long long xs = Util::saturatingRound<long long>(fadeOut ? b.fadeOutStart : b.trimStart);
  const long long xe = Util::saturatingRound<long long>(fadeOut ? b.trimEnd : b.fadeInEnd);
  const long long n = Util::saturatingAdd(Util::saturatingSub(xe, xs), 1LL);
  CurveCache& cache = fadeOut ? fadeOutCurveCache : fadeInCurveCache;
  if (n <= 0) {
    cache.clear();
    return;
  }
  const float width = getProperty<float>(String(kContourThickness)).value_or(0.0f);
  // The stroke's width, capped at 64, plus two columns: 1.3 gives a margin of 4.
  const long long margin = 2 + static_cast<long long>(std::ceil(width > 0.0f ? std::min(width, 64.0f) : 0.0f));
  // Point i stands at column xs + i (fade-in) or xe - i (fade-out).
  const long long W = getWidth();
  // Turns the visible columns, -margin to W + margin, into point indices. For a fade-in with W =
  // 800, a margin of 4, xs = -1000 and xe = 4999, lo is 996 and hi is 1804, so 809 of the 6000
  // points are made.
  const long long lo = fadeOut ? Util::saturatingSub(xe, W + margin) : Util::saturatingSub(-margin, xs);
  const long long hi = fadeOut ? Util::saturatingAdd(xe, margin) : Util::saturatingSub(W + margin, xs);
  const long long first = std::max(0LL, lo), last = std::min(n - 1, hi);
  // The whole fade is out of view; the cache is kept as it is.
  if (last < first) return;
  const long long count = last - first + 1;
  // Scrolling a fade that is wholly in view changes neither the column count nor the slice, so the
  // points are reused and just their x positions are worked out again.
  if (cache.columns != n || cache.first != first || cache.ys.size() != static_cast<size_t>(count)) {
    // The curve runs between the centre rows of the two handles, so updateHandles() must have
    // placed them first.
    const TrimFadeNode* top = handles[fadeOut ? FadeOutStart : FadeInEnd];
    const TrimFadeNode* bottom = handles[fadeOut ? FadeOutEnd : FadeInStart];
    cache.ys = buildFadeCurve(type->get(), n, CentreRow(top), CentreRow(bottom), first, count);
    cache.columns = n;
    cache.first = first;
  }
  std::vector<float> px(cache.ys.size());
  for (size_t k = 0; k < px.size(); ++k) {
    const long long i = first + static_cast<long long>(k);
    // The fade-out is laid from the trim end leftward, which mirrors the same rising curve. The
    // sum is made in 64 bits and narrowed last; 0.5 puts the point in the middle of its column.
    px[k] = fadeOut ? float(double(xe - i) + 0.5) : float(double(xs + i) + 0.5);
  }
  const unsigned int color = getProperty<unsigned int>(String(kContourColor)).value_or(0u);
  renderer.drawPolyline(px.data(), cache.ys.data(), static_cast<unsigned int>(px.size()), color, width, 1.0f);
}

void TrimFadeOverlay::drawGuide(AGGInlineRenderer& renderer, const TrimFadeNode* handle, float width,
                                unsigned int color) {
  // Takes the column from the handle's rectangle but both ends from its height alone, so top and
  // bottom handles give the same line. In an overlay 100 high with a handle 11 high it runs from
  // 5.5 to 93.5.
  const Rect& r = handle->getRect();
  const float x = float(r.left + handle->getWidth() / 2) + 0.5f;
  const float y0 = float(handle->getHeight() / 2) + 0.5f;
  const float y1 = float(getHeight() - 1) - (float(handle->getHeight() / 2) + 0.5f);
  renderer.drawLine(color, x, y0, x, y1, width);
}

void TrimFadeOverlay::draw(DrawContext& dc) {
  AGGInlineRenderer renderer(String("Trim & Fade Overlay"), &dc);
  drawFade(renderer, false);
  drawFade(renderer, true);
  const float width = getProperty<float>(String(kGuideThickness)).value_or(0.0f);
  const unsigned int color = getProperty<unsigned int>(String(kGuideColor)).value_or(0u);
  if (RangeParam* in = getFadeInParam()) {
    TrimParam* start = getTrimStartParam();
    // A fade shows the guides of both its ends. Without one the trim gets a guide once it has been
    // moved, so an untouched side stays clear.
    if (!IsEmpty(in->get())) {
      drawGuide(renderer, handles[FadeInStart], width, color);
      drawGuide(renderer, handles[FadeInEnd], width, color);
    } else if (start && start->get() != 0) {
      drawGuide(renderer, handles[FadeInStart], width, color);
    }
  }
  if (RangeParam* out = getFadeOutParam()) {
    TrimParam* end = getTrimEndParam();
    if (!IsEmpty(out->get())) {
      drawGuide(renderer, handles[FadeOutStart], width, color);
      drawGuide(renderer, handles[FadeOutEnd], width, color);
    } else if (end && timeScale && end->get() + 1 != static_cast<long long>(timeScale->length)) {
      drawGuide(renderer, handles[FadeOutEnd], width, color);
    }
  }
  Window::draw(dc);
}

}  // namespace UI
