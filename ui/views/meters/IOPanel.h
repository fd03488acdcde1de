#pragma once

// The input/output strip beside the module chain: four gain sliders with
// readouts and left/right locks, the input and output level meters with
// their dB marks and readout strip, zoom and mid/side buttons and an options
// menu. The panel owns no gains: it reads and writes the gain element's
// parameters named by its key-path properties, and reports edits, zoom and
// mid/side changes and meter reset requests to its owner through signals.
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "controller/GrabbedParamHandle.h"
#include "ui/core/Window.h"
#include "ui/panels/plugin-frame/PluginWindow.h"

namespace Controller {
class BoolParam;
class EnumParam;
class FloatParam;
}  // namespace Controller

namespace Util {
class ConfigFile;
}

namespace DSP {
class AutoDSPSet;
namespace Meter {
namespace Level {
class Level;
}
}  // namespace Meter
}  // namespace DSP

namespace UI {

class ClickRegion;
class DIBits;
class Font;
class GlyphText;
class IOLevelMeter;
class IOPanelGlyphText;
class IOReadoutPanel;
class IOSlider;
class OnOffButton;
class Text;

class IOPanel : public Window, public PluginWindow {
 public:
  // A slider and the gain it shows: 0, 1 the input side, 2, 3 the output
  // side; even values are the left channels.
  enum SliderId : unsigned int { InputLeft = 0, InputRight = 1, OutputLeft = 2, OutputRight = 3 };
  static constexpr unsigned int kSliderCount = 4;

  // The value type of "Scale Mark Font" (named enum type "IO Panel Font").
  enum IOPanelFontSize_ : unsigned int { Small = 0, Smaller = 1, Normal = 2, NormalBold = 3 };

  // The property-index table that the parameter lookups take.
  enum PropertyIndex : unsigned int {
    kScaleMarksColor = 0,
    kGainReadoutColor,
    kDrawScanlines,
    kShowMidSideButton,
    kGainInputLocked,
    kGainInputLockedOffset,
    kGainInputLeft,
    kGainInputRight,
    kGainOutputLocked,
    kGainOutputLockedOffset,
    kGainOutputLeft,
    kGainOutputRight,
    kInputLock,
    kOutputLock,
    kLUFSScaleType,
    kPeakRMSScaleType,
    kKSystemScaleType,
    kScaleMarkFont,
    kTextAlpha,
    kPropertyCount
  };
  static const char* propertyName(unsigned int index);

  // Gains are written within these ranges (dB).
  static constexpr float kMinGain = -144.0f, kMaxGain = 10.0f;
  static constexpr float kMinOffset = -30.0f, kMaxOffset = 30.0f;

  // An empty name becomes "I/O Panel". The preferences store is not owned.
  IOPanel(Frame* frame, Window* parent, String name, std::function<void()> optionsCallback,
          Util::ConfigFile* preferences, int channelConfig);
  ~IOPanel() override;

  // ---- Window ----------------------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  virtual void openOptions();

  // The input meter's update, then the output meter's.
  void updateMeters();

  // ---- Signals to the owner -----------------------------------------------------
  Signal<String const&> changeDescription;
  Signal<> zoomChanged;
  // (kind, stream, channel, flag); kinds 0-2 input meter, 3-5 output meter:
  // reset a channel, reset all, clear a clip indicator.
  Signal<unsigned int, unsigned int, unsigned int, bool> meterCommand;
  // The element name of the level meter a meterCommand of this kind addresses
  // ("Level Meter Input", "Level Meter Output"); nullptr past kind 5.
  static const char* meterCommandTarget(unsigned int kind);
  // The level meter of the set that a meterCommand of this kind addresses:
  // the element of that name, or its member of the same name when the element
  // is a composite (as in the module plug-ins); nullptr when there is none.
  static DSP::Meter::Level::Level* meterCommandMeter(DSP::AutoDSPSet* set, unsigned int kind);
  // Carries out a meterCommand on the meter it addresses (the output meter's
  // stream is always 0).
  static void applyMeterCommand(DSP::Meter::Level::Level& meter, unsigned int kind, unsigned int stream,
                                unsigned int channel, bool flag);
  Signal<> midSideChanged;

  // ---- Relays of the sliders ------------------------------------------------------
  Signal<unsigned int, SliderId> sliderMoved;
  Signal<SliderId> sliderReleased;
  Signal<SliderId> sliderResetRequested;
  Signal<SliderId> sliderToggleRequested;

  // ---- Gain model -------------------------------------------------------------------
  unsigned int getChannelCount() const;
  bool isLocked(SliderId s);
  float getSliderGain(SliderId s);
  void setSliderGain(SliderId s, float gain);
  static float positionToGain(unsigned int position, unsigned int range);
  static unsigned int gainToPosition(float gain, unsigned int range);
  void refreshSlider(SliderId s);
  void beginSliderGesture(SliderId s);
  void endSliderGesture(SliderId s);
  void rememberChannelGain(SliderId s);
  void resetSlider(SliderId s);
  void toggleSlider(SliderId s);
  void editGainReadout(SliderId s);
  void postChangeDescription(SliderId s, bool reset);
  // The readout text of a gain: "+2.5", "0.0", "-3.5".
  static String gainText(float gain);

  // ---- Zoom ---------------------------------------------------------------------------
  // The stored zoom level, held in 0..2.
  int getZoomScale();
  void setZoomScale(int level);
  void zoom(bool in);
  // How often a stored zoom level outside 0..2 was held in range.
  unsigned int getZoomScaleClampCount() const { return zoomClamps; }

  // ---- Parts, for the owner's layout and tests -------------------------------------------
  Controller::FloatParam* findFloatController(unsigned int index);
  Controller::BoolParam* findBoolController(unsigned int index);
  Controller::EnumParam* findEnumController(unsigned int index);
  static unsigned int fontIndexFor(IOPanelFontSize_ size);
  IOLevelMeter* getInputMeter() const { return inputMeter; }
  IOLevelMeter* getOutputMeter() const { return outputMeter; }
  IOReadoutPanel* getReadoutPanel() const { return readoutPanel; }
  IOSlider* getSlider(SliderId s) const { return sliders[s]; }
  GlyphText* getGainReadout(SliderId s) const { return gainReadouts[s]; }
  ClickRegion* getClipRegion(unsigned int i) const { return i < clipRegions.size() ? clipRegions[i].get() : nullptr; }
  OnOffButton* getZoomInButton() const { return zoomInButton; }
  OnOffButton* getZoomOutButton() const { return zoomOutButton; }
  OnOffButton* getLockButton(bool output) const { return output ? outputLockButton : inputLockButton; }
  OnOffButton* getMidSideButton() const { return midSideButton; }
  Window* getButtonsWindow() const { return buttonsWindow; }
  Text* getChannelLabel(unsigned int i) const { return i < 4 ? channelLabels[i] : nullptr; }
  Text* getRMSLabel() const { return rmsLabel; }
  Text* getPeakLabel() const { return peakLabel; }
  Text* getLUFSLabel() const { return lufsLabel; }
  const std::vector<std::shared_ptr<IOPanelGlyphText>>& getScaleMarks() const { return scaleMarks; }
  const std::shared_ptr<DIBits>& getScanlinesImage() const { return scanlinesImage; }
  const checked_value<float>& getRememberedGain(SliderId s) const { return rememberedGains[s]; }
  bool inGesture() const { return gestureSide.valid(); }

 private:
  void init();
  void initProperties();
  void createSliders();
  void createLevelMeters();
  void createLabels();
  void createButtons();
  void createGainReadouts(Font* font);
  void recreateGainReadouts();
  void rebuildScaleMarks();
  void updateZoomButtons();
  void openOptionsMenu();
  void onGainPropertyChanged(unsigned int index);
  void onLockPropertyChanged(unsigned int index);
  void onScaleTypePropertyChanged(unsigned int index);
  void onShowMidSideButtonChanged();
  void onTextAlphaChanged();
  void onInputDisplayTypeChanged();
  void showMeterTypeLabel();
  void onInputMeterSourceChanged(unsigned int source);
  void onLockButtonClicked(bool output);
  void onMidSideButtonClicked();

  // The side's locked gain, offset, left and right gain parameters: the held
  // ones during that side's gesture, else found by key path (null entries
  // for paths that do not resolve).
  void sideParams(SliderId s, Controller::FloatParam* (&params)[4]);
  // Writes the four values of a side, each present one clamped; a grabbed
  // parameter is only set, another one is set as a gesture of its own.
  void writeSide(Controller::FloatParam* const (&params)[4], const checked_value<float> (&values)[4]);
  Font* canvasFont(unsigned int index) const;

  IOLevelMeter* inputMeter = nullptr;
  IOLevelMeter* outputMeter = nullptr;
  OnOffButton* zoomInButton = nullptr;
  OnOffButton* zoomOutButton = nullptr;
  OnOffButton* inputLockButton = nullptr;
  OnOffButton* outputLockButton = nullptr;
  OnOffButton* midSideButton = nullptr;
  Window* buttonsWindow = nullptr;
  IOReadoutPanel* readoutPanel = nullptr;
  Text* channelLabels[4] = {nullptr, nullptr, nullptr, nullptr};
  std::shared_ptr<DIBits> scanlinesImage;
  std::vector<IOSlider*> sliders;
  std::vector<float> shownGains;
  std::vector<checked_value<float>> rememberedGains;
  Text* rmsLabel = nullptr;
  Text* peakLabel = nullptr;
  Text* lufsLabel = nullptr;
  std::vector<GlyphText*> gainReadouts;
  Font* gainReadoutFont = nullptr;  // the font the readouts were made with
  std::vector<std::shared_ptr<IOPanelGlyphText>> scaleMarks;
  // One per (gain property, slider) pair, in the order of the gain properties.
  ScopedConnection gainConnections[12];
  Controller::FloatParam* gestureParams[4] = {nullptr, nullptr, nullptr, nullptr};
  std::shared_ptr<Controller::GrabbedParamHandle<float>> gestureHandles[4];
  checked_value<bool> gestureSide;  // true: output side
  bool drawScanlines = true;
  std::vector<std::shared_ptr<ClickRegion>> clipRegions;
  Util::ConfigFile* preferences;
  int channelConfig;
  std::function<void()> optionsCallback;
  // Set while the panel itself moves a thumb, so the move is not read back as a user's.
  bool settingPosition = false;
  unsigned int zoomClamps = 0;
  // Connections to the sliders and to the windows of the panel's parent,
  // which emit after the panel's own part is gone; ended by the destructor.
  std::vector<ScopedConnection> foreignConnections;
};

}  // namespace UI
