/*
 * Feeds the paint code: meter results, or values handed in from outside, become magnitude arrays,
 * and the layout step turns bins or band edges into pixel columns. onResults and
 * setExternalSpectrum store their values first and call recomputeLayout only when the bin count or
 * the spectrum type changes, since a new layout also resets the held peaks. The scales must know
 * their length before that mapping, which layoutChildren sees to. Styled properties reach the
 * paint code mainly as plain fields refreshed by change signals, while the meter's settings are
 * read from its controllers. The meter pointer becomes null once the meter is destroyed, so its
 * users test it.
 */
#include "ui/views/analysis/SpectrumUI.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"
#include "ui/views/analysis/ProcessingState.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace UI {

namespace {

const char* const kFillBehaviorNames[] = {"Always fill spectrum", "Never fill spectrum",
                                          "Use spectrum fill controller"};
// Serves as the property's name, its type name and the key under which the enum is registered with
// the serializer, so all three uses must stay the same.
const char kFillBehaviorType[] = "Spectrum Fill Behavior";

const char kSpectrumType[] = "Spectrum Type";
const char kDisplayMode[] = "Spectrum Display Mode";
const char kPeakHoldTime[] = "Spectrum Peak Hold Time";
const char kSpectrumFill[] = "Spectrum Fill";
const char kShowPeakHold[] = "Spectrum Show Peak Hold";

// e^-46.0517, the amplitude that reads as -400 dB.
const float kFloorAmplitude = 1e-20f;
// Has to remain the dB reading of kFloorAmplitude, as 20 * log10(1e-20) is -400; levelOf and the
// fills that stand for silence use the two as a pair.
const float kFloorDb = -400.0f;


std::vector<float> thirdOctaveEdges() {
  // Three steps double the frequency: edge 0 is 20 Hz, edge 3 is 40 Hz and edge 31 about 25803 Hz.
  // The 32 edges bound 31 bands.
  std::vector<float> e(32);
  for (unsigned k = 0; k < 32; ++k) e[k] = float(20.0 * std::pow(2.0, k / 3.0));
  return e;
}

std::vector<float> octaveEdges() {
  std::vector<float> e(11);
  for (unsigned k = 0; k < 11; ++k) e[k] = float(20.0 * std::pow(2.0, double(k)));
  return e;
}

// Copies what src holds of the first n values into dst and zeroes the rest.
void copyBounded(const std::vector<float>& src, std::vector<float>& dst, size_t n) {
  // dst must already hold at least n values, as it is not resized here. With n of 5 and a src of
  // 3, two zeros follow the copy.
  const size_t m = std::min(n, src.size());
  std::copy(src.begin(), src.begin() + m, dst.begin());
  std::fill(dst.begin() + m, dst.begin() + n, 0.0f);
}

}  // namespace

SpectrumUI::SpectrumUI(Frame* frame, Window* parent, const String& name, float rate, Meter* meterElement,
                       FreqScale* freq, MagScale* mag)
    : Window(frame, parent, name),
      MeterUI<Result>(this, meterElement ? meterElement->GetDelegate() : nullptr, KeepNone, String("Spectral Data")),
      meter(meterElement),
      sampleRate(rate),
      freqScale(freq),
      magScale(mag) {
  addStyleClass(String("SpectrumUI"));
  createProperties();
  // A null scale is replaced by one the view owns; a scale passed in stays the caller's and is
  // merely pointed to.
  if (!freqScale) {
    ownFreqScale.reset(new FreqScale(String("Freq Scale"), false));
    ownFreqScale->laneCount = 1;
    ownFreqScale->setLimits(value_range<float>(20.0f, 20000.0f));
    ownFreqScale->setRange(value_range<float>(20.0f, 20000.0f), false);
    ownFreqScale->setScaleType(FreqScaleType::Log);
    freqScale = ownFreqScale.get();
  }
  if (!magScale) {
    ownMagScale.reset(new MagScale(String("Mag Scale")));
    ownMagScale->setRange(value_range<float>(-120.0f, 0.0f), false, true);
    magScale = ownMagScale.get();
  }
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  magnitudes.assign(kMaxBins, 0.0f);
  secondMagnitudes.assign(kMaxBins, 0.0f);
  maxMagnitudes.assign(kMaxBins, 0.0f);
  valueCount = 0;
  setBounds(getRect().left, getRect().top, 200, 75);
  setChannel(ChannelMid);
  onPaletteChanged();
  setDynamicLayout(LayoutFactoryMade);
  if (meter) {
    meter->enable();
    // Without this connection the raw meter pointer would dangle when the meter goes first.
    meterDestroyedConnection_ = meter->GetDestructionSignal().connect(this, [this]() { onMeterDestroyed(); });
  }
}

// The tokens give the channel claims back (unless the meter went first).
SpectrumUI::~SpectrumUI() = default;

void SpectrumUI::createProperties() {
  using Util::PropertyTypeName::Bool;
  using Util::PropertyTypeName::CheckedColor;
  using Util::PropertyTypeName::Color;
  using Util::PropertyTypeName::Float;
  using Util::PropertyTypeName::StringType;
  using Util::PropertyTypeName::UInt;

  addStyledProperty<bool>("Draw Band Fill Lightly", Bool(), false);
  const auto readLightly = [this]() {
    const checked_value<bool> v = getProperty<bool>("Draw Band Fill Lightly");
    drawBandFillLightly = v.valid() && v.get();
  };
  getPropertyChangedSignal("Draw Band Fill Lightly").connect(this, readLightly);
  readLightly();

  addStyledProperty<bool>("Draw Band Fill Solid", Bool(), false);
  getPropertyChangedSignal("Draw Band Fill Solid").connect(this, [this]() {
    const checked_value<bool> v = getProperty<bool>("Draw Band Fill Solid");
    drawBandFillSolid = v.valid() && v.get();
    invalidate();
  });

  // These two colours have no field: drawSpectrumData reads the properties itself, so the handlers
  // just ask for a repaint.
  addStyledProperty<checked_value<unsigned int>>("Spectrum Fill Color", CheckedColor(), OptionalColor());
  getPropertyChangedSignal("Spectrum Fill Color").connect(this, [this]() { invalidate(); });
  addStyledProperty<checked_value<unsigned int>>("Peak Hold Color", CheckedColor(), OptionalColor());
  getPropertyChangedSignal("Peak Hold Color").connect(this, [this]() { invalidate(); });

  if (Canvas* canvas = getCanvas()) {
    Util::PropertySerializer& serializer = canvas->getPropertySerializer();
    // The serializer belongs to the canvas, so another view may have registered the enum already;
    // the test keeps it from being registered twice.
    if (!serializer.hasDeserializer(kFillBehaviorType))
      serializer.RegisterNamedEnumType<SpectrumFillBehavior>(String(kFillBehaviorType), kFillBehaviorNames);
  }
  addStyledProperty<SpectrumFillBehavior>(kFillBehaviorType, String(kFillBehaviorType), UseSpectrumFillController);
  getPropertyChangedSignal(kFillBehaviorType).connect(this, [this]() {
    const checked_value<SpectrumFillBehavior> v = getProperty<SpectrumFillBehavior>(kFillBehaviorType);
    fillBehavior = v.valid() ? v.get() : AlwaysFillSpectrum;
    invalidate();
  });

  connectColor("Linear Color", &SpectrumUI::linearColor);
  connectColor("Linear Peak Color", &SpectrumUI::linearPeakColor);
  connectColor("Third Octive Outline Color", &SpectrumUI::thirdOctaveOutlineColor);
  connectColor("Third Octave Fill Color", &SpectrumUI::thirdOctaveFillColor);
  connectColor("Third Octave Peak Color", &SpectrumUI::thirdOctavePeakColor);
  connectColor("Critical Outline Color", &SpectrumUI::criticalOutlineColor);
  connectColor("Critical Fill Color", &SpectrumUI::criticalFillColor);
  connectColor("Critical Peak Color", &SpectrumUI::criticalPeakColor);

  // Adds an alpha property and keeps a field in step with it. The inner handler copies key, field
  // and builtIn, because it outlives this lambda's arguments.
  const auto alphaProperty = [this](const char* name, unsigned builtIn, uint32_t SpectrumUI::*field) {
    addStyledProperty<unsigned int>(name, UInt(), builtIn);
    const String key(name);
    getPropertyChangedSignal(key).connect(this, [this, key, field, builtIn]() {
      const checked_value<unsigned int> v = getProperty<unsigned int>(key);
      this->*field = v.valid() ? v.get() : builtIn;
      invalidate();
    });
  };
  alphaProperty("Active Alpha", 200, &SpectrumUI::activeAlpha);
  alphaProperty("Background Alpha", 80, &SpectrumUI::backgroundAlpha);

  const auto multiplierProperty = [this](const char* name, float builtIn, float SpectrumUI::*field) {
    addStyledProperty<float>(name, Float(), builtIn);
    const String key(name);
    getPropertyChangedSignal(key).connect(this, [this, key, field]() {
      const checked_value<float> v = getProperty<float>(key);
      // Clamped because the result scales an alpha: 1.5 becomes 1 and -0.2 becomes 0. An
      // unreadable value counts as 0.
      this->*field = v.valid() ? std::min(1.0f, std::max(0.0f, v.get())) : 0.0f;
      invalidate();
    });
  };
  multiplierProperty("True Fill Alpha Multiplier [0.0, 1.0]", 0.25f, &SpectrumUI::trueFillAlphaMultiplier);
  multiplierProperty("Fill Alpha Multiplier [0.0, 1.0]", 0.125f, &SpectrumUI::fillAlphaMultiplier);

  addStyledProperty<bool>("Draw linear overlap on fillLinear()", Bool(), true);
  getPropertyChangedSignal("Draw linear overlap on fillLinear()").connect(this, [this]() {
    const checked_value<bool> v = getProperty<bool>("Draw linear overlap on fillLinear()");
    drawLinearOverlap = v.valid() && v.get();
    invalidate();
  });
}

// Gives a colour two properties, a direct value and a palette ID such as "Linear Color Palette
// ID". Both write the same field, so the one changed last wins.
void SpectrumUI::connectColor(const char* name, uint32_t SpectrumUI::*field) {
  const String key(name);
  addStyledProperty<unsigned int>(key, Util::PropertyTypeName::Color(), 0u);
  getPropertyChangedSignal(key).connect(this, [this, key, field]() {
    const checked_value<unsigned int> v = getProperty<unsigned int>(key);
    if (v.valid()) this->*field = v.get();
  });
  const String paletteKey = key + String(" Palette ID");
  addStyledProperty<String>(paletteKey, Util::PropertyTypeName::StringType(), String(""));
  getPropertyChangedSignal(paletteKey).connect(this, [this, paletteKey, field]() {
    const checked_value<String> id = getProperty<String>(paletteKey);
    if (!id.valid()) return;
    // An ID that yields no colour leaves the field as it was.
    const checked_value<unsigned int> c = getPaletteColor(id.get());
    if (c.valid()) this->*field = c.get();
  });
}

// ---- Window ---------------------------------------------------------------

void SpectrumUI::onShow() {
  if (meter) meter->enable();
}

void SpectrumUI::onHide() {}

void SpectrumUI::layoutChildren() {
  const int w = getWidth(), h = getHeight();
  if (w <= 0 || h <= 0) return;
  // The scales get their lengths first, since recomputeLayout asks the frequency scale for
  // columns. A view without area has returned by now and keeps its last map.
  if (freqScale) freqScale->setLength(w);
  if (magScale) magScale->setLength(h);
  recomputeLayout(false);
}

void SpectrumUI::onPaletteChanged() {
  const checked_value<unsigned int> active = getProperty<unsigned int>("Active Alpha");
  // The fallbacks 200 and 80 repeat the built-in values given in createProperties and must change
  // with them.
  activeAlpha = active.valid() ? active.get() : 200u;
  const checked_value<unsigned int> background = getProperty<unsigned int>("Background Alpha");
  backgroundAlpha = background.valid() ? background.get() : 80u;
}

bool SpectrumUI::onMouseMove(const Point& pt, unsigned modifiers) {
  getMouseMovedSignal()(pt, modifiers);
  return false;
}

Signal<Point, unsigned>& SpectrumUI::getMouseMovedSignal() {
  if (!mouseMovedSignal) mouseMovedSignal.reset(new Signal<Point, unsigned>());
  return *mouseMovedSignal;
}

// ---- Meter ------------------------------------------------------------------

void SpectrumUI::onMeterDestroyed() {
  // The tokens forget the meter through their own connections.
  meter = nullptr;
  meterDestroyedConnection_.disconnect();
}

uint32_t SpectrumUI::meterSpectrumType() const {
  // The controller is read afresh on each call, so a changed setting counts from the next result
  // on. Without a meter or a controller the type is 0.
  if (!meter) return 0;
  Controller::EnumParam* p = meter->GetControllerSet()->getEnumController(kSpectrumType);
  return p ? p->get() : 0;
}

uint32_t SpectrumUI::meterDisplayMode() const {
  if (!meter) return 0;
  Controller::EnumParam* p = meter->GetControllerSet()->getEnumController(kDisplayMode);
  return p ? p->get() : 0;
}

bool SpectrumUI::meterFill() const {
  if (!meter) return false;
  Controller::BoolParam* p = meter->GetControllerSet()->getBoolController(kSpectrumFill);
  return p && p->get();
}

bool SpectrumUI::meterShowPeakHold() const {
  if (!meter) return false;
  Controller::BoolParam* p = meter->GetControllerSet()->getBoolController(kShowPeakHold);
  return p && p->get();
}

void SpectrumUI::setChannel(uint32_t c) {
  // channelSelected separates the first choice from the initial value of channel, so the first
  // call makes a claim even if the number is the same.
  if (channelSelected && channel == c) return;
  channel = c;
  channelSelected = true;
  // The new claim is made before the old one is given back, so that a
  // channel never drops to no subscriber between the two.
  if (meter) channelToken = DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken(meter, c);
}

void SpectrumUI::dropExtraSubscription() {
  // Assigning an empty token gives back the claim held by the old one. The flags are cleared with
  // it, or recomputeLayout would take the channel for claimed and skip a new claim.
  extraChannelToken = DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken();
  sideSubscribed = false;
  rightSubscribed = false;
}

// Rebuilds what depends on size, scale, bin count and type, and resets the held rows. The display
// mode and its channel claims are applied just when onDisplayModeChanged asks for it.
void SpectrumUI::recomputeLayout(bool applyDisplayMode) {
  const int w = getWidth(), h = getHeight();
  if (w <= 0) return;
  if (applyDisplayMode && meter) {
    // One extra claim at most: entering one stereo mode from the other
    // replaces it.
    switch (meterDisplayMode()) {
      case DisplayHybridStereoWidth:
        setChannel(ChannelMid);
        if (!sideSubscribed) {
          extraChannelToken = DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken(meter, ChannelSide);
          sideSubscribed = true;
          rightSubscribed = false;
        }
        break;
      case DisplayStereoMaximum:
        setChannel(ChannelLeft);
        if (!rightSubscribed) {
          extraChannelToken = DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken(meter, ChannelRight);
          rightSubscribed = true;
          sideSubscribed = false;
        }
        break;
      default:
        if (sideSubscribed || rightSubscribed) dropExtraSubscription();
        break;
    }
  }
  if (valueCount == 0) return;
  buildBinPixelMap();
  const size_t columns = size_t(w) + kColumnSlack;
  // Twice the height lies below the view, so the first visible level replaces it at once: for a
  // height of 75 the start row is 150.
  peakHoldY.assign(columns, 2 * h);
  startPeakY = 2 * h;
  edgePeakY = 2 * h;
  lastDrawTimeMs = 0;
  peakHoldAgeMs.assign(columns, 0);
}

// The tables are function-local statics, built once, so the returned reference stays valid. An
// unlisted type yields the empty table, which leads to an empty map that the paint code skips.
const std::vector<float>& SpectrumUI::bandEdges(uint32_t type) {
  static const std::vector<float> none;
  static const std::vector<float> third = thirdOctaveEdges();
  static const std::vector<float> critical = {20,   100,  200,  300,  400,  510,  630,  770,  920,
                                              1080, 1270, 1480, 1720, 2000, 2320, 2700, 3150, 3700,
                                              4400, 5300, 6400, 7700, 9500, 12000, 15500, 20000};
  static const std::vector<float> octave = octaveEdges();
  switch (type) {
    case Meter::kThirdOctave: return third;
    case Meter::kCritical: return critical;
    case Meter::kFullOctave: return octave;
    default: return none;
  }
}

float SpectrumUI::binFrequency(size_t bin) const {
  // valueCount bins span 0 to half the sample rate, both included.
  if (valueCount < 2) return 0.0f;
  // Dividing by valueCount - 1 puts the last bin on half the sample rate: 4097 bins at 48000 Hz
  // lie about 5.86 Hz apart, and bin 4096 is at 24000 Hz. The test for fewer than two bins
  // prevents a division by zero.
  return float(double(bin) * double(sampleRate) * 0.5 / double(valueCount - 1));
}

// Gives binPixelMap one of two meanings: bin to column for the linear display, band edge to column
// otherwise. pixelBinCount gets its size in both cases, because the paint code returns early when
// it is empty.
void SpectrumUI::buildBinPixelMap() {
  const int w = getWidth();
  if (w <= 0) return;
  binPixelMap.assign(valueCount, 0);
  pixelBinCount.assign(size_t(w) + kColumnSlack, 0);
  if (spectrumType != Meter::kLinear) {
    const std::vector<float>& edges = bandEdges(spectrumType);
    binPixelMap.assign(edges.size(), 0);
    for (size_t k = 0; k < edges.size(); ++k) {
      const checked_value<int> p = getPixelForFreq(edges[k], true);
      binPixelMap[k] = p.valid() ? p.get() : 0;
    }
    return;
  }
  snapshotBinPixelMap.assign(valueCount, 0);
  snapshotPixelBinCount.assign(size_t(w) + kColumnSlack, 0);
  const value_range<float> range = getFreqRange();
  bool edgeAssigned = false;
  for (size_t i = 0; i < valueCount; ++i) {
    const float f = binFrequency(i);
    if (f < range.min) {
      binPixelMap[i] = -1;
    } else if (f < range.max) {
      const checked_value<int> p = getPixelForFreq(f, true);
      const int c = p.valid() ? p.get() : 0;
      binPixelMap[i] = c;
      if (c >= 0 && c < w + 1) {
        ++pixelBinCount[size_t(c)];
        ++snapshotPixelBinCount[size_t(c)];
      }
    } else {
      // The first bin at or past the high edge lands on column w and gives the curve its last
      // point. Later ones get a column outside the count array, which ends the walk: for a width
      // of 200 that is 201 + kColumnSlack.
      binPixelMap[i] = edgeAssigned ? w + kColumnSlack + 1 : w;
      edgeAssigned = true;
    }
  }
  snapshotBinPixelMap = binPixelMap;
}

// ---- Results ------------------------------------------------------------------

bool SpectrumUI::idleFreezeDropsResult() {
  // Once processing stops, two more results are let through and the rest are dropped, so the
  // picture stands still. A frame that is no ProcessingState, or gives no answer, drops nothing,
  // and renewed processing resets the count.
  const ProcessingState* state = dynamic_cast<const ProcessingState*>(getFrame());
  if (!state) return false;
  const checked_value<bool> processing = state->isProcessing();
  if (!processing.valid()) return false;
  if (processing.get()) {
    idleResults = 0;
    return false;
  }
  if (idleResults >= 2) return true;
  ++idleResults;
  return false;
}

void SpectrumUI::onResults(const std::vector<Result*>& results, checked_value<unsigned int>) {
  if (!channelSelected || externalSource || results.empty() || !results.back()) return;
  // The newest result alone is shown; earlier ones in the batch are passed over.
  const Result& r = *results.back();
  valuesInDb = false;
  const uint32_t count = r.bins;
  const uint32_t fftSize = r.fftSize;
  const uint32_t type = meterSpectrumType();
  if (idleFreezeDropsResult()) return;

  // An FFT of 8192 points gives 4097 bins, from 0 to half the sample rate.
  const size_t n = size_t(fftSize / 2) + 1;
  magnitudes.resize(n);
  secondMagnitudes.resize(n);
  switch (channel) {
    case ChannelMid: copyBounded(r.mid, magnitudes, n); break;
    case ChannelSide: copyBounded(r.side, magnitudes, n); break;
    case ChannelLeft: copyBounded(r.left, magnitudes, n); break;
    case ChannelRight: copyBounded(r.right, magnitudes, n); break;
    default: break;
  }
  if (meter) {
    const uint32_t mode = meterDisplayMode();
    if (mode == DisplayHybridStereoWidth) {
      copyBounded(r.side, secondMagnitudes, n);
    } else if (mode == DisplayStereoMaximum) {
      copyBounded(r.right, secondMagnitudes, n);
      if (maxMagnitudes.size() < n) maxMagnitudes.resize(n);
      for (size_t i = 0; i < n; ++i) maxMagnitudes[i] = std::max(secondMagnitudes[i], magnitudes[i]);
    }
  }
  // A new layout resets the held peaks, so it is made just on a real change. The type is stored
  // here, together with the count, so that map and paint code agree on it until a result arrives
  // after the setting changes.
  if (count != 0 && (count != valueCount || type != spectrumType)) {
    valueCount = count;
    spectrumType = type;
    recomputeLayout(false);
  }
  invalidate();
}

void SpectrumUI::onDelegatesChanged(const std::vector<Delegate*>& delegates) {
  Delegate* first = delegates.empty() ? nullptr : delegates.front();
  if (first && first->GetHolder()) {
    const float rate = float(first->GetHolder()->GetSampleRate());
    // The rate sets each bin's frequency, so a new one moves the bins to other columns.
    if (rate != sampleRate) {
      sampleRate = rate;
      recomputeLayout(false);
    }
  }
  setChannel(ChannelMid);
}

// ---- Operations ------------------------------------------------------------------

void SpectrumUI::setSampleRate(float hz) {
  // The bins' frequencies come from the rate: one that is no audio rate is
  // refused, and the view keeps its layout.
  if (hz == sampleRate || !Util::isValidSampleRate(hz)) return;
  sampleRate = hz;
  recomputeLayout(false);
}

void SpectrumUI::onDisplayModeChanged() {
  recomputeLayout(true);
  invalidate();
}

value_range<float> SpectrumUI::getFreqRange() const {
  return freqScale ? freqScale->getRange() : value_range<float>(20.0f, 20000.0f);
}

void SpectrumUI::setFreqRange(value_range<float> range) {
  // Bins map to columns through this range, so the map is rebuilt. setMagRange needs no such step,
  // as rows are worked out on every paint.
  if (freqScale) freqScale->setRange(range, false);
  recomputeLayout(false);
}

value_range<float> SpectrumUI::getMagRange() const {
  return magScale ? magScale->getRange() : value_range<float>(-120.0f, 0.0f);
}

void SpectrumUI::setMagRange(value_range<float> range) {
  if (magScale) magScale->setRange(range, false, true);
}

void SpectrumUI::setMagFloor(float dB) { setMagRange(value_range<float>(dB, getMagRange().max)); }

void SpectrumUI::setSpectrumFill(bool fill) {
  if (!meter) return;
  // Changes the meter's controller, not a field of the view. meterFill reads it back at the next
  // paint, where it counts if fillBehavior leaves the choice to the controller.
  Controller::BoolParam* p = meter->GetControllerSet()->getBoolController(kSpectrumFill);
  if (p) p->setInOneGesture(fill);
}

void SpectrumUI::resetPeakHold() {
  std::fill(peakHoldY.begin(), peakHoldY.end(), getHeight());
  std::fill(peakHoldAgeMs.begin(), peakHoldAgeMs.end(), 0u);
  startPeakAgeMs = 0;
  edgePeakAgeMs = 0;
  invalidate();
}

void SpectrumUI::resetSpectrum() {
  resetPeakHold();
  if (meter) meter->resetAverages();
  invalidate();
}

void SpectrumUI::clearSpectrum() {
  std::fill(magnitudes.begin(), magnitudes.end(), 0.0f);
  std::fill(secondMagnitudes.begin(), secondMagnitudes.end(), 0.0f);
  invalidate();
}

void SpectrumUI::setExternalSource(bool external) {
  // Returning on no change keeps a repeated call from wiping the spectrum.
  if (external == externalSource) return;
  std::fill(magnitudes.begin(), magnitudes.end(), valuesInDb ? kFloorDb : kFloorAmplitude);
  externalSource = external;
}

void SpectrumUI::setExternalSpectrum(uint32_t fftSize, const std::vector<float>& values, uint32_t count,
                                     uint32_t type, bool relayout, bool inDb) {
  if (!externalSource) return;
  valuesInDb = inDb;
  const size_t n = size_t(fftSize / 2) + 1;
  magnitudes.resize(n);
  const size_t given = std::min(n, values.size());
  std::copy(values.begin(), values.begin() + given, magnitudes.begin());
  // With an fftSize of 8 and 3 values given, entries 3 and 4 get the floor. A plain 0 would read
  // as full level in dB.
  std::fill(magnitudes.begin() + given, magnitudes.end(), inDb ? kFloorDb : kFloorAmplitude);
  // Without relayout the old map stays, and the walk in renderSpectrum is cut to the shortest of
  // map, values and count.
  if (count != 0 && relayout && (count != valueCount || type != spectrumType)) {
    valueCount = count;
    spectrumType = type;
    recomputeLayout(false);
  }
  invalidate();
}

void SpectrumUI::setReferenceLevel(float dB) {
  referenceLevel = dB;
  referenceLineEnabled = true;
}

void SpectrumUI::setScales(FreqScale* freq, MagScale* mag) {
  // The view takes no ownership: scales passed in must outlive their use here. The conversions
  // below tolerate a null one.
  freqScale = freq;
  magScale = mag;
}

checked_value<int> SpectrumUI::getPixelForFreq(float hz, bool clamp) const {
  return freqScale ? freqScale->getPixelForFreq(0, clamp, hz) : checked_value<int>();
}

checked_value<double> SpectrumUI::getExactPixelForFreq(float hz) const {
  return freqScale ? freqScale->getExactPixelForFreq(0, hz) : checked_value<double>();
}

// The cast picks the float overload; without it this would call itself.
float SpectrumUI::getFreqAtPixel(int pixel, bool clamp) const { return getFreqAtPixel(float(pixel), clamp); }

float SpectrumUI::getFreqAtPixel(float pixel, bool clamp) const {
  return freqScale ? float(freqScale->getFreqAtPixel(0, clamp, pixel)) : 0.0f;
}

int SpectrumUI::getPixelForMag(float dB, bool clamp) const {
  // Rounds to the nearest row, halves away from zero: 37.5 becomes 38.
  return int(std::lround(getExactPixelForMag(dB, clamp)));
}

float SpectrumUI::getExactPixelForMag(float dB, bool clamp) const {
  return magScale ? float(magScale->getPixelForMag(clamp, dB)) : 0.0f;
}

// ---- Helpers ----------------------------------------------------------------------

float SpectrumUI::levelOf(float value, bool inDb) {
  if (inDb) return value;
  // The factor is 20 / ln(10), so 0.5 gives about -6.02 dB. The floor test catches 0 and negative
  // values, which have no finite logarithm; NaN passes through, and renderSpectrum puts it below
  // the view.
  return value < kFloorAmplitude ? kFloorDb : 8.685889f * std::log(value);
}

uint32_t SpectrumUI::peakHoldMsForIndex(uint32_t index) {
  // The last entry, 0, means that a peak never sinks, as holdPeak tests for it; an index past the
  // table gives the same.
  static const uint32_t kTimes[] = {5, 250, 500, 1000, 5000, 0};
  return index < 6 ? kTimes[index] : 0;
}

bool SpectrumUI::updatePeakHoldTime() {
  if (!meter) return false;
  Controller::EnumParam* p = meter->GetControllerSet()->getEnumController(kPeakHoldTime);
  if (!p) return false;
  const uint32_t ms = peakHoldMsForIndex(p->get());
  // Held peaks are reset just on a change; a reset in every frame would leave nothing to hold.
  if (ms == peakHoldTimeMs) return false;
  peakHoldTimeMs = ms;
  resetPeakHold();
  return true;
}

uint32_t SpectrumUI::takeElapsedMs() {
  const uint32_t now = getUITimeMs();
  // A clock that reads earlier than the last draw counts as 0, where the unsigned difference would
  // be huge. Each call restarts the measurement, so a second call in one frame would find almost
  // no time gone.
  const uint32_t elapsed = now >= lastDrawTimeMs ? now - lastDrawTimeMs : 0;
  lastDrawTimeMs = now;
  return elapsed;
}

}  // namespace UI
