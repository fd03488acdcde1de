/*
 * Assembles a meter window from channel bars, three loudness bars, numeric readouts, titles and
 * scale marks. construct creates the children in four records: 0 for all channel bars, then 1
 * integrated, 2 short-term and 3 momentary. layoutMultiMeter computes the geometry and
 * layoutChildren applies it, with the loudness bars following the channel bars in record order.
 * Parameter changes arrive through the handlers connected in construct, which rebuild the scale
 * marks, retitle the readouts or reorder the channels. refresh first lets the level element
 * deliver its data and then updates the meters.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/MultiLevelMeter.h"

#include <algorithm>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/IOPanelGlyphText.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/IOReadoutPanel.h"
#include "controller/Param.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"

namespace UI {
inline namespace Varnel {

namespace {

// Right before left and bottom before top: an empty rectangle, as edges are inclusive and given as
// left, right, top, bottom.
const Rect kHidden(0, -1, 0, -1);

Rect barAt(int left, int width, int height) { return Rect(left, left + width - 1, 35, height - 21); }

// Left edge that centres a window of width w on r.
int centredLeft(const Rect& r, int w) { return r.left + (r.right - r.left + 1) / 2 - w / 2; }

}  // namespace

// Starts from minimum sizes and shares out the width left over. A window no wider than the minimum
// keeps these sizes and is still centred, so the content can then run past its edges.
MultiMeterLayout layoutMultiMeter(int width, int height, unsigned channels) {
  MultiMeterLayout out;
  const int n = int(channels);
  const int m = n + 3;
  // m counts all bars, loudness included. The minimum b is the sum used below with d 12, e 3 and f
  // 5: 3(m - 2) + 12m + 10 + 193 = 15m + 197, or 272 for two channels. The two formulas have to
  // change together.
  int d = 12, e = 3, f = 5, b = 15 * m + 197;
  if (b < width) {
    // The spare width goes 40% to the bars, 30% to the gaps and 15% to each of the two extras. Two
    // channels at width 372 leave r 100, so e is 13, d 20 and f 20, and b comes to 372. Truncation
    // can leave b smaller, which is why it is summed again.
    const float r = float(width - b);
    e = int((30.0f / float(m - 2)) * r / 100.0f + 3.0f);
    d = int((40.0f / float(m)) * r / 100.0f + 12.0f);
    f = int(r * 15.0f / 100.0f + 5.0f);
    b = (m - 2) * e + m * d + 2 * f + 193;
  }
  out.barWidth = d;
  out.gap = e;
  out.extra = f;
  out.needed = b;

  int left = width / 2 - b / 2 + 20;
  for (int i = 0; i < n; ++i, left += d + e) out.bars.push_back(barAt(left, d, height));
  // Skips the channel bars and the readout column with its margins. In the example of width 372
  // the channel bars end at 72, the program area spans 113 to 225 and the loudness bars start at
  // 266.
  left = width / 2 + (d + e) * n + 2 * f - e - b / 2 + 173;
  for (int j = 0; j < 3; ++j, left += d + e) out.bars.push_back(barAt(left, d, height));

  for (int i = 0; i < n; ++i) {
    const Rect& bar = out.bars[size_t(i)];
    // Readouts are 30 wide and centred on their bar, whatever the bar's width.
    const int c = bar.left + (bar.right - bar.left + 1) / 2;
    out.peakReadouts.push_back(Rect(c - 15, c + 14, 3, 14));
    out.rmsReadouts.push_back(Rect(c - 15, c + 14, 19, 30));
  }

  // Without channels the readouts start where a channel bar would end.
  const int t = n > 0 ? out.bars[size_t(n - 1)].right : width / 2 - b / 2 + 20 - e - 1;
  // The spare height is split in four, and each lower group of readouts moves down by one more q.
  // At height 300 q is 16: integrated starts at 26, short-term at 107 and momentary at 178. At
  // height 232 or less q is negative and the groups move up.
  const int q = (height - 236) / 4;
  const int x = t + f;
  out.programArea = Rect(x + 21, x + 133, 3, height - 76);
  out.integrated = Rect(x + 21, x + 133, q + 10, q + 69);
  out.shortTerm = Rect(x + 21, x + 133, 2 * q + 75, 2 * q + 104);
  out.momentary = Rect(x + 21, x + 76, 3 * q + 130, 3 * q + 159);
  out.range = Rect(x + 77, x + 132, 3 * q + 130, 3 * q + 159);
  return out;
}

// Short rows of the table are filled with null pointers, so a channel that the layout lacks gives
// an empty text, as does a layout of 6 or more.
String channelLabel(unsigned channel, unsigned layout) {
  static const char* const kLabels[6][6] = {{"M"},
                                            {"L", "R"},
                                            {"L", "R", "C"},
                                            {"L", "R", "Ls", "Rs"},
                                            {"L", "R", "C", "Ls", "Rs"},
                                            {"L", "R", "C", "Lfe", "Ls", "Rs"}};
  if (layout >= 6 || channel >= 6 || !kLabels[layout][channel]) return String();
  return String(kLabels[layout][channel]);
}

// Layouts without a format of their own also get the 5.1 name. That has no effect on the order,
// because displayedChannels ignores the format for layouts 1 and 3 and has no entry for layout 0.
const char* displayFormatParameter(unsigned layout) {
  if (layout == 2) return "LRC Display Surround Format";
  if (layout == 4) return "5.0 Display Surround Format";
  return "5.1 Display Surround Format";
}

// Gives the source channel for each bar from left to right. Layout 5 with format 0 yields 0, 2, 1,
// 4, 5, 3, which channelLabel names L, C, R, Ls, Rs, Lfe.
std::vector<unsigned> displayedChannels(unsigned layout, unsigned format, unsigned bars) {
  const unsigned kAny = ~0u;
  struct Order {
    unsigned layout, format;
    std::vector<unsigned> channels;
  };
  static const Order kOrders[] = {
      {1, kAny, {0, 1}},          {2, 0, {0, 1, 2}},          {2, 1, {0, 2, 1}},
      {3, kAny, {0, 1, 2, 3}},    {4, 0, {0, 2, 1, 3, 4}},    {4, 1, {0, 1, 2, 3, 4}},
      {4, 2, {0, 1, 3, 4, 2}},    {5, 0, {0, 2, 1, 4, 5, 3}}, {5, 1, {0, 1, 2, 3, 4, 5}},
      {5, 2, {0, 1, 4, 5, 2, 3}},
  };
  // Bars without an entry keep channel 0. The single bar of layout 0 relies on this.
  std::vector<unsigned> out(bars, 0u);
  for (const Order& o : kOrders)
    if (o.layout == layout && (o.format == kAny || o.format == format))
      for (unsigned i = 0; i < bars && i < o.channels.size(); ++i) out[i] = o.channels[i];
  return out;
}

// The position in the table is the layout: config 3 becomes layout 2. Config 2 is not listed and
// gives -1, like any other unknown value.
int layoutOfChannelConfig(unsigned config) {
  static const unsigned kConfigs[6] = {0, 1, 3, 4, 5, 6};
  for (int k = 0; k < 6; ++k)
    if (kConfigs[k] == config) return k;
  return -1;
}

// Both rows count down from the meter's top here, unlike the rows of the scale. The high end is
// held below the 7 rows above the gradient and the low end at the meter's bottom. For a meter from
// 35 to 279, rows 3 and 300 give a bracket from 42 to 279.
RangeBracket rangeBracket(const Rect& meter, int highRow, int lowRow) {
  RangeBracket out;
  const int y1 = meter.top + std::max(highRow, 7);
  const int y2 = meter.top + std::min(lowRow, meter.bottom - meter.top);
  out.left = Rect(meter.left - 4, meter.left - 3, y1, y2);
  out.right = Rect(meter.right + 3, meter.right + 4, y1, y2);
  if (y1 <= y2) {
    for (int x : {meter.left - 2, meter.right + 2}) {
      // A high end cut off at the top gets no tick there. When both ends share a row the second
      // pair is left out, so no pixel is blended twice.
      if (highRow >= 7) out.ticks.push_back(Point(x, y1));
      if (y1 != y2) out.ticks.push_back(Point(x, y2));
    }
  }
  return out;
}

// Adds two texts per mark, one at xa and one at xb, to the end of the list. It does not clear the
// list, so a caller that rebuilds must do so first.
void placeScaleMarks(Window* parent, ScaleMarkTable table, const ScaleMarkSource& source, int xa, int xb,
                     const char* firstName, const char* secondName,
                     std::vector<std::shared_ptr<IOPanelGlyphText>>& marks) {
  // Calling an empty std::function would throw.
  if (!source.rowOfAmplitude) return;
  const int bottom = source.bar.bottom;
  const std::vector<ScaleMark> list = scaleMarks(table, source.scaleTop, source.bar.bottom - source.bar.top,
                                                 source.rowOfAmplitude, source.colorColumn);
  for (size_t k = 0; k < list.size(); ++k) {
    const ScaleMark& mark = list[k];
    for (int side = 0; side < 2; ++side) {
      const String name = String(side ? secondName : firstName).Arg(unsigned(k));
      auto glyphs = std::make_shared<IOPanelGlyphText>(parent->getFrame(), parent, name,
                                                       std::vector<unsigned int>{mark.color}, 0u, 1);
      // The list owns the mark; the parent only shows it.
      glyphs->setDeleteWithParent(false);
      glyphs->setText(mark.text);
      // The mark's row counts up from the bar's bottom while y grows downward, hence the
      // subtraction.
      glyphs->setBounds(side ? xb : xa, bottom - mark.row - 3, 25, 0);
      marks.push_back(std::move(glyphs));
    }
  }
}

// Without a plugin both elements stay null, and the level element is also null when the cast
// fails. construct then builds a meter with no channels that shows only the loudness part.
MultiLevelMeter::MultiLevelMeter(Frame* frame, Window* parent, String name, Plugin* plugin, unsigned stream)
    : Window(frame, parent, std::move(name)),
      m_pPlugin(plugin),
      m_pGlobal(plugin ? plugin->GetDSPSet().GetElement(String("Global")) : nullptr),
      m_pLevel(plugin ? dynamic_cast<Ormelin::DSP::Meter::Level::Level*>(
                            plugin->GetDSPSet().GetElement(String("Input/Output Level")))
                      : nullptr) {
  construct(stream);
}

MultiLevelMeter::MultiLevelMeter(Frame* frame, Window* parent, String name, ::DSP::ElementDispatcher* global,
                                 Ormelin::DSP::Meter::Level::Level* level, unsigned stream)
    : Window(frame, parent, std::move(name)), m_pGlobal(global), m_pLevel(level) {
  construct(stream);
}

MultiLevelMeter::~MultiLevelMeter() {
  // The marks are not deleted with their parent, so they are released here while this window still
  // exists.
  for (Record& r : m_records) {
    for (auto& list : r.marks) list.clear();
    // The level meters store their remembered value through this object:
    // they go while it is whole.
    delete r.meter;
    r.meter = nullptr;
  }
}

bool MultiLevelMeter::levelMeterIsProcessing() {
  ::DSP::ElementHost* host = m_pLevel ? m_pLevel->GetHost() : nullptr;
  return host && host->IsProcessing();
}

Util::ConfigFile* MultiLevelMeter::levelMeterSettings() { return m_pPlugin ? &m_pPlugin->GetPreferences() : nullptr; }

// Shared by both constructors. The order matters: refresh, layoutChildren and the update methods
// use the meters, panels and program titles without null checks, so all of these are created
// first.
void MultiLevelMeter::construct(unsigned stream) {
  m_pGlobalControls = m_pGlobal ? m_pGlobal->GetControllerSet() : nullptr;
  m_pLevelControls = m_pLevel ? m_pLevel->GetControllerSet() : nullptr;
  m_channels = m_pLevel ? m_pLevel->GetNumChannels() : 0;
  m_layout = m_pLevel ? layoutOfChannelConfig(m_pLevel->GetChannelConfig()) : -1;
  // The three extra places are for integrated, short-term and momentary. Filling them now keeps
  // the bar indices in rebuildScaleMarks valid before the first layout.
  m_bars.assign(m_channels + 3, kHidden);
  m_channelMap.assign(m_channels, 0u);

  Frame* frame = getFrame();
  const checked_value<unsigned int> base(kBaseColor);
  {
    const bool groups[8] = {true, false, true, false, false, false, false, false};
    m_records[0].panel = new IOReadoutPanel(frame, this, String("Program IO Readout Panel"), 1, false, base, groups);
    m_records[0].panel->setBounds(0, 1, 119, 21);
    const String name = String("Program Stream %1 I/O Level Meter %2").Arg(stream).Arg(0u);
    IOLevelMeter* meter = new IOLevelMeter(frame, this, name, this, IOLevelMeter::PeakRms, m_pLevel,
                                           m_records[0].panel, stream, 0, true, false);
    meter->setZoneBaseColor(base);
    meter->stripeColor = kStripeColor;
    meter->stripesEnabled = true;
    meter->setBounds(20, 23, 20, 262);
    meter->keepLiveWhenIdle = false;
    m_records[0].meter = meter;
  }
  // The first entry is only a placeholder: the loop starts at 1, since record 0 was built above.
  const IOLevelMeter::MeterKind kinds[4] = {IOLevelMeter::PeakRms, IOLevelMeter::Integrated, IOLevelMeter::ShortTerm,
                                            IOLevelMeter::Momentary};
  for (unsigned k = 1; k < 4; ++k) {
    const bool groups[8] = {false, false, false, false, true, false, k == 1, false};
    IOReadoutPanel* panel =
        new IOReadoutPanel(frame, this, String("Program IO Readout Panel %1").Arg(k), 7, false, base, groups);
    panel->setBounds(panel->getRect().left, panel->getRect().top, 119, 21);
    m_records[k].panel = panel;
    const String name = String("Program Meter %1 Stream %2 I/O Level Meter %3").Arg(k).Arg(stream).Arg(1u);
    IOLevelMeter* meter = new IOLevelMeter(frame, this, name, this, kinds[k], m_pLevel, panel, stream, k, true, true);
    meter->stripeColor = kStripeColor;
    meter->stripesEnabled = true;
    meter->setBounds(meter->getRect().left, meter->getRect().top, 20, 100);
    meter->setZoneBaseColor(base);
    if (k == 1)
      meter->setHighlightOverTarget(true);
    else
      meter->setZoneOverColor(getPaletteColor(String("LevelMeterYellowColor")));
    meter->keepLiveWhenIdle = false;
    m_records[k].meter = meter;
  }
  m_records[1].panel->recreateReadout(24, 8);
  const checked_value<String> none;
  m_records[1].panel->setLoudnessToolTipTexts(String("Integrated Loudness (LUFS)"), none,
                                              String("Loudness Range (LU)"), none);
  m_records[3].panel->setLoudnessToolTipTexts(String("Momentary Maximum (LUFS)"), none, none, none);
  m_records[2].panel->setLoudnessToolTipTexts(String("Short-Term Loudness (LUFS)"), none, none, none);

  // Slots 1 to 3 equal the record numbers and slot 0 is the loudness range, which shares the
  // integrated record. updateReadoutLabels indexes its texts by the same slots.
  const struct {
    const char* name;
    const char* text;
    unsigned slot;
  } labels[] = {{"Momentary Program Readout Label", "Momentary\nMax (LUFS)", 3},
                {"Short-term Program Readout Label", "Short-Term (LUFS)", 2},
                {"Integrated Program Readout Label", "Integrated (LUFS)", 1},
                {"Loudness Range Program Readout Label", "Loudness\nrange (LU)", 0}};
  for (const auto& l : labels)
    m_programLabels[l.slot] =
        new MultiText(frame, this, String(l.name), String(l.text), checked_value<unsigned int>(0u), true,
                      JustificationCenter, LayoutCodeMadeNoGeometry, checked_value<unsigned int>(kLabelColor), false);

  m_barLabels.assign(m_channels + 3, nullptr);
  auto makeLabel = [&](const String& name, const String& text) {
    return new Text(frame, this, name, text, checked_value<unsigned int>(), LayoutCodeMadeNoGeometry,
                    checked_value<Point>(), checked_value<unsigned int>(kLabelColor), checked_value<String>(), true);
  };
  for (unsigned i = 0; i < m_channels; ++i)
    m_barLabels[i] = makeLabel(String("Channel %1 Bar Label").Arg(i),
                               m_layout >= 0 ? channelLabel(i, unsigned(m_layout)) : String());
  // These indices have to match the bars: integrated, short-term and momentary follow the last
  // channel.
  m_barLabels[m_channels + 2] = makeLabel(String("Momentary Bar Label"), String("M"));
  m_barLabels[m_channels + 1] = makeLabel(String("Short-term Bar Label"), String("S"));
  m_barLabels[m_channels] = makeLabel(String("Integrated Bar Label"), String("I"));

  setBounds(getRect().left, getRect().top, 100, 300);
  refresh();

  if (m_pLevelControls) {
    // A parameter that the element does not offer is skipped, so its handler is simply not
    // connected.
    for (const char* name : {"Loudness Target", "Peak Target"})
      if (auto* p = m_pLevelControls->getFloatController(String(name)))
        p->valueChanged.connect(this, [this](const float&) { rebuildScaleMarks(); });
    if (auto* p = m_pLevelControls->getEnumController(String("LUFS Target Type")))
      p->valueChanged.connect(this, [this](const unsigned&) { updateReadoutLabels(); });
  }
  if (m_pGlobalControls)
    if (auto* p = m_pGlobalControls->getEnumController(String("Level Type")))
      p->valueChanged.connect(this, [this](const unsigned&) { updateLevelType(); });
  if (m_pLevelControls)
    for (const char* name : {"Peak/RMS Scale Type", "K-System Scale Type", "LUFS Scale Type"})
      if (auto* p = m_pLevelControls->getEnumController(String(name)))
        p->valueChanged.connect(this, [this](const unsigned&) { rebuildScaleMarks(); });
  if (m_pGlobalControls)
    for (const char* name :
         {"LRC Display Surround Format", "5.0 Display Surround Format", "5.1 Display Surround Format"})
      if (auto* p = m_pGlobalControls->getEnumController(String(name)))
        p->valueChanged.connect(this, [this](const unsigned&) { updateChannelOrder(); });

  // The handlers above run on later changes; these calls apply the values the parameters hold
  // already.
  updateLevelType();
  updateReadoutLabels();
  updateChannelOrder();
}

// A missing controller reads as 0, the same as the first choice. For the LUFS scale type that
// means the linear dB table.
unsigned MultiLevelMeter::levelParam(const char* name) const {
  auto* p = m_pLevelControls ? m_pLevelControls->getEnumController(String(name)) : nullptr;
  return p ? p->get() : 0u;
}

unsigned MultiLevelMeter::globalParam(const char* name) const {
  auto* p = m_pGlobalControls ? m_pGlobalControls->getEnumController(String(name)) : nullptr;
  return p ? p->get() : 0u;
}

// Computes the geometry once and hands it to every child. The scale marks come last because they
// take their positions from the bars placed here.
void MultiLevelMeter::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  const MultiMeterLayout L = layoutMultiMeter(W, H, m_channels);
  m_bars = L.bars;
  m_programArea = L.programArea;

  if (m_channels > 0) {
    const Rect& first = m_bars.front();
    const Rect& last = m_bars[m_channels - 1];
    IOLevelMeter* channels = m_records[0].meter;
    // The channel bars share one window, and the gap has to be set before it is laid out.
    // layoutBars recovers the same bars from the span: with d 20, e 13 and two channels the width
    // is 53, which gives gap 13 and width 20 again.
    channels->maxBarGap = L.gap;
    channels->setBounds(first.left, first.top, last.right - first.left + 1, first.bottom - first.top + 1);
    channels->layoutChildren();
  }
  for (unsigned k = 1; k < 4; ++k) m_records[k].meter->setBounds(m_bars[m_channels + k - 1]);

  for (size_t i = 0; i < m_barLabels.size(); ++i) {
    Text* label = m_barLabels[i];
    if (!label) continue;
    const Rect& bar = m_bars[i];
    label->setBounds(centredLeft(bar, label->getWidth()), bar.bottom + 5, label->getWidth(), label->getHeight());
  }

  // Each panel covers the whole window, so the readout rectangles can be used in it without an
  // offset.
  for (unsigned k : {0u, 1u, 3u, 2u}) m_records[k].panel->setBounds(0, 0, W, H);

  IOReadoutPanel* channels = m_records[0].panel;
  // Readouts 0 to 11 are the peaks and 12 to 23 the RMS values, so channels past the twelfth get
  // none.
  for (unsigned j = 0; j < 12; ++j) {
    channels->placeReadout(j, j < m_channels ? L.peakReadouts[j] : kHidden);
    channels->placeReadout(j + 12, j < m_channels ? L.rmsReadouts[j] : kHidden);
  }
  for (unsigned j = 24; j < IOReadoutPanel::kReadoutCount; ++j) channels->placeReadout(j, kHidden);

  // A loudness panel keeps readout 24 for its value, and the integrated one also 26 for the range.
  // Those are placed further down.
  for (unsigned k = 1; k < 4; ++k)
    for (unsigned j = 0; j < IOReadoutPanel::kReadoutCount; ++j)
      if (j != 24 && !(k == 1 && j == 26)) m_records[k].panel->placeReadout(j, kHidden);

  // Puts the title's last row directly above r. A positive overlap moves it down into r by that
  // many rows.
  auto above = [](MultiText* label, const Rect& r, int overlap) {
    const int w = label->getWidth(), h = label->getHeight();
    label->setBounds(centredLeft(r, w), r.top - h + overlap, w, h);
  };
  m_records[1].panel->placeReadout(24, L.integrated);
  above(m_programLabels[1], L.integrated, 4);
  m_records[2].panel->placeReadout(24, L.shortTerm);
  above(m_programLabels[2], L.shortTerm, 0);
  m_records[3].panel->placeReadout(24, L.momentary);
  above(m_programLabels[3], L.momentary, 0);
  m_records[1].panel->placeReadout(26, L.range);
  above(m_programLabels[0], L.range, 0);
  // The momentary and range columns touch: a title wider than its column
  // keeps to its own side of the border, with a gutter, instead of running
  // into the other.
  const int gutter = 2;
  // With the border between x + 76 and x + 77, the momentary title ends at x + 74 at the latest
  // and the range title starts no earlier than x + 79.
  MultiText* momentary = m_programLabels[3];
  MultiText* range = m_programLabels[0];
  if (momentary->getRect().right > L.momentary.right - gutter)
    momentary->setBounds(L.momentary.right - gutter + 1 - momentary->getWidth(), momentary->getRect().top,
                         momentary->getWidth(), momentary->getHeight());
  if (range->getRect().left < L.range.left + gutter)
    range->setBounds(L.range.left + gutter, range->getRect().top, range->getWidth(), range->getHeight());

  rebuildScaleMarks();
}

// The bracket marks the loudness range beside the integrated bar while the host is processing. It
// is painted before Window::draw, so whatever that paints lies over it.
void MultiLevelMeter::draw(DrawContext& dc) {
  if (levelMeterIsProcessing()) {
    const IOLevelMeter* integrated = m_records[1].meter;
    const RangeBracket b =
        rangeBracket(integrated->getRect(), integrated->loudnessRangeHighRow, integrated->loudnessRangeLowRow);
    const unsigned char alpha = integrated->getEffectiveAlpha();
    dc.fillRect(b.left, 1, kBracketColor, alpha);
    dc.fillRect(b.right, 1, kBracketColor, alpha);
    for (const Point& p : b.ticks) dc.setPixel(p, kBracketColor, alpha);
  }
  Window::draw(dc);
}

void MultiLevelMeter::refresh() {
  // The level meters read what the element's commands delivered.
  if (m_pLevel) m_pLevel->UpdateUI();
  for (Record& r : m_records) r.meter->update();
  const Rect& m = m_records[1].meter->getRect();
  // The bracket and its ticks lie outside the integrated meter's rectangle, in this window. These
  // two strips, 3 wide, cover exactly those columns.
  invalidate(Rect(m.left - 4, m.left - 2, m.top, m.bottom));
  invalidate(Rect(m.right + 2, m.right + 4, m.top, m.bottom));
}

void MultiLevelMeter::resetMeters() {
  for (Record& r : m_records) r.meter->reset();
}

// Moves the area from this window's coordinates to those of its own rectangle, which are the
// parent's.
Rect MultiLevelMeter::programReadoutArea() const {
  const Rect& r = getRect();
  return Rect(m_programArea.left + r.left, m_programArea.right + r.left, m_programArea.top + r.top,
              m_programArea.bottom + r.top);
}

// Record 0 holds both lists: marks[0] for the channel bars and marks[1] for the loudness bars.
// Both are emptied first, so a scale type without a table leaves its list empty and no old marks
// remain.
void MultiLevelMeter::rebuildScaleMarks() {
  const unsigned levelType = globalParam("Level Type");
  const unsigned peakRms = levelParam("Peak/RMS Scale Type");
  const unsigned lufs = levelParam("LUFS Scale Type");
  const bool relative = levelParam("LUFS Target Type") != 0;
  for (auto& list : m_records[0].marks) list.clear();

  // Without channels, m_channels - 1 would wrap around and index far outside m_bars.
  if (m_channels > 0)
    placeScaleMarks(this, channelMarkTable(levelType, peakRms), scaleSourceOf(0), m_bars[0].left - 25,
                    m_bars[m_channels - 1].right, "Scale Mark %1", "Scale Mark Loudness %1", m_records[0].marks[0]);
  // The momentary meter supplies the scale for all three loudness bars. The marks stand left of
  // the integrated bar and right of the momentary one.
  if (const checked_value<ScaleMarkTable> table = loudnessMarkTable(lufs, relative))
    placeScaleMarks(this, *table, scaleSourceOf(3), m_bars[m_channels].left - 25, m_bars[m_channels + 2].right,
                    "Scale Mark LU 1 %1", "Scale Mark LU 2 %1", m_records[0].marks[1]);
}

ScaleMarkSource MultiLevelMeter::scaleSourceOf(unsigned record) const {
  IOLevelMeter* meter = m_records[record].meter;
  ScaleMarkSource s;
  s.bar = meter->getRect();
  s.scaleTop = meter->scaleTop();
  // Holds the bare meter pointer, so the source must not outlive the meter. placeScaleMarks uses
  // it up within the call.
  s.rowOfAmplitude = [meter](float amplitude) { return meter->positionOfLevel(amplitude); };
  s.colorColumn = meter->colorColumn;
  return s;
}

// The kind is set before the rebuild, because the marks take the scale top and rows from the
// meter.
void MultiLevelMeter::updateLevelType() {
  m_records[0].meter->setMeterKind(globalParam("Level Type") == 1 ? IOLevelMeter::KSystem : IOLevelMeter::PeakRms);
  rebuildScaleMarks();
}

void MultiLevelMeter::updateReadoutLabels() {
  const bool absolute = levelParam("LUFS Target Type") == 0;
  const char* const texts[2][4] = {
      {"Loudness\nrange (LU)", "Integrated (LUFS)", "Short-Term (LUFS)", "Momentary\nMax (LUFS)"},
      {"Loudness\nrange (LU)", "Integrated (LU)", "Short-Term (LU)", "Momentary\nMax (LU)"}};
  for (unsigned i = 0; i < 4; ++i) m_programLabels[i]->setText(String(texts[absolute ? 0 : 1][i]));
  rebuildScaleMarks();
}

void MultiLevelMeter::updateChannelOrder() {
  // An unknown layout becomes 6, which has no labels and no channel order: the texts turn empty
  // and every bar maps to channel 0.
  const unsigned layout = m_layout >= 0 ? unsigned(m_layout) : 6u;
  const unsigned format = globalParam(displayFormatParameter(layout));
  m_channelMap = displayedChannels(layout, format, m_channels);
  m_records[0].meter->setChannelMap(m_channelMap);
  // The label follows the channel shown in the bar, not the bar's position. The three loudness
  // labels after the channels stay as they are.
  for (unsigned i = 0; i < m_channels; ++i) m_barLabels[i]->setText(channelLabel(m_channelMap[i], layout));
}

}  // namespace Varnel
}  // namespace UI
