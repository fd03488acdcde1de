/*
 * Edits a compressor and limiter curve by translating between parameters and joint places in both
 * directions. A changed key-path property leads to bind, which fills a parameter slot and
 * subscribes to it; a changed parameter leads to recomputeCurve, which calls back into
 * getJointLevels and computeCurve. Drags go the other way: they solve the curve's equations for
 * the ratio or threshold that puts the joint under the pointer, and write it. constrainThresholds
 * has an effect only once both thresholds are bound.
 */
#include "ui/views/curves/DynamicsCurve.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/OrderingConstraint.h"
#include "controller/Param.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/TransferCurve.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/views/curves/ThresholdOrder.h"
#include "ui/widgets/Bitmap.h"

namespace UI {

namespace {

const char* const kDir = "UI/png/Panel/Dynamics/DynamicsCurve/";

// The order must match the Binding enum, because the constructor uses the index as the Binding:
// index 3 is kCompThreshold.
const char* const kControllerProperties[] = {"Mode Controller",           "Gain Controller",
                                             "Comp Ratio Controller",     "Comp Threshold Controller",
                                             "Comp Knee Controller",      "Lim Ratio Controller",
                                             "Lim Threshold Controller",  "Lim Knee Controller"};

void setParam(Controller::FloatParam* p, float v) {
  if (p) p->setInOneGesture(v);
}

}  // namespace

DynamicsCurve::DynamicsCurve(Frame* frame, Window* parent, const String& name)
    : TavroDynamicsCurveBase(frame, parent, name) {
  addStyleClass(String("DynamicsCurve"));
  // The band's graph is read at rest too: its levels stay labelled.
  scaleTextsAtRest = true;
  struct ImageProperty {
    const char* name;
    const char* file;
    String DynamicsCurve::*field;
  };
  const ImageProperty images[] = {
      {"Limiter Node Available Image", "dyn_l_node_band_1_available.png", &DynamicsCurve::limiterNodeAvailableImage},
      {"Limiter Node Selected Image", "dyn_l_node_band_1_selected.png", &DynamicsCurve::limiterNodeSelectedImage},
      {"Compressor Node Available Image", "dyn_c_node_band_1_available.png",
       &DynamicsCurve::compressorNodeAvailableImage},
      {"Compressor Node Selected Image", "dyn_c_node_band_1_selected.png",
       &DynamicsCurve::compressorNodeSelectedImage},
  };
  for (const ImageProperty& p : images) {
    const String propertyName(p.name);
    addStyledProperty<String>(propertyName, Util::PropertyTypeName::Image(), String(kDir) + String(p.file));
    // Captured by value below: the table is local to the constructor and gone by the time a signal
    // fires later.
    String DynamicsCurve::*member = p.field;
    getPropertyChangedSignal(propertyName).connect(
        this, [this, propertyName, member]() { this->*member = stringProperty(propertyName); });
  }
  const String joints("Number Of Joints");
  addStyledProperty<unsigned int>(joints, Util::PropertyTypeName::UInt(), 1u);
  getPropertyChangedSignal(joints).connect(
      this, [this, joints]() { numberOfJoints = getProperty<unsigned int>(joints).value_or(0u); });
  for (unsigned b = 0; b < kBindings; ++b) {
    const String propertyName(kControllerProperties[b]);
    addStyledProperty<String>(propertyName, Util::PropertyTypeName::KeyPath(), String(""));
    getPropertyChangedSignal(propertyName).connect(
        this, [this, b, propertyName]() { bind(static_cast<Binding>(b), propertyName); });
  }
  // Comes last and from this constructor, since it creates the joints through virtual hooks, which
  // in a base constructor would not reach this class yet.
  finishInit();
}

// Subscriptions are cut first, so a parameter that changes while the constraint is torn down
// cannot call recomputeCurve on a half-destroyed curve.
DynamicsCurve::~DynamicsCurve() {
  for (ScopedConnection& c : connections_) c.disconnect();
  modeConnection_.disconnect();
  thresholdConstraint.reset();
}

// ---- Binding --------------------------------------------------------------------------------------

Controller::FloatParam** DynamicsCurve::floatSlot(Binding which) {
  switch (which) {
    case kGain: return &gainParam;
    case kCompRatio: return &compRatioParam;
    case kCompThreshold: return &compThresholdParam;
    case kCompKnee: return &compKneeParam;
    case kLimRatio: return &limRatioParam;
    case kLimThreshold: return &limThresholdParam;
    case kLimKnee: return &limKneeParam;
    default: return nullptr;
  }
}

// An empty path changes nothing. A path that fails to resolve, or resolves to another type, clears
// a float slot and drops its subscription, but leaves an earlier mode binding as it was. Binding
// does not recompute the curve by itself.
void DynamicsCurve::bind(Binding which, const String& property) {
  const String path = stringProperty(property);
  if (path.IsEmpty()) return;
  boost::any value;
  if (m_pFrame) {
    try {
      value = m_pFrame->getValueForKeyPath(path);
    } catch (const std::exception&) {
      value = boost::any();
    }
  }
  if (which == kMode) {
    if (value.empty() || value.type() != typeid(Controller::EnumParam*)) return;
    modeParam = boost::any_cast<Controller::EnumParam*>(value);
    connections_[kMode].disconnect();
    if (modeParam)
      connections_[kMode] = modeParam->valueChanged.connect(this, [this](const unsigned int&) { recomputeCurve(); });
    return;
  }
  Controller::FloatParam* p = nullptr;
  if (!value.empty() && value.type() == typeid(Controller::FloatParam*))
    p = boost::any_cast<Controller::FloatParam*>(value);
  *floatSlot(which) = p;
  // Remembered apart from the slot, which constrainThresholds overwrites with a proxy. Binding a
  // threshold again puts the plain parameter back in the slot, so constrainThresholds must be
  // called again afterwards.
  if (which == kCompThreshold) boundCompThreshold_ = p;
  if (which == kLimThreshold) boundLimThreshold_ = p;
  // A new binding replaces the old one's connection.
  connections_[which].disconnect();
  if (p) connections_[which] = p->valueChanged.connect(this, [this](const float&) { recomputeCurve(); });
}

// The same element again is ignored, marker included. Both this and the mode key path set
// modeParam and the later call wins; their subscriptions are held separately.
void DynamicsCurve::setDynamicsElement(DSP::Dynamics::Dynamics* element) {
  if (element == dynamicsElement) return;
  dynamicsElement = element;
  modeConnection_.disconnect();
  modeParam = element ? element->GetEnumController(String("Mode")) : nullptr;
  if (modeParam)
    modeConnection_ = modeParam->valueChanged.connect(this, [this](const unsigned int&) { recomputeCurve(); });
  clearLevelMarker();
  // The mode completes the curve's controllers: show it now, not at the next change.
  recomputeCurve();
}

void DynamicsCurve::constrainThresholds() {
  if (!compThresholdParam || !limThresholdParam) return;
  // Over the parameters the key paths bound: a previous constraint's
  // proxies die with it.
  OrderedThresholds fresh = orderThresholds(nullptr, boundCompThreshold_ ? boundCompThreshold_ : compThresholdParam,
                                            boundLimThreshold_ ? boundLimThreshold_ : limThresholdParam);
  // The slots move to the new proxies before the assignment below destroys the old constraint, so
  // they do not point at proxies already gone.
  compThresholdParam = fresh.proxies[ThresholdCompressor];
  limThresholdParam = fresh.proxies[ThresholdLimiter];
  thresholdConstraint = std::move(fresh.constraint);
}

bool DynamicsCurve::curveControllersBound() const {
  return limThresholdParam && compThresholdParam && modeParam && limRatioParam && compRatioParam && gainParam;
}

// ---- Hooks ---------------------------------------------------------------------------------------

bool DynamicsCurve::onMouseRightPress(const Point& pt, unsigned modifiers) {
  if (modifiers & EventFlagCommand) return TavroDynamicsCurveBase::onMouseRightPress(pt, modifiers);
  return true;
}

bool DynamicsCurve::isJointActive(unsigned joint) {
  if (joint == 1) return compRatioParam && compThresholdParam && gainParam;
  if (joint == 2 || joint == 3) return limRatioParam && limThresholdParam && gainParam;
  return true;
}

float DynamicsCurve::getBandValue(unsigned band) {
  if (!dynamicsElement) return 0.0f;
  // Delegates are counted one higher than bands: band 0 reads delegate 1. A missing element or
  // delegate reads as 0.
  const DSP::Dynamics::DynamicsMeteringDelegate* d = dynamicsElement->getMeteringDelegate(band + 1);
  return d ? d->GetLevelPeakHold() : 0.0f;
}

unsigned DynamicsCurve::getJointCursor(unsigned joint) {
  if (joint == 1) return Cursor::ResizeLeftRight;
  if (joint == 2) return Cursor::ResizeUpDown;
  return Cursor::Arrow;
}

float DynamicsCurve::beginCurveDrag() { return gainParam ? gainParam->get() : 0.0f; }

Controller::FloatParam* DynamicsCurve::getKneeParam(unsigned joint) {
  return joint == 2 ? limKneeParam : compKneeParam;
}

String DynamicsCurve::getKneeParamName(unsigned joint) {
  return String(joint == 2 ? "Lim Knee" : "Comp Knee");
}

Window* DynamicsCurve::getJointWindow(unsigned joint) {
  return dynamic_cast<Bitmap*>(findChild(String("Joint %1").Arg(joint)));
}

String DynamicsCurve::getSelectedJointImage(unsigned joint) {
  if (joint == 2) return limiterNodeSelectedImage;
  if (joint == 1) return compressorNodeSelectedImage;
  return stringProperty(String("Default Node Selected Image"));
}

String DynamicsCurve::getAvailableJointImage(unsigned joint) {
  if (joint == 2) return limiterNodeAvailableImage;
  if (joint == 1) return compressorNodeAvailableImage;
  return stringProperty(String("Default Node Available Image"));
}

// A ratio of 1 gives slope 1 on both sides of the compressor node, so the node stops bending the
// curve. Joints 0 and 3 have nothing to reset and give false.
bool DynamicsCurve::resetJoint(unsigned joint) {
  if (joint == 1) {
    setParam(compKneeParam, 0.0f);
    setParam(compRatioParam, 1.0f);
    setParam(compThresholdParam, -10.0f);
  } else if (joint == 2) {
    setParam(limKneeParam, 0.0f);
    setParam(limRatioParam, 10.0f);
    setParam(limThresholdParam, 0.0f);
  } else {
    return false;
  }
  placeKneeHandles(joint);
  return true;
}

bool DynamicsCurve::resetCurve() {
  setParam(gainParam, 0.0f);
  return true;
}

// ---- Curve -----------------------------------------------------------------------------------------

void DynamicsCurve::getJointLevels(std::vector<float>& in, std::vector<float>& out) {
  // Leaves both vectors as they came, zeros from recomputeCurve, while a needed parameter is
  // unbound. Example on axes from -60 to 0 with compressor -20 at 4:1, limiter -6 at 10:1 and gain
  // 3: joint 1 is (-20, -17), joint 2 (-6, -13.5), joint 0 (-60, -57) and joint 3 (0, -12.9).
  // inMin and inMax also serve as output limits, so both axes must have the same range.
  if (!curveControllersBound() || in.size() < 4 || out.size() < 4) return;
  const unsigned L = level();
  const float inMin = getInputMin(L), inMax = getInputMax(L);
  const float Tc = compThresholdParam->get(), Rc = compRatioParam->get();
  const float Tl = limThresholdParam->get(), Rl = limRatioParam->get();
  const float G = gainParam->get();
  // A compressor threshold above the limiter's counts as equal to it, so joint 1 never lies right
  // of joint 2.
  const float c = std::min(Tc, Tl);
  const float sc = Rc > 1.0f ? 1.0f / Rc : 1.0f;
  const float sl = 1.0f / Rl;
  const float y1 = G + c;
  in[1] = c;
  out[1] = y1;
  in[2] = Tl;
  if (Rc >= 1.0f) {
    // The line below the threshold has slope 1 here. A negative gain makes it leave through the
    // bottom edge: gain -6 on a -60 axis gives joint 0 at input -54.
    if (G < 0.0f) {
      out[0] = inMin;
      in[0] = inMin + std::fabs(G);
    } else {
      in[0] = inMin;
      out[0] = inMin + G;
    }
  } else {
    // Ratios below 1 act as the slope below the threshold. s is the slope to the bottom left
    // corner: a flatter line meets the left edge, a steeper one the bottom. With c and y1 at -20
    // and ratio 0.5, joint 0 sits at (-60, -40).
    const float s = (inMin - y1) / (inMin - c);
    if (s >= Rc) {
      in[0] = inMin;
      out[0] = y1 + Rc * (inMin - c);
    } else {
      out[0] = inMin;
      in[0] = c + (inMin - y1) / Rc;
    }
  }
  const float y2 = y1 + (Tl - c) * (Rc < 1.0f ? 1.0f : sc);
  out[2] = y2;
  // The same test for the top right corner. With joint 2 at (-6, -6) and a ratio of 0.5, s3 is 1
  // but the slope is 2, so joint 3 lies on the top edge at input -3.
  const float s3 = (inMax - y2) / (inMax - Tl);
  if (s3 >= sl) {
    in[3] = inMax;
    out[3] = y2 + sl * (inMax - Tl);
  } else {
    out[3] = inMax;
    in[3] = Tl + (inMax - y2) / sl;
  }
  if (y2 > 0.0f) out[3] = 5.0f;
  invalidate();
}

void DynamicsCurve::computeCurve(const std::vector<float>& in, std::vector<float>& out) {
  if (!curveControllersBound()) return;
  const float Kc = compKneeParam ? compKneeParam->get() : 0.0f;
  const float Kl = limKneeParam ? limKneeParam->get() : 0.0f;
  DSP::Dynamics::computeTransferCurve(in, out, gainParam->get(), -130.0f, 1.0f, 0.0f, compThresholdParam->get(),
                                      compRatioParam->get(), Kc, limThresholdParam->get(), limRatioParam->get(), Kl,
                                      -96.0f);
}

// ---- Drags -------------------------------------------------------------------------------------------

void DynamicsCurve::dragCurve(const Point& pointer) {
  if (!gainParam || !pressPosition) return;
  const float start = dragStartValue.value_or(0.0f);
  // The travel counts from the press, so rounding does not add up over a drag. Converting a pixel
  // difference this way needs an output axis that ends at 0: with -60 to 0 over 101 rows, 10
  // pixels up make +6 dB.
  const float v = start + pixelToOutput(level(), getHeight(), static_cast<float>(pointer.y - pressPosition->y));
  setParam(gainParam, std::clamp(v, -30.0f, 30.0f));
}

void DynamicsCurve::dragJoint(unsigned joint, const Point& pointer) {
  const unsigned L = level();
  const int W = getWidth(), H = getHeight();
  const float inMin = getInputMin(L), inMax = getInputMax(L);
  const Point grab = grabOffset.value_or(Point(0, 0));
  const float jx = static_cast<float>(pointer.x - grab.x), jy = static_cast<float>(pointer.y - grab.y);
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);
  if (joint == 1) {
    if (compThresholdParam) {
      setParam(compThresholdParam, std::clamp(pixelToInput(L, W, jx), inMin, inMax));
      placeKneeHandles(1u);
    }
  } else if (joint == 2) {
    if (limThresholdParam) {
      const float tl = std::clamp(pixelToInput(L, W, jx), inMin, inMax);
      const bool ratioBound = compRatioParam && compThresholdParam && gainParam;
      float rc = 0.0f;
      if (ratioBound) {
        const float Tc = compThresholdParam->get(), Rc = compRatioParam->get();
        // Solves the segment between the nodes for its ratio. With Tc -20, gain 3, tl -6 and the
        // pointer at -13.5 it is 14 / 3.5 = 4. A pointer at or below joint 1's level gives an
        // infinite or negative result, which the steps below turn into 30.
        rc = Tc < tl ? (tl - Tc) / (pixelToOutput(L, H, jy) - Tc - gainParam->get()) : Rc;
        if (rc < 0.0f)
          rc = 30.0f;
        else if (rc < 1.0f)
          rc = 1.0f;
        else if (rc > 30.0f)
          rc = 30.0f;
      }
      // rc is already worked out from the values before this write, so nothing the write sets off
      // can change it.
      setParam(limThresholdParam, tl);
      if (ratioBound && std::isfinite(rc)) setParam(compRatioParam, rc);
      placeKneeHandles(2u);
    }
  } else if (joint == 3) {
    if (limRatioParam && limThresholdParam && compThresholdParam && compRatioParam && gainParam) {
      const float Tc = compThresholdParam->get(), Tl = limThresholdParam->get();
      const float Rc = compRatioParam->get(), Rl = limRatioParam->get();
      const float y1 = Tc + gainParam->get();
      const float sc = Rc > 1.0f ? 1.0f / Rc : 1.0f;
      const float y2 = y1 + (Tl - Tc) * sc;
      float rl;
      if (jx > fw && jy < 0.0f) {
        rl = (inMax - Tl) / (inMax - y2);
      } else {
        // Chooses the edge the joint slides along: above the plot, or while the present line
        // already leaves through the top, x decides the ratio; otherwise y does.
        const bool top = (jy < 0.0f && jx <= fw) || (jx <= fw && jy >= 0.0f && y2 + (inMax - Tl) / Rl >= inMax);
        if (top) {
          rl = (pixelToInput(L, W, jx) - Tl) / (inMax - y2);
        } else {
          // A pointer below joint 2 counts as no rise at all; dividing by 0 then gives infinity,
          // which the clamp brings to 30.
          const float d = std::max(0.0f, pixelToOutput(L, H, jy) - y2);
          rl = (inMax - Tl) / d;
        }
      }
      // 0 / 0 when the limiter threshold sits on the axis maximum: the
      // ratio stays as it is.
      if (!std::isnan(rl)) setParam(limRatioParam, std::clamp(rl, 0.4f, 30.0f));
    }
  } else if (joint == 0) {
    if (compRatioParam && compThresholdParam && limThresholdParam && limRatioParam && gainParam) {
      const float Tc = compThresholdParam->get(), Tl = limThresholdParam->get();
      const float Rc = compRatioParam->get(), Rl = limRatioParam->get();
      const float s = std::min(Rl, 1.0f);
      const float y1 = gainParam->get() + Tl - (Tl - Tc) * s;
      float rc;
      if (jx < 0.0f && jy > fh) {
        rc = (inMin - y1) / (inMin - Tc);
      } else {
        // The mirror of joint 3's choice: on the left edge y sets the ratio, on the bottom edge x
        // does. With Tc and y1 at -20 on a -60 axis, dragging to -40 on the left edge gives -20 /
        // -40 = 0.5.
        const bool left = (jx < 0.0f && jy <= fh) || (jx >= 0.0f && jy <= fh && y1 - (Tc - inMin) * Rc > inMin);
        if (left)
          rc = (pixelToOutput(L, H, jy) - y1) / (inMin - Tc);
        else
          rc = (inMin - y1) / (pixelToInput(L, W, jx) - Tc);
      }
      // Joint 0 sets ratios up to 1 only; anything steeper, or a division by 0, becomes 1.
      if (rc >= 1.0f || !std::isfinite(rc)) rc = 1.0f;
      setParam(compRatioParam, rc);
    }
  }
  invalidate();
}

// Runs before the base clears draggedJoint and curveDragActive, which choose the text. Returning
// early means no undo step. `part` reads its parameter unchecked, so each case tests for null
// first.
void DynamicsCurve::endDrag() {
  const auto part = [this](const char* label, const Controller::FloatParam* p, int decimals, const char* units) {
    return valueStepText(String(label), p->get(), decimals, String(units));
  };
  String text;
  if (draggedJoint) {
    switch (*draggedJoint) {
      case 0:
        if (!compRatioParam) return;
        text = part("Comp Ratio", compRatioParam, 2, " : 1");
        break;
      case 1:
        if (!compThresholdParam) return;
        text = part("Comp Threshold", compThresholdParam, 1, "");
        break;
      case 2:
        if (!limThresholdParam || !compRatioParam) return;
        text = part("Lim Threshold", limThresholdParam, 1, "") + part("Comp Ratio", compRatioParam, 2, " : 1");
        break;
      case 3:
        if (!limRatioParam) return;
        text = part("Lim Ratio", limRatioParam, 2, " : 1");
        break;
      default:
        return;
    }
  } else if (curveDragActive) {
    if (!gainParam) return;
    // Without the page's words the line's step keeps its own form.
    const checked_value<String> shown = pageValueText(String("Gain"), gainParam->get());
    text = shown.valid() ? String(" Gain: %1").Arg(shown.get()) : String(" Gain %1 dB").Arg(gainParam->get(), 1);
  } else {
    return;
  }
  emitUndoStep(text);
}

// Without a joint the reset was of the whole curve, which means the gain. The text is empty for
// joints that resetJoint refuses.
String DynamicsCurve::getResetUndoText(std::optional<unsigned> joint) {
  if (!joint) return gainParam ? valueStepText(String("Gain"), gainParam->get(), 1, String(" dB")) : String();
  if (*joint == 1) return String(" Compressor Reset");
  if (*joint == 2) return String(" Limiter Reset");
  return String();
}

}  // namespace UI
