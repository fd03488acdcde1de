/*
 * Shows, for each channel, the ratio of an output level to an input level in dB on a child meter.
 * Results of both delegates arrive in onResults, which trims them, parks them in pending slots and
 * moves two with equal positions to the ready slots. update then turns the ready pair into dB,
 * moves each smoother towards it and sets the meters. Styled properties supply the trim thresholds
 * and smoothing constants, and pass the look on to both meters.
 */
#include "ui/views/analysis/LevelDifferenceView.h"

#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/views/analysis/SingleValueMeter.h"

namespace UI {
namespace Meter {

namespace {

const char* const kTrim = "Trim To Zero Amp Level";
const char* const kRamp = "Ramp To Zero Amp Level";
const char* const kTimeSmoothing = "Time Smoothing Coefficient";
const char* const kSmoothingRate = "Sampling Rate Smoothing Coefficient";
const char* const kTrackAlphaDisabled = "Track Alpha Disabled";
const char* const kTrackPaletteID = "Track Palette ID";
const char* const kTickPaletteID = "Tick Palette ID";
const char* const kTickAlphaDisabled = "Tick Alpha Disabled";
const char* const kTrackBorderPixels = "Track Border Pixels";
const char* const kMeterRange = "Meter Range";
const char* const kMeterScale = "Meter Scale";

// dB to linear amplitude in single precision; nothing below -400 dB.
float amplitudeOf(float db) { return db < -400.0f ? 0.0f : std::exp(db * 0.115129255f); }

// A silent input gives 0 dB, as no ratio exists. A silent output over a live input gives the -400
// floor, and an output of twice the input about 6.02.
float differenceDb(float input, float output) {
  if (input == 0.0f) return 0.0f;
  const float ratio = output / input;
  if (ratio < 1e-20f) return -400.0f;
  return 8.685889f * std::log(ratio);
}

}  // namespace

LevelDifferenceView::LevelDifferenceView(Frame* frame, Window* parent, const String& name, LevelDelegate* input,
                                         LevelDelegate* output)
    : Window(frame, parent, name),
      MeterUI<MeterResults::SimpleStereoLevelResult>(this, KeepNone, name + String(" Level Difference")),
      inputDelegate(input),
      outputDelegate(output) {
  // The meters must exist before createProperties runs, because it reads its defaults from the
  // first of them.
  for (int i = 0; i < 2; ++i) {
    SingleValueMeter* meter = new SingleValueMeter(frame, this, String("Channel %1 Difference Meter").Arg(i), nullptr,
                                                   SingleValueMeter::Formatter());
    meters.push_back(meter);
    meter->setBarMode(true);
    meter->setVertical(true);
    meter->setReadoutVisible(false);
    meter->setBounds(6 * i, 0, 3, 79);
    meter->setProperty<unsigned int>("Center Line Alpha", 0u);
  }
  createProperties();
  // Subscribing comes last, when the meters, thresholds and coefficients that a result needs are
  // in place.
  if (input) subscribe(input);
  if (output) subscribe(output);
  setDynamicLayout(LayoutFactoryMade);
}

LevelDifferenceView::~LevelDifferenceView() = default;

void LevelDifferenceView::createProperties() {
  using namespace Util::PropertyTypeName;
  // The two thresholds are set in dB but kept as linear amplitudes, so trimmed compares levels
  // without taking a logarithm per result.
  addStyledProperty<float>(kTrim, Float(), -100.0f);
  getPropertyChangedSignal(kTrim).connect(
      this, [this]() { trimToZeroAmplitude = amplitudeOf(getProperty<float>(kTrim).value_or(0.0f)); });
  addStyledProperty<float>(kRamp, Float(), -80.0f);
  getPropertyChangedSignal(kRamp).connect(
      this, [this]() { rampToZeroAmplitude = amplitudeOf(getProperty<float>(kRamp).value_or(0.0f)); });
  addStyledProperty<float>(kTimeSmoothing, Float(), 0.1f);
  getPropertyChangedSignal(kTimeSmoothing).connect(this, [this]() {
    timeSmoothing = getProperty<float>(kTimeSmoothing).value_or(0.0f);
    updateCoefficients();
  });
  addStyledProperty<float>(kSmoothingRate, Float(), 60.0f);
  getPropertyChangedSignal(kSmoothingRate).connect(this, [this]() {
    smoothingRate = getProperty<float>(kSmoothingRate).value_or(0.0f);
    updateCoefficients();
  });
  // Runs the four handlers once by hand, so the cached amplitudes and coefficients agree with the
  // properties from the start and not just after the first change.
  for (const char* p : {kTrim, kRamp, kTimeSmoothing, kSmoothingRate}) getPropertyChangedSignal(p)();

  // From here on the view's defaults are copied from the first meter where it has a matching
  // property. The handlers are not run by hand, as the meters already hold their own values.
  // Several names differ between view and meter, so each handler passes both.
  SingleValueMeter* first = meters.front();
  addStyledProperty<unsigned int>(kTrackAlphaDisabled, UInt(),
                                  first->getProperty<unsigned int>("Track Alpha Disabled").value_or(0u));
  getPropertyChangedSignal(kTrackAlphaDisabled).connect(this, [this]() {
    forward<unsigned int>(kTrackAlphaDisabled, "Track Alpha Disabled");
  });
  addStyledProperty<String>(kTrackPaletteID, StringType(), String(""));
  getPropertyChangedSignal(kTrackPaletteID).connect(this, [this]() {
    forward<String>(kTrackPaletteID, "Track Color Palette ID");
  });
  addStyledProperty<String>(kTickPaletteID, StringType(), String(""));
  getPropertyChangedSignal(kTickPaletteID).connect(this, [this]() {
    forward<String>(kTickPaletteID, "Tick Color Palette ID");
  });
  addStyledProperty<unsigned int>(kTickAlphaDisabled, UInt(),
                                  first->getProperty<unsigned int>("Tick Alpha Disabled").value_or(0u));
  getPropertyChangedSignal(kTickAlphaDisabled).connect(this, [this]() {
    forward<unsigned int>(kTickAlphaDisabled, "Tick Alpha Disabled");
  });
  addStyledProperty<unsigned int>(kTrackBorderPixels, UInt(),
                                  first->getProperty<unsigned int>("Track Border Thickness").value_or(0u));
  getPropertyChangedSignal(kTrackBorderPixels).connect(this, [this]() {
    forward<unsigned int>(kTrackBorderPixels, "Track Border Thickness");
  });
  addStyledProperty<value_range<float>>(kMeterRange, FloatRange(),
                                        first->getProperty<value_range<float>>("Range").value_or(value_range<float>()));
  getPropertyChangedSignal(kMeterRange).connect(this, [this]() {
    forward<value_range<float>>(kMeterRange, "Range");
  });
  // The serializer has to know the enum type by this name before a property of that type is added.
  // Without a canvas there is no serializer to tell.
  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<SliderScaleType>(canvas->getPropertySerializer(), String(kMeterScale));
  addStyledProperty<SliderScaleType>(kMeterScale, String(kMeterScale),
                                     first->getProperty<SliderScaleType>("Meter Scale").value_or(ScaleLinear));
  getPropertyChangedSignal(kMeterScale).connect(this, [this]() {
    forward<SliderScaleType>(kMeterScale, "Meter Scale");
  });
}

template <typename T>
void LevelDifferenceView::forward(const char* ownName, const char* meterName) {
  // An unset view property is written as T(), meaning 0, an empty string or an empty range, and
  // does not leave the meter's old value in place.
  const checked_value<T> v = getProperty<T>(ownName);
  for (SingleValueMeter* meter : meters) meter->setProperty<T>(meterName, v.value_or(T()));
}

// Turns a time constant in seconds and an update rate into the share of the remaining distance
// covered per update. With 0.1 s at 60 updates per second the product is 6, so k = 1 - exp(-1/6),
// about 0.154, and six updates cover about 63 percent of a step. The rate is an assumed one; the
// real spacing of results is not measured.
void LevelDifferenceView::updateCoefficients() {
  // A time or rate of 0 or below has no smoothing; the coefficient would
  // divide by zero or turn negative and drive the bars away from the target.
  const float updates = timeSmoothing * smoothingRate;
  const bool smoothed = timeSmoothing > 0.0f && smoothingRate > 0.0f && updates > 0.0f;
  const float k = smoothed ? static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(updates))) : 1.0f;
  for (ChannelSmoother& s : smoothers) s.coefficient = k;
}

// ---- Delegates -----------------------------------------------------------------------------

void LevelDifferenceView::subscribe(LevelDelegate* delegate) {
  delegate->GetDestroyedSignal().connect(this, [this, delegate]() { forget(delegate); });
  setDelegate(delegate);
}

// Both sides are checked, since one delegate may serve as both. When a delegate that was replaced
// earlier goes, neither pointer matches and the current pair stays.
void LevelDifferenceView::forget(LevelDelegate* delegate) {
  if (inputDelegate == delegate) inputDelegate = nullptr;
  if (outputDelegate == delegate) outputDelegate = nullptr;
}

void LevelDifferenceView::setInputDelegate(LevelDelegate* delegate) {
  if (!delegate) return;
  // The pointer is set before subscribing, so a result that arrives at once already finds its
  // side.
  inputDelegate = delegate;
  subscribe(delegate);
}

void LevelDifferenceView::setOutputDelegate(LevelDelegate* delegate) {
  if (!delegate) return;
  outputDelegate = delegate;
  subscribe(delegate);
}

// ---- Meters --------------------------------------------------------------------------------

void LevelDifferenceView::setMetersEnabled(bool enabled) {
  for (SingleValueMeter* meter : meters) meter->setMeterEnabled(enabled);
}

// setMetersEnabled switches both meters together, so the first one answers for the pair.
bool LevelDifferenceView::areMetersEnabled() const { return meters.front()->isMeterEnabled(); }

// The slots are left as they are, so a half-received pair can still complete after a reset.
void LevelDifferenceView::resetMeters() {
  for (SingleValueMeter* meter : meters) meter->reset();
  for (ChannelSmoother& s : smoothers) {
    s.target = 0.0f;
    s.current = 0.0f;
    s.snapToNext = false;
  }
  invalidate();
}

// ---- Results -------------------------------------------------------------------------------

float LevelDifferenceView::trimmed(float level) const {
  const float x = std::fabs(level);
  float g;
  if (x <= trimToZeroAmplitude)
    g = 0.0f;
  else if (x >= rampToZeroAmplitude)
    g = 1.0f;
  else
    g = (x - trimToZeroAmplitude) / (rampToZeroAmplitude - trimToZeroAmplitude);
  return level * g;
}

void LevelDifferenceView::store(LevelSlot& slot, const MeterResults::SimpleStereoLevelResult& r) const {
  slot.position = r.position;
  slot.hasPosition = r.hasPosition;
  slot.levels[0] = trimmed(r.levels[0]);
  slot.levels[1] = trimmed(r.levels[1]);
}

// Only the newest result of a batch counts, and both delegates must be present, since a difference
// needs two sides.
void LevelDifferenceView::onResults(const std::vector<MeterResults::SimpleStereoLevelResult*>& results,
                                    checked_value<unsigned int>) {
  if (!inputDelegate || !outputDelegate || results.empty() || !results.back()) return;
  const MeterResults::SimpleStereoLevelResult& r = *results.back();
  if (!r.source) return;
  const String& meterName = r.source->GetName();
  // A slot is ready when the other side's ready slot waits for this very
  // position (or neither side carries positions).
  auto readyFor = [&r](const LevelSlot& other) {
    return r.hasPosition ? other.hasPosition && other.position == r.position : !other.hasPosition;
  };
  // The side is found by name with the input tested first, so the two delegates need distinct
  // names.
  if (meterName == inputDelegate->GetName())
    store(readyFor(readyOutput) ? readyInput : pendingInput, r);
  else if (meterName == outputDelegate->GetName())
    store(readyFor(readyInput) ? readyOutput : pendingOutput, r);
  else
    return;

  // Input at position 480 waits in pendingInput until output 480 arrives; then both move to the
  // ready slots and are shown. Each side has one pending slot, so a newer result overwrites one
  // that found no partner, and the view skips that position without queuing.
  if (pendingInput.hasPosition && pendingOutput.hasPosition && pendingInput.position == pendingOutput.position) {
    readyInput = pendingInput;
    readyOutput = pendingOutput;
    // Frees the pending slots, so the same pair cannot match again when the next result comes in.
    pendingInput.hasPosition = false;
    pendingOutput.hasPosition = false;
    update();
  }
  // Serves a result stored straight into a ready slot. After the update above both ready flags are
  // already cleared, so one pair does not move the smoothers twice.
  if (readyInput.hasPosition && readyOutput.hasPosition && readyInput.position == readyOutput.position) update();
}

// Uses up the ready pair: each call moves the smoothers by one step, so it should run once per
// pair.
void LevelDifferenceView::update() {
  if (!readyInput.hasPosition || !readyOutput.hasPosition) return;
  for (size_t ch = 0; ch < smoothers.size() && ch < meters.size(); ++ch) {
    const float difference = differenceDb(readyInput.levels[ch], readyOutput.levels[ch]);
    ChannelSmoother& s = smoothers[ch];
    s.target = difference;
    // The very first pair is shown at its full value; without this the bars would creep up from 0
    // dB.
    if (s.snapToNext) s.current = difference;
    s.snapToNext = false;
    if (s.current != difference) {
      // With a coefficient of 0.154, a target of 6 dB and a start at 0, the bar shows about 0.92,
      // then 1.70, and so on.
      float n = (difference - s.current) * s.coefficient + s.current;
      // Close to the target the step can become too small to change a float. Jumping to the target
      // then keeps the bar from stalling just short of it.
      if (n == s.current) n = difference;
      s.current = n;
    }
    meters[ch]->setValue(s.current);
  }
  readyInput.hasPosition = false;
  readyOutput.hasPosition = false;
}

}  // namespace Meter
}  // namespace UI
