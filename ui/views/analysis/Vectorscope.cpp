/*
 * Collects blocks of audio into per-mode display state and paints that state on the next draw.
 * Each result block goes to the processing of the current mode, and draw picks the matching
 * drawing step, so both sides read the mode afresh. The sample rate sets the decay factors and
 * detector windows, while the view's width sets the plot geometry. One flag ties these together:
 * clearing raises it and returns early while it is up, and accepting results lowers it again, so
 * repeated clears cost nothing.
 */
#include "ui/views/analysis/Vectorscope.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/PropertyTypes.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/meters/PhaseMeter.h"
#include "ui/core/Frame.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const double kPi = 3.14159265358979323846;

}  // namespace

VectorscopeConfig::VectorscopeConfig(Controller::EnumParam* mode, Controller::EnumParam* detection,
                                     Controller::BoolParam* history, Controller::BoolParam* autoNormalize,
                                     DSP::Meter::AudioStreamer::AudioStreamer* audioStreamer,
                                     DSP::Meter::Phase::Phase* phase, StateCallback state, ActiveCallback active,
                                     uint32_t opt)
    : modeParam(mode),
      detectionParam(detection),
      historyParam(history),
      autoNormalizeParam(autoNormalize),
      streamer(audioStreamer),
      phaseMeter(phase),
      stateCallback(state ? std::move(state) : StateCallback(&VectorscopeConfig::defaultState)),
      activeCallback(active ? std::move(active) : ActiveCallback(&VectorscopeConfig::defaultActive)),
      option(opt) {}

// The base classes are built before config, so the streamer is read from configuration before it
// is moved from. phaseMeter is then read from config, not from the moved parameter, which relies
// on config being declared ahead of it.
Vectorscope::Vectorscope(Frame* frame, Window* parent, const String& name, VectorscopeConfig configuration)
    : Window(frame, parent, name),
      MeterUI<AudioResult>(this, configuration.streamer ? configuration.streamer->GetRawDelegate() : nullptr,
                           KeepNone, String("Audio")),
      config(std::move(configuration)),
      phaseMeter(config.phaseMeter) {
  // A configuration assigned field by field may still carry empty callbacks.
  if (!config.stateCallback) config.stateCallback = &VectorscopeConfig::defaultState;
  if (!config.activeCallback) config.activeCallback = &VectorscopeConfig::defaultActive;
  config.stateCallback();

  polarLevel.assign(kBins, 0.0f);
  polarHold.assign(kBins, 0.0f);
  polarValues.assign(kBins, 0.0f);
  angleBins.assign(kBins, 0.0);
  smoothedBins.assign(kBins, 0.0);
  polarOutlineX.assign(kBins, 0.0f);
  polarOutlineY.assign(kBins, 0.0f);
  curveScratch.assign(kBins, 0.0f);
  curveX.assign(kBins + 2, 0.0f);
  curveY.assign(kBins + 2, 0.0f);
  peakDetectors.assign(4, 0.0f);
  binKernel.assign(kKernel, 0.0f);
  envelopeDetectors.resize(4);
  blockChannels.reserve(2);
  setDynamicLayout(LayoutFactoryMade);

  struct ColorProperty {
    const char* name;
    uint32_t Vectorscope::*member;
  };
  const ColorProperty colors[] = {{"Label Color", &Vectorscope::labelColor},
                                  {"Border Color", &Vectorscope::borderColor},
                                  {"Axis Color", &Vectorscope::axisColor},
                                  {"Normal Color", &Vectorscope::normalColor},
                                  {"Clip Color", &Vectorscope::clipColor}};
  // Each colour member supplies the default of its styled property, and the handler copies later
  // values back into the member. The handler captures the name and member pointer by value because
  // it outlives this loop; a property without a value leaves the colour as it is.
  for (const ColorProperty& c : colors) {
    const String propertyName(c.name);
    uint32_t Vectorscope::*member = c.member;
    addStyledProperty<unsigned int>(propertyName, Util::PropertyTypeName::Color(), this->*member);
    getPropertyChangedSignal(propertyName).connect(this, [this, propertyName, member]() {
      this->*member = getProperty<unsigned int>(propertyName).value_or(this->*member);
    });
  }

  // A one-pixel placeholder; draw replaces it as soon as the plot's size in device pixels is
  // known.
  image = Native::DIBSection::create(Size(1, 1), 1.0f);

  float sampleRate = 44100.0f;
  unsigned channels = 2;
  if (config.streamer) {
    sampleRate = config.streamer->GetSampleRate();
    channels = config.streamer->GetNumChannels();
  }
  configure(channels, sampleRate);
  // A Hann window sampled at the middle of each of its 9 steps. The cosines cancel over the full
  // turn, so the weights sum to 1 and smoothing keeps the overall level: the centre weight is 2/9,
  // the outermost ones about 0.007.
  for (unsigned i = 0; i < kKernel; ++i)
    binKernel[i] = static_cast<float>((1.0 - std::cos(2.0 * kPi * (i + 0.5) / kKernel)) / kKernel);

  Text* label = new Text(frame, this, String("Mono Label"), String("Mono"), checked_value<unsigned int>(),
                         LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                         checked_value<String>(), false);
  label->setProperty<unsigned int>(String("Color"), labelColor);
  label->setDynamicLayout(LayoutFactoryMade);
  label->hide();

  // The processing side may be rebuilt under a living view.
  if (phaseMeter)
    phaseMeter->GetDestroyedSignal().connect(this, [this]() { phaseMeter = config.phaseMeter = nullptr; });
  // Levels and dots gathered under one mode or detection type don't carry over to another, so a
  // change of either starts from an empty display.
  if (config.modeParam) config.modeParam->valueChanged.connect(this, [this](const unsigned int&) { clear(); });
  if (config.detectionParam)
    config.detectionParam->valueChanged.connect(this, [this](const unsigned int&) { clear(); });

  configure(2, sampleRate);
  setBounds(getRect().left, getRect().top, 260, 160);
}

Vectorscope::~Vectorscope() = default;

// ---- Configuration ----------------------------------------------------------

void Vectorscope::configure(unsigned channels, float sampleRate) {
  channelScratch.resize(channels);
  midSideScratch.resize(channels);
  // The decays and the detector's window come from the rate: one that is no
  // audio rate keeps those of the last.
  const double fs = sampleRate;
  if (!Util::isValidSampleRate(fs)) {
    // The four detector channels have to exist even if no usable rate has arrived yet, so they
    // start with a window of one sample. Detectors that are already set up keep their window.
    if (rmsDetector.size() < 4) rmsDetector.Init(4, 1, 0.0);
    return;
  }
  // The bin and envelope factors are scaled for one step per chunk of 256 samples, the two peak
  // decays for one step per sample. At 48000 Hz there are 187.5 chunks a second, so binDecay with
  // its 0.1 s time constant is exp(-1/18.75), about 0.948, and holdDecay with 15 s is about
  // 0.9996.
  const double chunks = fs / kChunk;
  samplePeakDecay = static_cast<float>(std::exp(-1.0 / (0.8 * fs)));
  peakDetectorDecay = static_cast<float>(std::exp(-1.0 / (0.1 * fs)));
  binDecay = static_cast<float>(std::exp(-1.0 / (0.1 * chunks)));
  holdDecay = static_cast<float>(std::exp(-1.0 / (15.0 * chunks)));
  // These two are the share of the remaining distance covered in a step, not the share kept: at
  // 48000 Hz about 0.101 for the 0.05 s attack and 0.005 for the 1 s release.
  envelopeAttack = static_cast<float>(1.0 - std::exp(-1.0 / (0.05 * chunks)));
  envelopeRelease = static_cast<float>(1.0 - std::exp(-1.0 / chunks));
  // A 10 ms window, 480 samples at 48000 Hz, and never less than one sample at very low rates.
  rmsDetector.Init(4, static_cast<uint32_t>(std::max(1.0, std::trunc(0.01 * fs))), 0.0);
}

void Vectorscope::onDelegatesChanged(const std::vector<AudioDelegate*>& delegates) {
  // Only the first delegate decides the format. When there is none, the last configuration stays
  // in force and the picture is kept.
  if (delegates.empty() || !delegates.front()) return;
  DSP::Meter::MeterDSPHolder* holder = delegates.front()->GetHolder();
  configure(DSP::GetChannelCount(holder->GetChannelConfig()), static_cast<float>(holder->GetSampleRate()));
  clear();
}

Vectorscope::AudioDelegate* Vectorscope::firstDelegate() const {
  const std::vector<AudioDelegate*>& delegates = getDelegates();
  return delegates.empty() ? nullptr : delegates.front();
}

// Returns 0 without a delegate, which makes onResults skip the processing and only repaint.
unsigned Vectorscope::delegateChannelCount() const {
  AudioDelegate* d = firstDelegate();
  return d ? DSP::GetChannelCount(d->GetHolder()->GetChannelConfig()) : 0;
}

unsigned Vectorscope::currentMode() const { return config.modeParam ? config.modeParam->get() : kPolarSample; }
bool Vectorscope::isActive() const { return config.activeCallback(); }
bool Vectorscope::historyOn() const { return config.historyParam && config.historyParam->get(); }
bool Vectorscope::autoNormalizeOn() const { return !config.autoNormalizeParam || config.autoNormalizeParam->get(); }

// ---- Layout, input, clearing -------------------------------------------------

void Vectorscope::layoutChildren() {
  const Rect& r = getRect();
  const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  // An oversized view keeps the geometry and the tooSmall state of the previous layout.
  if (w > 2500 || h > 2500) return;
  // The plot size follows the width alone: 260 pixels give a plotSize of 256 and a halfSize of
  // 128.
  plotSize = w - 4;
  halfSize = static_cast<int>(plotSize * 0.5);
  fadeCursor = 0;
  // The halfSize test is the stricter one, as it needs a plotSize of at least 40 and so a width of
  // 44. Below that, onResults and draw both return at once.
  if (plotSize < 20 || halfSize <= 19) {
    tooSmall = true;
    return;
  }
  tooSmall = false;
  const double rho = (plotSize >> 1) + 1;
  for (unsigned k = 0; k < kBins; ++k) {
    // The angle runs from -90 to +90 degrees in 508 steps: bin 0 is the left end, bin 254 the top
    // and bin 508 the right end. The cosine is negated because y grows downwards.
    const double a = k * kPi / (kBins - 1) - kPi / 2;
    polarOutlineX[k] = static_cast<float>(std::sin(a) * rho);
    polarOutlineY[k] = static_cast<float>(-std::cos(a) * rho);
  }
}

bool Vectorscope::onMouseLeftPress(const Point&, unsigned) {
  clear();
  return true;
}

bool Vectorscope::onMouseRightPress(const Point&, unsigned) {
  rightClicked();
  return true;
}

void Vectorscope::clear() {
  if (cleared) return;
  cleared = true;
  // The grid stores each pixel row as a channel of the buffer and each column as a frame.
  for (unsigned row = 0; row < phosphor.getNumChannels(); ++row)
    std::fill(phosphor.channel(row), phosphor.channel(row) + phosphor.getNumFrames(), 0.0f);
  std::fill(polarLevel.begin(), polarLevel.end(), 0.0f);
  std::fill(angleBins.begin(), angleBins.end(), 0.0);
  std::fill(polarHold.begin(), polarHold.end(), 0.0f);
  for (size_t i = 0; i < channelScratch.size() && i < midSideScratch.size(); ++i) {
    // configure only sizes the outer vectors, so a channel's scratch may still be empty here.
    if (channelScratch[i].empty() || midSideScratch[i].empty()) continue;
    std::fill(channelScratch[i].begin(), channelScratch[i].end(), 0.0f);
    std::fill(midSideScratch[i].begin(), midSideScratch[i].end(), 0.0f);
  }
  for (auto& channel : rmsDetector) channel.Reset();
  std::fill(peakDetectors.begin(), peakDetectors.end(), 0.0f);
  for (auto& e : envelopeDetectors) e.Reset();
  samplePeak = 0.25f;
  levelEnvelope = 1.0f;
  fadeDirty = true;
  invalidate();
}

// ---- Results ----------------------------------------------------------------

void Vectorscope::onResults(const std::vector<AudioResult*>& results, checked_value<unsigned int>) {
  if (results.empty() || tooSmall) return;
  // A hidden view drops its blocks and empties the display, so it doesn't show an old picture when
  // it comes back.
  if (!isShowing()) {
    clear();
    return;
  }
  // Has to be lowered before new data goes in, or the next clear would return without erasing it.
  cleared = false;
  newestBlockFrames = results.back()->frameCount;
  const unsigned count = delegateChannelCount();
  if (count > 0) {
    for (const AudioResult* block : results) {
      if (block->frameCount <= 0) continue;
      // Only the first two channels are read; a block reads only what its
      // buffers hold.
      const unsigned wanted = std::min(count, 2u);
      // For a 6-channel block announcing 512 frames whose first two buffers hold 512 and 480,
      // wanted and held are 2, frames falls to 480 and the block counts as short. The shortest
      // buffer sets the length, because both channels are read in step.
      unsigned frames = static_cast<unsigned>(block->frameCount);
      const unsigned held = static_cast<unsigned>(std::min<size_t>(wanted, block->channels.size()));
      blockChannels.clear();
      for (unsigned c = 0; c < held; ++c) {
        frames = std::min<unsigned>(frames, static_cast<unsigned>(block->channels[c].size()));
        blockChannels.push_back(block->channels[c].data());
      }
      if (held < wanted || frames < static_cast<unsigned>(block->frameCount)) ++shortBlocks;
      if (held == 0 || frames == 0) continue;
      switch (currentMode()) {
        case kLissajous:
          processLissajous(frames, blockChannels.data(), held);
          break;
        case kPolarSample:
          processPolarSample(frames, blockChannels.data(), held);
          break;
        case kPolarLevel:
          processPolarLevel(frames, blockChannels.data(), held);
          break;
        default:
          break;
      }
    }
  }
  invalidate();
}

// ---- Drawing ----------------------------------------------------------------

void Vectorscope::draw(DrawContext& dc) {
  if (tooSmall) return;
  const float s = dc.getScaleFactor();
  // The image is a square in device pixels: a plotSize of 256 at scale 1.5 gives 384. The grid
  // below follows the whole view instead, so a 260 x 160 view gets 240 rows of 390 columns.
  const int side = static_cast<int>(std::lround(plotSize * s));
  bool imageRemade = false;
  if (!image || image->getWidth() != side || image->getHeight() != side) {
    image = Native::DIBSection::create(Size(side, side), s);
    imageRemade = true;
  }
  const unsigned rows = static_cast<unsigned>(getHeight() * s);
  const unsigned columns = static_cast<unsigned>(getWidth() * s);
  // Lowered in the same step as it is read, so a reset raised meanwhile is
  // seen by the next frame.
  const bool reset = phaseMeter && phaseMeter->LowerResetFlag();
  if (phosphor.getNumChannels() != rows || phosphor.getNumFrames() != columns) {
    phosphor = DSP::MultichannelBuffer(rows, columns);
    clear();
  } else if (imageRemade || reset) {
    clear();
  }
  // This comes after the resizing and the reset check, so both happen even while no delegate is
  // attached.
  if (!firstDelegate()) return;
  switch (currentMode()) {
    case kLissajous:
      drawLissajousMode(dc);
      break;
    case kPolarSample:
      drawPolarSampleMode(dc);
      break;
    case kPolarLevel:
      drawPolarLevelMode(dc);
      break;
    default:
      break;
  }
}

void Vectorscope::drawPolarFrame(DrawContext& dc) {
  const uint32_t rgb = getPaletteColor(String("TouchscreenPrimaryColor")).value_or(0u) & 0x00FFFFFFu;
  // The frame takes a third of the view's alpha in the top byte, 85 for an alpha of 255.
  const uint32_t color = rgb | static_cast<uint32_t>(getEffectiveAlpha() / 3) << 24;
  const int a = plotSize >> 1;
  const int rho = a + 1;
  const float c = static_cast<float>(a + 2);
  const float d = static_cast<float>(std::lround(rho / std::sqrt(2.0)));
  AGGInlineRenderer renderer(String("Vectorscope Polar Mode Renderer"), &dc);
  // The polyline is a V from the centre up to the arc at 45 degrees on either side. With a
  // plotSize of 256, rho is 129, c is 130 and d is 91, so x runs from 40.5 over 130.5 to 220.5 and
  // the outer ends lie at y 40.5.
  const float xs[3] = {c - d + 1.5f, c + 0.5f, c + d - 0.5f};
  const float ys[3] = {c - d + 1.5f, c + 0.5f, c - d + 1.5f};
  renderer.drawPolyline(xs, ys, 3, color, 1.0f, 1.0f);
  // An angle worth 1.5 pixels along the arc, about 0.012 radians for a rho of 129. The arc is
  // extended by it at both ends to meet the base line, which lies one pixel below the arc's
  // centre.
  const float gap = 1.5f / static_cast<float>(rho == 0 ? 1 : rho);
  renderer.drawArc(color, c + 0.5f, c + 0.5f, 1.7f, rho + 0.5f, -gap, static_cast<float>(kPi) + gap, 0.85f);
  renderer.drawLine(color, c - rho + 1.0f, c + 1.5f, c + rho, c + 1.5f, 1.0f);
}

}  // namespace UI
