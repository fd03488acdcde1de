/*
 * Draws live spectrogram columns, from this plugin's own meter and from sources found in a
 * registry, as planes in an OpenGL view. Results from either route are placed on a shared
 * timeline, turned into a column index of a ring-shaped texture and written there. A periodic tick
 * then advances the timeline so that the picture scrolls smoothly behind the newest data, and
 * draws. Which planes exist is kept in the state's parameters, so a new renderer drops its
 * bookkeeping and refills it from them. Texture size and time span are derived again before
 * drawing and before writing results. Renderer work needs a usable context, so such steps open a
 * context scope first and give up without one.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"

#include <algorithm>
#include <cmath>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginInterface.h"
#include "TsBase/Util/Thread.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram2DRenderer.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram3DRenderer.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/SpectrogramColors.h"
#include "controller/Param.h"
#include "dsp/meters/SharedDataRegistryBridge.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/widgets/controls/Menu.h"

namespace UI {
inline namespace Varnel {

namespace {

using Hud = ::DSP::HudState::HudState;
using StreamingMeter = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram;

// Scroll speeds in history columns per second; "Max Info" has none.
const double kScrollSpeeds[5] = {500, 250, 100, 50, 10};
// This index lies one past the end of kScrollSpeeds, so updateHistoryGeometry must test for it
// before it indexes the table.
const unsigned kMaxInfo = 5;
struct Quality {
  unsigned columns, rows;
};
const Quality kQualities[3] = {{1024, 512}, {512, 128}, {256, 64}};

// The two roundings differ on exact halves: 2.5 becomes 3 here, but 2 in roundHalfEven under the
// default floating-point rounding mode.
int64_t roundHalfAway(double v) { return int64_t(std::round(v)); }
int64_t roundHalfEven(double v) { return int64_t(std::nearbyint(v)); }
// Floor rather than truncation keeps the answer at or above 0 for negative input too: -0.25 gives
// 0.75.
double fraction(double v) { return v - std::floor(v); }
// The % operator keeps the dividend's sign, so the sum and second % bring the result into 0 to m -
// 1: for -3 and 10 the steps are -3, 7, 7. m must be positive.
int64_t positiveModulo(int64_t a, int64_t m) { return ((a % m) + m) % m; }

}  // namespace

// ---- Context scope ----------------------------------------------------------

ScrollingSpectrogram::ContextScope::ContextScope(ScrollingSpectrogram* w) : w_(w) {
  Native::OpenGLView* view = w->getView();
  if (!view || !view->hasContext()) return;
  // Scopes nest: NonAudioTick holds one while drawGL opens another. made_ keeps what makeCurrent
  // answered and decides whether the destructor clears the context, while usable_ asks the view
  // itself. A scope can therefore be usable without being the one that has to clear.
  made_ = w->makeCurrent();
  usable_ = view->isContextCurrent();
}

ScrollingSpectrogram::ContextScope::~ContextScope() {
  if (made_) w_->clearCurrent();
}

// ---- Construction -----------------------------------------------------------

ScrollingSpectrogram::ScrollingSpectrogram(Frame* frame, Window* parent, ::DSP::Varnel::Varnel* global,
                                           Meter* ownMeter, Hud* state, ::DSP::Meter::MeterDataRegistry* registry)
    : NativeOpenGLWindow(frame, parent, String("ScrollingSpectrogram")),
      global_(global),
      ownMeter_(ownMeter),
      state_(state),
      life_(std::make_shared<Life>()) {
  // The host need not be a Plugin. The cast then leaves plugin_ null, and the transport state
  // reads as 0 and the crash guard is not used.
  if (global_) plugin_ = dynamic_cast<Plugin*>(global_->GetHost());
  const float sr = sampleRate();
  freqScale_.reset(new FreqScale(String("Scrolling Spectrogram 2D Frequency Scale"), true));
  freqScale_->laneCount = 1;
  // Half the sample rate must lie above the lower bound of 20, or the range would be empty or
  // inverted. At 48000 the limits are 20 and 24000; without global_ the rate is 0 and no limits
  // are set.
  if (sr > 40.0f) {
    const value_range<float> range(20.0f, sr / 2.0f);
    freqScale_->setLimits(range);
    freqScale_->setRange(range, true);
    freqScale_->setDefaults(range);
  }
  // The tolerance is two seconds in samples, 96000 at a rate of 48000.
  timeline_.SetGapTolerance(int64_t(2.0 * double(sr)));
  obtainCrashGuard();

  if (ownMeter_) {
    // The handler is connected before delivery starts, so the first results already have a
    // receiver.
    ownMeter_->resultSignal.connect(this, [this](StreamingMeter* meter, const std::vector<Result*>& results) {
      onResults(meter, results);
    });
    ownMeter_->StartDelivery();
  }

  if (registry) {
    registry_ = registry;
  } else {
    bundle_.reset(new SharedDataMux::Registry(SharedDataMux::kRegistryName));
    bridge_.reset(new ::DSP::Meter::SharedDataRegistryBridge<SharedDataMux::Registry, SharedDataMux::DataSink,
                                                              SharedDataMux::DataSinkSubscriber>(*bundle_));
    // registry_ may point into bridge_, which itself refers to *bundle_. That fixes the teardown
    // order in the destructor. With an invalid bundle there is no registry to use, which is why
    // later code tests registry_.
    if (bundle_->IsValid()) registry_ = bridge_.get();
  }
  // Tapped meters share onResults with the own meter; the meter pointer is what tells it which
  // plane to fill.
  tapped_.reset(new Ormelin::DSP::Meter::TappedSources(
      registry_, ownMeter_, [this](StreamingMeter* meter, const std::vector<Result*>& results) {
        onResults(meter, results);
      }));
  if (registry_) {
    const checked_value<uint32_t> handle = registry_->RegisterSink(this);
    if (handle.valid()) sinkHandle_ = int(handle.get());
  }
  sourcesChanged();

  // Parameter reactions.
  auto onFloat = [this](::DSP::ElementImpl* element, const char* name, void (ScrollingSpectrogram::*reaction)()) {
    // A missing element or parameter simply leaves that reaction unconnected.
    if (!element) return;
    if (Controller::FloatParam* p = element->GetFloatController(String(name)))
      p->valueChanged.connect(this, [this, reaction](const float&) { (this->*reaction)(); });
  };
  auto onEnum = [this](::DSP::ElementImpl* element, const String& name, std::function<void()> reaction) {
    if (!element) return;
    if (Controller::EnumParam* p = element->GetEnumController(name))
      p->valueChanged.connect(this, [reaction](const unsigned&) { reaction(); });
  };
  auto onBool = [this](::DSP::ElementImpl* element, const String& name, std::function<void()> reaction) {
    if (!element) return;
    if (Controller::BoolParam* p = element->GetBoolController(name))
      p->valueChanged.connect(this, [reaction](const bool&) { reaction(); });
  };
  onFloat(ownMeter_, "Spectrogram Zoom", &ScrollingSpectrogram::applyView);
  onFloat(ownMeter_, "Spectrogram Height", &ScrollingSpectrogram::applyView);
  onFloat(ownMeter_, "Spectrogram History Length", &ScrollingSpectrogram::updateHistoryGeometry);
  const auto fftReaction = [this](unsigned index) {
    return [this, index] {
      (void)index;
      // The settings are copied before the rebuild, because createRenderer detaches the tapped
      // sources and attaches them again.
      tapped_->copyFFTSettings();
      rebuildRenderer();
    };
  };
  onEnum(ownMeter_, String("Spectrogram FFT Size"), fftReaction(StreamingMeter::kFFTSize));
  onEnum(ownMeter_, String("Spectrogram FFT Overlap"), fftReaction(StreamingMeter::kFFTOverlap));
  const auto scrollSpeed = [this] {
    // The scroll speed shapes the history in 2D only; in 3D the history length parameter does.
    if (is2D() && renderer_) updateHistoryGeometry();
    updateColorMaps();
  };
  onEnum(state_, String("Spectrogram Scroll Speed"), scrollSpeed);
  onEnum(state_, String("Spectrogram Color Scheme"), [this] { updateColorMaps(); });
  if (global_) global_->PlaneColoursRestored().connect(this, [this] { updateColorMaps(); });
  const auto sondrels = [this] {
    if (!renderer_) return;
    // Changing between one plane and several needs a full rebuild, since createRenderer is where
    // the set of planes is chosen. Without a renderer there is nothing to do: the next one reads
    // the parameter itself.
    rebuildRenderer();
    updateColorMaps();
  };
  onBool(state_, String("Spectrogram Showing Sondrels"), sondrels);
  const auto quality = [this] {
    setMultisample(enumState(Hud::kRenderQuality) == 0);
    if (renderer_) updateHistoryGeometry();
  };
  onEnum(state_, String("Spectrogram 3D Render Quality"), quality);
  const auto dimension = [this] {
    if (renderer_) rebuildRenderer();
  };
  onBool(state_, String("Spectrogram Is 2D"), dimension);
  // Translation and rotation reach the renderer through the colour maps' path: updateColorMaps
  // stores each map with setPlaneColorMap, which calls applyView, and that pushes rotation and
  // translation along with the maps.
  for (const char* name : {"Spectrogram X Translation", "Spectrogram Y Translation"})
    onFloat(state_, name, &ScrollingSpectrogram::updateColorMaps);
  for (unsigned a = 0; a < 4; ++a) {
    onFloat(state_, String("Spectrogram Rotation Accum %1").Arg(a).CStr(), &ScrollingSpectrogram::updateColorMaps);
    onFloat(state_, String("Spectrogram Rotation Base %1").Arg(a).CStr(), &ScrollingSpectrogram::updateColorMaps);
  }
  onEnum(state_, String("Spectrogram 2D View"), [this] { updateColorMaps(); });
  onEnum(state_, String("Spectrogram Mag Scale Type"), [this] { applyMagScaleType(); });

  // The reactions run once by hand to take over the current parameter values. Steps that need a
  // renderer return early while there is none, but the colour maps are built and kept in
  // colorMaps_, from which applyView later gives them to a renderer.
  applyView();
  fftReaction(StreamingMeter::kFFTSize)();
  fftReaction(StreamingMeter::kFFTOverlap)();
  scrollSpeed();
  updateColorMaps();
  sondrels();
  quality();
  updateColorMaps();
  dimension();
  applyMagScaleType();
}

ScrollingSpectrogram::~ScrollingSpectrogram() {
  // Cleared first, so that a notification still queued by post finds the flag down and does not
  // touch this object.
  life_->alive = false;
  endDragGesture();
  scaleSubmenu_.reset();
  scaleMenu_.reset();
  // The renderer goes while the view and its context still exist. The detaching below then finds
  // no renderer and makes no renderer calls.
  deleteRenderer();
  // The ids are copied because detachSource erases from sources_, which would invalidate an
  // iterator over it.
  std::vector<uint32_t> attached;
  for (const auto& entry : sources_) attached.push_back(entry.first);
  for (uint32_t id : attached) detachSource(id);
  sources_.clear();
  tapped_.reset();
  if (ownMeter_) ownMeter_->StopDelivery();
  // The sink must leave the registry before bridge_ is reset, since registry_ may point to that
  // very object.
  if (sinkHandle_.valid() && registry_) registry_->UnregisterSink(uint32_t(sinkHandle_.get()));
  bridge_.reset();
  bundle_.reset();
  destroyView();
}

// ---- Settings -----------------------------------------------------------------

bool ScrollingSpectrogram::boolState(unsigned index) const {
  return state_ && state_->GetBoolParam(::DSP::kUIThread, index);
}
// Without a state the getters answer 0 or false, so getPlaneSourceType reads as "no source" and
// code behind a nonzero type may use state_ untested.
unsigned ScrollingSpectrogram::enumState(unsigned index) const {
  return state_ ? state_->GetEnumParam(::DSP::kUIThread, index) : 0;
}
float ScrollingSpectrogram::floatState(unsigned index) const {
  return state_ ? state_->GetFloatParam(::DSP::kUIThread, index) : 0.0f;
}
bool ScrollingSpectrogram::is2D() const { return boolState(Hud::kSpectrogramIs2D); }
bool ScrollingSpectrogram::isShowingSondrels() const { return boolState(Hud::kShowingSondrels); }
unsigned ScrollingSpectrogram::get2DViewMode() const { return enumState(Hud::kSpectrogram2DView); }

float ScrollingSpectrogram::sampleRate() const { return global_ ? global_->GetSampleRate() : 0.0f; }

unsigned ScrollingSpectrogram::fftSize() const {
  if (!ownMeter_) return 0;
  // A parameter value above 4 reads entry 4 instead of running past the table; hopSize clamps its
  // index to 5 in the same way.
  return StreamingMeter::kFFTSizes[std::min(4u, ownMeter_->GetEnumParam(::DSP::kUIThread, StreamingMeter::kFFTSize))];
}

unsigned ScrollingSpectrogram::hopSize() const {
  if (!ownMeter_) return 0;
  const double overlap =
      StreamingMeter::kOverlaps[std::min(5u, ownMeter_->GetEnumParam(::DSP::kUIThread, StreamingMeter::kFFTOverlap))];
  // The hop is the part of the window that does not overlap: with a size of 2048 and an overlap of
  // 0.75 it is 512 samples. Rounding absorbs the small error of the floating-point product. 0
  // means there is no usable hop, and callers that divide by it must test for that.
  return unsigned(std::lround(double(fftSize()) * (1.0 - overlap)));
}

int ScrollingSpectrogram::hostTransportState() const {
  return plugin_ ? plugin_->getHostTransportState() : 0;
}

value_range<float> ScrollingSpectrogram::getTimeRange() const {
  // In 2D this is the history in seconds. In 3D it is a fixed inverted pair, 1 down to 0, that
  // does not follow the history length.
  return is2D() ? value_range<float>(0.0f, historySeconds_) : value_range<float>(1.0f, 0.0f);
}

bool ScrollingSpectrogram::isLayoutAnimating() const { return is2D() && renderer_ && renderer_->isLayoutAnimating(); }

void ScrollingSpectrogram::getRowExtents(std::vector<std::pair<float, float>>& rows) const {
  rows.clear();
  if (renderer_) renderer_->getRowExtents(rows);
}

ScrollingSpectrogramRenderer::TextureSize ScrollingSpectrogram::getTextureSize() const {
  return renderer_ ? renderer_->getTextureSize() : ScrollingSpectrogramRenderer::TextureSize(-1, -1);
}

std::vector<uint32_t> ScrollingSpectrogram::getPlaneColorMap(unsigned plane) const {
  const auto it = colorMaps_.find(plane);
  return it == colorMaps_.end() ? std::vector<uint32_t>() : it->second;
}

void ScrollingSpectrogram::applyMagScaleType() {
  if (!renderer_) return;
  ContextScope scope(this);
  if (!scope.usable()) return;
  const auto type = FreqScaleType(enumState(Hud::kMagScaleType));
  // In 2D two scales must agree, the one held here and the renderer's own. createRenderer repeats
  // this for a new renderer, which would otherwise not know the chosen type.
  if (is2D()) {
    freqScale_->setScaleType(type);
    if (FreqScale* own = renderer_->getFreqScale()) own->setScaleType(type);
  }
  const float sr = sampleRate();
  renderer_->setSpectrumFormat(fftSize(), uint64_t(double(historySeconds_) * double(sr)), uint32_t(type), sr);
}

// ---- Renderer -------------------------------------------------------------------

void ScrollingSpectrogram::onPrepareOpenGL() { createRenderer(); }

void ScrollingSpectrogram::onClearGLContext() { deleteRenderer(); }

namespace {
// Counts the renderers given up without a usable context, across all instances in the process.
int abandonedRenderers = 0;  // UI thread only
}  // namespace

int ScrollingSpectrogram::getAbandonedRenderers() { return abandonedRenderers; }

// With the context current; without it the renderer's objects must not be
// deleted in whatever other context is current: they go with their own.
void ScrollingSpectrogram::deleteRenderer() {
  if (!renderer_) return;
  ContextScope scope(this);
  if (!scope.usable()) {
    // The renderer has to be told before reset runs its destructor, which is where it would
    // otherwise release its objects.
    renderer_->abandonContext();
    ++abandonedRenderers;
  }
  renderer_.reset();
}

// Replaces an existing renderer and does nothing when there is none; the first one comes from
// onPrepareOpenGL. The scope spans both steps, so the old renderer is destroyed and the new one
// built in the same context. If that context is unusable, the old renderer stays.
void ScrollingSpectrogram::rebuildRenderer() {
  if (!renderer_) return;
  ContextScope scope(this);
  if (!scope.usable()) return;
  renderer_.reset();
  createRenderer();
}

std::unique_ptr<ScrollingSpectrogramRenderer> ScrollingSpectrogram::create2DRenderer() {
  return std::unique_ptr<ScrollingSpectrogramRenderer>(new ScrollingSpectrogram2DRenderer());
}

std::unique_ptr<ScrollingSpectrogramRenderer> ScrollingSpectrogram::create3DRenderer() {
  return std::unique_ptr<ScrollingSpectrogramRenderer>(new ScrollingSpectrogram3DRenderer(this));
}

void ScrollingSpectrogram::createRenderer() {
  ContextScope scope(this);
  if (!scope.usable()) return;
  std::unique_ptr<ScrollingSpectrogramRenderer> next;
  if (is2D())
    next = create2DRenderer();
  else
    next = create3DRenderer();
  renderer_ = std::move(next);
  // The records hold only stream ids, so the streams have to be removed from the timeline before
  // the records are cleared, or nothing could name them any more.
  for (auto& entry : planes_)
    if (entry.second.streamId.valid()) timeline_.RemoveStream(entry.second.streamId.get());
  planes_.clear();
  meterToPlane_.clear();
  singlePlane_ = false;
  // tapped_ is called directly because the class's own detachSource would erase from sources_
  // during this loop. It also has no plane to remove, as the plane maps are already empty.
  for (const auto& entry : sources_) tapped_->detachSource(entry.first);
  sources_.clear();
  if (!renderer_) return;
  applyView();
  invalidate();
  if (isShowingSondrels()) {
    for (unsigned i = 0; i < Hud::kPlaneCount; ++i) {
      const unsigned type = getPlaneSourceType(i);
      if (type == 0) continue;
      checked_value<uint32_t> source;
      if (type == 1) {
        source = findSourceByToken(state_->GetPlaneSourceName(i));
        // A plane whose source is not present keeps its type and token in the state. When that
        // source is reported as changed later, onSourceChanged finds the plane by the token and
        // attaches it.
        if (!source.valid()) continue;
      }
      // Source, focus and colour are read before setPlaneSource, which first clears the plane and
      // with it the stored token. Focus survives that clearing because setPlaneSource asks
      // clearPlane to keep it.
      const bool focus = isPlaneFocused(i);
      const uint32_t color = getPlaneColor(i);
      setPlaneSource(i, type, type == 1 ? source.get() : 0);
      setPlaneFocus(i, focus, true);
      // This marks the colour as custom even if it came from the default, so getPlaneColor answers
      // the stored one from here on.
      if (global_) global_->SetPlaneColour(i, color, true);
      updateColorMaps();
    }
  } else {
    addPlaneForMeter(kSinglePlane, ownMeter_);
    // Set before updateColorMaps below, which adds the colour scheme's map for the single plane
    // only when this flag is up.
    singlePlane_ = true;
    applyView();
  }
  updateColorMaps();
  updateHistoryGeometry();
  if (is2D()) {
    const auto type = FreqScaleType(enumState(Hud::kMagScaleType));
    freqScale_->setScaleType(type);
    if (FreqScale* own = renderer_->getFreqScale()) own->setScaleType(type);
  }
  rendererCreated();
  planesChanged();
}

// Pushes the complete view state instead of the one value that changed, so it can be called after
// any change and also fills a new renderer. It runs often: one updateColorMaps calls it once per
// plane.
void ScrollingSpectrogram::applyView() {
  if (!renderer_) return;
  ContextScope scope(this);
  if (!scope.usable()) return;
  applyRotation();
  if (ownMeter_) {
    renderer_->setZoom(ownMeter_->GetFloatParam(::DSP::kUIThread, StreamingMeter::kZoom));
    renderer_->setHeight(ownMeter_->GetFloatParam(::DSP::kUIThread, StreamingMeter::kHeight));
  }
  for (const auto& entry : colorMaps_) renderer_->setColorMap(entry.first, entry.second);
  renderer_->setTranslation(floatState(Hud::kXTranslation), floatState(Hud::kYTranslation));
}

// ---- Colours ----------------------------------------------------------------------

uint32_t ScrollingSpectrogram::getPlaneColor(unsigned plane) const {
  if (plane >= Hud::kPlaneCount) return 0;
  if (global_) {
    const auto stored = global_->GetPlaneColour(plane);
    if (stored.custom) return stored.colour;
  }
  return SpectrogramColors::defaultPlaneColor(plane);
}

void ScrollingSpectrogram::setPlaneColor(unsigned plane, checked_value<unsigned> color) {
  if (plane >= Hud::kPlaneCount || !global_) return;
  // An invalid colour is stored as 0 with the custom flag down, which returns the plane to its
  // default colour.
  global_->SetPlaneColour(plane, color.valid() ? color.get() : 0u, color.valid());
  updateColorMaps();
}

void ScrollingSpectrogram::updateColorMaps() {
  bool someFocused = false;
  for (unsigned i = 0; i < Hud::kPlaneCount; ++i) someFocused = someFocused || isPlaneFocused(i);
  for (unsigned i = 0; i < Hud::kPlaneCount; ++i) {
    const auto stored = global_ ? global_->GetPlaneColour(i) : ::DSP::Varnel::Varnel::PlaneColour();
    const SpectrogramColors::Hsl hsl = SpectrogramColors::toHsl(stored.colour);
    double saturation = stored.custom ? hsl.saturation : 0.5;
    // While some plane has the focus, the others lose their saturation and turn grey, whether
    // their colour is custom or not. The hue is still passed on, and colour returns when the focus
    // is gone.
    if (someFocused && !isPlaneFocused(i)) saturation = 0.0;
    // The default hue is a share of the full circle and is scaled to degrees to match toHsl's hue:
    // 0.25 becomes 90.
    const double hue = stored.custom ? hsl.hue : SpectrogramColors::defaultPlaneHue(i) * 360.0;
    setPlaneColorMap(i, SpectrogramColors::buildPlaneGradient(hue, saturation));
  }
  if (singlePlane_) setPlaneColorMap(kSinglePlane, SpectrogramColors::schemeColorMap(enumState(Hud::kColorScheme)));
}

void ScrollingSpectrogram::setPlaneColorMap(unsigned plane, std::vector<uint32_t> map) {
  colorMaps_[plane] = std::move(map);
  applyView();
}

// ---- Planes and sources --------------------------------------------------------------

unsigned ScrollingSpectrogram::getPlaneSourceType(unsigned plane) const {
  return plane < Hud::kPlaneCount ? enumState(Hud::kPlaneSourceType + plane) : 0;
}

bool ScrollingSpectrogram::isPlaneVisible(unsigned plane) const {
  return plane < Hud::kPlaneCount && boolState(Hud::kPlaneIsVisible + plane);
}

void ScrollingSpectrogram::setPlaneVisible(unsigned plane, bool visible) {
  if (plane >= Hud::kPlaneCount || !state_) return;
  // Visibility is only a parameter here. onResults does not look at it, so a hidden plane goes on
  // receiving columns.
  state_->SetBoolParam(::DSP::kUIThread, Hud::kPlaneIsVisible + plane, visible);
  updateColorMaps();
}

bool ScrollingSpectrogram::isPlaneFocused(unsigned plane) const {
  return plane < Hud::kPlaneCount && boolState(Hud::kPlaneIsFocus + plane);
}

void ScrollingSpectrogram::setPlaneFocus(unsigned plane, bool value, bool keepOthers) {
  if (plane >= Hud::kPlaneCount || !state_) return;
  if (!keepOthers) {
    // The focus count is taken before any write, since the writes change what isPlaneFocused
    // answers. With two or more planes focused, the call leaves the given plane as the sole
    // focused one whatever value says: with 0 and 2 focused, a call for 2 leaves just 2. Otherwise
    // the given plane takes value and the rest lose the focus.
    unsigned focused = 0;
    for (unsigned i = 0; i < Hud::kPlaneCount; ++i) focused += isPlaneFocused(i) ? 1 : 0;
    for (unsigned i = 0; i < Hud::kPlaneCount; ++i) {
      const bool next = focused >= 2 ? i == plane : (i == plane && value);
      state_->SetBoolParam(::DSP::kUIThread, Hud::kPlaneIsFocus + i, next);
    }
  }
  updateColorMaps();
}

void ScrollingSpectrogram::setPlaneSource(unsigned plane, unsigned type, uint32_t source) {
  if (plane >= Hud::kPlaneCount || !state_ || type > 2) return;
  if (type != 0) {
    const checked_value<unsigned> other = findPlaneForSource(type, source);
    // A source may feed one plane at a time, so another plane showing it is cleared first. The
    // plane's own former source goes next, with its focus kept, because the plane stays in use.
    if (other.valid() && other.get() != plane) clearPlane(other.get(), false);
    if (getPlaneSourceType(plane) != 0) clearPlane(plane, true);
    if (type == 1) {
      attachSource(plane, source);
      state_->SetEnumParam(::DSP::kUIThread, Hud::kPlaneSourceType + plane, 1);
      state_->SetBoolParam(::DSP::kUIThread, Hud::kPlaneIsVisible + plane, true);
      // The token is stored rather than the id, so findSourceByToken can match it later against
      // whatever sources are present then.
      state_->SetPlaneSourceName(plane, getSourceToken(source));
      applyView();
    } else if (source == 0) {
      addPlaneForMeter(plane, ownMeter_);
      state_->SetEnumParam(::DSP::kUIThread, Hud::kPlaneSourceType + plane, 2);
      state_->SetBoolParam(::DSP::kUIThread, Hud::kPlaneIsVisible + plane, true);
      state_->SetPlaneSourceName(plane, String());
      applyView();
    }
  } else {
    clearPlane(plane, false);
  }
  updateColorMaps();
  if (isShowingSondrels()) planeSourceChanged();
}

// For type 2 the source argument is ignored, as there is only one own meter. Type 1 reads state_
// untested, so callers have to check it first.
checked_value<unsigned> ScrollingSpectrogram::findPlaneForSource(unsigned type, uint32_t source) {
  for (unsigned i = 0; i < Hud::kPlaneCount; ++i) {
    if (type == 2 && getPlaneSourceType(i) == 2) return i;
    if (type == 1) {
      const checked_value<uint32_t> id = findSourceByToken(state_->GetPlaneSourceName(i));
      if (id.valid() && id.get() == source) return i;
    }
  }
  return checked_value<unsigned>();
}

// Type and token are read before the parameters are reset below, because the token is the way to
// the attached source. state_ must not be null.
void ScrollingSpectrogram::clearPlane(unsigned plane, bool keepFocus) {
  const unsigned type = getPlaneSourceType(plane);
  if (type == 1) {
    const checked_value<uint32_t> id = findSourceByToken(state_->GetPlaneSourceName(plane));
    if (id.valid()) detachSource(id.get());
  } else if (type == 2) {
    // The own meter may feed this plane only; the plane map knows which.
    for (auto it = meterToPlane_.begin(); it != meterToPlane_.end(); ++it) {
      if (it->second == plane) {
        removePlaneForMeter(it->first);
        // The loop has to stop here: removePlaneForMeter erased the entry that the iterator points
        // to.
        break;
      }
    }
    applyView();
  }
  state_->SetEnumParam(::DSP::kUIThread, Hud::kPlaneSourceType + plane, 0);
  state_->SetPlaneSourceName(plane, String());
  state_->SetBoolParam(::DSP::kUIThread, Hud::kPlaneIsVisible + plane, false);
  if (!keepFocus) setPlaneFocus(plane, false, false);
  updateColorMaps();
}

void ScrollingSpectrogram::attachSource(unsigned plane, uint32_t source) {
  // Detaching first makes a repeated attach start afresh, with a new stream for the plane. An id
  // that is not attached passes through detachSource without effect.
  detachSource(source);
  StreamingMeter* meter = tapped_->attachSource(source);
  if (!meter) return;  // no rate or no channels: nothing to show
  sources_[source] = meter;
  // Without a renderer the source is recorded but gets no plane. createRenderer drops such entries
  // and attaches again from the stored tokens.
  if (renderer_) {
    addPlaneForMeter(plane, meter);
    applyView();
  }
}

void ScrollingSpectrogram::detachSource(uint32_t source) {
  const auto it = sources_.find(source);
  if (it == sources_.end()) return;
  // The plane is removed in the callback, where tapped_ hands over the meter that serves as the
  // key in meterToPlane_.
  tapped_->detachSource(source, [this](StreamingMeter* meter) {
    if (renderer_) removePlaneForMeter(meter);
  });
  applyView();
  sources_.erase(source);
}

ScrollingSpectrogram::Meter* ScrollingSpectrogram::getSourceMeter(uint32_t source) const {
  return tapped_ ? tapped_->getMeter(source) : nullptr;
}

void ScrollingSpectrogram::addPlaneForMeter(unsigned plane, MeterElement* meter) {
  if (!renderer_ || !meter) return;
  ContextScope scope(this);
  if (!scope.usable()) return;
  // A meter feeds one plane: its earlier plane goes first.
  const auto known = meterToPlane_.find(meter);
  if (known != meterToPlane_.end() && known->second != plane) removePlaneForMeter(meter);
  renderer_->addPlane(plane);
  meterToPlane_[meter] = plane;
  PlaneState& record = planes_[plane];
  // The plane may already have a stream, from another meter or an earlier attach. It is removed
  // and the record reset, so that no old write column or accumulated values carry over to the new
  // meter.
  if (record.streamId.valid()) timeline_.RemoveStream(record.streamId.get());
  record = PlaneState();
  record.meter = meter;
  record.streamId = timeline_.CreateStream();
}

void ScrollingSpectrogram::removePlaneForMeter(MeterElement* meter) {
  const auto it = meterToPlane_.find(meter);
  if (!renderer_ || it == meterToPlane_.end()) return;
  ContextScope scope(this);
  const unsigned plane = it->second;
  // Without a usable context just the renderer's plane is left alone. The bookkeeping still goes,
  // and onResults then ignores the meter because it has no entry.
  if (scope.usable()) renderer_->removePlane(plane);
  const auto record = planes_.find(plane);
  if (record != planes_.end()) {
    if (record->second.streamId.valid()) timeline_.RemoveStream(record->second.streamId.get());
    planes_.erase(record);
  }
  meterToPlane_.erase(it);
}

String ScrollingSpectrogram::getSourceToken(uint32_t source) {
  if (!registry_) return String();
  const auto properties = registry_->GetProperties(source);
  const auto it = properties.find(String("SerializationToken"));
  return it == properties.end() ? String() : it->second;
}

checked_value<String> ScrollingSpectrogram::getSourceName(uint32_t source) {
  if (registry_) {
    const std::vector<uint32_t> present = registry_->GetSources();
    if (std::find(present.begin(), present.end(), source) != present.end()) {
      const auto properties = registry_->GetProperties(source);
      const auto it = properties.find(String("Name"));
      if (it != properties.end()) return it->second;
    }
  }
  // Reached for a source that is not listed or has no name: source 7 becomes "Sondrel [7]".
  return String("Sondrel [%1]").Arg(source);
}

checked_value<uint32_t> ScrollingSpectrogram::findSourceByToken(const String& token) {
  // getSourceToken answers an empty token for a source without that property. Without this test,
  // the empty name of a cleared plane would match such a source.
  if (token.IsEmpty() || !registry_) return checked_value<uint32_t>();
  for (uint32_t id : registry_->GetSources())
    if (getSourceToken(id) == token) return id;
  return checked_value<uint32_t>();
}

checked_value<int> ScrollingSpectrogram::getPlaneSourceId(unsigned plane) {
  if (plane >= Hud::kPlaneCount || !state_) return checked_value<int>();
  const checked_value<uint32_t> id = findSourceByToken(state_->GetPlaneSourceName(plane));
  return id.valid() ? checked_value<int>(int(id.get())) : checked_value<int>();
}

// ---- Bundle events ---------------------------------------------------------------------

void ScrollingSpectrogram::post(void (ScrollingSpectrogram::*handler)(uint32_t), uint32_t source) {
  if (Util::Thread::IsMainThread()) {
    (this->*handler)(source);
    return;
  }
  // The closure owns a share of the flag, so it can test the flag after this window is gone. Test
  // and call need no lock as long as the window is destroyed on the main thread as well.
  std::shared_ptr<Life> life = life_;
  Native::postToMainThread([this, life, handler, source] {
    if (life->alive) (this->*handler)(source);
  });
}

void ScrollingSpectrogram::OnSinkNotification0(unsigned source) { post(&ScrollingSpectrogram::onSourceAdded, source); }
void ScrollingSpectrogram::OnSinkNotification1(unsigned source) {
  post(&ScrollingSpectrogram::onSourceRemoved, source);
}
void ScrollingSpectrogram::OnSinkNotification2(unsigned source) {
  post(&ScrollingSpectrogram::onSourceChanged, source);
}

void ScrollingSpectrogram::onSourceAdded(uint32_t source) { sourceAdded(int(source)); }

void ScrollingSpectrogram::onSourceRemoved(uint32_t source) {
  // Detached by id first, because the token lookups below depend on the registry still listing the
  // source. If it does not, the plane keeps its token and can be attached again when the source
  // returns.
  detachSource(source);
  for (unsigned i = 0; i < Hud::kPlaneCount; ++i) {
    if (getPlaneSourceType(i) != 1) continue;
    const checked_value<uint32_t> id = findSourceByToken(state_->GetPlaneSourceName(i));
    if (id.valid() && id.get() == source) clearPlane(i, false);
  }
  sourceRemoved(int(source));
}

void ScrollingSpectrogram::onSourceChanged(uint32_t source) {
  sourcesChanged();
  for (unsigned i = 0; i < Hud::kPlaneCount; ++i) {
    if (getPlaneSourceType(i) != 1) continue;
    const checked_value<uint32_t> id = findSourceByToken(state_->GetPlaneSourceName(i));
    // Setting the same source again clears and reattaches the plane, so its meter and stream are
    // renewed for the changed source.
    if (id.valid() && id.get() == source) setPlaneSource(i, 1, source);
  }
  planesChanged();
}

// ---- Crash guard ---------------------------------------------------------------------------

void ScrollingSpectrogram::obtainCrashGuard() {
  Plugin* plugin = plugin_;
  if (!plugin) return;
  // request.domain will point into this string, so it has to outlive the host call.
  const std::string domain = plugin->GetPreferences().GetDomain().CStr();
  PluginCrashGuardRequest request{};
  request.domain = domain.c_str();
  request.key = "OpenGLFailed";
  try {
    if (plugin->CallHost(kHostCrashGuardCreate, kPluginUISlot, &request) != kPluginDone) return;
  } catch (...) {
    return;
  }
  // A value that fits in 32 bits counts as no guard; otherwise the low 32 bits are kept as the id.
  // 0x100000007 gives 7, while a plain 7 gives none.
  if (request.guard > 0xFFFFFFFFull) crashGuard_ = int(uint32_t(request.guard & 0xFFFFFFFFull));
}

// Arming comes before the context is made current and disarming after it is cleared, so a crash
// during the work in between leaves the guard armed. Both sides skip the call when no guard was
// obtained, and drawing goes on without one.
void ScrollingSpectrogram::onBeforeMakeCurrent() {
  if (!crashGuard_.valid() || !plugin_) return;
  uint32_t id = uint32_t(crashGuard_.get());
  plugin_->CallHost(kHostCrashGuardArm, kPluginUISlot, &id);
}

void ScrollingSpectrogram::onAfterClearCurrent() {
  if (!crashGuard_.valid() || !plugin_) return;
  uint32_t id = uint32_t(crashGuard_.get());
  plugin_->CallHost(kHostCrashGuardDisarm, kPluginUISlot, &id);
}

// ---- History ---------------------------------------------------------------------------------

void ScrollingSpectrogram::updateHistoryGeometry() {
  if (!renderer_) return;
  const double sr = sampleRate();
  const unsigned hop = hopSize();
  if (sr <= 0.0 || hop == 0) return;
  int64_t columns = 0, rows = 0;
  unsigned d = 1;
  double seconds = 0;
  if (is2D()) {
    const int width = getWidth(), height = getHeight();
    const double rate = sr / double(hop);
    const unsigned speed = enumState(Hud::kScrollSpeed);
    // f is the number of result columns per screen column. At 48000 with a hop of 512 there are
    // 93.75 results a second; a speed of 100 gives f = 0.9375, so a view 800 wide needs 750
    // texture columns and shows 8 seconds.
    const double f = speed >= kMaxInfo ? 1.0 : rate / kScrollSpeeds[speed];
    if (f <= 1.0) {
      columns = roundHalfAway(double(width) * f);
      seconds = double(width) * f / rate;
    } else {
      // With more results than pixels, a whole number of them shares one texture column. At a
      // speed of 10, f is 9.375 and d is 9. The seconds are computed from d, not f, so the time
      // range matches what the texture holds: 800 * 9 / 93.75 = 76.8.
      d = unsigned(std::max<int64_t>(1, roundHalfEven(f)));
      columns = width;
      seconds = double(width) * double(d) / rate;
    }
    rows = height;
  } else {
    seconds = ownMeter_ ? ownMeter_->GetFloatParam(::DSP::kUIThread, StreamingMeter::kHistoryLength) : 0.0f;
    const int64_t n = int64_t(seconds * sr / double(hop));
    const Quality q = kQualities[std::min(2u, enumState(Hud::kRenderQuality))];
    if (n > int64_t(q.columns)) {
      // The division rounds down, so the quality's column count is no strict limit: the result
      // lies below twice that count. Ten seconds at 93.75 results a second make n = 937; for 256
      // columns d is 3 and the texture gets 312.
      d = unsigned(n / int64_t(q.columns));
      columns = n / int64_t(d);
    } else {
      columns = n;
    }
    rows = q.rows;
  }
  // These three values are updated even if the function returns below. A new scroll speed, for
  // example, may change only the decimation while the texture stays as wide as the view.
  decimation_ = d;
  historySeconds_ = float(seconds);
  historySamples_ = columns > 0 ? uint64_t(d) * uint64_t(columns) * uint64_t(hop) : 0;
  const ScrollingSpectrogramRenderer::TextureSize wanted{int32_t(columns), int32_t(rows)};
  // This runs for every draw and every result, so an unchanged size has to end here: going on
  // would replace the texture and drop the streams. A view without width or height ends here too.
  if (wanted == renderer_->getTextureSize() || columns < 1 || rows < 1) return;
  ContextScope scope(this);
  if (!scope.usable()) return;
  renderer_->setTextureSize(wanted);
  // Write columns and accumulated values refer to the old texture size, so each plane starts over
  // with an empty record and a new stream but keeps its meter.
  for (const auto& entry : meterToPlane_) {
    PlaneState& record = planes_[entry.second];
    if (record.streamId.valid()) timeline_.RemoveStream(record.streamId.get());
    record = PlaneState();
    record.meter = entry.first;
    record.streamId = timeline_.CreateStream();
  }
  renderer_->setSpectrumFormat(fftSize(), uint64_t(seconds * sr), enumState(Hud::kMagScaleType), float(sr));
  timeline_.Consume(timeline_.GetBufferedLength());
}

void ScrollingSpectrogram::onResults(MeterElement* meter, const std::vector<Result*>& results) {
  if (!renderer_ || frozen_) return;
  const auto planeOf = meterToPlane_.find(meter);
  if (planeOf == meterToPlane_.end()) return;
  const uint32_t now = getUITimeMs();
  ContextScope scope(this);
  if (!scope.usable()) return;
  for (Result* result : results) {
    if (!result || result->column.empty()) continue;
    // A resize here renews the records and changes the history length, so the texture size, W and
    // the record are read after it, anew for each result.
    updateHistoryGeometry();
    const int32_t columns = renderer_->getTextureSize().first;
    const uint64_t W = historySamples_;
    // W / columns is the divisor for the column index below. It is 0 when there is no history yet.
    if (columns <= 0 || W / uint64_t(columns) == 0) continue;
    const auto still = meterToPlane_.find(meter);
    if (still == meterToPlane_.end()) return;
    const unsigned plane = still->second;
    PlaneState& record = planes_[plane];
    if (!record.meter || !record.streamId.valid()) continue;
    const int64_t start = result->positionValid ? result->position : 0;
    const int64_t n = std::max<int64_t>(0, result->samplesPerColumn);
    int64_t first = start, last = start + n - 1;
    // The range is inclusive, so an empty block is written with its last sample before its first:
    // start + 1 to start. A block of 512 at 1000 runs from 1000 to 1511.
    if (n == 0) first = start + 1, last = start;
    const int transport = hostTransportState();
    const StreamSync::Stream* stream = timeline_.FindStream(record.streamId.get());
    // In these transport states the reported position is not used once the stream has a placed,
    // non-empty range. The block is put directly behind it: after a last sample of 1511, a block
    // of 512 takes 1512 to 2023.
    if (transport != 0 && transport != 2 && stream && stream->placed && stream->last >= stream->first) {
      const int64_t L = stream->last;
      first = n ? L + 1 : L + 2;
      last = n ? L + n : L + 1;
    }
    const checked_value<int64_t> position = timeline_.PlaceBlock(record.streamId.get(), first, last);
    if (!position.valid()) continue;
    const int64_t span = int64_t(W / uint64_t(columns));
    // The texture is a ring, so the absolute sample position is taken modulo W and divided by the
    // samples per column. With W = 3686400 and a span of 4608, position 10000000 leaves 2627200
    // and lands in column 570. The check below catches an index past the end, possible if W is not
    // a multiple of the column count.
    int64_t column = positiveModulo(timeline_.GetConsumedTotal() + position.get(), int64_t(W)) / span;
    if (column < 0 || column >= columns) column = 0;
    // Results that fall into the same column are merged by keeping the larger value of each row,
    // so short peaks survive decimation. The size test starts afresh when the row count has
    // changed, which would otherwise read past the shorter vector.
    if (record.accumulatedIndex.valid() && record.accumulatedIndex.get() == column &&
        record.accumulated.size() == result->column.size()) {
      for (size_t i = 0; i < record.accumulated.size(); ++i)
        record.accumulated[i] = std::max(record.accumulated[i], result->column[i]);
    } else {
      record.accumulated = result->column;
      record.accumulatedIndex = column;
    }
    normalized_.resize(record.accumulated.size());
    // Maps -108 to 0 and -18 to 1. drawGL inverts this formula for the readout, so the two must
    // change together.
    for (size_t i = 0; i < normalized_.size(); ++i) normalized_[i] = record.accumulated[i] / 90.0f + 1.2f;
    if (record.writeColumn.valid() && record.writeColumn.get() != column) {
      zeros_.assign(normalized_.size(), 0.0f);
      int wc = record.writeColumn.get();
      for (;;) {
        // Columns skipped since the last write still hold data from an earlier pass of the ring
        // and are zeroed. In 800 columns, going from 798 to 1 clears 799 and 0. A step back by one
        // column clears nearly the whole ring.
        wc = wc + 1 >= columns ? 0 : wc + 1;
        // notWrapped says that the data still begins at firstColumn. Once writing passes that
        // column again, the start is gone.
        if (record.notWrapped && wc == record.firstColumn) record.notWrapped = false;
        if (wc == column) break;
        renderer_->writeColumn(plane, uint32_t(wc), zeros_);
      }
      record.writeColumn = wc;
    } else if (!record.writeColumn.valid()) {
      record.writeColumn = int(column);
      record.firstColumn = int(column);
      record.notWrapped = true;
    }
    renderer_->writeColumn(plane, uint32_t(column), normalized_);
    record.lastWriteTime = now;
  }
}

void ScrollingSpectrogram::NonAudioTick() {
  stepViewAnimation();
  const uint32_t now = getUITimeMs();
  const double sr = sampleRate();
  const unsigned hop = hopSize();
  if (lastTick_.valid() && ownMeter_ && sr > 0.0) {
    const double period = double(ownMeter_->GetResultCountMade()) * double(hop) / sr;
    // The subtraction is unsigned, so it stays right when the millisecond counter wraps around.
    const uint32_t elapsed = now - lastTick_.get();
    if (double(elapsed) >= std::round(period * 0.9 * 1000.0) && renderer_ && perfLog_.Admits(0))
      perfLog_.Logf(0, "ScrollingSpectrogram NonAudioTick was slow: %lf s", double(elapsed) / 1000.0);
  }
  if (ownMeter_) ownMeter_->UpdateUI();
  // The tapped sources' results, through their pipelines.
  if (tapped_) tapped_->service();
  if (!renderer_) return;
  const ScrollingSpectrogramRenderer::TextureSize size = renderer_->getTextureSize();
  if (size.first < 0 || size.second < 0) return;
  {
    ContextScope scope(this);
    if (!scope.usable()) return;
    const int64_t W = int64_t(historySamples_);
    if (W > 0 && size.first > 0) {
      const int64_t lead = roundHalfAway(0.15 * sr), half = roundHalfAway(0.5 * sr);
      // One texture column spans hop times decimation samples. The steady zone below is two
      // columns wide, so results arriving in steps of that size do not make the scroll speed
      // waver.
      const int64_t step = int64_t(hop) * int64_t(decimation_);
      const int64_t high = lead + 2 * step;
      // The lag steers the speed. At 48000 with a step of 4608, lead is 7200, high is 16416 and
      // half is 24000. From 7200 to 16416 the speed is 1; below, it rises to 2 at a lag of 0, with
      // 1.5 at 3600. Above, it falls to 0 at 40416, with 0.5 at 28416, and stays 0 up to 64416.
      // The pieces meet at equal speeds, so there are no jolts.
      const int64_t lag = W - timeline_.GetBufferedLength();
      double speed = 0;
      int64_t jump = 0;
      if (frozen_) {
      } else if (lead <= lag && lag <= high) {
        speed = 1;
      } else if (0 <= lag && lag <= lead) {
        speed = lead ? 2.0 - double(lag) / double(lead) : 2.0;
      } else if (high <= lag && lag <= high + half) {
        speed = half ? 1.0 - double(lag - high) / double(half) : 1.0;
      } else if (high + half <= lag && lag <= high + 2 * half) {
        speed = 0;
      } else {
        // Outside those zones the timeline jumps by the difference to the lead: a lag of -1000
        // gives 8200, one of 100000 gives -92800. With nothing buffered and no ranges there is no
        // jump.
        jump = timeline_.GetBufferedLength() > 0 || !timeline_.GetRanges().empty() ? lead - lag : 0;
      }
      if (jump != 0) {
        timeline_.Consume(jump);
      } else {
        const uint32_t elapsed = lastTick_.valid() ? now - lastTick_.get() : 0;
        // Milliseconds become samples here: 16 ms at normal speed and a rate of 48000 consume 768.
        timeline_.Consume(roundHalfAway(double(elapsed) * speed * 0.001 * sr));
      }
      const double scroll = double(positiveModulo(timeline_.GetConsumedTotal(), W)) / double(W);
      const double columns = double(size.first);
      // These give a column's two edges as shares of the visible width, after scrolling. The
      // column that straddles the seam has its right edge below its left: with 800 columns and a
      // scroll of 0.5, column 400 runs from about 0.9994 to 0.0006.
      const auto left = [&](double c) { return fraction((c - 0.5) / columns + 2.0 - scroll); };
      const auto right = [&](double c) { return fraction((c + 0.5) / columns + 2.0 - scroll); };
      for (auto& entry : planes_) {
        PlaneState& record = entry.second;
        if (!record.streamId.valid()) continue;
        const StreamSync::Stream* stream = timeline_.FindStream(record.streamId.get());
        if (!stream) continue;
        renderer_->setScrollPosition(entry.first, float(scroll));
        if (record.notWrapped && record.writeColumn.valid() &&
            left(record.firstColumn) > left(record.writeColumn.get()))
          record.notWrapped = false;
        const double wc = record.writeColumn.valid() ? double(record.writeColumn.get()) : 0.0;
        if (record.writeColumn.valid() && stream->placed && stream->offset != 0 && right(wc) > left(wc) &&
            left(wc) > 0.01) {
          // The valid range is in texture columns, so the scroll is added back. Before wrapping,
          // it starts at the first column's left edge, 99.5 for column 100. After wrapping, it
          // starts one percent inside the visible edge: a scroll of 0.5 over 800 columns gives
          // 408.
          const double start = record.notWrapped ? fraction(left(record.firstColumn) + scroll) * columns
                                                 : fraction(scroll + 0.01) * columns;
          renderer_->setValidRange(entry.first, float(start), float(wc + 0.5));
        } else {
          renderer_->setValidRange(entry.first, 0.0f, 0.0f);
          // Forgetting the write column makes the next result start a new run, with a new first
          // column and no zeroing of the columns in between.
          record.writeColumn = checked_value<int>();
          record.notWrapped = false;
        }
      }
    }
    // Ticks that returned earlier do not get here, so the next elapsed time includes them.
    lastTick_ = now;
    drawGL();
  }
}

// The view has armed the guard and made its context current; it releases
// the context and disarms the guard after the draw.
void ScrollingSpectrogram::renderGL(const Rect&) { drawGL(); }

void ScrollingSpectrogram::drawGL() {
  ContextScope scope(this);
  if (!scope.usable() || !renderer_) return;
  // Picks up a changed view size or parameter before drawing, since this is reached from the tick
  // as well as from the view's own redraw.
  updateHistoryGeometry();
  SpectrogramMousePoint mouse;
  if (m_pFrame) {
    const Point p = m_pFrame->getMousePosition() - getAbsolutePosition();
    mouse.x = p.x;
    mouse.y = p.y;
    // While a window holds the mouse capture, as in a drag, the mouse counts as outside even over
    // this view.
    mouse.inside = !m_pFrame->getCaptureWindow() && p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight();
  }
  // A resize moves the view without touching the context's viewport.
  getView()->setViewportToFrame();
  renderer_->render(*this, mouse);
  checked_value<float> frequency, position, magnitude;
  renderer_->getReadout(frequency, position, magnitude);
  checked_value<float> level;
  // Turns a readout share back into the meter's scale: 0.2 gives -90. Shares above 1 yield no
  // level.
  if (magnitude.valid() && magnitude.get() <= 1.0f) level = (magnitude.get() - 1.2f) * 90.0f;
  flushBuffer();
  readoutChanged(frequency, position, level);
}

void ScrollingSpectrogram::layoutChildren() {
  // In 2D the texture follows the view's width and height; the 3D size depends on history length
  // and quality, not on the layout.
  if (is2D() && renderer_) updateHistoryGeometry();
  NativeOpenGLWindow::layoutChildren();
  if (renderer_) applyView();
}

}  // namespace Varnel
}  // namespace UI
