#pragma once

// The IO panel's level and loudness meter: one bar per channel with a peak
// hold mark, clip light and clip counter, a loudness bar in the loudness
// display types, and the numbers of the readout panel. Everything it shows
// comes from the level meter element's results and controllers; the bars
// are copied at different alphas from gradient images rendered once per
// settings change.
#include <bitset>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/meters/LevelMeter.h"
#include "ui/core/Window.h"
#include "ui/views/analysis/MeterUI.h"

namespace Controller {
class BoolParam;
class EnumParam;
class FloatParam;
}  // namespace Controller

namespace Util {
class ConfigFile;
}

namespace UI {

class IOPanelGlyphText;
class IOReadoutPanel;
class MemoryDrawContext;

class IOLevelMeter : public Window, public MeterUI<DSP::Meter::Level::LevelResult> {
 public:
  typedef DSP::Meter::Level::LevelResult LevelResult;
  typedef DSP::Meter::Level::ChannelLevels ChannelLevels;
  static constexpr unsigned int kMaxChannels = 24;

  // Property numbers; roles 17 to 29 are also the controllers' roles.
  enum PropertyNumber : unsigned int {
    kRed = 0,
    kYellow,
    kGreen,
    kInactiveClip,
    kMidSideMid,
    kMidSideSide,
    kLUFSBar,
    kLRAIndicator,
    kKSystemYellow,
    kKSystemGreen,
    kShowClipCounters,
    kEnableReferenceLine,
    kDrawPeaksInLUFS,
    kDrawSignalsInLUFS,
    kShowLoudnessTolerance,
    kClipLightOffset,
    kClipLightHeight,
    kEnableRole,
    kShowPeakHoldRole,
    kEnableLUFSRole,
    kReadoutTypeRole,
    kPeakRMSScaleTypeRole,
    kKSystemScaleTypeRole,
    kLUFSScaleTypeRole,
    kMeterSourceRole,
    kLUFSTargetTypeRole,
    kDisplayTypeRole,
    kPeakTargetRole,
    kLoudnessTargetRole,
    kLoudnessToleranceRole,
    kSignalBorderColor,
    kPeakIndicatorHeight,
    kPeakBarAlpha,
    kPropertyCount
  };
  static const char* propertyName(unsigned int number);

  IOLevelMeter(Frame* frame, Window* parent, String name, DSP::ChannelConfig layout, Util::ConfigFile* preferences,
               unsigned int displayType, DSP::Meter::Level::Level* element, IOReadoutPanel* readoutPanel,
               std::pair<float, float> zoneRange, unsigned int stream, bool rememberIntegrated,
               bool twoChannelMinimum);
  ~IOLevelMeter() override;

  // ---- Window ----------------------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  // ---- Results ---------------------------------------------------------------
  // Copies the newest result's records into the fixed slots; no repaint.
  void onResults(const std::vector<LevelResult*>& results, checked_value<unsigned int> index) override;

  // ---- Operations of the IO panel --------------------------------------------
  // Points every controller key path at `prefix` + the controller's name
  // (e.g. "dsp.Level Meter Input.") and looks each up again, also where the
  // path is unchanged but the objects behind it were made anew.
  void bindControllers(const String& prefix);
  void setRangeIndex(unsigned int index);
  unsigned int getRangeIndex() const { return m_uRangeIndex; }
  // How often setRangeIndex was given a level above 2 (and held it at 2).
  unsigned int getRangeIndexClampCount() const { return m_uRangeIndexClamps; }
  // The stored records into bar pixels, clip state and readouts.
  void refresh();
  void resetClips();
  void setMeterSource(bool midSide);
  // The pixel law without the 1e-07 test.
  int amplitudeToPixel(float x);
  float getMaxDb() const;
  float getMinDb() const;
  unsigned int getScaleType() const;
  bool isLoudnessDisplay() const { return isLoudnessType(m_uDisplayType); }
  static bool isLoudnessType(unsigned int t) { return t >= 4 && t <= 6; }
  void setDisplayType(unsigned int displayType);
  unsigned int getDisplayType() const { return m_uDisplayType; }

  // The dB marks beside the meter: value, text and pixel height above the
  // bottom row, from "-Inf" up to the top of the scale.
  struct ScaleMark {
    float value;
    String text;
    int y;
  };
  std::vector<ScaleMark> getScaleMarks();

  // ---- Signals ---------------------------------------------------------------
  Signal<unsigned int, unsigned int, bool> channelResetRequested;
  Signal<bool> resetAllRequested;
  Signal<unsigned int, unsigned int> clipResetRequested;
  Signal<unsigned int> meterSourceChanged;
  Signal<> displayTypeChanged;

  // ---- State, for the panel and tests ------------------------------------------
  unsigned int getChannelCount() const { return m_uChannels; }
  unsigned int getColumnCount() const { return m_uColumns; }
  // S, the top pixel of the pixel law (H - 1 - clip light - gap).
  int getSpan() const { return m_nSpan; }
  // IH, the rows under the clip light and its gap; below 1 there is no image.
  int getImageHeight() const;
  float getLogOffset() const { return m_fLogOffset; }
  std::pair<float, float> getZoneRange() const { return m_zoneRange; }
  checked_value<int> getMiddleStartPixel() const { return m_middleStart; }
  checked_value<int> getTopStartPixel() const { return m_topStart; }
  int getLevelPixel(unsigned int column) const { return at(m_levelPixels, column); }
  int getSecondLevelPixel(unsigned int column) const { return at(m_secondPixels, column); }
  int getHoldPixel(unsigned int column) const { return at(m_holdPixels, column); }
  int getRangeLowPixel(unsigned int column) const { return at(m_rangeLowPixels, column); }
  int getRangeHighPixel(unsigned int column) const { return at(m_rangeHighPixels, column); }
  bool getClipFlag(unsigned int column) const { return column < m_uColumns && m_clipFlags[column]; }
  int getClipCount(unsigned int column) const { return at(m_clipCounts, column); }
  Rect getColumnRect(unsigned int column) const;
  int getLoudnessBarWidth() const { return m_nLoudnessBarWidth; }
  const ChannelLevels& getChannelRecord(unsigned int slot) const { return m_channelRecords[slot]; }
  IOPanelGlyphText* getClipText(unsigned int column) const;
  // Image j of the m + 1 (j = m: the loudness bar).
  MemoryDrawContext* getBarImage(unsigned int index) const;
  Rect getBarRect(unsigned int column, unsigned int bar);
  checked_value<float> getRememberedIntegrated() const { return m_remembered; }

 private:
  struct ColumnValues;

  void initProperties();
  void initMeter(DSP::Meter::Level::Level* element);
  void createClipTexts();
  void connectElementControllers();
  void loadRememberedIntegrated();
  void saveRememberedIntegrated();

  // Controllers of the roles, resolved when the element is set or the
  // role's key-path property changes.
  void resolveController(unsigned int role);
  void onKeyPathChanged(unsigned int role);
  Controller::BoolParam* boolController(unsigned int role) const;
  Controller::EnumParam* enumController(unsigned int role) const;
  Controller::FloatParam* floatController(unsigned int role) const;
  bool readBool(unsigned int role, bool missing) const;
  unsigned int readEnum(unsigned int role, unsigned int missing) const;
  float readFloat(unsigned int role, float missing) const;

  void onControllerChanged();
  void onLoudnessTargetTypeChanged();
  void onTargetChanged();
  void onMeterSourceChanged();
  void resolveSourceConflict(unsigned int v);
  void onReadoutClicked(unsigned int side);
  void onClipTextClicked();
  void onShowClipCountersChanged();
  void onClipLightChanged();
  void onMeterColorChanged(unsigned int number);

  void updateScale();
  void updateColorZones();
  void renderBarImages();
  bool usesNonLinearLaw() const;
  int pixelOf(float x) const;          // P
  int pixelWithoutTest(float x) const;  // P'
  int pixelOfDb(float dB) const;
  void updateReadouts(unsigned int column, float L, float P, float R);
  bool storeChannel(unsigned int column, int level, int second, int hold, int rangeLow, int rangeHigh, bool clip,
                    int clipCount, bool secondFlag);

  unsigned int colorProperty(unsigned int number) const;
  bool boolProperty(unsigned int number) const;
  int intProperty(unsigned int number) const;
  unsigned int uintProperty(unsigned int number, unsigned int missing) const;
  Rect findBarRect(const String& label, unsigned int bar, unsigned int column);
  // Copies image pixels p0..p1 of the image to window rows, at destination x.
  void copyPixels(DrawContext& dc, MemoryDrawContext* image, int imageColumns, int p0, int p1, int x,
                  unsigned char alpha);
  void drawChannelBars(DrawContext& dc, bool loudness);
  void drawLoudnessBar(DrawContext& dc);
  void drawLoudnessRange(DrawContext& dc, const Rect& r);
  void drawReferenceLines(DrawContext& dc);

  static int at(const std::vector<int>& v, unsigned int i) { return i < v.size() ? v[i] : 0; }

  IOReadoutPanel* m_pReadoutPanel;
  DSP::Meter::Level::Level* m_pElement;
  std::pair<float, float> m_zoneRange;
  float m_fLogOffset = 0.005f;
  float m_fPixelGain = 0.0f;
  float m_fPixelOffset = 0.0f;
  unsigned int m_uRangeIndex = 1;
  unsigned int m_uRangeIndexClamps = 0;
  unsigned int m_uDisplayType;
  unsigned int m_uStream;
  std::vector<unsigned int> m_channelList;
  bool m_bTwoChannelMinimum;
  unsigned int m_uChannels = 0;  // n
  unsigned int m_uColumns = 0;   // m
  int m_nSpan = 99;              // S

  // Colour zones of the bar images.
  unsigned int m_bottomColor = 0;
  checked_value<unsigned int> m_middleColor, m_topColor;
  checked_value<int> m_middleStart, m_topStart;

  std::vector<int> m_levelPixels, m_secondPixels, m_holdPixels, m_rangeLowPixels, m_rangeHighPixels;
  std::bitset<kMaxChannels> m_clipFlags, m_secondFlags;
  std::vector<int> m_clipCounts;
  bool m_bNewData = true;
  bool m_bRememberIntegrated;

  // What onControllerChanged saw last.
  checked_value<bool> m_seenEnable, m_seenShowPeakHold, m_seenMaxPeak;
  checked_value<unsigned int> m_seenDisplayType, m_seenScaleType, m_seenKSystemScale;

  std::vector<int> m_columnX, m_columnWidth;
  int m_nLoudnessBarWidth = 15;
  int m_nColumnGapLimit = 2;
  checked_value<float> m_remembered;

  std::vector<std::shared_ptr<IOPanelGlyphText>> m_clipTexts;
  std::vector<std::shared_ptr<MemoryDrawContext>> m_masterContexts;
  Util::ConfigFile* m_pPreferences;
  ChannelLevels m_channelRecords[kMaxChannels];

  // Property mirrors.
  bool m_bReferenceLine = false;
  bool m_bDrawPeaksInLUFS = true;
  bool m_bDrawSignalsInLUFS = true;
  bool m_bShowLoudnessTolerance = false;
  bool m_bShowClipCounters = true;
  int m_nClipLightOffset = 2;
  int m_nClipLightHeight = 10;
  Controller::EnumParam* m_pMeterSource = nullptr;

  // The controller of each role 17..29 and its connection.
  struct Binding {
    Controller::BoolParam* boolParam = nullptr;
    Controller::EnumParam* enumParam = nullptr;
    Controller::FloatParam* floatParam = nullptr;
    ScopedConnection changed;
    ScopedConnection destroyed;
  };
  Binding m_bindings[kPeakBarAlpha + 1];
  std::vector<ScopedConnection> m_elementConnections;
};

}  // namespace UI
