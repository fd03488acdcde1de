#include "dsp/element/Element.h"

#include "controller/Param.h"

namespace DSP {

Element::~Element() { destroyed_(); }

namespace {

class HumanReadableParamVisitor : public Element::ParamVisitor {
 public:
  HumanReadableParamVisitor(HumanReadableFloatMap& floats, HumanReadableBoolMap& bools, HumanReadableTextMap& texts)
      : floats_(floats), bools_(bools), texts_(texts) {}

  void VisitFloat(const String& name, const ElementParam<float>& p) override {
    if (p.GetAttributes().GetSerializeMode() != ParamAttributes::kSaveWithState) return;
    const float v = p.GetValue(kUIThread);
    if (v == p.GetDefault()) return;  // NaN never equals and is always reported
    floats_[name] = v;
  }
  void VisitBool(const String& name, const ElementParam<bool>& p) override {
    if (p.GetAttributes().GetSerializeMode() != ParamAttributes::kSaveWithState) return;
    const bool v = p.GetValue(kUIThread);
    if (v == p.GetDefault()) return;
    bools_[name] = v;
  }
  void VisitEnum(const String& name, const ElementParamEnum& p) override {
    if (p.GetAttributes().GetSerializeMode() != ParamAttributes::kSaveWithState) return;
    const unsigned v = p.GetValue(kUIThread);
    if (v == p.GetDefault()) return;
    texts_[name] = p.GetLabel(v);
  }

 private:
  HumanReadableFloatMap& floats_;
  HumanReadableBoolMap& bools_;
  HumanReadableTextMap& texts_;
};

class VisitDispatch : public boost::static_visitor<void> {
 public:
  VisitDispatch(Element::ParamVisitor& v, const String& name) : v_(v), name_(name) {}
  void operator()(const ElementParam<float>& p) const { v_.VisitFloat(name_, p); }
  void operator()(const ElementParam<bool>& p) const { v_.VisitBool(name_, p); }
  void operator()(const ElementParamEnum& p) const { v_.VisitEnum(name_, p); }

 private:
  Element::ParamVisitor& v_;
  const String& name_;
};

}  // namespace

void Element::VisitParams(ParamVisitor& visitor) const {
  for (const auto& entry : GetParamMap()) boost::apply_visitor(VisitDispatch(visitor, entry.first), entry.second);
}

void Element::GetHumanReadableParams(HumanReadableFloatMap& floats, HumanReadableBoolMap& bools,
                                     HumanReadableTextMap& texts) {
  HumanReadableParamVisitor visitor(floats, bools, texts);
  VisitParams(visitor);
}

float Element::GetFloatParamValue(ElementThreadID thread, const String& name) const {
  const ParamValue v = GetParamValue(thread, name);
  return v.which() == kParamFloat ? boost::get<float>(v) : 0.0f;
}

bool Element::GetBoolParamValue(ElementThreadID thread, const String& name) const {
  const ParamValue v = GetParamValue(thread, name);
  return v.which() == kParamBool && boost::get<bool>(v);
}

unsigned Element::GetEnumParamValue(ElementThreadID thread, const String& name) const {
  const ParamValue v = GetParamValue(thread, name);
  return v.which() == kParamEnum ? boost::get<unsigned>(v) : 0u;
}

ElementParamHandle Element::GetElementParam(const String& name) const {
  const ElementParamMap& map = GetParamMap();
  auto it = map.find(name);
  return it == map.end() ? ElementParamHandle() : it->second;
}

ElementParamHandle Element::GetElementParamConst(const String& name) const {
  const ElementParamMap& map = GetParamMapConst();
  auto it = map.find(name);
  return it == map.end() ? ElementParamHandle() : it->second;
}

Controller::FloatParam* Element::GetFloatController(const String& name) {
  Controller::ControllerSet* set = GetControllerSet();
  return set ? set->getFloatController(name) : nullptr;
}

Controller::BoolParam* Element::GetBoolController(const String& name) {
  Controller::ControllerSet* set = GetControllerSet();
  return set ? set->getBoolController(name) : nullptr;
}

Controller::EnumParam* Element::GetEnumController(const String& name) {
  Controller::ControllerSet* set = GetControllerSet();
  return set ? set->getEnumController(name) : nullptr;
}

}  // namespace DSP
