#pragma once

// The metering plug-in's stereo image view. The audio streamer's 512-frame
// records arrive on the UI thread and are drawn by "Vectorscope Mode":
//   0 Lissajous: every sample pair a fading dot, in-phase sum up, difference
//     sideways;
//   1 polar sample: the same dots folded into an upper half disc;
//   2 polar level: a decaying angular energy histogram of 256-frame chunks,
//     a filled curve with a falling peak-hold outline.
// The dot modes accumulate into one float cell per pixel (0 empty, (0, 1] a
// fading dot, -1 a clip marker that never fades), fade it row by row as audio
// arrives and turn it into premultiplied pixels at every repaint.

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/AudioStreamer.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/RunningHann.h"
#include "dsp/blocks/Enveloper.h"
#include "ui/core/Window.h"

class Plugin;

namespace DSP {
namespace Varnel {
class Varnel;
}
}  // namespace DSP

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace Phase {
class Phase;
}
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin

namespace UI {

class DrawContext;
class AGGInlineRenderer;
namespace Native {
class DIBSection;
}

// The suite's analysis views have a vectorscope of the same name.
inline namespace Varnel {

// What the view asks of the plug-in it belongs to (UI thread).
class VectorscopeHost {
 public:
  virtual ~VectorscopeHost() = default;
  virtual float sampleRate() = 0;
  // 2 while the transport plays.
  virtual int transportState() = 0;
  virtual bool isProcessing() = 0;
};

class Vectorscope : public Window {
 public:
  typedef Ormelin::DSP::Meter::AudioStreamer::AudioStreamer Streamer;
  typedef Ormelin::DSP::Meter::AudioStreamer::AudioStreamerResult StreamerResult;
  typedef Ormelin::DSP::Meter::Phase::Phase PhaseElement;
  typedef ::DSP::Varnel::Varnel RootElement;

  static constexpr unsigned kBins = 509;
  static constexpr unsigned kChunk = 256;
  static constexpr int kMaxSide = 2500;
  static constexpr uint32_t kTraceColor = 0xFFBFFF80u;
  static constexpr uint32_t kClipColor = 0xFFFF0000u;
  static constexpr uint32_t kGridColor = 0xFFCFCFCFu;
  static constexpr uint32_t kFaintGridColor = 0x32CFCFCFu;
  static constexpr uint32_t kMonoLabelColor = 0xFF00FF00u;

  // The streamer is the plug-in's "Audio Streamer" element; without one (or
  // with another kind of element under that name) no audio arrives. The
  // last argument is unused.
  Vectorscope(Frame* frame, Window* parent, String name, Plugin* plugin, RootElement* root, PhaseElement* phase,
              int variant);
  // The same with the plug-in's services and the streamer given.
  Vectorscope(Frame* frame, Window* parent, String name, VectorscopeHost& host, Streamer* streamer, RootElement* root,
              PhaseElement* phase);
  ~Vectorscope() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

  void onResults(Streamer* streamer, const std::vector<StreamerResult*>& batch);
  // The hosting area's periodic update: a start of playback clears.
  void onTransportTick();
  void clearDisplay();

  Signal<> rightClicked;

  // ---- Read access for the hosting area and tests --------------------------
  bool isTooSmall() const { return tooSmall_; }
  bool isCleared() const { return cleared_; }
  int plotWidth() const { return W_; }
  int plotHeight() const { return H_; }
  int intensityRows() const { return rows_; }
  int intensityColumns() const { return columns_; }
  // A cell of the intensity buffer; 0 outside it.
  float cell(int row, int column) const;
  int rowsPerCall() const { return rowsPerCall_; }
  float rowDecay() const { return rowDecay_; }
  int blockLength() const { return blockLength_; }
  float normalisationPeak() const { return normPeak_; }
  const std::shared_ptr<Native::DIBSection>& bitmap() const { return bitmap_; }
  // Clears that did their work.
  unsigned clearCount() const { return clears_; }

  const std::vector<float>& curve() const { return curve_; }
  const std::vector<float>& peakHold() const { return peakHold_; }
  const std::vector<float>& poweredCurve() const { return powered_; }
  const std::vector<double>& histogram() const { return histogram_; }
  const std::vector<double>& smoothedHistogram() const { return smoothed_; }
  const float* kernel() const { return kernel_; }
  float polarNormalisationLevel() const { return polarNormLevel_; }
  const Ormelin::RunningHanns<double>& smoothers() const { return smoothers_; }
  // The direction bin of a chunk's four levels (0 to 508).
  static int directionBin(float left, float right, float mid, float side);

  // ---- Steps of the intake and drawing -------------------------------------
  void plotLissajous(unsigned n, const float* const* data);
  void plotPolarSample(unsigned n, const float* const* data);
  void analysePolarLevel(unsigned n, const float* const* data);
  // The dot modes' cells into the bitmap (rows and columns it shares with
  // the intensity buffer).
  void convertIntensity(bool history, bool active);
  void drawLissajous(DrawContext& dc);
  void drawPolarSample(DrawContext& dc);
  void drawPolarLevel(DrawContext& dc);
  void drawPolarCurve(DrawContext& dc, const std::vector<float>& values, uint32_t color, bool filled);
  void drawPolarGrid(DrawContext& dc, AGGInlineRenderer& renderer);

 private:
  void construct(Streamer* streamer);
  unsigned mode() const;
  unsigned channelCount() const;
  // Rows per call and row decay for a block of n frames; D is the plot's
  // extent along the fade (H or W).
  void updateFade(unsigned n, int D, bool history);
  // Fades rows per call rows; false when the row cursor is outside the rows.
  bool fadeRows(bool history);
  // Clamps, tracks the decaying peak and auto-normalises one pair; true when
  // it clipped.
  bool condition(float& l, float& r, bool autoNormalise);
  void mark(int row, int column, bool clipped);
  // One level of a role over a chunk, by detection method.
  float detect(unsigned role, unsigned method, const float* x, unsigned m);

  std::unique_ptr<VectorscopeHost> ownedHost_;
  VectorscopeHost* host_ = nullptr;
  Streamer* streamer_ = nullptr;
  PhaseElement* phase_ = nullptr;
  RootElement* root_ = nullptr;
  bool wasPlaying_ = false;
  bool decayDirty_ = true;
  bool tooSmall_ = false;
  int W_ = 0, H_ = 0;
  std::shared_ptr<Native::DIBSection> bitmap_;
  int rowCursor_ = 0;
  int rowsPerCall_ = 0;
  unsigned lastBlockLength_ = 0;
  int blockLength_ = 0;
  float rowDecay_ = 0.5f;
  float normPeak_ = 0.25f;
  float normPeakDecay_ = 0.0f;
  std::vector<std::vector<float>> channelCopies_;
  std::vector<std::vector<float>> midSide_;
  int rows_ = 0, columns_ = 0;
  std::vector<float> intensity_;
  std::vector<float*> rowTable_;

  std::vector<float> curve_, peakHold_, powered_;
  std::vector<double> histogram_, smoothed_;
  float peakDecay_ = 0.0f, histogramDecay_ = 0.0f, holdDecay_ = 0.0f;
  float polarNormLevel_ = 1.0f, polarNormAttack_ = 0.0f, polarNormRelease_ = 0.0f;
  float peakDetectors_[4] = {};
  Ormelin::RunningHanns<double> smoothers_;
  std::vector<::DSP::Enveloper> envelopers_;
  float kernel_[9] = {};

  bool cleared_ = false;
  unsigned clears_ = 0;
  std::vector<float> xTable_, yTable_, scratch_;
  std::vector<float> polygonX_, polygonY_;
};

}  // namespace Varnel
}  // namespace UI
