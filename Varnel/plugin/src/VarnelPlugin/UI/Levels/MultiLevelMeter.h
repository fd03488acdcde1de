#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/String.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/IOLevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelScaleMarks.h"
#include "ui/core/Window.h"

class Plugin;
namespace DSP {
class ElementDispatcher;
}
namespace Controller {
class ControllerSet;
}
namespace Ormelin {
namespace DSP {
namespace Meter {
namespace Level {
class Level;
}
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin

namespace UI {

class MultiText;
class Text;

inline namespace Varnel {

class IOPanelGlyphText;
class IOReadoutPanel;

// Where the multichannel meter puts its bars and program readouts, all
// rectangles inclusive and relative to the meter.
struct MultiMeterLayout {
  int barWidth = 12, gap = 3, extra = 5, needed = 0;
  // Channel bars, then the integrated, short-term and momentary bars.
  std::vector<Rect> bars;
  Rect programArea;
  Rect integrated, shortTerm, momentary, range;
  // Peak (top row) and RMS (second row) readout of each channel bar.
  std::vector<Rect> peakReadouts, rmsReadouts;
};
MultiMeterLayout layoutMultiMeter(int width, int height, unsigned channels);

// The label of a channel of a layout (0 mono, 1 stereo, 2 LRC, 3 quad, 4 5.0,
// 5 5.1); empty for any other layout or index.
String channelLabel(unsigned channel, unsigned layout);
// The name of the display-order parameter that applies to a layout.
const char* displayFormatParameter(unsigned layout);
// The channel each of `bars` bars shows; channel 0 where no order applies.
std::vector<unsigned> displayedChannels(unsigned layout, unsigned format, unsigned bars);
// The layout code of an element's channel configuration; -1 for none of 0 to 5.
int layoutOfChannelConfig(unsigned config);

// The loudness-range bracket beside a meter (L, R, T, B inclusive): two
// two-pixel columns from y1 = T + max(high, 7) to y2 = T + min(low, B - T)
// and the ticks that turn them into "[" and "]". Rows count from the top.
struct RangeBracket {
  Rect left, right;
  std::vector<Point> ticks;
};
RangeBracket rangeBracket(const Rect& meter, int highRow, int lowRow);

// What a pass of scale marks reads from the level meter it labels.
struct ScaleMarkSource {
  Rect bar;  // the meter's rectangle in the parent's coordinates
  float scaleTop = 0.0f;
  std::function<int(float amplitude)> rowOfAmplitude;
  std::vector<unsigned int> colorColumn;
};
// Creates the glyph-text marks of one pass, two per value (at xa and at xb),
// named firstName and secondName with %1 the value's index.
void placeScaleMarks(Window* parent, ScaleMarkTable table, const ScaleMarkSource& source, int xa, int xb,
                     const char* firstName, const char* secondName,
                     std::vector<std::shared_ptr<IOPanelGlyphText>>& marks);

// One stream of the level element as a row of bars with readouts, labels,
// scale marks and the loudness-range bracket: one level meter draws the
// channel bars, one each the integrated, short-term and momentary bar.
// UI thread only.
class MultiLevelMeter : public Window, private LevelMeterPlugin {
 public:
  static constexpr unsigned int kLabelColor = 0xFF638640u;
  static constexpr unsigned int kBaseColor = 0xFF96C864u;
  static constexpr unsigned int kBracketColor = 0xFFCDCF00u;
  static constexpr unsigned int kStripeColor = 0x2D000000u;

  // The elements come from the plug-in's DSP set.
  MultiLevelMeter(Frame* frame, Window* parent, String name, Plugin* plugin, unsigned stream);
  MultiLevelMeter(Frame* frame, Window* parent, String name, ::DSP::ElementDispatcher* global,
                  Ormelin::DSP::Meter::Level::Level* level, unsigned stream);
  ~MultiLevelMeter() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  void refresh();
  void resetMeters();
  // In the parent's coordinates.
  Rect programReadoutArea() const;
  void rebuildScaleMarks();
  void updateLevelType();
  void updateReadoutLabels();
  void updateChannelOrder();

  unsigned channelCount() const { return m_channels; }
  const std::vector<Rect>& barRects() const { return m_bars; }
  IOReadoutPanel* readoutPanel(unsigned record) const { return record < 4 ? m_records[record].panel : nullptr; }
  MultiText* programLabel(unsigned index) const { return index < 4 ? m_programLabels[index] : nullptr; }
  Text* barLabel(unsigned index) const { return index < m_barLabels.size() ? m_barLabels[index] : nullptr; }
  const std::vector<unsigned>& channelMap() const { return m_channelMap; }
  // 0 the channel bars, 1 integrated, 2 short-term, 3 momentary.
  IOLevelMeter* levelMeter(unsigned record) const { return record < 4 ? m_records[record].meter : nullptr; }
  const std::vector<std::shared_ptr<IOPanelGlyphText>>& channelMarks() const { return m_records[0].marks[0]; }
  const std::vector<std::shared_ptr<IOPanelGlyphText>>& loudnessMarks() const { return m_records[0].marks[1]; }

 private:
  struct Record {
    IOReadoutPanel* panel = nullptr;
    IOLevelMeter* meter = nullptr;
    std::vector<std::shared_ptr<IOPanelGlyphText>> marks[2];
  };

  void construct(unsigned stream);
  unsigned levelParam(const char* name) const;
  unsigned globalParam(const char* name) const;
  ScaleMarkSource scaleSourceOf(unsigned record) const;

  unsigned levelMeterChannelCount() override { return m_channels; }
  bool levelMeterIsProcessing() override;
  Util::ConfigFile* levelMeterSettings() override;

  Plugin* m_pPlugin = nullptr;

  ::DSP::ElementDispatcher* m_pGlobal;
  Ormelin::DSP::Meter::Level::Level* m_pLevel;
  Controller::ControllerSet* m_pGlobalControls = nullptr;
  Controller::ControllerSet* m_pLevelControls = nullptr;
  unsigned m_channels = 0;
  int m_layout = -1;
  std::vector<Rect> m_bars;
  Rect m_programArea{0, -1, 0, -1};
  Record m_records[4];
  MultiText* m_programLabels[4] = {};
  std::vector<Text*> m_barLabels;
  std::vector<unsigned> m_channelMap;
};

}  // namespace Varnel
}  // namespace UI
