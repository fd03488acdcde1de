/*
 * Creates up to 28 glyph-text readouts, colours and places them, and turns clicks on them into a
 * reset request for the input or the output side. The constructor's group flags decide which slots
 * of the pointer array are filled; the rest stay null and are skipped. Texts arrive through
 * setReadout(), which also records the colour index that draw() later uses for the background
 * boxes. Clicks come in either from a readout's own signals or from the panel's press handler, and
 * both end in resetRequested with the side.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/IOReadoutPanel.h"

#include <vector>

#include "ui/core/Canvas.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/controls/GlyphText.h"

namespace UI {
inline namespace Varnel {

namespace {

const unsigned int kBlue = 0xFF4A90C2u;
const unsigned int kYellow = 0xFFFFFF00u;
const unsigned int kRed = 0xFFFF0000u;
const unsigned int kGray = 0xFFC8C8C8u;

// Indexed by group 0 to 3; %1 takes the channel counted from 1.
const char* const kChannelToolTips[4] = {"Peak input: ch %1", "Peak output: ch %1", "RMS input: ch %1",
                                         "RMS output: ch %1"};
// Indexed by group minus 4.
const char* const kSingleToolTips[4] = {"Input loudness [LUFS]", "Output loudness [LUFS]",
                                        "Input loudness range [LU]", "Output loudness range [LU]"};

// The glyph text's colour slot of a colour index: every index past the four
// named ones shares the last slot (red).
unsigned slotOf(unsigned colorIndex) { return colorIndex < 4 ? colorIndex : 4u; }

// All four edges belong to the rectangle, matching the inclusive rectangles of placeReadout().
bool contains(const Rect& r, const Point& pt) {
  return pt.x >= r.left && pt.x <= r.right && pt.y >= r.top && pt.y <= r.bottom;
}

}  // namespace

IOReadoutPanel::IOReadoutPanel(Frame* frame, Window* parent, String name, int glyphSize, bool backgroundBoxes,
                               checked_value<unsigned int> colorOverride, const bool (&groups)[kGroupCount])
    : Window(frame, parent, std::move(name)), m_backgroundBoxes(backgroundBoxes), m_colorOverride(colorOverride) {
  // The flags are copied before any readout is built and kept, because recreateReadout() consults
  // them again later.
  for (unsigned g = 0; g < kGroupCount; ++g) m_groups[g] = groups[g];
  for (unsigned i = 0; i < kReadoutCount; ++i)
    if (m_groups[groupOf(i)]) m_readouts[i] = createReadout(i, glyphSize);
}

IOReadoutPanel::~IOReadoutPanel() = default;

unsigned IOReadoutPanel::groupOf(unsigned index) {
  // Six channels share a group, so 13 gives 2; the four single readouts follow, so 24 gives 4 and
  // 27 gives 7. An index past the end yields 0, which looks like a real group, so callers check
  // the range first.
  if (index < 24) return index / 6;
  return index < kReadoutCount ? index - 20 : 0;
}

GlyphText* IOReadoutPanel::createReadout(unsigned index, int glyphSize) {
  Font* font = nullptr;
  if (Canvas* canvas = getCanvas()) {
    if (glyphSize >= 0) font = canvas->getFont(checked_value<unsigned int>(static_cast<unsigned>(glyphSize)), true);
    // Reached for a negative glyph size and for a size the canvas has no font for. Without a
    // canvas the font stays null.
    if (!font) font = canvas->getFont(checked_value<unsigned int>(0u), false);
  }
  // Five slots to match slotOf(): the fifth falls into the default branch of readoutColor() and is
  // red.
  std::vector<unsigned> colors;
  for (unsigned c = 0; c < 5; ++c) colors.push_back(readoutColor(c));
  m_colorIndex[index] = 0;
  auto* readout = new GlyphText(getFrame(), this, String("I/O Readout %1").Arg(index), nullptr,
                                std::vector<Rect>(), colors, 0, font);
  readout->clickable = true;
  // The index is captured by value because the handler outlives this call.
  readout->clicked.connect(this, [this, index]() { onReadoutClicked(index); });
  readout->doubleClicked.connect(this, [this, index]() { onReadoutClicked(index); });
  return readout;
}

void IOReadoutPanel::setReadout(unsigned index, const String& text, unsigned colorIndex) {
  GlyphText* readout = getReadout(index);
  if (!readout) return;
  // Compares the raw colour index, not the slot, so a change from 4 to 5 is still recorded
  // although both are red.
  if (m_colorIndex[index] == colorIndex && readout->getText() == text) return;
  m_colorIndex[index] = colorIndex;
  readout->setText(text, checked_value<unsigned int>(slotOf(colorIndex)));
}

void IOReadoutPanel::recreateReadout(unsigned index, int glyphSize) {
  if (index >= kReadoutCount || !m_groups[groupOf(index)]) return;
  GlyphText* old = m_readouts[index];
  // The slot is cleared before the delete, so it holds no dangling pointer while the old readout
  // is destroyed. The new one has no bounds or tool tip yet; placeReadout() and applyToolTips()
  // have to follow.
  m_readouts[index] = nullptr;
  delete old;
  m_readouts[index] = createReadout(index, glyphSize);
}

void IOReadoutPanel::placeReadout(unsigned index, const Rect& rect) {
  if (GlyphText* readout = getReadout(index))
    readout->setBounds(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

void IOReadoutPanel::setLoudnessToolTipTexts(checked_value<String> inputLoudness,
                                             checked_value<String> outputLoudness, checked_value<String> inputRange,
                                             checked_value<String> outputRange) {
  // Stored only: the texts show after the next applyToolTips(), and an invalid value selects the
  // built-in text again.
  m_loudnessToolTips[0] = std::move(inputLoudness);
  m_loudnessToolTips[1] = std::move(outputLoudness);
  m_loudnessToolTips[2] = std::move(inputRange);
  m_loudnessToolTips[3] = std::move(outputRange);
}

void IOReadoutPanel::applyToolTips(bool loudness, bool integrated) {
  for (unsigned i = 0; i < kReadoutCount; ++i) {
    GlyphText* readout = m_readouts[i];
    if (!readout) continue;
    const unsigned g = groupOf(i);
    String tip("");
    if (g < 4) {
      // Readout 13 is in group 2, so 13 - 12 + 1 names channel 2.
      if (!loudness) tip = String(kChannelToolTips[g]).Arg(i - 6 * g + 1);
    } else if (g < 6 ? loudness : integrated) {
      const checked_value<String>& replacement = m_loudnessToolTips[g - 4];
      tip = replacement.valid() ? replacement.get() : String(kSingleToolTips[g - 4]);
    }
    // Written even when no text applies, so that a tip from an earlier mode does not linger.
    readout->setProperty<String>("ToolTip", tip);
  }
}

unsigned int IOReadoutPanel::readoutColor(unsigned colorIndex) const {
  switch (colorIndex) {
    case ColorBlue:
      // The override replaces blue alone; the other colours are fixed.
      return m_colorOverride.valid() ? m_colorOverride.get() : kBlue;
    case ColorYellow:
      return kYellow;
    case ColorGray:
      return kGray;
    default:
      return kRed;
  }
}

unsigned IOReadoutPanel::readoutColorIndex(unsigned index) const {
  return getReadout(index) ? m_colorIndex[index] : 0u;
}

void IOReadoutPanel::onReadoutClicked(unsigned index) {
  // Needed because groupOf() maps a bad index to group 0, which would request a reset of the input
  // side.
  if (index >= kReadoutCount) return;
  resetRequested(sideOf(index));
}

void IOReadoutPanel::draw(DrawContext& dc) {
  if (m_backgroundBoxes) {
    for (unsigned i = 0; i < kReadoutCount; ++i) {
      GlyphText* readout = m_readouts[i];
      if (!readout || readout->getText().Length() == 0) continue;
      dc.fillRect(readout->getRect(), 1, readoutColor(m_colorIndex[i]), 32);
    }
  }
  // Runs after the boxes are filled, so that it paints over them.
  Window::draw(dc);
}

bool IOReadoutPanel::onMouseLeftPress(const Point& pt, unsigned) {
  for (unsigned i = 0; i < kReadoutCount; ++i) {
    GlyphText* readout = m_readouts[i];
    // The lowest index wins where rectangles touch or overlap. A press outside the readouts
    // returns false.
    if (readout && contains(readout->getRect(), pt)) {
      resetRequested(sideOf(i));
      return true;
    }
  }
  return false;
}

bool IOReadoutPanel::onMouseRightPress(const Point&, unsigned) {
  rightClicked();
  return true;
}

}  // namespace Varnel
}  // namespace UI
