/*
 * Turns the loudness results delivered by the level element into a history and draws it as traces
 * over time. Each batch has two uses: onResults feeds the automation output, while onStreamResults
 * appends to the history and lengthens the time scale. The drawn points are cached in m_traces and
 * depend on the history, both scales, the target and the window size, so a change to one of these
 * must reach rebuildTraces before the next draw. While m_bFollowing is set, the time view grows
 * with the history; a narrower view is kept as it is.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessHistoryMeter.h"

#include <algorithm>
#include <cmath>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Pasteboard.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Grid/GridOverlay.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/SaffronLegend.h"
#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/core/Screenshots.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace UI {
inline namespace Varnel {

// The row index is shared: it also selects the trace in m_traces, the legend item and the enable
// parameter, and draw gives indices 0 and 2 special treatment. Reordering rows therefore means
// changing all of these. The top byte of a color is its alpha, so 0x64 draws Momentary at 100 of
// 255.
const LoudnessHistoryMeter::Trace LoudnessHistoryMeter::kTraceTable[kTraces] = {
    {"Momentary", 0x64BCBCBCu, 1.0f},
    {"Short Term", 0xFFC8C8C8u, 2.0f},
    {"Integrated", 0xFFC0FF80u, 2.0f},
};

namespace {

constexpr uint32_t kBandColor = 0xFF96C75Du;
constexpr unsigned char kBandOpacity = 30;
constexpr uint32_t kTargetLineColor = 0xFF646464u;
constexpr uint32_t kOverColor = 0xFFFF0000u;
constexpr uint32_t kOverFillColor = 0x7FFF0000u;
constexpr uint32_t kStripColor = 0xFF000000u;
constexpr unsigned kMagScaleTypes = 3;
const char* const kMagScaleTypeKey = "LoudnessHistoryMagScaleType";

// A null plug-in yields empty services, which the rest of the class tolerates by testing each one
// before use. The transport callback keeps the raw plug-in pointer, so the plug-in has to outlive
// the meter that holds it.
LoudnessHistoryMeter::Services servicesOf(Plugin* plugin) {
  LoudnessHistoryMeter::Services s;
  if (!plugin) return s;
  s.global = plugin->GetDSPSet().GetElement(String("Global"));
  s.state = plugin->GetDSPSet().GetElement(String("State"));
  s.preferences = &plugin->GetPreferences();
  s.transportState = [plugin]() { return plugin->getHostTransportState(); };
  return s;
}

// Passes a null element on as a null set, so callers need only one test before they look up a
// parameter.
Controller::ControllerSet* controls(::DSP::ElementDispatcher* e) { return e ? e->GetControllerSet() : nullptr; }

uint32_t scaledAlpha(uint32_t color, float factor) {
  const uint32_t alpha = uint32_t(float(color >> 24) * factor);
  return (std::min<uint32_t>(alpha, 255u) << 24) | (color & 0x00FFFFFFu);
}

void moveTo(Window* w, int x, int y) { w->setBounds(x, y, w->getWidth(), w->getHeight()); }

}  // namespace

LoudnessHistoryMeter::LoudnessHistoryMeter(Frame* frame, Window* parent, String name, Level* level, Plugin* plugin)
    : LoudnessHistoryMeter(frame, parent, std::move(name), level, servicesOf(plugin)) {}

// A null level is allowed: the subscription then gets a null delegate and the parameter lookups
// return null. construct runs in the body because it reads m_pLevel and m_services, which are set
// only after the base classes.
LoudnessHistoryMeter::LoudnessHistoryMeter(Frame* frame, Window* parent, String name, Level* level,
                                           const Services& services)
    : Window(frame, parent, std::move(name)),
      Subscription(this, level ? &level->GetLoudnessDelegate() : nullptr, kStoreToStreamHook, 0),
      m_pLevel(level),
      m_services(services) {
  construct();
}

LoudnessHistoryMeter::~LoudnessHistoryMeter() {
  // Menus and rulers draw over the scales and the canvas: they go first.
  m_spScaleMenu.reset();
  m_spMenu.reset();
  m_spCopyImage.reset();
  m_spCopyData.reset();
  m_spZoomOut.reset();
  m_spLegend.reset();
  // The overlay was given raw pointers to both rulers and both scales, and the rulers hold raw
  // pointers to the canvas and a scale. Each user is released before what it points to.
  m_spGridOverlay.reset();
  m_spMagRuler.reset();
  m_spTimeRuler.reset();
  m_spMagScale.reset();
  m_spTimeScale.reset();
  m_spCanvas.reset();
}

// Null when there is no level element or no control set, so every caller checks the result before
// using it.
Controller::BoolParam* LoudnessHistoryMeter::levelBool(const char* name) const {
  Controller::ControllerSet* cs = controls(m_pLevel);
  return cs ? cs->getBoolController(String(name)) : nullptr;
}

Controller::FloatParam* LoudnessHistoryMeter::levelFloat(const char* name) const {
  Controller::ControllerSet* cs = controls(m_pLevel);
  return cs ? cs->getFloatController(String(name)) : nullptr;
}

float LoudnessHistoryMeter::getSampleRate() const { return m_pLevel ? m_pLevel->GetSampleRate() : 0.0f; }

// Without a callback the state is 0, which is neither 1 nor 4, so such a meter records as if the
// host were running.
int LoudnessHistoryMeter::transportState() const {
  return m_services.transportState ? m_services.transportState() : 0;
}

// Builds the children in order of dependency: canvas and scales come before the rulers, and the
// rulers before the grid overlay that points to them. rebuildTraces dereferences both scales, so
// nothing that leads to it, such as onTargetChanged, may run before they exist.
void LoudnessHistoryMeter::construct() {
  Frame* frame = getFrame();
  const DynamicLayout coded = LayoutCodeMadeNoGeometry;
  Controller::ControllerSet* state = controls(m_services.state);

  // The fallback of 48000 serves the canvas alone. getSampleRate still reports 0 without a level
  // element, and appendResults judges batches by that value.
  m_spCanvas = std::make_shared<AudioCanvas>(getSampleRate() > 0.0f ? getSampleRate() : 48000.0f);
  m_spTimeScale = std::make_shared<TimeScale>(String("LoudnessHistoryMeter time scale"), -1, -1, false);
  m_spTimeRuler = std::make_shared<TimeRuler>(m_spCanvas.get(), frame, this, String("LoudnessHistoryMeter time ruler"),
                                              m_spTimeScale.get(), TimeRuler::Seconds, checked_value<unsigned int>());
  m_spTimeRuler->setDynamicLayout(coded);
  m_spTimeRuler->setBorderSuppressed(true);
  if (state) {
    m_pRangeLow = state->getFloatController(String("LoudnessHistory Magnitude Range Minimum"));
    m_pRangeHigh = state->getFloatController(String("LoudnessHistory Magnitude Range Maximum"));
  }
  // Both ends are needed to bind the scale to the plug-in state. If just one parameter is found it
  // is not used, and the fixed view of -50 to 0 within limits of -100 to 0 applies.
  if (m_pRangeLow && m_pRangeHigh) {
    m_spMagScale = std::make_shared<MagScale>(String("LoudnessHistoryMeter mag scale"), m_pRangeLow, m_pRangeHigh);
  } else {
    // Without the state element the range is the scale's own.
    m_spMagScale = std::make_shared<MagScale>(String("LoudnessHistoryMeter mag scale"));
    m_spMagScale->setParamRange(value_range<float>(-100.0f, 0.0f));
    m_spMagScale->setDefaults(value_range<float>(-50.0f, 0.0f));
    m_spMagScale->setRange(value_range<float>(-50.0f, 0.0f), true, false);
  }
  m_spMagRuler = std::make_shared<SaffronMagRuler>(m_spCanvas.get(), frame, this,
                                                   String("LoudnessHistoryMeter mag ruler"), m_spMagScale.get(), false,
                                                   kMagRulerWidth, false, true, true, false, false);
  m_spMagRuler->setDynamicLayout(coded);
  m_spMagRuler->setUnitText(String("LUFS"));
  auto grid = std::make_shared<GridOverlay<TimeRuler, TimeScale>>(
      frame, this, String("LoudnessHistoryMeter grid overlay"), m_spTimeRuler.get(), m_spTimeScale.get(),
      m_spMagRuler.get(), m_spMagScale.get());
  grid->showZeroLine = false;
  grid->invalidate();
  m_spGridOverlay = grid;

  // Scale sizes and signals.
  m_spTimeScale->setPixelLength(std::max(1, getWidth() - kMagRulerWidth));
  m_spTimeScale->setLength(m_history.totalLength());
  m_spTimeScale->viewChanged.connect(this, [this]() { onTimeScaleChanged(); });
  m_spTimeRuler->rightClick.connect(this, [this]() { showTimeRulerMenu(); });
  m_spMagScale->setLength(std::max(1, getHeight() - m_spTimeRuler->getHeight()));
  m_spMagScale->changed.connect(this, [this]() { onMagScaleChanged(); });
  m_spMagRuler->rightClick.connect(this, [this]() { showMagRulerMenu(); });

  m_spLegend = std::make_shared<SaffronLegend>(frame, this, String("LoudnessHistoryMeter Legend"), true);
  m_spLegend->setDynamicLayout(coded);
  m_spLegend->setEnabled(true);
  // Items from the legend's left edge, clear of the copy buttons in the middle.
  m_spLegend->setRightAligned(false);
  m_spLegend->itemClicked.connect(this, [this](const unsigned int& index) { onLegendClicked(index); });
  for (unsigned i = 0; i < kTraces; ++i) {
    m_spLegend->addStyledItem(kTraceTable[i].color, String(kTraceTable[i].name));
    if (state)
      m_pTraceEnabled[i] = state->getBoolController(String("LoudnessHistory Trace %1 Enabled").Arg(int(i)));
    // Toggling a trace needs only a repaint, because rebuildTraces builds the points of all traces
    // whatever their switches say and draw does the skipping.
    if (m_pTraceEnabled[i]) {
      m_spLegend->setItemParam(m_pTraceEnabled[i], i);
      m_pTraceEnabled[i]->valueChanged.connect(this, [this](const bool&) { invalidate(); });
    } else {
      m_spLegend->setItemActive(i, i != 0);
    }
  }

  m_pTargetParam = levelFloat("Loudness Target");
  if (m_pTargetParam) m_pTargetParam->valueChanged.connect(this, [this](const float&) { onTargetChanged(); });
  // The signal reports later changes only, so the first target value is fetched by a direct call.
  // It also covers a missing parameter, which leaves the target at 0.
  onTargetChanged();
  if (state) {
    m_pMaximizedPanel = state->getEnumController(String("Maximized Panel"));
    m_pIsPanelMaximized = state->getBoolController(String("Is Panel Maximized"));
  }
  if (m_pMaximizedPanel)
    m_pMaximizedPanel->valueChanged.connect(this, [this](const unsigned int&) { updateMaximizedControls(); });
  if (m_pIsPanelMaximized)
    m_pIsPanelMaximized->valueChanged.connect(this, [this](const bool&) { updateMaximizedControls(); });

  m_spZoomOut = std::make_shared<SaffronProperPushButton>(frame, this, String("Loudness History Zoom Out Button"),
                                                          String("Zoom Out"));
  m_spZoomOut->setDynamicLayout(coded);
  m_spZoomOut->clicked.connect(this, [this]() { onZoomOutClicked(); });
  m_spZoomOut->hide();
  m_spCopyData = std::make_shared<SaffronProperPushButton>(frame, this, String("Loudness History Copy Data Button"),
                                                           String("Copy Data"));
  m_spCopyData->setDynamicLayout(coded);
  m_spCopyData->clicked.connect(this, [this]() { copyData(); });
  m_spCopyImage = std::make_shared<SaffronProperPushButton>(frame, this, String("Loudness History Copy Image Button"),
                                                            String("Copy Image"));
  m_spCopyImage->setDynamicLayout(coded);
  m_spCopyImage->clicked.connect(this, [this]() { copyImage(); });

  // Must be set before setBounds, or a layout started by the new size would return early in
  // layoutChildren and leave the children unplaced.
  m_bConstructed = true;
  setBounds(getRect().left, getRect().top, 200, 200);
  updateMaximizedControls();
  // The stored number is checked before the cast, since a preference may hold anything: -1 or 3
  // leaves the scale's own type in place. The scale is set directly here, because setMagScaleType
  // would write the same value back.
  const int type = m_services.preferences ? m_services.preferences->GetInt(String(kMagScaleTypeKey), 0) : 0;
  if (type >= 0 && unsigned(type) < kMagScaleTypes) m_spMagScale->setScaleType(static_cast<MagScaleType>(type));
}

// The parameter is the only source of the answer: an item without one counts as off, and draw then
// skips its trace.
bool LoudnessHistoryMeter::isTraceEnabled(unsigned index) const {
  Controller::BoolParam* p = m_spLegend ? m_spLegend->getItemParam(index) : nullptr;
  return p && p->get();
}

// ---- Intake ------------------------------------------------------------------

void LoudnessHistoryMeter::onResults(std::vector<Result*> batch, checked_value<unsigned>) {
  updateLoudnessAutomationOutput(batch);
}

void LoudnessHistoryMeter::onStreamResults(std::vector<Result*> batch, checked_value<unsigned>) {
  appendResults(batch);
}

void LoudnessHistoryMeter::appendResults(const std::vector<Result*>& batch) {
  // Room is made before the batch is looked at, so the test uses the worst case of one new point
  // per result. The cached traces still describe the longer history after halving and are rebuilt
  // at once.
  if (m_history.points().size() + batch.size() > LoudnessHistory::kCapacity) {
    m_history.halve();
    rebuildTraces();
  }
  if (batch.empty()) return;
  // One reset flag anywhere drops the whole batch, including results after the flagged one. This
  // comes before the transport test, so a reset also takes effect while the host is stopped or
  // paused.
  for (const Result* r : batch)
    if (r && r->reset) {
      resetHistory();
      return;
    }
  // Stopped (1) and paused (4) discard the batch but leave a mark, which the next accepted batch
  // uses to recognise that playback has resumed.
  const int transport = transportState();
  if (transport == 1 || transport == 4) {
    m_bPausedByTransport = true;
    return;
  }
  // A batch without a length or at a rate below 1 Hz has no place on the
  // time axis.
  const float rate = getSampleRate();
  if (!LoudnessHistory::isMeasurable(batch, rate)) return;
  // The mark is cleared only after the batch has proved measurable, so an unusable batch right
  // after a pause does not use up the resume. Resuming starts a new history unless the
  // manual-reset parameter exists and is on.
  const bool wasPaused = m_bPausedByTransport;
  m_bPausedByTransport = false;
  if (wasPaused) {
    Controller::ControllerSet* global = controls(m_services.global);
    Controller::BoolParam* manual = global ? global->getBoolController(String("Level Manual Reset Only")) : nullptr;
    if (!(manual && manual->get())) resetHistory();
  }
  if (m_history.appendGroups(batch, rate)) rebuildTraces();
  setTimeLength(!m_bFollowing);
}

// Fits the time scale to the history. With keepView false the view becomes the whole history; with
// true the samples in view stay the same while the length grows behind them.
void LoudnessHistoryMeter::setTimeLength(bool keepView) {
  TimeScale& scale = *m_spTimeScale;
  const uint64_t total = m_history.totalLength();
  if (!keepView) {
    // Comparing the counter shows whether setViewRange already led to a rebuild through
    // onTimeScaleChanged. This avoids building twice, yet still builds when the view did not
    // change but the points did.
    const unsigned rebuilds = m_uRebuilds;
    scale.setLength(total);
    scale.setViewRange(TimeScale::SampleRange(0, total), false);
    // The view's change signal has rebuilt them already when the view moved.
    if (m_uRebuilds == rebuilds) rebuildTraces();
    return;
  }
  // Copied by value before setLength, which may alter the view, so that the old range can be put
  // back afterwards.
  const TimeScale::SampleRange view = scale.view;
  scale.setLength(total);
  scale.setViewRange(view, false);
}

void LoudnessHistoryMeter::resetHistory() {
  m_history.clear();
  m_spTimeScale->setLength(1);
  // Forced: the scale takes the empty view that the shorter length left for
  // the same as its first sample.
  m_spTimeScale->setViewRange(TimeScale::SampleRange(0, 1), true);
  rebuildTraces();
  invalidate();
}

// The counter lets setTimeLength detect a rebuild that happened inside a signal, so every rebuild
// has to pass through here.
void LoudnessHistoryMeter::rebuildTraces() {
  ++m_uRebuilds;
  buildLoudnessTraces(m_history.points(), *m_spTimeScale, *m_spMagScale, m_fTarget, getWidth(), getHeight(),
                      m_traces);
}

// ---- Automation output ---------------------------------------------------------

void LoudnessHistoryMeter::updateLoudnessAutomationOutput(const std::vector<Result*>& batch) {
  if (batch.empty() || !batch.front()) return;
  const int transport = transportState();
  if (transport == 1 || transport == 4) return;
  // The counter grows by results, not by calls, and the call that finds it at 15 or more does the
  // writing. With one result per batch, fifteen calls count and the sixteenth writes; with five
  // per batch, three count and the fourth writes.
  if (m_uAutomationCounter < kAutomationPeriod) {
    m_uAutomationCounter += uint32_t(batch.size());
    return;
  }
  // Cleared before the enable test, so switching the output on midway waits for the current count
  // to finish instead of writing at once.
  m_uAutomationCounter = 0;
  Controller::BoolParam* enabled = levelBool("Enable Loudness Automation Output");
  if (!enabled || !enabled->get()) return;
  const Result& first = *batch.front();
  // Index 2 is the integrated value, as in the trace table. Only the first result of the batch is
  // used, and one with fewer than three values is read as 0. The overflow test is strict: loudness
  // equal to the target does not set it.
  const float integrated = loudnessOf(first.values.size() > 2 ? first.values[2] : 0.0f);
  if (Controller::BoolParam* overflow = levelBool("Loudness Overflow"))
    overflow->setInOneGesture(integrated > m_fTarget);
  if (Controller::FloatParam* value = levelFloat("Integrated Loudness Value")) value->setInOneGesture(integrated);
}

// ---- Export ------------------------------------------------------------------

void LoudnessHistoryMeter::copyData() {
  const String text = loudnessExportText(m_history.points(), getSampleRate());
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), std::vector<uint8_t>(), text);
}

// Captures the whole frame, not just this window.
void LoudnessHistoryMeter::copyImage() { copyScreenshotToPasteboard(getFrame()); }

// ---- Drawing and layout ----------------------------------------------------------

void LoudnessHistoryMeter::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  const float yt = float(m_spMagScale->getPixelForMag(true, m_fTarget));
  // Converting NaN or infinity to int is undefined, so the band and the target line are skipped
  // when the target has no finite pixel position.
  if (std::isfinite(yt)) {
    const int top = int(std::trunc(yt));
    // The bottom edge is inclusive, hence the -1. With H = 200 and yt = 50, rows is 150 and the
    // band covers rows 50 to 199.
    const int rows = int(std::trunc(float(H) - yt));
    if (rows > 0 && W > 0) dc.fillRect(Rect(0, W - 1, top, top + rows - 1), 1, kBandColor, kBandOpacity);
  }
  {
    AGGInlineRenderer agg(String("LoudnessHistoryMeter Renderer"), &dc);
    // Set 0 holds the parts at or below the target and set 1 those above. Set 1 is drawn second
    // and so lies on top where they meet.
    for (unsigned set = 0; set < 2; ++set) {
      for (unsigned i = 0; i < kTraces; ++i) {
        const std::vector<float>& xs = m_traces.xs[set][i];
        const std::vector<float>& ys = m_traces.ys[set][i];
        if (!isTraceEnabled(i) || xs.empty()) continue;
        uint32_t color = kTraceTable[i].color;
        // Momentary keeps its already low alpha in both sets. The other two are dimmed to three
        // quarters below the target, and the integrated trace turns red with a filled area above
        // it.
        if (i > 0) color = scaledAlpha(color, set == 0 ? 0.75f : 1.0f);
        if (i == 2 && set == 1) color = kOverColor;
        agg.drawPolyline(xs.data(), ys.data(), unsigned(xs.size()), color, kTraceTable[i].width, 1.0f);
        if (i == 2 && set == 1) agg.fillPolygon(xs.data(), ys.data(), unsigned(xs.size()), kOverFillColor);
      }
    }
    if (std::isfinite(yt)) agg.drawLine(kTargetLineColor, 0.0f, yt, float(W) + 1.0f, yt, 2.0f);
  }
  const int stripTop = m_spTimeRuler->getRect().top;
  // Filled after the traces and the band, so whatever they painted in the time ruler's rows is
  // covered before Window::draw runs.
  if (W > 0 && stripTop <= H - 1) dc.fillRect(Rect(0, W - 1, stripTop, H - 1), 0, kStripColor, 255);
  Window::draw(dc);
}

void LoudnessHistoryMeter::layoutChildren() {
  // A layout that arrives during construct would meet children that are still null.
  if (!m_bConstructed) return;
  const int W = getWidth(), H = getHeight();
  const int Wr = m_spMagRuler->getWidth();
  const int Ht = m_spTimeRuler->getHeight();
  // The scales get the same lengths as the rulers beside them, so that pixels and tick marks
  // agree. At 200 wide with a 28 pixel ruler, time spans 172 pixels.
  m_spTimeScale->setPixelLength(W - Wr);
  m_spTimeRuler->setBounds(0, H - Ht, std::max(1, W - Wr), Ht);
  m_spMagScale->setLength(H - Ht);
  m_spMagRuler->setBounds(W - Wr, 0, Wr, std::max(1, H - Ht));
  if (m_spGridOverlay) m_spGridOverlay->setBounds(0, 0, std::max(1, W - Wr), std::max(1, H - Ht));
  m_spLegend->setBounds(10, 5, 270, m_spLegend->getHeight());
  m_spLegend->layout();
  // The legend has to be laid out first, because the button row takes its top from it, and the
  // copy buttons then take theirs from the zoom-out button. At W = 400 Copy Data ends at 195 and
  // Copy Image starts at 205.
  const int buttonTop = m_spLegend->getRect().top + 2;
  moveTo(m_spZoomOut.get(), W - m_spZoomOut->getWidth() - 40, buttonTop);
  const int c = W / 2;
  moveTo(m_spCopyData.get(), c - m_spCopyData->getWidth() - 5, m_spZoomOut->getRect().top);
  moveTo(m_spCopyImage.get(), c + 5, m_spZoomOut->getRect().top);
  rebuildTraces();
}

// ---- Handlers ----------------------------------------------------------------

void LoudnessHistoryMeter::onTimeScaleChanged() {
  const TimeScale::SampleRange view = m_spTimeScale->view;
  // Following depends on the width of the view, not on its position. With 100000 samples a view of
  // 95000 still follows, since 95000 + 5000 reaches the total, while 94999 does not.
  m_bFollowing = view.max - view.min + kFollowSlack >= m_history.totalLength();
  showZoomOutUnlessFollowing();
  rebuildTraces();
  invalidate();
}

void LoudnessHistoryMeter::showZoomOutUnlessFollowing() {
  // The time scale's signal is connected before the button is created, so a change during
  // construct can arrive here with no button yet.
  if (!m_spZoomOut) return;
  if (m_bFollowing)
    m_spZoomOut->hide();
  else
    m_spZoomOut->show();
}

void LoudnessHistoryMeter::onMagScaleChanged() {
  showZoomOutUnlessFollowing();
  rebuildTraces();
  invalidate();
}

void LoudnessHistoryMeter::onTargetChanged() {
  // The target decides where traces split, so a new value needs a rebuild and not just a repaint.
  m_fTarget = m_pTargetParam ? m_pTargetParam->get() : 0.0f;
  rebuildTraces();
  invalidate();
}

void LoudnessHistoryMeter::updateMaximizedControls() {
  // A missing parameter counts as not maximized, so the legend and copy buttons stay hidden
  // without the state element.
  const bool shown = m_pMaximizedPanel && m_pIsPanelMaximized &&
                     m_pMaximizedPanel->get() == kLoudnessPanelIndex && m_pIsPanelMaximized->get();
  Window* windows[] = {m_spLegend.get(), m_spCopyData.get(), m_spCopyImage.get()};
  for (Window* w : windows) {
    if (!w) continue;
    if (shown)
      w->show();
    else
      w->hide();
  }
}

void LoudnessHistoryMeter::onLegendClicked(unsigned index) {
  Controller::BoolParam* p = m_spLegend->getItemParam(index);
  if (!p) return;
  // The repaint shows the new state; the trace points are already there for every trace.
  p->setInOneGesture(!p->get());
  invalidate();
}

void LoudnessHistoryMeter::zoomTimeOutFull() {
  m_spTimeScale->setViewRange(TimeScale::SampleRange(0, m_history.totalLength()), false);
}

void LoudnessHistoryMeter::zoomMagOutFull() {
  const checked_value<value_range<float>> defaults = m_spMagScale->getDefaultRange();
  // Without a valid default range the current range stays.
  if (defaults.valid()) m_spMagScale->setRange(defaults.get(), false, true);
}

// Widening the time view to the full history also makes onTimeScaleChanged turn following back on
// and hide the button.
void LoudnessHistoryMeter::onZoomOutClicked() {
  zoomMagOutFull();
  zoomTimeOutFull();
}

// Applies and stores the choice, so that construct finds it next time. Out-of-range types are
// refused before the cast and never reach the preferences.
void LoudnessHistoryMeter::setMagScaleType(unsigned type) {
  if (type >= kMagScaleTypes) return;
  m_spMagScale->setScaleType(static_cast<MagScaleType>(type));
  if (m_services.preferences) m_services.preferences->SetInt(String(kMagScaleTypeKey), int(type));
}

// Creates the menu on first use and then reuses it. Closing and clearing come first because both
// rulers share m_spMenu, and entries left from the last popup would otherwise appear again.
Menu* LoudnessHistoryMeter::freshMenu(std::unique_ptr<Menu>& menu, const char* name) {
  if (!menu) menu = std::make_unique<Menu>(getFrame(), nullptr, String(name), MenuStyle::Framed);
  menu->close();
  menu->clear();
  return menu.get();
}

void LoudnessHistoryMeter::showTimeRulerMenu() {
  Menu* menu = freshMenu(m_spMenu, "LoudnessHistoryMeter Menu");
  menu->addTextItem(String("Zoom Out Full"), nullptr).connect(this, [this]() { zoomTimeOutFull(); });
  menu->popupAt(this, checked_value<Point>());
}

void LoudnessHistoryMeter::showMagRulerMenu() {
  Menu* menu = freshMenu(m_spMenu, "LoudnessHistoryMeter Menu");
  Menu* scales = freshMenu(m_spScaleMenu, "LoudnessHistoryMeter Scale Menu");
  for (unsigned i = 0; i < kMagScaleTypes; ++i) {
    const MagScaleType type = static_cast<MagScaleType>(i);
    const String name = MagScaleTypeName(type);
    // The current type is marked as the other ruler menus mark it.
    const String text = m_spMagScale->scaleType == type ? String("< %1 >").Arg(name) : name;
    // The index is captured by value, since the handler runs long after the loop variable is gone.
    scales->addTextItem(text, nullptr).connect(this, [this, i]() { setMagScaleType(i); });
  }
  menu->addTextItem(String("Magnitude Scale"), scales);
  menu->setDoubleSeparatorAfter(checked_value<unsigned int>(0u));
  menu->addTextItem(String("Zoom Out Full"), nullptr).connect(this, [this]() { zoomMagOutFull(); });
  menu->popupAt(this, checked_value<Point>());
}

}  // namespace Varnel
}  // namespace UI
