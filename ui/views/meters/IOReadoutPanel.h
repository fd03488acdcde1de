#pragma once

#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class Font;
class GlyphText;

// The strip of numeric readouts beside the IO meters: per channel a peak and
// an RMS readout for each side, and per side a loudness and a loudness-range
// readout. The meters write finished texts and colour indices; the panel owns
// the readout windows, their colours, tool tips and clicks.
class IOReadoutPanel : public Window {
 public:
  enum ReadoutGroup {
    PeakInput = 0,
    PeakOutput = 1,
    RMSInput = 2,
    RMSOutput = 3,
    LoudnessInput = 4,
    LoudnessOutput = 5,
    LoudnessRangeInput = 6,
    LoudnessRangeOutput = 7
  };
  static constexpr unsigned kGroupCount = 8;

  // Colour indices of SetReadout.
  enum ReadoutColor { ColorBlue = 0, ColorYellow = 1, ColorRed = 2, ColorGray = 3 };

  IOReadoutPanel(Frame* frame, Window* parent, String name, int fontIndex, bool drawBackgrounds,
                 const bool (&groupEnabled)[8], int channelCount);
  ~IOReadoutPanel() override;

  // Registers the four colour properties; called by the constructor.
  void InitProperties();

  // 4n + 4.
  unsigned GetReadoutCount() const;
  // 0 when the channel is not below n or the index is out of range.
  unsigned GetReadoutIndex(int group, unsigned channel) const;
  // First and last index of a group.
  std::pair<unsigned, unsigned> GetReadoutRange(int group) const;
  bool IsReadoutEnabled(unsigned index, const bool (&groups)[8]) const;

  // Unchanged text and colour index leave the readout untouched.
  void SetReadout(unsigned index, const String& text, unsigned colorIndex);
  void SetReadoutRect(unsigned index, const Rect& rect);
  // Re-creates the readout with another canvas font: no text, colour 0, no rectangle.
  void SetReadoutFont(unsigned index, int fontIndex);
  // Replacements of the built-in tool tips of the loudness and range readouts.
  void SetLoudnessToolTips(checked_value<String> inputLoudness, checked_value<String> outputLoudness,
                           checked_value<String> inputRange, checked_value<String> outputRange);
  void UpdateToolTips(bool loudnessMode, bool showRange);
  // Re-creates every readout in the current colours, keeping text, colour
  // index and rectangle.
  void RebuildReadouts();
  // 0xFFFF0000 above 3; 0 when the property is missing or not an unsigned int.
  unsigned int GetReadoutColor(unsigned colorIndex) const;
  void OnReadoutClicked(unsigned index);

  // The readout of an index; null when out of range or switched off.
  GlyphText* getReadout(unsigned index) const;
  int getChannelCount() const { return m_nChannelCount; }
  bool drawsBackgrounds() const { return m_bDrawBackgrounds; }

  // ---- The readout rule the IO level meters apply ---------------------------
  // "-Inf" below -120; "+" before positive values; one decimal below 99.95 in
  // magnitude, none above.
  static String numberText(float x);
  // One decimal below 99.95, none above; no sign, no "-Inf".
  static String rangeText(float r);

  // What a meter reads of its parameters for the rule.
  struct ReadoutSettings {
    int displayType = 2;  // 0 RMS .. 3 K-System, 4 Momentary .. 6 Integrated
    float peakTarget = 0.0f;
    int lufsTargetType = 0;  // 0 absolute, 1 relative
    float loudnessTarget = 0.0f;
    float loudnessTolerance = 0.0f;
    bool showLoudnessTolerance = false;
  };
  // One channel's values in dB (LUFS, LU for the range).
  struct ChannelValues {
    float level = -400.0f;
    float peak = -400.0f;
    float range = 0.0f;
  };
  static bool isLoudnessType(int displayType) { return displayType >= 4 && displayType <= 6; }
  // The peak at or above it is drawn in red.
  static float peakThreshold(const ReadoutSettings& settings);
  // Writes the readouts of one meter channel of a side (0 input, 1 output).
  // A channel not below n writes nothing.
  void writeChannel(unsigned side, unsigned channel, const ChannelValues& values, const ReadoutSettings& settings);

  // ---- Window --------------------------------------------------------------
  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

  Signal<unsigned int> readoutClicked;
  Signal<> rightClicked;

 private:
  GlyphText* createReadout(unsigned index, Font* font);
  // SetReadout for a text in a buffer: a String is made only when the text changes.
  void setReadoutText(unsigned index, const char* text, unsigned colorIndex);
  Font* canvasFont(int fontIndex) const;

  std::vector<GlyphText*> m_readouts;
  std::vector<Font*> m_readoutFonts;
  bool m_bDrawBackgrounds;
  bool m_groupEnabled[8];
  checked_value<String> m_loudnessToolTips[4];
  int m_nChannelCount;
};

}  // namespace UI
