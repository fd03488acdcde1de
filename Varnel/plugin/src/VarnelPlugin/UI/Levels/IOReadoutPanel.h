#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class Font;
class GlyphText;

// The suite's level meters have a readout panel of the same name; the inline
// namespace keeps the two apart in a program that links both.
inline namespace Varnel {

// The clickable numeric readouts of a level meter pair: peak and RMS of up to
// six channels, loudness and loudness range, each for the input (side 0) and
// the output (side 1). A readout exists when its group was switched on at
// construction; every operation ignores missing readouts.
//
//   0..5 peak in, 6..11 peak out, 12..17 RMS in, 18..23 RMS out,
//   24 loudness in, 25 loudness out, 26 range in, 27 range out.
class IOReadoutPanel : public Window {
 public:
  static constexpr unsigned kReadoutCount = 28;
  static constexpr unsigned kGroupCount = 8;
  enum ReadoutColor { ColorBlue = 0, ColorYellow = 1, ColorRed = 2, ColorGray = 3 };

  IOReadoutPanel(Frame* frame, Window* parent, String name, int glyphSize, bool backgroundBoxes,
                 checked_value<unsigned int> colorOverride, const bool (&groups)[kGroupCount]);
  ~IOReadoutPanel() override;

  // The group of a readout index (0 to 7); the side is the group's low bit.
  static unsigned groupOf(unsigned index);
  static unsigned sideOf(unsigned index) { return groupOf(index) & 1u; }

  // Unchanged text and colour index leave the readout untouched.
  void setReadout(unsigned index, const String& text, unsigned colorIndex);
  // Replaces a readout by a new one with another glyph size (no text, colour 0).
  void recreateReadout(unsigned index, int glyphSize);
  // From an inclusive rectangle.
  void placeReadout(unsigned index, const Rect& rect);
  void setLoudnessToolTipTexts(checked_value<String> inputLoudness, checked_value<String> outputLoudness,
                               checked_value<String> inputRange, checked_value<String> outputRange);
  void applyToolTips(bool loudness, bool integrated);
  unsigned int readoutColor(unsigned colorIndex) const;
  // The colour index last given to a readout (0 for a missing one).
  unsigned readoutColorIndex(unsigned index) const;
  void onReadoutClicked(unsigned index);

  GlyphText* getReadout(unsigned index) const { return index < kReadoutCount ? m_readouts[index] : nullptr; }

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

  Signal<unsigned int> resetRequested;
  Signal<> rightClicked;

 private:
  GlyphText* createReadout(unsigned index, int glyphSize);

  GlyphText* m_readouts[kReadoutCount] = {};
  unsigned m_colorIndex[kReadoutCount] = {};
  bool m_groups[kGroupCount];
  bool m_backgroundBoxes;
  checked_value<unsigned int> m_colorOverride;
  checked_value<String> m_loudnessToolTips[4];
};

}  // namespace Varnel
}  // namespace UI
