/*
 * Declares the adapters through which UI code reads, sets and grabs an element's parameters, and
 * the set that makes and owns them. Each adapter passes its calls to one parameter object and
 * keeps no value of its own, so it cannot go out of step with the parameter.
 */
#pragma once

#include <map>
#include <memory>

#include <boost/variant.hpp>

#include "controller/Param.h"
#include "dsp/element/ElementParam.h"

namespace DSP {
// Only pointers to the element are used here, so the full class is left to the .cpp.
class ElementDispatcher;
}

namespace Controller {

class ElementDispatcherFloatController : public FloatParam {
 public:
  explicit ElementDispatcherFloatController(DSP::ElementDispatcherParam<float>* impl) : impl_(impl) {}
  void set(const float& value) override;
  float get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<float> getRange() const override;
  float getDefault() const override;
  String getUnits() const override;
  bool isMinimumMinusInfinity() const override;

 private:
  // Borrowed and used without a null test; the set creates a controller only after finding the
  // parameter.
  DSP::ElementDispatcherParam<float>* impl_;
};

class ElementDispatcherBoolController : public BoolParam {
 public:
  explicit ElementDispatcherBoolController(DSP::ElementDispatcherParam<bool>* impl) : impl_(impl) {}
  void set(const bool& value) override;
  bool get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<bool> getRange() const override;
  bool getDefault() const override;

 private:
  DSP::ElementDispatcherParam<bool>* impl_;
};

// Values are plain unsigned numbers; getItemName supplies the text for one.
class ElementDispatcherEnumController : public EnumParam {
 public:
  explicit ElementDispatcherEnumController(DSP::ElementDispatcherParamEnum* impl) : impl_(impl) {}
  void set(const unsigned int& value) override;
  unsigned int get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<unsigned int> getRange() const override;
  unsigned int getDefault() const override;
  String getItemName(unsigned int value) const override;

 private:
  DSP::ElementDispatcherParamEnum* impl_;
};

// The default controller set of an element: one lazily made controller per
// parameter name, owned by the set.
class ElementDispatcherControllerSet : public ControllerSet {
 public:
  // The element is stored without a check and dereferenced by each look-up, so it must not be
  // null.
  explicit ElementDispatcherControllerSet(DSP::ElementDispatcher* element) : element_(element) {}
  FloatParam* getFloatController(const String& name) override;
  BoolParam* getBoolController(const String& name) override;
  EnumParam* getEnumController(const String& name) override;
  ~ElementDispatcherControllerSet() override;

 protected:
  DSP::ElementDispatcher* GetElement() const { return element_; }

 private:
  // The alternative held records the parameter's type, letting a getter of another type recognise
  // the mismatch.
  typedef boost::variant<std::shared_ptr<ElementDispatcherFloatController>,
                         std::shared_ptr<ElementDispatcherBoolController>,
                         std::shared_ptr<ElementDispatcherEnumController>>
      Entry;
  DSP::ElementDispatcher* element_;
  // Keyed by resolved parameter name, never by alias. Look-ups add entries without a lock, so they
  // belong on the UI thread, and entries stay until the set is destroyed.
  std::map<String, Entry> cache_;
};

}  // namespace Controller
