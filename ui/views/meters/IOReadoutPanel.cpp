/*
 * Shows level, peak and loudness figures as child text windows addressed by one flat index. With n
 * channels, the first four groups take n slots each and the last four take one each, so two
 * channels use 0 to 7 and then 8 to 11. Meter values enter through writeChannel, which formats
 * them, picks a colour index and touches a child only when its text or colour changes. Children
 * receive their colours when created, so a changed colour property replaces them all. Slots of
 * disabled groups stay null, and clicks are reported by side, not by index.
 */
#include "ui/views/meters/IOReadoutPanel.h"

#include <cmath>
#include <cstdio>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/controls/GlyphText.h"

namespace UI {

namespace {

// Property name and built-in default by colour index.
struct ColorProperty {
  const char* name;
  unsigned int defaultColor;
};
// Indexed by ReadoutColor, so the order of the rows must match that enum.
const ColorProperty kColorProperties[4] = {{"IOReadout Text Blue", 0xFFFFFFFFu},
                                           {"IOReadout Text Yellow", 0xFF7F5500u},
                                           {"IOReadout Text Red", 0xFFF71F20u},
                                           {"IOReadout Text Gray", 0xFF646464u}};
// The order in which the properties are registered.
const unsigned kRegistrationOrder[4] = {0, 2, 1, 3};

// Indexed by group number; the single-readout table below is indexed by group number minus 4.
const char* const kChannelToolTips[4] = {"Peak Input: %1", "Peak Output: %1", "RMS Input: %1", "RMS Output: %1"};
const char* const kSingleToolTips[4] = {"Input loudness [LUFS]", "Output loudness [LUFS]",
                                        "Input loudness range [LU]", "Output loudness range [LU]"};
const char* const kToolTip = "ToolTip";

// The readout texts, written into a buffer so that an unchanged readout costs
// no String: as String::Arg writes a value in fixed notation, with the user's
// decimal separator.
typedef char NumberBuffer[32];

// Only a plus or nothing is passed as sign, since the format writes the minus itself. The point is
// swapped for the user's separator afterwards.
void writeFixed(double v, int decimals, NumberBuffer& out, const char* sign) {
  std::snprintf(out, sizeof(out), "%s%.*f", sign, decimals, v);
  const char separator = String::DecimalSeparator();
  for (char* c = out; *c; ++c)
    if (*c == '.') *c = separator;
}

void writeNumber(float x, NumberBuffer& out) {
  // NaN has no readout value; it reads as no signal.
  if (!(x >= -120.0f)) {
    std::snprintf(out, sizeof(out), "-Inf");
    return;
  }
  // The limit is 99.95 because one decimal would round anything from there up to 100.0: 99.94
  // prints as "+99.9" and 99.96 as "+100".
  writeFixed(static_cast<double>(x), std::fabs(x) < 99.95f ? 1 : 0, out, x > 0.0f ? "+" : "");
}

void writeRange(float r, NumberBuffer& out) { writeFixed(static_cast<double>(r), r < 99.95f ? 1 : 0, out, ""); }

}  // namespace

IOReadoutPanel::IOReadoutPanel(Frame* frame, Window* parent, String name, int fontIndex, bool drawBackgrounds,
                               const bool (&groupEnabled)[8], int channelCount)
    : Window(frame, parent, std::move(name)),
      m_bDrawBackgrounds(drawBackgrounds),
      m_nChannelCount(channelCount < 0 ? 0 : channelCount) {
  // The order matters from here on: createReadout checks the group flags, reads the colour
  // properties and writes into m_readoutFonts, so all three must be ready before the loop.
  for (unsigned g = 0; g < kGroupCount; ++g) m_groupEnabled[g] = groupEnabled[g];
  addStyleClass("IOReadoutPanel");
  InitProperties();
  m_readouts.assign(GetReadoutCount(), nullptr);
  m_readoutFonts.assign(GetReadoutCount(), nullptr);
  Font* font = canvasFont(fontIndex);
  for (unsigned i = 0; i < m_readouts.size(); ++i) {
    if (IsReadoutEnabled(i, m_groupEnabled)) m_readouts[i] = createReadout(i, font);
  }
  setDynamicLayout(LayoutFactoryMade);
}

IOReadoutPanel::~IOReadoutPanel() = default;

void IOReadoutPanel::InitProperties() {
  for (unsigned k : kRegistrationOrder) {
    const ColorProperty& p = kColorProperties[k];
    addStyledProperty<unsigned int>(p.name, Util::PropertyTypeName::Color(), p.defaultColor);
    getPropertyChangedSignal(p.name).connect(this, [this]() { RebuildReadouts(); });
  }
}

unsigned IOReadoutPanel::GetReadoutCount() const { return 4u * static_cast<unsigned>(m_nChannelCount) + 4u; }

// With two channels, group 2 channel 1 gives 2 * 2 + 1 = 5, and group 6 gives 6 + 8 - 4 = 10. The
// failure value 0 is also a real slot, so callers check the channel first, as writeChannel does.
unsigned IOReadoutPanel::GetReadoutIndex(int group, unsigned channel) const {
  const unsigned n = static_cast<unsigned>(m_nChannelCount);
  if (group < 0 || channel >= n) return 0;
  const unsigned g = static_cast<unsigned>(group);
  const unsigned index = g <= 3 ? g * n + channel : g + 4 * n - 4;
  return index < GetReadoutCount() ? index : 0;
}

// Both ends are included. With two channels, group 1 gives 2 to 3 and group 5 gives 9 to 9.
std::pair<unsigned, unsigned> IOReadoutPanel::GetReadoutRange(int group) const {
  const unsigned n = static_cast<unsigned>(m_nChannelCount);
  if (n == 0 || group < 0) return std::make_pair(0u, 0u);
  const unsigned g = static_cast<unsigned>(group);
  unsigned first = g <= 3 ? g * n : g + 4 * n - 4;
  unsigned last = g <= 3 ? g * n + n - 1 : first;
  if (first >= GetReadoutCount()) first = 0;
  if (last >= GetReadoutCount()) last = 0;
  return std::make_pair(first, last);
}

bool IOReadoutPanel::IsReadoutEnabled(unsigned index, const bool (&groups)[8]) const {
  if (index >= GetReadoutCount()) return false;
  for (unsigned g = 0; g < kGroupCount; ++g) {
    const std::pair<unsigned, unsigned> range = GetReadoutRange(static_cast<int>(g));
    if (index >= range.first && index <= range.second) return groups[g];
  }
  return false;
}

// A negative or unknown font index falls back to font 0; without a canvas the result is null.
Font* IOReadoutPanel::canvasFont(int fontIndex) const {
  Canvas* canvas = getCanvas();
  if (!canvas) return nullptr;
  Font* font = fontIndex >= 0 ? canvas->getFont(checked_value<unsigned int>(static_cast<unsigned>(fontIndex)), false)
                              : nullptr;
  return font ? font : canvas->getFont(checked_value<unsigned int>(0u), false);
}

// Records the font for later rebuilds but does not store the window, so the caller must put the
// result into m_readouts.
GlyphText* IOReadoutPanel::createReadout(unsigned index, Font* font) {
  if (!IsReadoutEnabled(index, m_groupEnabled)) return nullptr;
  std::vector<unsigned> colors;
  for (unsigned c = 0; c < 4; ++c) colors.push_back(GetReadoutColor(c));
  m_readoutFonts[index] = font;
  GlyphText* readout = new GlyphText(getFrame(), this, String("I/O Readout %1").Arg(index), nullptr,
                                     std::vector<Rect>(), colors, 0, font);
  readout->clickable = true;
  // The handlers capture the index and not the window, as windows are replaced on rebuild. A
  // double click is handled like a click, so the second of two quick clicks also counts.
  readout->clicked.connect(this, [this, index]() { OnReadoutClicked(index); });
  readout->doubleClicked.connect(this, [this, index]() { OnReadoutClicked(index); });
  readout->setDynamicLayout(LayoutFactoryMade);
  // No width until a layout or SetReadoutRect places it: a window's default
  // column would show the middle of its text at the panel's corner.
  readout->setBounds(0, 0, 0, readout->getHeight());
  return readout;
}

GlyphText* IOReadoutPanel::getReadout(unsigned index) const {
  return index < m_readouts.size() ? m_readouts[index] : nullptr;
}

unsigned int IOReadoutPanel::GetReadoutColor(unsigned colorIndex) const {
  if (colorIndex > 3) return 0xFFFF0000u;
  return getProperty<unsigned int>(kColorProperties[colorIndex].name).value_or(0u);
}

void IOReadoutPanel::OnReadoutClicked(unsigned index) {
  if (index >= GetReadoutCount()) return;
  for (unsigned g = 0; g < kGroupCount; ++g) {
    const std::pair<unsigned, unsigned> range = GetReadoutRange(static_cast<int>(g));
    if (index >= range.first && index <= range.second) {
      // Even groups belong to the input and odd ones to the output, so this sends 0 or 1.
      readoutClicked(g % 2);
      return;
    }
  }
}

void IOReadoutPanel::SetReadout(unsigned index, const String& text, unsigned colorIndex) {
  GlyphText* readout = getReadout(index);
  if (!readout) return;
  if (readout->getText() == text && readout->getColorIndex() == colorIndex) return;
  readout->setText(text, checked_value<unsigned int>(colorIndex));
}

void IOReadoutPanel::setReadoutText(unsigned index, const char* text, unsigned colorIndex) {
  GlyphText* readout = getReadout(index);
  if (!readout) return;
  if (readout->getText() == text && readout->getColorIndex() == colorIndex) return;
  readout->setText(String(text), checked_value<unsigned int>(colorIndex));
}

void IOReadoutPanel::SetReadoutRect(unsigned index, const Rect& rect) {
  GlyphText* readout = getReadout(index);
  if (!readout) return;
  // Rect includes its right and bottom edges, hence the + 1: left 10 and right 29 make a width of
  // 20.
  readout->setBounds(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

void IOReadoutPanel::SetReadoutFont(unsigned index, int fontIndex) {
  if (!IsReadoutEnabled(index, m_groupEnabled)) return;
  delete m_readouts[index];
  // Cleared before the new window is made, so that getReadout cannot hand out the deleted one
  // meanwhile.
  m_readouts[index] = nullptr;
  m_readouts[index] = createReadout(index, canvasFont(fontIndex));
}

// Only stores the texts; they appear at the next UpdateToolTips. An invalid value selects the
// built-in text.
void IOReadoutPanel::SetLoudnessToolTips(checked_value<String> inputLoudness, checked_value<String> outputLoudness,
                                         checked_value<String> inputRange, checked_value<String> outputRange) {
  m_loudnessToolTips[0] = inputLoudness;
  m_loudnessToolTips[1] = outputLoudness;
  m_loudnessToolTips[2] = inputRange;
  m_loudnessToolTips[3] = outputRange;
}

// Groups 0 to 3 have tips only outside loudness mode, 4 and 5 only inside it, and 6 and 7 follow
// showRange. The others get an empty tip, which clears one left from an earlier mode.
void IOReadoutPanel::UpdateToolTips(bool loudnessMode, bool showRange) {
  for (unsigned g = 0; g < kGroupCount; ++g) {
    if (!m_groupEnabled[g]) continue;
    const std::pair<unsigned, unsigned> range = GetReadoutRange(static_cast<int>(g));
    for (unsigned i = range.first; i <= range.second; ++i) {
      GlyphText* readout = getReadout(i);
      if (!readout) continue;
      String tip("");
      if (g <= 3) {
        if (!loudnessMode) tip = String(kChannelToolTips[g]).Arg(i == range.first ? "L" : "R");
      } else {
        const bool shown = g <= 5 ? loudnessMode : showRange;
        const checked_value<String>& replacement = m_loudnessToolTips[g - 4];
        if (shown) tip = replacement.valid() ? replacement.get() : String(kSingleToolTips[g - 4]);
      }
      readout->setProperty<String>(kToolTip, tip);
    }
  }
}

void IOReadoutPanel::RebuildReadouts() {
  for (unsigned i = 0; i < m_readouts.size(); ++i) {
    GlyphText* old = m_readouts[i];
    if (!old) continue;
    // Rectangle and text are copied, not referenced, because they must outlive the old window
    // deleted below.
    const Rect rect = old->getRect();
    const String text = old->getText();
    const unsigned colorIndex = old->getColorIndex();
    Font* font = m_readoutFonts[i];
    m_readouts[i] = nullptr;
    delete old;
    GlyphText* readout = createReadout(i, font);
    m_readouts[i] = readout;
    if (!readout) continue;
    readout->setText(text, checked_value<unsigned int>(colorIndex));
    readout->setBounds(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  }
}

// ---- The readout rule ---------------------------------------------------------

String IOReadoutPanel::numberText(float x) {
  NumberBuffer text;
  writeNumber(x, text);
  return String(text);
}

String IOReadoutPanel::rangeText(float r) {
  NumberBuffer text;
  writeRange(r, text);
  return String(text);
}

// For type 3 a peak target of -20 turns red from -16. The other non-loudness types add a tiny
// margin, so a peak exactly on the target stays yellow. Loudness types use the loudness target
// when it is absolute and 0 when it is relative.
float IOReadoutPanel::peakThreshold(const ReadoutSettings& settings) {
  if (isLoudnessType(settings.displayType)) return settings.lufsTargetType == 0 ? settings.loudnessTarget : 0.0f;
  return settings.displayType == 3 ? settings.peakTarget + 4.0f : settings.peakTarget + 0.00000868f;
}

// Level and peak slots are chosen by type and channel, but loudness and range slots exist once per
// side, so with several channels the last one written shows. The slots of the mode not in use are
// set to empty text, which removes old figures after a switch.
void IOReadoutPanel::writeChannel(unsigned side, unsigned channel, const ChannelValues& values,
                                  const ReadoutSettings& settings) {
  if (channel >= static_cast<unsigned>(m_nChannelCount) || side > 1) return;
  const int s = static_cast<int>(side);
  const float threshold = peakThreshold(settings);
  const unsigned peakColor = values.peak >= threshold ? ColorRed : ColorYellow;
  const unsigned rms = GetReadoutIndex(RMSInput + s, channel);
  const unsigned loudness = GetReadoutIndex(LoudnessInput + s, 0);
  // One buffer serves all the texts, so each must be handed to setReadoutText before the next is
  // written.
  NumberBuffer text;
  writeNumber(values.level, text);
  if (!isLoudnessType(settings.displayType)) {
    setReadoutText(rms, text, ColorGray);
    setReadoutText(loudness, "", ColorGray);
  } else {
    // With a tolerance the level must stay inside a band, so too low is marked as well: threshold
    // -23 and tolerance 1 give yellow above -22 or below -24, and blue at -22.5.
    bool over = values.level > threshold;
    const float t = settings.loudnessTolerance;
    if (settings.showLoudnessTolerance && t > 0.0f)
      over = values.level > threshold + t || values.level < threshold - t;
    setReadoutText(loudness, text, over ? ColorYellow : ColorBlue);
    setReadoutText(rms, "", ColorGray);
  }
  if (settings.displayType == 6)
    writeRange(values.range, text);
  else
    text[0] = 0;
  setReadoutText(GetReadoutIndex(LoudnessRangeInput + s, 0), text, ColorBlue);
  writeNumber(values.peak, text);
  setReadoutText(GetReadoutIndex(PeakInput + s, channel), text, peakColor);
}

// ---- Window -------------------------------------------------------------------

void IOReadoutPanel::draw(DrawContext& dc) {
  // The fills come first so that whatever Window::draw paints lies on top. Each uses its readout's
  // own colour, and empty readouts get none.
  if (m_bDrawBackgrounds) {
    for (GlyphText* readout : m_readouts) {
      if (!readout || readout->getText().Length() == 0) continue;
      dc.fillRect(readout->getRect(), 1, GetReadoutColor(readout->getColorIndex()), 32);
    }
  }
  Window::draw(dc);
}

bool IOReadoutPanel::onMouseLeftPress(const Point& pt, unsigned) {
  // Tests only the first four slots, which are the peak readouts when there are two channels. A
  // press elsewhere returns false.
  for (unsigned i = 0; i < 4; ++i) {
    GlyphText* readout = getReadout(i);
    if (!readout) continue;
    const Rect& r = readout->getRect();
    if (pt.x >= r.left && pt.x <= r.right && pt.y >= r.top && pt.y <= r.bottom) {
      OnReadoutClicked(i);
      return true;
    }
  }
  return false;
}

bool IOReadoutPanel::onMouseRightPress(const Point&, unsigned) {
  rightClicked();
  return true;
}

}  // namespace UI
