/*
 * Shows the readouts of a Level element as coloured bars, clip counts and numbers in a panel.
 * onResultsArrived copies each delivery and raises m_newData; update turns that copy into bar
 * state and readouts, and draw paints the stored state. Settings take another path:
 * refreshSettings compares the element's parameters with cached ones and rebuilds the row mapping,
 * then the zones taken from that mapping, then the images coloured by the zones. A reset marks the
 * copied readouts stale, so that clip flags and the remembered integrated value do not come back
 * from an old delivery.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/IOLevelMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/IOPanelGlyphText.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/IOReadoutPanel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelBarValues.h"
#include "controller/Param.h"
#include "ui/graphics/DrawContext.h"

namespace UI {
inline namespace Varnel {

using Ormelin::DSP::Meter::Level::ChannelReadout;
using Ormelin::DSP::Meter::Level::Level;
using Ormelin::DSP::Meter::Level::LevelMeterCommand;

const char* const IOLevelMeter::kRememberedIntegratedKey = "LoudnessHistoryMeterLastIntValue";

namespace {

const unsigned int kBaseColor = 0xFF00FF00u, kWarningColor = 0xFFFFFF00u, kOverColor = 0xFFFF0000u;
// Readouts of one group in the panel: six channels per side.
const unsigned kReadoutsPerGroup = 6;

// "-Inf" below -120; a "+" above 0; one decimal below 99.95.
String numberText(float v) {
  if (v < -120.0f) return String("-Inf");
  char text[48];
  // From 99.95 on, one decimal would round to 100.0, so the decimals go: 3.14 gives "+3.1", -100.2
  // gives "-100" and 0 gives "0.0" without a sign.
  std::snprintf(text, sizeof text, std::fabs(v) < 99.95f ? "%s%.1f" : "%s%.0f", v > 0.0f ? "+" : "", double(v));
  return String(text);
}

String rangeText(float r) {
  char text[48];
  std::snprintf(text, sizeof text, r < 99.95f ? "%.1f" : "%.0f", double(r));
  return String(text);
}

}  // namespace

IOLevelMeter::IOLevelMeter(Frame* frame, Window* parent, String name, LevelMeterPlugin* plugin, MeterKind kind,
                           Level* element, IOReadoutPanel* readoutPanel, unsigned streamIndex, unsigned readerSlot,
                           bool rememberIntegrated, bool forceTwoBars)
    : Window(frame, parent, name),
      m_plugin(plugin),
      m_kind(kind),
      m_element(element),
      m_panel(readoutPanel),
      m_stream(streamIndex),
      m_rememberIntegrated(rememberIntegrated),
      m_images([&]() {
        // Same count as bars in the body, which runs too late for this member: the images are
        // built in the initializer list.
        unsigned n = plugin ? plugin->levelMeterChannelCount() : 0;
        if (forceTwoBars && n < 2) n = 2;
        return n;
      }()) {
  unsigned bars = plugin ? plugin->levelMeterChannelCount() : 0;
  if (forceTwoBars && bars < 2) bars = 2;
  m_bars.resize(bars);
  m_rangeE.assign(bars, 0);
  m_rangeF.assign(bars, 0);
  m_clipCounts.assign(bars, 0);
  m_channelMap.resize(bars);
  for (unsigned i = 0; i < bars; ++i) m_channelMap[i] = i;

  m_settings.kind = kind;
  updateMapping();
  updateZones();
  renderBarImages();
  invalidate();
  refreshSettings();

  for (unsigned i = 0; i < bars; ++i) {
    IOPanelGlyphText* text =
        new IOPanelGlyphText(frame, this, String("Clip Text %1").Arg(i), {0xFF000000u}, 0, 0);
    text->clickable = true;
    text->setBounds(m_bars[i].x + 1, 0, m_bars[i].width, 5);
    m_clipTexts.push_back(text);
  }

  if (m_element) {
    m_command = new LevelMeterCommand(m_element, streamIndex, readerSlot);
    m_readouts = m_command->GetReadouts();
    // Connected before the command is posted, so the first delivery cannot be missed. The copy
    // taken above gives m_readouts its contents until then.
    m_command->dataReady.connect(this, [this]() { onResultsArrived(); });
    m_element->PostCommand(m_command);
  }
  if (m_panel) m_panel->resetRequested.connect(this, [this](unsigned side) { onReadoutResetRequested(side); });
  for (IOPanelGlyphText* text : m_clipTexts) text->clicked.connect(this, [this]() { onClipTextClicked(); });
  rowsBelowMeter();

  if (m_element) {
    Controller::ControllerSet* controllers = m_element->GetControllerSet();
    auto refresh = [this]() { refreshSettings(); };
    // A target moves the zones but is not among the values refreshSettings compares, so that
    // function would return early; this handler rebuilds on its own.
    auto retarget = [this]() {
      readTargets();
      updateZones();
      renderBarImages();
      update();
      invalidate();
    };
    if (controllers) {
      for (const char* n : {"Enable", "Show Peak Hold"})
        if (Controller::BoolParam* p = controllers->getBoolController(String(n)))
          p->valueChanged.connect(this, [refresh](const bool&) { refresh(); });
      for (const char* n : {"Readout Type", "Peak/RMS Scale Type", "LUFS Scale Type", "K-System Scale Type",
                            "Meter Source"})
        if (Controller::EnumParam* p = controllers->getEnumController(String(n)))
          p->valueChanged.connect(this, [refresh](const unsigned&) { refresh(); });
      if (Controller::EnumParam* p = controllers->getEnumController(String("LUFS Target Type")))
        p->valueChanged.connect(this, [this](const unsigned&) {
          // This call reads the new target type into m_settings and may then return early, hence
          // the unconditional rebuild after it.
          refreshSettings();
          updateMapping();
          updateZones();
          renderBarImages();
          update();
          invalidate();
        });
      for (const char* n : {"Peak Target", "Loudness Target"})
        if (Controller::FloatParam* p = controllers->getFloatController(String(n)))
          p->valueChanged.connect(this, [retarget](const float&) { retarget(); });
    }
  }

  if (m_rememberIntegrated) {
    Util::ConfigFile* store = m_plugin ? m_plugin->levelMeterSettings() : nullptr;
    m_remembered = store ? store->GetFloat(String(kRememberedIntegratedKey), 0.0f) : 0.0f;
  }
}

IOLevelMeter::~IOLevelMeter() {
  // A reset zeroes the value, so closing after a reset with no newer measurement stores 0.
  if (m_rememberIntegrated) {
    Util::ConfigFile* store = m_plugin ? m_plugin->levelMeterSettings() : nullptr;
    if (store) store->SetFloat(String(kRememberedIntegratedKey), m_remembered.valid() ? m_remembered.get() : 0.0f);
  }
  // The element's pump ends the command on its next UI-side pass; its
  // pending flag belongs to the side it is on, so it is only cancelled.
  if (m_command) m_command->Cancel();
}

// ---- Settings, mapping, zones, images ----

void IOLevelMeter::readSettings(LevelScaleSettings& s, bool& enable, bool& showHold, bool& maxPeak) const {
  // Starts from the current settings, so without an element the scale stays as it was, with the
  // meter enabled, hold shown and maximum peak chosen.
  s = m_settings;
  s.kind = m_kind;
  enable = true;
  showHold = true;
  maxPeak = true;
  if (!m_element) return;
  const ::DSP::ElementThreadID ui = ::DSP::kUIThread;
  enable = m_element->GetBoolParam(ui, Level::kEnable);
  showHold = m_element->GetBoolParam(ui, Level::kShowPeakHold);
  maxPeak = m_element->GetEnumParam(ui, Level::kReadoutType) == 0;
  s.kSystemType = static_cast<int>(m_element->GetEnumParam(ui, Level::kKSystemScaleType));
  // Loudness and other kinds have separate scale parameters, so a change of kind can change
  // scaleType with no parameter touched.
  s.scaleType = static_cast<int>(
      m_element->GetEnumParam(ui, s.isLoudness() ? Level::kLUFSScaleType : Level::kPeakRMSScaleType));
  s.relative = m_element->GetEnumParam(ui, Level::kLUFSTargetType) == 1;
  s.peakTarget = m_element->GetFloatParam(ui, Level::kPeakTarget);
  s.loudnessTarget = m_element->GetFloatParam(ui, Level::kLoudnessTarget);
}

void IOLevelMeter::readTargets() {
  if (!m_element) return;
  const ::DSP::ElementThreadID ui = ::DSP::kUIThread;
  m_settings.relative = m_element->GetEnumParam(ui, Level::kLUFSTargetType) == 1;
  m_settings.peakTarget = m_element->GetFloatParam(ui, Level::kPeakTarget);
  m_settings.loudnessTarget = m_element->GetFloatParam(ui, Level::kLoudnessTarget);
}

void IOLevelMeter::refreshSettings() {
  LevelScaleSettings s;
  bool enable, showHold, maxPeak;
  readSettings(s, enable, showHold, maxPeak);
  // The targets are read on every call; their own change handlers rebuild
  // what depends on them.
  readTargets();
  if (m_enable == checked_value<bool>(enable) && m_showHold == checked_value<bool>(showHold) &&
      m_maxPeak == checked_value<bool>(maxPeak) && m_cachedKSystem == checked_value<int>(s.kSystemType) &&
      m_cachedScaleType == checked_value<int>(s.scaleType) && m_cachedKind == checked_value<int>(m_kind))
    return;
  // Decided before the cached values are overwritten below; afterwards the comparison would find
  // no difference. A change of enable, hold or readout type needs a redraw alone.
  const bool rebuild = m_cachedKind != checked_value<int>(m_kind) ||
                       m_cachedScaleType != checked_value<int>(s.scaleType) ||
                       m_cachedKSystem != checked_value<int>(s.kSystemType);
  m_enable = enable;
  m_showHold = showHold;
  m_maxPeak = maxPeak;
  m_cachedKind = static_cast<int>(m_kind);
  m_cachedScaleType = s.scaleType;
  m_cachedKSystem = s.kSystemType;
  m_settings = s;
  if (rebuild) {
    updateMapping();
    updateZones();
    renderBarImages();
  }
  invalidate();
}

// The level-to-row mapping depends on the window's height as well as the settings, so a resize
// must come through here too. m_mappedScaleType records the scale type the rows were built for,
// which positionOfLevel compares with the cached one.
void IOLevelMeter::updateMapping() {
  m_settings.kind = m_kind;
  m_scale.update(m_settings, getHeight());
  m_mappedScaleType = m_settings.scaleType;
}

int IOLevelMeter::positionOfLevel(float amplitude) {
  if (!m_cachedScaleType.valid() || m_mappedScaleType != m_cachedScaleType) updateMapping();
  return m_scale.row(amplitude);
}

void IOLevelMeter::updateZones() { m_zones = m_scale.zones(m_settings); }

// Gives the values from which a peak counts as warning and as over. With a target of 0, K-System
// gives 0 and 4; the other kinds that are not loudness give -3.84 and just above 0, so a peak
// exactly on target is still a warning. Loudness kinds get the target for both, which leaves no
// warning range.
void IOLevelMeter::zoneStarts(float& warning, float& over) const {
  const float t = target();
  warning = over = t;
  if (m_kind == KSystem) {
    over = t + 4.0f;
  } else if (!isLoudness()) {
    warning = t - 3.84f;
    over = t + 0.00000868f;
  }
}

void IOLevelMeter::renderBarImages() {
  const int h = getHeight();
  const int barWidth = m_bars.empty() ? 1 : m_bars[0].width;
  if (h < 10) {
    // A meter this low shows no gradient.
    m_images.render(std::vector<unsigned int>(), barWidth, m_fullWidth);
    colorColumn.clear();
    return;
  }
  // The column has seven rows fewer than the meter, so the height test above also keeps its length
  // positive: at least 3.
  colorColumn =
      LevelMeterScale::colorColumn(h - 7, m_zones, m_baseOverride.valid() ? m_baseOverride.get() : kBaseColor,
                                   kWarningColor, m_overOverride.valid() ? m_overOverride.get() : kOverColor);
  m_images.render(colorColumn, barWidth, m_fullWidth);
  // Blanks the peak readouts of both streams; updateReadouts fills this meter's own again when
  // update runs.
  if (m_panel) {
    for (unsigned i = 0; i < 12; ++i) m_panel->setReadout(i, String(""), IOReadoutPanel::ColorGray);
    m_panel->applyToolTips(isLoudness(), m_kind == Integrated);
  }
}

// Row getHeight() is one past the last, so both marks lie off the meter until update places them.
void IOLevelMeter::rowsBelowMeter() { loudnessRangeLowRow = loudnessRangeHighRow = getHeight(); }

void IOLevelMeter::layoutChildren() {
  const std::vector<BarPlace> places = layoutBars(getWidth(), static_cast<int>(m_bars.size()), maxBarGap);
  for (size_t i = 0; i < m_bars.size(); ++i) {
    m_bars[i].x = places[i].x;
    m_bars[i].width = places[i].width;
    if (i < m_clipTexts.size()) m_clipTexts[i]->setBounds(places[i].x + 1, 0, places[i].width, 5);
  }
  m_fullWidth = getWidth();
  rowsBelowMeter();
  updateMapping();
  updateZones();
  renderBarImages();
  invalidate();
}

// refreshSettings sees a new kind through m_cachedKind and rebuilds the mapping and images; the
// final update then brings rows and readouts in line with it.
void IOLevelMeter::setMeterKind(MeterKind kind) {
  m_kind = kind;
  m_settings.kind = kind;
  refreshSettings();
  updateZones();
  update();
}

void IOLevelMeter::setChannelMap(const std::vector<unsigned>& map) {
  // A map of another length is ignored, so m_channelMap keeps one entry per bar.
  if (map.size() == m_channelMap.size()) m_channelMap = map;
}

void IOLevelMeter::setZoneBaseColor(checked_value<unsigned int> color) {
  m_baseOverride = color;
  updateZones();
  renderBarImages();
}

void IOLevelMeter::setZoneOverColor(checked_value<unsigned int> color) {
  m_overOverride = color;
  updateZones();
  renderBarImages();
}

// ---- Drawing ----

void IOLevelMeter::draw(DrawContext& dc) {
  // An unset m_enable counts as enabled.
  if (m_enable.valid() && !m_enable.get()) return;
  const unsigned char a = getEffectiveAlpha();
  LevelBarLook look;
  look.showHold = m_showHold.valid() && m_showHold.get();
  look.stripes = stripesEnabled;
  look.stripeColor = stripeColor;
  look.overColor = m_overOverride.valid() ? m_overOverride.get() : kOverColor;
  const float t = target();
  // Outside the loudness kinds, a target of exactly 0 gets no line.
  look.targetLine = isLoudness() || t != 0.0f;
  const float amp = LevelMeterScale::amplitude(t);
  look.targetRow = amp < 1e-7f ? -1 : m_scale.row(amp);
  m_images.draw(dc, getHeight(), m_bars, isLoudness(), m_fullWidth, look, a);
  Window::draw(dc);
}

// ---- Update ----

void IOLevelMeter::update() {
  const bool maxPeak = !m_element || m_element->GetEnumParam(::DSP::kUIThread, Level::kReadoutType) == 0;
  // Static, because readoutOf returns a reference to it when there are no readouts.
  static const ChannelReadout kNone;
  // The copy taken at the last dataReady: the command's own records belong
  // to the processing side once the pump has posted it again.
  const std::vector<ChannelReadout>* readouts = &m_readouts;
  const unsigned channels = m_element ? m_element->GetNumChannels() : 0;
  auto readoutOf = [&](unsigned bar) -> const ChannelReadout& {
    if (!readouts || readouts->empty()) return kNone;
    // Bars past the element's channels fall back to readout 0: with one channel and two forced
    // bars, both show the same level.
    unsigned index = bar < channels && bar < m_channelMap.size() ? m_channelMap[bar] : 0;
    if (index >= readouts->size()) index = 0;
    return (*readouts)[index];
  };
  const unsigned bars = std::min<unsigned>(static_cast<unsigned>(m_bars.size()), kMaxBars);
  // The remembered value is kept in LUFS and shown as the measured one is:
  // relative to the target when "LUFS Target Type" is "Relative".
  checked_value<float> remembered;
  if (m_rememberIntegrated && m_remembered.valid()) {
    // The remembered value is an amplitude, so the shift is a factor: a target of -23 gives
    // 10^(23/20), about 14.1, which brings a value at the target to 1.0, or 0 dB.
    const float g = m_settings.relative ? std::pow(10.0f, -m_settings.loudnessTarget / 20.0f) : 1.0f;
    remembered = m_remembered.get() * g;
  }
  const bool processing = m_plugin && m_plugin->levelMeterIsProcessing();
  bool changed = false;

  // When idle, the bars go dark but the numbers stay. keepLiveWhenIdle keeps the live branch
  // instead, except for one pass after a reset: that pass runs here and clears m_resetPending.
  if (!processing && !(keepLiveWhenIdle && !m_resetPending)) {
    m_resetPending = false;
    for (unsigned i = 0; i < bars; ++i) {
      const ChannelReadout& r = readoutOf(i);
      const bool clip = !m_readoutsStale && r.clip;
      const unsigned count = m_readoutsStale ? 0u : static_cast<unsigned>(std::max(r.clipCount, 0));
      changed |= setBarState(i, -1, -1, -1, -1, -1, clip, count);
      const BarValues v = idleBarValues(m_kind, r, maxPeak, remembered);
      updateReadouts(i, v.level, v.peak, r.rangeHigh - r.rangeLow);
    }
    m_newData = false;
  } else {
    for (unsigned i = 0; i < bars; ++i) {
      // Begins from the stored state, so a pass without new data hands setBarState the same values
      // and causes no redraw.
      LevelBar b = m_bars[i];
      int e = m_rangeE[i], f = m_rangeF[i];
      bool clip = b.clip;
      unsigned count = m_clipCounts[i];
      if (m_newData) {
        const ChannelReadout& r = readoutOf(i);
        if (!m_readoutsStale) {
          // In this branch a clip flag stays lit until a reset clears it, while the count follows
          // the readout; a negative count is taken as 0 before it becomes unsigned.
          clip = clip || r.clip;
          count = static_cast<unsigned>(std::max(r.clipCount, 0));
        } else {
          count = 0;
        }
        const BarValues v = liveBarValues(m_kind, r, maxPeak, m_scale, remembered);
        b.lit = v.lit;
        b.second = v.second;
        b.hold = v.hold;
        if (m_kind == Integrated) {
          e = v.rangeLow.valid() ? v.rangeLow.get() : -1;
          f = v.rangeHigh.valid() ? v.rangeHigh.get() : -1;
        }
        updateReadouts(i, v.level, v.peak, v.range.valid() ? v.range.get() : 0.0f);
      }
      changed |= setBarState(i, b.lit, b.second, b.hold, e, f, clip, count);
    }
    if (!m_bars.empty()) {
      // Positions count from the bottom, rows from the top: at height 100, position 30 is row 69.
      // A position of -1 gives row 100, off the meter as in rowsBelowMeter.
      loudnessRangeLowRow = (getHeight() - 1) - m_rangeE[0];
      loudnessRangeHighRow = (getHeight() - 1) - m_rangeF[0];
    }
    m_newData = false;
  }
  if (changed) invalidate();

  // Readouts copied before a reset ran must not bring the old value back.
  if (m_rememberIntegrated && !m_readoutsStale && readouts && !readouts->empty() && (*readouts)[0].integrated > 0.0f)
    m_remembered = (*readouts)[0].integrated;
}

bool IOLevelMeter::setBarState(unsigned bar, int a, int b, int c, int e, int f, bool clip, unsigned clipCount) {
  if (bar >= m_bars.size()) return false;
  // Outside the loudness kinds, the second mark and the hold never sit below the lit part. The
  // raise comes before the comparison, so repeated input compares equal to what was stored.
  if (!isLoudness()) {
    b = std::max(b, a);
    c = std::max(c, a);
  }
  LevelBar& s = m_bars[bar];
  const bool changed = s.lit != a || s.second != b || s.hold != c || m_rangeE[bar] != e || m_rangeF[bar] != f ||
                       s.clip != clip || m_clipCounts[bar] != clipCount;
  s.lit = a;
  s.second = b;
  s.hold = c;
  m_rangeE[bar] = e;
  m_rangeF[bar] = f;
  s.clip = clip;
  m_clipCounts[bar] = clipCount;
  const String text = clipCountText(clipCount);
  if (bar < m_clipTexts.size() && m_clipTexts[bar]->getText() != text) m_clipTexts[bar]->setText(text);
  return changed;
}

void IOLevelMeter::updateReadouts(unsigned bar, float level, float peak, float range) {
  // The panel has six readouts per group; a bar past them has none (its
  // index would land in the other side's readouts).
  if (!m_panel || bar >= kReadoutsPerGroup) return;
  // The panel holds peaks at 0 to 11, channel levels at 12 to 23, one loudness per stream at 24
  // and 25, and one range per stream at 26 and 27. Stream 1, bar 2 writes its peak to 8 and its
  // level to 20.
  const unsigned s = m_stream;
  const float t = target();
  if (!isLoudness()) {
    m_panel->setReadout(12 + 6 * s + bar, numberText(level), IOReadoutPanel::ColorGray);
    // The readout that the loudness kinds use is blanked here, and the other way round below, so
    // no old number stays after a change of kind.
    m_panel->setReadout(24 + s, String(""), IOReadoutPanel::ColorGray);
  } else {
    const unsigned color = level <= t ? IOReadoutPanel::ColorBlue
                                      : (m_highlightOverTarget ? IOReadoutPanel::ColorRed : IOReadoutPanel::ColorYellow);
    m_panel->setReadout(24 + s, numberText(level), color);
    m_panel->setReadout(12 + 6 * s + bar, String(""), IOReadoutPanel::ColorGray);
  }
  m_panel->setReadout(26 + s, m_kind == Integrated ? rangeText(range) : String(""), IOReadoutPanel::ColorBlue);
  float warning, over;
  zoneStarts(warning, over);
  const unsigned color = peak >= over      ? IOReadoutPanel::ColorRed
                         : peak >= warning ? IOReadoutPanel::ColorYellow
                                           : IOReadoutPanel::ColorBlue;
  m_panel->setReadout(6 * s + bar, numberText(peak), color);
}

// ---- Resets ----

void IOLevelMeter::markReadoutsStale() {
  m_readoutsStale = true;
  m_staleDeliveries = 1;
}

void IOLevelMeter::reset() {
  m_resetPending = true;
  if (m_element) m_element->ResetAll(isLoudness());
  // Zeroed, and the readouts marked stale, before update runs; otherwise update would show the old
  // value and then store it again.
  if (m_rememberIntegrated) m_remembered = 0.0f;
  // The live branch of update ORs new clips onto this flag, so it must be cleared here.
  for (LevelBar& b : m_bars) b.clip = false;
  markReadoutsStale();
  m_newData = true;
  if (m_command) m_command->ClearReadouts(checked_value<unsigned>());
  update();
}

void IOLevelMeter::onResultsArrived() {
  if (m_command) {
    const std::vector<ChannelReadout>& r = m_command->GetReadouts();
    if (r.size() == m_readouts.size())
      std::copy(r.begin(), r.end(), m_readouts.begin());
    else
      m_readouts = r;
  }
  m_newData = true;
  // The first delivery after a clip reset may hold a copy taken before the
  // processing side ran the reset; the one after it is fresh.
  if (m_staleDeliveries > 0)
    --m_staleDeliveries;
  else
    m_readoutsStale = false;
}

// The side comes from the panel and need not be this meter's own stream.
void IOLevelMeter::onReadoutResetRequested(unsigned side) {
  if (m_element)
    for (unsigned i = 0; i < m_bars.size(); ++i) m_element->ResetChannel(side, i, isLoudness());
  m_newData = true;
}

// A click on one text resets the clips of all bars. Bars past the channel count have no channel to
// reset in the element, so the loop stops there, but their flags are cleared too.
void IOLevelMeter::onClipTextClicked() {
  const unsigned channels = m_element ? m_element->GetNumChannels() : 0;
  if (m_element)
    for (unsigned i = 0; i < m_bars.size() && i < channels; ++i) m_element->ResetClipIndicator(m_stream, i);
  for (LevelBar& b : m_bars) b.clip = false;
  markReadoutsStale();
  m_newData = true;
}

}  // namespace Varnel
}  // namespace UI
