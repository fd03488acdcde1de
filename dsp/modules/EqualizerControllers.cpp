/*
 * Presents the parameters of an equalizer band as controllers with friendlier values: a Q in the
 * units of the current shape, a three-way slope and a whole band as one record. None of them
 * stores a value of its own; reads and writes pass through to the wrapped parameters, whose change
 * signals are relayed to listeners. The controller sets find those parameters by name and build
 * one band controller for each band. The EQCanopy variants reuse the same machinery but translate
 * module shape ids to engine ids and choose the Q conversion by mode.
 */
#include "dsp/modules/EqualizerControllers.h"

#include <utility>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/EqualizerElement.h"

namespace Controller {

namespace {

using DSP::Shared::EqualizerFIR::EqualizerFIR;
using DSP::Shared::EqualizerIIR::EqualizerIIR;
namespace Shapes = DSP::Shared::EqualizerIIR;

// Counterpart of EqualizerIIR::qToDisplay, picked by engine shape id. Shapes without a unit of
// their own show the plain Q, so the value passes through. A new shape with its own unit needs a
// case here as well as in qToDisplay, or a value read and written back would change the Q.
float IIRFromDisplay(unsigned shape, float d) {
  switch (shape) {
    case Shapes::kLowShelf:
    case Shapes::kHighShelf:
      return EqualizerIIR::shelfControlToQ(d);
    case Shapes::kFlatLowPass:
    case Shapes::kFlatHighPass:
      return EqualizerIIR::slopeToQ(d);
    case Shapes::kVintageLowShelf:
    case Shapes::kVintageHighShelf:
      return EqualizerIIR::vintageControlToQ(d);
    case Shapes::kResonantLowShelf:
    case Shapes::kResonantHighShelf:
      return EqualizerIIR::resonanceToQ(d);
    default:
      return d;
  }
}

// The FIR engine's direction from Q to display, grouped by the same shape pairs as IIRFromDisplay;
// the way back is EqualizerFIR::controlToQ.
float FIRToDisplay(unsigned shape, float q) {
  switch (shape) {
    case Shapes::kLowShelf:
    case Shapes::kHighShelf:
      return EqualizerFIR::qToShelfControl(q);
    case Shapes::kFlatLowPass:
    case Shapes::kFlatHighPass:
      return EqualizerFIR::qToSlope(q);
    case Shapes::kVintageLowShelf:
    case Shapes::kVintageHighShelf:
      return EqualizerFIR::qToVintageControl(q);
    case Shapes::kResonantLowShelf:
    case Shapes::kResonantHighShelf:
      return EqualizerFIR::qToResonance(q);
    default:
      return q;
  }
}

// A null parameter is skipped, so callers need not test optional ones.
template <typename T>
void WriteInOneGesture(Param<T>* p, const T& v) {
  if (p) p->setInOneGesture(v);
}

// Band numbers in names start at 1: aux with band 3 and the Q pattern gives "Aux: Band 3 Q". The
// text must match the registered parameter name, since the sets look parameters up by it.
String Name(bool aux, const char* pattern, unsigned band) {
  const String name = String(pattern).Arg(band);
  return aux ? String("Aux: ") + name : name;
}

String Name(bool aux, const char* name) { return aux ? String("Aux: ") + String(name) : String(name); }

// A null element, or one that does not map bands, counts as having no bands, which leaves the set
// empty.
unsigned BandCountOf(DSP::ElementDispatcher* element) {
  auto* mapper = dynamic_cast<DSP::MultibandParamMapper*>(element);
  return mapper ? mapper->GetNumBands() : 0;
}

}  // namespace

namespace Equalizer {

// ---- Slope ----

FlatSlopeController::FlatSlopeController(FloatParam* q) : q_(q) {
  // The signal's own value is a Q, not an index, so it is dropped and listeners are told to read
  // again through get().
  connection_ = q_->valueChanged.connect(this, [this](const float&) { notifyValueChanged(); });
}

// The comparison is exact: whatever is not precisely 12 or 24 reads as index 2.
unsigned FlatSlopeController::indexOf(float q) {
  const float s = EqualizerIIR::qToSlope(q);
  return s == 12.0f ? 0 : (s == 24.0f ? 1 : 2);
}

// An index above 2 falls back to the 12 slope. Nothing is announced here; that is left to the
// connection on the Q, which also covers changes made elsewhere.
void FlatSlopeController::set(const unsigned& index) {
  const float slope = index == 2 ? 48.0f : (index == 1 ? 24.0f : 12.0f);
  WriteInOneGesture<float>(q_, EqualizerIIR::slopeToQ(slope));
}

unsigned FlatSlopeController::get() const { return indexOf(q_->get()); }
unsigned FlatSlopeController::getDefault() const { return indexOf(q_->getDefault()); }
// The grab is taken on the underlying Q, because that is the parameter the writes reach.
void FlatSlopeController::beginGrab() { grab_ = GrabbedParamHandle<float>::create(q_); }
void FlatSlopeController::endGrab() { grab_.reset(); }

String FlatSlopeController::getItemName(unsigned index) const {
  static const char* const names[] = {"12", "24", "48"};
  return index < 3 ? String(names[index]) : String();
}

// ---- Q ----

ShapedQController::ShapedQController(FloatParam* q, EnumParam* shape) : q_(q), shape_(shape) {
  // A new shape changes the displayed value even when the Q stays put, so both signals have to be
  // relayed.
  qConnection_ = q_->valueChanged.connect(this, [this](const float&) { notifyValueChanged(); });
  shapeConnection_ = shape_->valueChanged.connect(this, [this](const unsigned&) { notifyValueChanged(); });
}

void ShapedQController::set(const float& display) {
  // The value shown for the default or the present Q stands for that Q:
  // where the display is coarser than the Q (a flat cut's slope) its inverse
  // is another Q, which a later change of shape would bring out. Where both
  // show alike the shape cannot tell them apart, and the default is taken.
  const float present = q_->get(), byDefault = q_->getDefault();
  // Exact float comparison is enough here: a value obtained from get() or getDefault() under the
  // same shape went through the same toDisplay and matches bit for bit.
  const float q = display == toDisplay(byDefault) ? byDefault
                  : display == toDisplay(present) ? present
                                                  : fromDisplay(display);
  WriteInOneGesture<float>(q_, q);
}
float ShapedQController::get() const { return toDisplay(q_->get()); }
void ShapedQController::beginGrab() { grab_ = GrabbedParamHandle<float>::create(q_); }
void ShapedQController::endGrab() { grab_.reset(); }
// The limits are converted under the current shape, so a range fetched earlier no longer applies
// after the shape changes.
value_range<float> ShapedQController::getRange() const {
  const value_range<float> r = q_->getRange();
  return value_range<float>(toDisplay(r.min), toDisplay(r.max));
}
float ShapedQController::getDefault() const { return toDisplay(q_->getDefault()); }

float QController::toDisplay(float q) const { return EqualizerIIR::qToDisplay(shape_->get(), q); }
float QController::fromDisplay(float d) const { return IIRFromDisplay(shape_->get(), d); }

// ---- Band ----

BandController::BandController(FloatParam* frequency, FloatParam* gain, FloatParam* q, EnumParam* shape,
                               BoolParam* enable)
    : BandController(frequency, gain, std::unique_ptr<ShapedQController>(new QController(q, shape)), shape, enable) {}

// The slope controller is built on the raw Q, not on the converting controller, so it can only be
// made once qController_ is in place. Signals are connected last, when everything they might lead
// a listener to read exists.
BandController::BandController(FloatParam* frequency, FloatParam* gain, std::unique_ptr<ShapedQController> q,
                               EnumParam* shape, BoolParam* enable)
    : frequency_(frequency), gain_(gain), qController_(std::move(q)), shape_(shape), enable_(enable) {
  slope_.reset(new FlatSlopeController(qController_->getQParam()));
  connectParts();
}

// Teardown runs from the users to the used. The Q grab refers to qController_ and must be released
// before that object goes, and the signals are cut before any part they report on disappears.
BandController::~BandController() {
  grabEnable_.reset();
  grabShape_.reset();
  grabQ_.reset();
  grabGain_.reset();
  grabFrequency_.reset();
  for (auto& c : connections_) c.disconnect();
  slope_.reset();
  qController_.reset();
}

// The array order is a contract: set() blocks all five by index and applyChange() maps its flags
// to the first four. Slot 2 listens to the raw Q because the converting controller also announces
// shape changes, which would make one shape change reach listeners twice.
void BandController::connectParts() {
  connections_[0] = frequency_->valueChanged.connect(this, [this](const float&) { emitValueChanged(); });
  connections_[1] = gain_->valueChanged.connect(this, [this](const float&) { emitValueChanged(); });
  connections_[2] = getRawQ()->valueChanged.connect(this, [this](const float&) { emitValueChanged(); });
  connections_[3] = shape_->valueChanged.connect(this, [this](const unsigned&) { emitValueChanged(); });
  connections_[4] = enable_->valueChanged.connect(this, [this](const bool&) { emitValueChanged(); });
}

BandParams BandController::get() const {
  BandParams p;
  p.frequency = frequency_->get();
  p.gain = gain_->get();
  p.q = qController_->get();
  p.shape = shape_->get();
  p.enabled = enable_->get();
  return p;
}

// Blocks the band's own relays during the five writes, so the band announces itself once at the
// end instead of once per part. Listeners attached directly to a single parameter are not affected
// by this. Only relays that were open are noted in blocked, so one that was already blocked by
// somebody else stays that way afterwards.
void BandController::set(const BandParams& p) {
  bool blocked[5] = {};
  for (int i = 0; i < 5; ++i)
    if (connections_[i].connected() && !connections_[i].blocked()) {
      connections_[i].block();
      blocked[i] = true;
    }
  // If a write throws, the relays must be reopened before the exception travels on, or the band
  // would stay silent for good. Values written up to then are kept and no band announcement
  // follows.
  try {
    WriteInOneGesture<float>(frequency_, p.frequency);
    WriteInOneGesture<float>(gain_, p.gain);
    WriteInOneGesture<float>(qController_.get(), p.q);
    WriteInOneGesture<unsigned>(shape_, p.shape);
    WriteInOneGesture<bool>(enable_, p.enabled);
  } catch (...) {
    for (int i = 5; i-- > 0;)
      if (blocked[i]) connections_[i].unblock();
    throw;
  }
  for (int i = 5; i-- > 0;)
    if (blocked[i]) connections_[i].unblock();
  notifyValueChanged();
}

// The flags decide which relays are silenced, not which values are written: all four values go
// out, so the caller has to fill in every field, flagged or not. The enable state is left alone.
void BandController::applyChange(const BandChange& c) {
  // Connections of frequency, gain, raw Q and shape, by flag.
  const bool flags[4] = {c.frequencyChanged, c.gainChanged, c.qChanged, c.shapeChanged};
  bool blocked[4] = {};
  for (int i = 0; i < 4; ++i)
    if (flags[i] && connections_[i].connected() && !connections_[i].blocked()) {
      connections_[i].block();
      blocked[i] = true;
    }
  auto unblock = [&] {
    for (int i = 4; i-- > 0;)
      if (blocked[i]) connections_[i].unblock();
  };
  try {
    WriteInOneGesture<float>(frequency_, c.frequency);
    WriteInOneGesture<float>(gain_, c.gain);
    WriteInOneGesture<float>(qController_.get(), c.q);
    WriteInOneGesture<unsigned>(shape_, c.shape);
  } catch (...) {
    unblock();
    throw;
  }
  unblock();
  notifyValueChanged();
}

// Holds all five parameters until endGrab(), so several edits to the band count as parts of one
// gesture.
void BandController::beginGrab() {
  grabFrequency_ = GrabbedParamHandle<float>::create(frequency_);
  grabGain_ = GrabbedParamHandle<float>::create(gain_);
  grabQ_ = GrabbedParamHandle<float>::create(qController_.get());
  grabShape_ = GrabbedParamHandle<unsigned>::create(shape_);
  grabEnable_ = GrabbedParamHandle<bool>::create(enable_);
}

void BandController::endGrab() {
  grabFrequency_.reset();
  grabGain_.reset();
  grabQ_.reset();
  grabShape_.reset();
  grabEnable_.reset();
}

// The shape queries below all go through this virtual, so a subclass with other shape ids only has
// to override it to make them right.
unsigned BandController::engineShape() const { return shape_->get(); }
bool BandController::isPassFilter() const { return EqualizerIIR::isPassShape(engineShape()); }
bool BandController::hasFixedQ() const { return EqualizerIIR::shapeIgnoresQ(engineShape()); }
bool BandController::hasSlope() const {
  const unsigned s = engineShape();
  return s == Shapes::kFlatLowPass || s == Shapes::kFlatHighPass;
}

// ---- Set ----

ControllerSet::ControllerSet(DSP::ElementDispatcher* element, bool aux)
    : ControllerSet(element, BandCountOf(element), aux) {}

// Stops at the first band that lacks a parameter, which keeps the list free of gaps: if band 5 of
// 8 is incomplete, four controllers remain. Use getBandCount() rather than the requested number.
// Names count from 1 while getBandController() counts from 0.
ControllerSet::ControllerSet(DSP::ElementDispatcher* element, unsigned bands, bool aux)
    : ElementDispatcherControllerSet(element) {
  bands_.reserve(bands);
  for (unsigned i = 1; i <= bands; ++i) {
    FloatParam* f = getFloatController(Name(aux, "Band %1 Frequency", i));
    FloatParam* g = getFloatController(Name(aux, "Band %1 Gain", i));
    FloatParam* q = getFloatController(Name(aux, "Band %1 Q", i));
    EnumParam* s = getEnumController(Name(aux, "Band %1 Shape", i));
    BoolParam* e = getBoolController(Name(aux, "Band %1 Enable", i));
    if (!f || !g || !q || !s || !e) break;
    bands_.push_back(std::make_shared<BandController>(f, g, q, s, e));
  }
}

// The band controllers hold plain pointers to parameters obtained through the base class, so they
// are dropped here, last band first, before the base is destroyed.
ControllerSet::~ControllerSet() {
  while (!bands_.empty()) bands_.pop_back();
}

BandController* ControllerSet::getBandController(unsigned index) const {
  return index < bands_.size() ? bands_[index].get() : nullptr;
}

}  // namespace Equalizer

namespace EQCanopy {

// The mode may be null; conversions then follow the IIR rules and no mode signal is connected.
QController::QController(FloatParam* q, EnumParam* shape, EnumParam* mode)
    : Equalizer::ShapedQController(q, shape), mode_(mode) {
  if (mode_) modeConnection_ = mode_->valueChanged.connect(this, [this](const unsigned&) { onModeChanged(); });
}

// Mode 0 shows the Q in the IIR engine's units and any other mode in the FIR engine's. fromDisplay
// has to branch on the same condition to stay its inverse.
float QController::toDisplay(float q) const {
  const unsigned e = DSP::EqualizerCanopy::engineShape(shape_->get());
  return (!mode_ || mode_->get() == 0) ? EqualizerIIR::qToDisplay(e, q) : FIRToDisplay(e, q);
}

float QController::fromDisplay(float d) const {
  const unsigned e = DSP::EqualizerCanopy::engineShape(shape_->get());
  return (!mode_ || mode_->get() == 0) ? IIRFromDisplay(e, d) : EqualizerFIR::controlToQ(e, d);
}

// Both conversions read the mode at this moment, so this does not carry over the number shown
// before the change. It passes the Q through the units of the current mode and stores what comes
// back.
void QController::onModeChanged() { WriteInOneGesture<float>(q_, fromDisplay(get())); }

BandController::BandController(FloatParam* frequency, FloatParam* gain, FloatParam* q, EnumParam* shape,
                               BoolParam* enable, EnumParam* mode, FloatParam* phase)
    : Equalizer::BandController(frequency, gain,
                                std::unique_ptr<Equalizer::ShapedQController>(new QController(q, shape, mode)), shape,
                                enable),
      mode_(mode),
      phase_(phase) {}

unsigned BandController::engineShape() const {
  const unsigned m = getShape()->get();
  // A shape past the module's list is none of the special kinds.
  return m < DSP::EqualizerCanopy::kModuleShapeCount ? DSP::EqualizerCanopy::engineShape(m) : 0;
}

ControllerSet::ControllerSet(DSP::ElementDispatcher* element, bool aux)
    : ControllerSet(element, BandCountOf(element), aux) {}

// The mode parameter is shared by all bands and may be absent without ending the loop, unlike the
// five band parameters. Controllers built here carry no phase parameter, so getPhase() returns
// null.
ControllerSet::ControllerSet(DSP::ElementDispatcher* element, unsigned bands, bool aux)
    : ElementDispatcherControllerSet(element) {
  bands_.reserve(bands);
  for (unsigned i = 1; i <= bands; ++i) {
    FloatParam* f = getFloatController(Name(aux, "Band %1 Frequency", i));
    FloatParam* g = getFloatController(Name(aux, "Band %1 Gain", i));
    FloatParam* q = getFloatController(Name(aux, "Band %1 Q", i));
    EnumParam* s = getEnumController(Name(aux, "Band %1 Shape", i));
    BoolParam* e = getBoolController(Name(aux, "Band %1 Enable", i));
    EnumParam* mode = getEnumController(Name(aux, "EQ Mode"));
    if (!f || !g || !q || !s || !e) break;
    bands_.push_back(std::make_shared<BandController>(f, g, q, s, e, mode, nullptr));
  }
}

ControllerSet::~ControllerSet() {
  while (!bands_.empty()) bands_.pop_back();
}

BandController* ControllerSet::getBandController(unsigned index) const {
  return index < bands_.size() ? bands_[index].get() : nullptr;
}

}  // namespace EQCanopy
}  // namespace Controller
