/*
 * Draws the transfer curve of one dynamic equalizer band, with a single joint at the threshold,
 * from parameters found through key-path properties. A changed path runs bind, which looks up the
 * parameter, stores its pointer and connects its change signal. Threshold, gain, static gain, knee
 * and expansion changes then recompute the curve, while a change of band index copies that band's
 * color and images into the general properties. The curve methods need all five curve parameters
 * and leave their output untouched until these are bound.
 */
#include "ui/views/curves/DynamicEQTransferCurve.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "dsp/modules/DynEqLevelDetector.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Bitmap.h"

namespace UI {

namespace {

// Indexed by Binding, so the order must match the enumerators; the first four also match the slots
// array in bind.
const char* const kControllerProperties[] = {"Threshold Controller", "Gain Controller",
                                             "Static Gain Controller", "Knee Controller",
                                             "Expansion Mode Controller", "Current Band Index Controller"};
const char* const kAxisProperties[] = {"Axis: Horizontal Min [dB]", "Axis: Horizontal Max [dB]",
                                       "Axis: Vertical Min [dB]", "Axis: Vertical Max [dB]"};

// The cast truncates toward zero, so half a unit is first added away from zero: 2.5 becomes 3,
// -2.5 becomes -3 and -2.4 becomes -2.
int roundHalfOut(float x) { return static_cast<int>(x < 0 ? x - 0.5f : x + 0.5f); }

}  // namespace

// Declares each property before connecting to its change signal, and calls finishInit only after
// all properties exist and curve dragging is switched off.
DynamicEQTransferCurve::DynamicEQTransferCurve(Frame* frame, Window* parent, const String& name)
    : TavroDynamicsCurveBase(frame, parent, name),
      bandImageLinks{{String("Band %1 Joint Default Image"), String("Joint Default Image")},
                     {String("Band %1 Node Left Knee Handle"), String("Node Left Knee Handle")},
                     {String("Band %1 Node Right Knee Handle"), String("Node Right Knee Handle")}} {
  addStyleClass(String("DynamicEQTransferCurve"));
  auto keyPath = [this](unsigned b) {
    // The handler captures this name by value because it runs long after the local is gone.
    const String propertyName(kControllerProperties[b]);
    addStyledProperty<String>(propertyName, Util::PropertyTypeName::KeyPath(), String(""));
    getPropertyChangedSignal(propertyName).connect(
        this, [this, b, propertyName]() { bind(static_cast<Binding>(b), propertyName); });
  };
  for (unsigned b = kThreshold; b <= kExpansion; ++b) keyPath(b);
  const float axisDefaults[] = {-128.0f, 0.0f, -128.0f, 0.0f};
  float* axisFields[] = {&inputMin, &inputMax, &outputMin, &outputMax};
  for (unsigned a = 0; a < 4; ++a) {
    const String propertyName(kAxisProperties[a]);
    addStyledProperty<float>(propertyName, Util::PropertyTypeName::Float(), axisDefaults[a]);
    // The handler is connected only after the property is declared, so the field is filled
    // directly from the property below.
    getPropertyChangedSignal(propertyName).connect(this, [this, a]() { onAxisProperty(a); });
    *axisFields[a] = getProperty<float>(propertyName).value_or(0.0f);
  }
  keyPath(kBand);
  // Every band property shares one handler, which reapplies the whole look of the current band
  // whichever band was edited.
  auto bandProperty = [this](const String& propertyName, bool color) {
    if (color)
      addStyledProperty<unsigned int>(propertyName, Util::PropertyTypeName::Color(), 0xFF000000u);
    else
      addStyledProperty<String>(propertyName, Util::PropertyTypeName::Image(), String(""));
    getPropertyChangedSignal(propertyName).connect(this, [this]() { applyCurrentBand(); });
  };
  // Property names count bands from 1, while the band parameter counts from 0.
  for (unsigned n = 1; n <= 6; ++n) bandProperty(String("Band %1 Color").Arg(n), true);
  for (const char* pattern :
       {"Band %1 Joint Default Image", "Band %1 Node Left Knee Handle", "Band %1 Node Right Knee Handle"})
    for (unsigned n = 1; n <= 6; ++n) bandProperty(String(pattern).Arg(n), false);
  for (unsigned n = 1; n <= 6; ++n) {
    bandProperty(String("Band %1 Node Available Image").Arg(n), false);
    bandProperty(String("Band %1 Node Selected Image").Arg(n), false);
  }
  curveDragEnabled = false;
  finishInit();
}

DynamicEQTransferCurve::~DynamicEQTransferCurve() {
  // The handlers capture this, so they are cut off here before a parameter that outlives the curve
  // can call them.
  for (ScopedConnection& c : connections_) c.disconnect();
  bandImageLinks.clear();
}

// ---- Binding ---------------------------------------------------------------------------------------

void DynamicEQTransferCurve::bind(Binding which, const String& property) {
  const checked_value<String> path = getProperty<String>(property);
  if (!path.valid()) return;
  // An empty path leaves a curve parameter bound as it was; for the band it continues and clears
  // the binding, which brings back the default node images.
  if (path.get().IsEmpty() && which != kBand) return;
  boost::any value;
  if (m_pFrame && !path.get().IsEmpty()) {
    try {
      value = m_pFrame->getValueForKeyPath(path.get());
    } catch (const std::exception&) {
      // A failed lookup counts as no value: the old connection is still dropped and the stored
      // pointer becomes null.
      value = boost::any();
    }
  }
  // A new binding replaces the old one's connection.
  connections_[which].disconnect();
  if (which == kBand) {
    // The exact pointer type is tested first because any_cast by value throws on a mismatch. A
    // pointer to a derived type would not match either and gives null.
    currentBandParam = !value.empty() && value.type() == typeid(BandIndexParam*)
                           ? boost::any_cast<BandIndexParam*>(value)
                           : nullptr;
    if (currentBandParam)
      connections_[which] = currentBandParam->valueChanged.connect(
          this, [this](const checked_value<unsigned int>&) { applyCurrentBand(); });
    return;
  }
  if (which == kExpansion) {
    expansionModeParam = !value.empty() && value.type() == typeid(Controller::BoolParam*)
                             ? boost::any_cast<Controller::BoolParam*>(value)
                             : nullptr;
    if (expansionModeParam)
      connections_[which] =
          expansionModeParam->valueChanged.connect(this, [this](const bool&) { recomputeCurve(); });
    return;
  }
  Controller::FloatParam* p = !value.empty() && value.type() == typeid(Controller::FloatParam*)
                                  ? boost::any_cast<Controller::FloatParam*>(value)
                                  : nullptr;
  // Only the four float bindings get here, as band and expansion have returned above; which
  // therefore indexes this array directly.
  Controller::FloatParam** slots[] = {&thresholdParam, &gainParam, &staticGainParam, &kneeParam};
  *slots[which] = p;
  if (p) connections_[which] = p->valueChanged.connect(this, [this](const float&) { recomputeCurve(); });
}

// ---- Axes and zoom -------------------------------------------------------------------------------------

void DynamicEQTransferCurve::onAxisProperty(unsigned axis) {
  const float v = getProperty<float>(String(kAxisProperties[axis])).value_or(0.0f);
  // Each limit is held within -128 to 0 and cannot cross its partner. With inputMax at -40, a
  // request of -20 for inputMin gives -40, and with inputMax at 0 a request of -200 gives -128.
  // The property itself keeps the requested number; only the field is clamped.
  switch (axis) {
    case 0: inputMin = std::min(std::max(v, -128.0f), inputMax); break;
    case 1: inputMax = std::max(std::min(v, 0.0f), inputMin); break;
    case 2: outputMin = std::min(std::max(v, -128.0f), outputMax); break;
    default: outputMax = std::max(std::min(v, 0.0f), outputMin); break;
  }
  // Selects the current level again so that the new limits take effect.
  selectZoomLevel(zoomLevel);
}

void DynamicEQTransferCurve::setZoomLevel(unsigned newLevel) {
  // Every level has the same axes: the marker keeps its column.
  const int w = getWidth();
  // The marker's pixel is turned into an input value under the present level, then back into a
  // pixel under the new one, rounded to a whole column.
  const float v = pixelToInput(level(), w, static_cast<float>(levelMarkerX));
  levelMarkerX = roundHalfOut(inputToPixel(newLevel, w, v));
  recomputeCurve();
}

void DynamicEQTransferCurve::createChildren() {
  DynamicsCurveBase::createChildren();
  // The qualified call bypasses this class's setZoomLevel, so the marker is not converted and no
  // recompute is requested from here.
  DynamicsCurveBase::setZoomLevel(0);
}

// ---- Curve ------------------------------------------------------------------------------------------------

bool DynamicEQTransferCurve::curveControllersBound() const {
  return thresholdParam && gainParam && staticGainParam && kneeParam && expansionModeParam;
}

// Gain in dB at input level x. It dereferences all five parameters unchecked, so callers must test
// curveControllersBound first.
float DynamicEQTransferCurve::bandGain(float x) const {
  return DSP::Shared::DynamicEQ::computeStaticGain(expansionModeParam->get(), thresholdParam->get(),
                                                   gainParam->get(), staticGainParam->get(), kneeParam->get(), x);
}

// Fills only entry 0. The joint uses the same gain function as computeCurve, so it lies on the
// curve: a threshold of -30 with a gain of 4 there puts it at -26.
void DynamicEQTransferCurve::getJointLevels(std::vector<float>& in, std::vector<float>& out) {
  if (!curveControllersBound() || in.empty() || out.empty()) return;
  const float t = thresholdParam->get();
  in[0] = t;
  out[0] = t + bandGain(t);
}

// Output is input plus gain, both in dB; the shorter of the two vectors sets how many points are
// written.
void DynamicEQTransferCurve::computeCurve(const std::vector<float>& in, std::vector<float>& out) {
  if (!curveControllersBound()) return;
  for (size_t k = 0; k < in.size() && k < out.size(); ++k) out[k] = in[k] + bandGain(in[k]);
}

unsigned DynamicEQTransferCurve::getJointCursor(unsigned) { return Cursor::Arrow; }

// Null when there is no child of that name or when it is not a Bitmap.
Window* DynamicEQTransferCurve::getJointWindow(unsigned joint) {
  return dynamic_cast<Bitmap*>(findChild(String("Joint %1").Arg(joint)));
}

// ---- Band look ----------------------------------------------------------------------------------------------

String DynamicEQTransferCurve::bandImage(const char* pattern, const char* fallback) {
  // Band index 0 reads the "Band 1" property; with no parameter or an unset index, the fallback
  // property is used.
  if (currentBandParam && currentBandParam->get().valid())
    return stringProperty(String(pattern).Arg(currentBandParam->get().get() + 1));
  return stringProperty(String(fallback));
}

String DynamicEQTransferCurve::getSelectedJointImage(unsigned) {
  return bandImage("Band %1 Node Selected Image", "Default Node Selected Image");
}

String DynamicEQTransferCurve::getAvailableJointImage(unsigned) {
  return bandImage("Band %1 Node Available Image", "Default Node Available Image");
}

// Without a valid band index nothing changes, so the look applied last stays. The properties
// written here are not among those connected to this method, so writing them does not start it
// again through those connections.
void DynamicEQTransferCurve::applyCurrentBand() {
  if (!currentBandParam || !currentBandParam->get().valid()) return;
  const unsigned n = currentBandParam->get().get() + 1;
  const unsigned int color = getProperty<unsigned int>(String("Band %1 Color").Arg(n)).value_or(0u);
  setProperty<unsigned int>(String("Curve Fill Color"), color);
  for (const auto& link : bandImageLinks) {
    const String image = stringProperty(String(link.first).Arg(n));
    // The target property may not exist, in which case that image is skipped.
    if (findProperty(link.second)) setProperty<String>(link.second, image);
  }
  applyDefaultJointImages();
  invalidate();
}

void DynamicEQTransferCurve::OnLayoutLoaded() {
  TavroDynamicsCurveBase::OnLayoutLoaded();
  // Runs after the base has handled the loaded layout, so the band's color and images are the ones
  // that remain.
  applyCurrentBand();
}

void DynamicEQTransferCurve::draw(DrawContext& dc) {
  // Drawn before the base draws, so the guides lie beneath the curve.
  drawSelectionGuides(dc, getJointWindow(0));
  DynamicsCurveBase::draw(dc);
}

}  // namespace UI
