#pragma once

// The stereo image of the audio passing a raw-audio meter: every sample pair
// as a fading dot in a diamond (Lissajous) or a half-disc (polar sample), or
// the energy over 509 angle bins as a polar level curve with a falling hold
// curve. Blocks arrive from the streamer's result delegate on the UI thread;
// a processing reset of the watched phase meter clears the display.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "controller/Param.h"
#include "dsp/blocks/Enveloper.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/meters/AudioStreamer.h"
#include "ui/core/Window.h"
#include "ui/views/analysis/MeterUI.h"

namespace DSP {
namespace Meter {
namespace Phase {
class Phase;
}
}  // namespace Meter
}  // namespace DSP

namespace UI {

class DrawContext;
class Frame;
namespace Native {
class DIBSection;
}

struct VectorscopeConfig {
  typedef std::function<uint32_t()> StateCallback;
  typedef std::function<bool()> ActiveCallback;

  // Empty callbacks are replaced by the defaults: a state of 2 and a live
  // display.
  VectorscopeConfig(Controller::EnumParam* mode = nullptr, Controller::EnumParam* detection = nullptr,
                    Controller::BoolParam* history = nullptr, Controller::BoolParam* autoNormalize = nullptr,
                    DSP::Meter::AudioStreamer::AudioStreamer* audioStreamer = nullptr,
                    DSP::Meter::Phase::Phase* phase = nullptr, StateCallback state = StateCallback(),
                    ActiveCallback active = ActiveCallback(), uint32_t opt = 0);

  static uint32_t defaultState() { return 2; }
  static bool defaultActive() { return true; }

  Controller::EnumParam* modeParam;           // 0 Lissajous, 1 polar sample, 2 polar level; null: 1
  Controller::EnumParam* detectionParam;      // 0 peak, 1 RMS, 2 envelope; null: 0
  Controller::BoolParam* historyParam;        // null: off
  Controller::BoolParam* autoNormalizeParam;  // null: on (and no slow polar fading)
  DSP::Meter::AudioStreamer::AudioStreamer* streamer;
  DSP::Meter::Phase::Phase* phaseMeter;
  StateCallback stateCallback;
  ActiveCallback activeCallback;
  uint32_t option;
};

class Vectorscope : public Window, public MeterUI<DSP::Meter::AudioStreamer::AudioResult> {
 public:
  typedef DSP::Meter::AudioStreamer::AudioResult AudioResult;
  typedef DSP::Meter::MeterResultDelegate<AudioResult> AudioDelegate;

  enum Mode : unsigned int { kLissajous = 0, kPolarSample = 1, kPolarLevel = 2 };
  static constexpr unsigned kBins = 509;
  static constexpr unsigned kChunk = 256;
  static constexpr unsigned kKernel = 9;

  Vectorscope(Frame* frame, Window* parent, const String& name, VectorscopeConfig config);
  ~Vectorscope() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

  void onDelegatesChanged(const std::vector<AudioDelegate*>& delegates) override;
  void onResults(const std::vector<AudioResult*>& results, checked_value<unsigned int> index) override;

  void configure(unsigned channels, float sampleRate);
  void clear();

  // Emitted by a right press.
  Signal<> rightClicked;

  // ---- Mode processing and drawing ----------------------------------------
  void processPolarSample(unsigned frames, const float* const* channels, unsigned channelCount);
  void processLissajous(unsigned frames, const float* const* channels, unsigned channelCount);
  void processPolarLevel(unsigned frames, const float* const* channels, unsigned channelCount);
  float rmsLevel(unsigned count, const float* samples, unsigned detector);
  void drawPolarSampleMode(DrawContext& dc);
  void drawLissajousMode(DrawContext& dc);
  void drawPolarLevelMode(DrawContext& dc);
  void drawPolarCurve(DrawContext& dc, const float* levels, uint32_t color, bool filled);
  void drawPolarFrame(DrawContext& dc);

  // ---- Read access for owners and tests -----------------------------------
  const VectorscopeConfig& getConfig() const { return config; }
  bool isTooSmall() const { return tooSmall; }
  int getPlotSize() const { return plotSize; }
  int getHalfSize() const { return halfSize; }
  int getFadeCursor() const { return fadeCursor; }
  int getFadeRowsPerBlock() const { return fadeRowsPerBlock; }
  float getFadeFactor() const { return fadeFactor; }
  int getNewestBlockFrames() const { return newestBlockFrames; }
  float getSamplePeak() const { return samplePeak; }
  const DSP::MultichannelBuffer& getPhosphor() const { return phosphor; }
  const std::shared_ptr<Native::DIBSection>& getImage() const { return image; }
  const std::vector<float>& getPolarLevel() const { return polarLevel; }
  const std::vector<float>& getPolarHold() const { return polarHold; }
  const std::vector<double>& getAngleBins() const { return angleBins; }
  const std::vector<float>& getPolarOutlineX() const { return polarOutlineX; }
  const std::vector<float>& getPolarOutlineY() const { return polarOutlineY; }
  float getLevelEnvelope() const { return levelEnvelope; }
  bool isCleared() const { return cleared; }
  // Blocks whose channel buffers held fewer frames or channels than they
  // announced; only what they hold is read.
  unsigned getShortBlockCount() const { return shortBlocks; }

 private:
  unsigned currentMode() const;
  AudioDelegate* firstDelegate() const;
  unsigned delegateChannelCount() const;
  bool isActive() const;
  bool historyOn() const;
  bool autoNormalizeOn() const;
  // The front end of the dot modes: false when the frame clipped.
  bool frontEnd(float& left, float& right);
  void fadeGrid(unsigned frames, bool slowFade, int height);
  void plot(int row, int column, bool clipped);
  // The grid into the image; false when the grid has more rows than the image.
  bool convertGrid();

  VectorscopeConfig config;
  DSP::Meter::Phase::Phase* phaseMeter;
  bool fadeDirty = true;
  bool tooSmall = false;
  int plotSize = 0;
  int halfSize = 0;
  std::shared_ptr<Native::DIBSection> image;
  int fadeCursor = 0;
  int fadeRowsPerBlock = 0;
  int fadeBlockFrames = 0;
  int newestBlockFrames = 0;
  float fadeFactor = 0.5f;
  float samplePeak = 0.25f;
  float samplePeakDecay = 0.0f;
  std::vector<std::vector<float>> channelScratch;
  std::vector<std::vector<float>> midSideScratch;
  DSP::MultichannelBuffer phosphor{0, 0};
  std::vector<float> polarLevel;
  std::vector<float> polarHold;
  std::vector<float> polarValues;
  std::vector<double> angleBins;
  std::vector<double> smoothedBins;
  float peakDetectorDecay = 0.0f;
  float binDecay = 0.0f;
  float holdDecay = 0.0f;
  float levelEnvelope = 1.0f;
  float envelopeAttack = 0.0f;
  float envelopeRelease = 0.0f;
  std::vector<float> peakDetectors;
  RunningHanns<double> rmsDetector;
  std::vector<DSP::Enveloper> envelopeDetectors;
  std::vector<float> binKernel;
  bool cleared = false;
  std::vector<float> polarOutlineX;
  std::vector<float> polarOutlineY;
  std::vector<float> curveScratch;
  std::vector<float> curveX, curveY;  // the 511 points of a drawn curve
  uint32_t labelColor = 0xFF00FF00u;
  uint32_t borderColor = 0xFFCFCFCFu;
  uint32_t axisColor = 0x32CFCFCFu;
  uint32_t normalColor = 0xFFBFFF80u;
  uint32_t clipColor = 0xFFFF0000u;

  std::vector<const float*> blockChannels;
  unsigned shortBlocks = 0;
};

}  // namespace UI
