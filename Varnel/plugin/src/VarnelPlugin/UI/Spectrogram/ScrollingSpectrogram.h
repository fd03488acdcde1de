#pragma once

// The metering plug-in's scrolling spectrogram: an OpenGL window that shows
// the recent short-time spectra of up to nine planes (8: the plug-in's own
// signal alone; 0 to 7: the planes of the shared-source mode, each fed by the
// own signal or by a tapped source), through one renderer at a time. Spectrum
// columns are placed on a time line shared by the planes and written into a
// ring of texture columns; the display tick paces the scrolling about 0.15 s
// behind the newest data. Settings live in the plug-in's elements. UI thread
// only; data-sink events that arrive elsewhere are posted to it.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/PerfLog.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/StreamingSpectrogram.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/TappedSources.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogramRenderer.h"
#include "app-frame/MeteringDataClient.h"
#include "dsp/meters/MeterDataRegistry.h"
#include "TsBase/Util/StreamSync.h"
#include "ui/core/OpenGLWindow.h"

class Plugin;

namespace DSP {
namespace HudState {
class HudState;
}
namespace Varnel {
class Varnel;
}
}  // namespace DSP

namespace UI {

class FreqScale;
class Menu;

inline namespace Varnel {

// A camera position of the 3D view.
struct SpectrogramCameraState {
  String name;
  float zoom = 0;
  float xTranslation = 0;
  float yTranslation = 0;
  float rotationAccum[4] = {};
  float rotationBase[4] = {};
};

class ScrollingSpectrogram : public NativeOpenGLWindow,
                             public ::DSP::Meter::MeterDataSinkEvents,
                             public SpectrogramRenderTarget {
 public:
  typedef Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram Meter;
  typedef Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult Result;
  typedef ::DSP::ElementImpl MeterElement;

  static constexpr unsigned kSinglePlane = 8;

  // registry: the shared metering data (not owned); null opens the bundle's.
  ScrollingSpectrogram(Frame* frame, Window* parent, ::DSP::Varnel::Varnel* global, Meter* ownMeter,
                       ::DSP::HudState::HudState* state, ::DSP::Meter::MeterDataRegistry* registry = nullptr);
  ~ScrollingSpectrogram() override;

  // The display tick, every 16 ms.
  void NonAudioTick();
  void setFrozen(bool frozen) { frozen_ = frozen; }
  bool isFrozen() const { return frozen_; }

  void setPlaneSource(unsigned plane, unsigned type, uint32_t source);
  unsigned getPlaneSourceType(unsigned plane) const;
  checked_value<int> getPlaneSourceId(unsigned plane);
  checked_value<String> getSourceName(uint32_t source);
  // The shared metering data the sources come from (null without it).
  ::DSP::Meter::MeterDataRegistry* getRegistry() const { return registry_; }
  bool isPlaneVisible(unsigned plane) const override;
  void setPlaneVisible(unsigned plane, bool visible);
  bool isPlaneFocused(unsigned plane) const;
  void setPlaneFocus(unsigned plane, bool value, bool keepOthers);
  uint32_t getPlaneColor(unsigned plane) const;
  void setPlaneColor(unsigned plane, checked_value<unsigned> color);
  bool isShowingSondrels() const override;
  unsigned get2DViewMode() const override;
  value_range<float> getTimeRange() const;
  bool hasRenderer() const { return renderer_ != nullptr; }
  bool isLayoutAnimating() const;
  FreqScale* getFreqScale() const { return freqScale_.get(); }
  void getRowExtents(std::vector<std::pair<float, float>>& rows) const;

  // Drawing target of the renderer.
  Rect getDrawingRect() const override { return getLocalRect(); }
  float getHistorySeconds() const override { return historySeconds_; }

  // History geometry (after updateHistoryGeometry).
  uint64_t getHistorySamples() const { return historySamples_; }
  unsigned getDecimation() const { return decimation_; }
  // The renderer's texture size, (-1, -1) without one.
  ScrollingSpectrogramRenderer::TextureSize getTextureSize() const;
  // The renderer (null without a context); its calls need the context.
  ScrollingSpectrogramRenderer* getRenderer() const { return renderer_.get(); }
  // Whether the host gave a crash guard.
  bool hasCrashGuard() const { return crashGuard_.valid(); }
  // Renderers that went while their context could not be made current, in
  // this process: their objects were left to that context's end.
  static int getAbandonedRenderers();
  // The colour map last stored for a plane (empty when none).
  std::vector<uint32_t> getPlaneColorMap(unsigned plane) const;

  // The results of a meter that feeds a plane (also the tapped sources').
  void onResults(MeterElement* meter, const std::vector<Result*>& results);
  void updateHistoryGeometry();

  Signal<ScrollingSpectrogram*> cameraChangedByUser;
  Signal<checked_value<float>, checked_value<float>, checked_value<float>> readoutChanged;
  Signal<int> sourceAdded;
  Signal<int> sourceRemoved;
  Signal<void> rendererCreated;
  Signal<void> sourcesChanged;
  Signal<void> planesChanged;
  Signal<void> frequencyScaleChanged;
  Signal<void> planeSourceChanged;

  // Moves the camera to a preset of the UI state in 500 ms; an index past
  // the list does nothing.
  void goToCameraPreset(unsigned index);
  bool isCameraAnimating() const { return animation_.running; }
  // The frequency-scale menu, while it is open.
  Menu* getFrequencyScaleMenu() const { return scaleMenu_.get(); }

  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  void renderGL(const Rect& dirty) override;
  void onReshape() override {}
  void onPrepareOpenGL() override;
  void onClearGLContext() override;
  void onBeforeMakeCurrent() override;
  void onAfterClearCurrent() override;

  // Bundle events (any thread): source added (0), removed (1), changed (2).
  void OnSinkNotification0(unsigned source) override;
  void OnSinkNotification1(unsigned source) override;
  void OnSinkNotification2(unsigned source) override;
  // The meter of an attached tapped source, or null.
  Meter* getSourceMeter(uint32_t source) const;

 protected:
  // The renderers, made with the context current.
  virtual std::unique_ptr<ScrollingSpectrogramRenderer> create2DRenderer();
  virtual std::unique_ptr<ScrollingSpectrogramRenderer> create3DRenderer();

 private:
  struct PlaneState {
    MeterElement* meter = nullptr;
    checked_value<uint32_t> streamId;
    checked_value<uint32_t> lastWriteTime;
    checked_value<int> writeColumn;
    int firstColumn = 0;
    bool notWrapped = false;
    std::vector<float> accumulated;
    checked_value<int64_t> accumulatedIndex;
  };
  // Makes the context current for its life when it was not; usable when a
  // context is current either way.
  class ContextScope {
   public:
    explicit ContextScope(ScrollingSpectrogram* w);
    ~ContextScope();
    bool usable() const { return usable_; }

   private:
    ScrollingSpectrogram* w_;
    bool made_ = false, usable_ = false;
  };
  struct Life {
    bool alive = true;
  };

  struct CameraAnimation {
    bool running = false;
    uint32_t startMs = 0;
    SpectrogramCameraState start, target;
  };

  void drawGL();
  // Camera and mouse.
  bool press(const Point& pt, bool right);
  bool release();
  void applyRotation();
  void commitRotation();
  void applyCameraState(const SpectrogramCameraState& s);
  SpectrogramCameraState currentCamera() const;
  void stepViewAnimation();
  void showFrequencyScaleMenu();
  void chooseFrequencyScale(unsigned type);
  // A parameter of the UI state (or of the own meter) set in its change
  // bracket; a value that is not finite is not written.
  void writeState(unsigned index, float value);
  void writeMeter(unsigned index, float value);
  void beginDragGesture();
  void endDragGesture();
  void createRenderer();
  void deleteRenderer();
  void rebuildRenderer();
  void applyView();
  void updateColorMaps();
  void setPlaneColorMap(unsigned plane, std::vector<uint32_t> map);
  void clearPlane(unsigned plane, bool keepFocus);
  checked_value<unsigned> findPlaneForSource(unsigned type, uint32_t source);
  void attachSource(unsigned plane, uint32_t source);
  void detachSource(uint32_t source);
  void addPlaneForMeter(unsigned plane, MeterElement* meter);
  void removePlaneForMeter(MeterElement* meter);
  String getSourceToken(uint32_t source);
  checked_value<uint32_t> findSourceByToken(const String& token);
  void onSourceAdded(uint32_t source);
  void onSourceRemoved(uint32_t source);
  void onSourceChanged(uint32_t source);
  void post(void (ScrollingSpectrogram::*handler)(uint32_t), uint32_t source);
  void applyMagScaleType();
  void obtainCrashGuard();
  unsigned hopSize() const;
  unsigned fftSize() const;
  float sampleRate() const;
  int hostTransportState() const;
  bool is2D() const;
  bool boolState(unsigned index) const;
  unsigned enumState(unsigned index) const;
  float floatState(unsigned index) const;

  ::DSP::Varnel::Varnel* global_;
  Meter* ownMeter_;
  ::DSP::HudState::HudState* state_;
  Plugin* plugin_ = nullptr;
  std::unique_ptr<FreqScale> freqScale_;
  StreamSync::StreamSyncManager timeline_;
  std::unique_ptr<SharedDataMux::Registry> bundle_;
  std::unique_ptr<::DSP::Meter::MeterDataRegistry> bridge_;
  ::DSP::Meter::MeterDataRegistry* registry_ = nullptr;
  checked_value<int> sinkHandle_;
  std::unique_ptr<Ormelin::DSP::Meter::TappedSources> tapped_;
  std::unique_ptr<ScrollingSpectrogramRenderer> renderer_;
  checked_value<int> crashGuard_;
  Util::PerfLog perfLog_;
  std::shared_ptr<Life> life_;

  std::map<MeterElement*, unsigned> meterToPlane_;
  std::map<unsigned, PlaneState> planes_;
  std::map<unsigned, std::vector<uint32_t>> colorMaps_;
  std::map<uint32_t, MeterElement*> sources_;
  bool singlePlane_ = false;
  bool frozen_ = false;

  uint64_t historySamples_ = 0;
  float historySeconds_ = 0;
  unsigned decimation_ = 1;
  checked_value<uint32_t> lastTick_;
  std::vector<float> zeros_, normalized_;

  CameraAnimation animation_;
  checked_value<Point> lastPoint_, pressPoint_;
  bool rightButton_ = false, notMoved_ = false, dragGesture_ = false;
  std::unique_ptr<Menu> scaleMenu_, scaleSubmenu_;
  std::vector<ScopedConnection> connections_;
};

}  // namespace Varnel
}  // namespace UI
