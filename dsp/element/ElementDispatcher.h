#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Exception.h"
#include "dsp/element/DispatchTable.h"
#include "dsp/element/ElementImpl.h"
#include "dsp/element/ElementParam.h"

namespace Controller {
class ControllerSet;
}

namespace DSP {

// A module registered its parameters wrongly (an index left out or used
// twice, a name used twice, a registration after sealing).
class ParamRegistrationError : public Exception::Base {
 public:
  using Exception::Base::Base;
};

// Tag for the registration form that takes only a UI-side callback.
struct UICallbackOnly {};
constexpr UICallbackOnly kUICallbackOnly{};

template <typename T>
struct TypeIdentity {
  typedef T type;
};

// Element base with typed, named, indexed parameters. Threads as for
// Element: every parameter keeps one value per side, and an entry that takes
// a thread works on that side (the audio side's sets run the processing-side
// callbacks at once and allocate nothing).
class ElementDispatcher : public ElementImpl {
 public:
  template <typename T>
  using Callback = std::function<void(T)>;

  // UI, in the constructor: sets attributes and bindings until sealing.
  template <typename T, typename Self>
  class RegisterParamHandleBase {
   public:
    RegisterParamHandleBase(ElementDispatcher* dispatcher, unsigned index) : dispatcher_(dispatcher), index_(index) {}

    Self& SetSerializeMode(int mode) {
      GetAttributes().SetSerializeMode(mode);
      return self();
    }
    Self& SerializeToConfig() { return SetSerializeMode(ParamAttributes::kSaveToConfig); }
    Self& DontSerialize() { return SetSerializeMode(ParamAttributes::kDontSave); }
    Self& SetUnits(const String& units) {
      GetAttributes().SetUnits(units);
      return self();
    }
    Self& SetUnitKind(int kind) {
      GetAttributes().SetUnitKind(kind);
      return self();
    }
    Self& SetFlag() {
      GetAttributes().SetFlag(true);
      return self();
    }
    ParamAttributes& GetAttributes() { return dispatcher_->RegistrationAttributes(index_); }

    // Forwards every change unchanged to the target parameter.
    Self& Bind(ElementDispatcher* target, unsigned targetIndex) {
      dispatcher_->template AddBinding<T, T>(index_, target, targetIndex, [](T v) { return v; });
      return self();
    }

    ElementDispatcher* GetDispatcher() const { return dispatcher_; }
    unsigned GetIndex() const { return index_; }

   protected:
    Self& self() { return static_cast<Self&>(*this); }
    ElementDispatcher* dispatcher_;
    unsigned index_;
  };

  template <typename T>
  class RegisterParamHandle : public RegisterParamHandleBase<T, RegisterParamHandle<T>> {
   public:
    using RegisterParamHandleBase<T, RegisterParamHandle<T>>::RegisterParamHandleBase;
  };

  class RegisterFloatParamHandle : public RegisterParamHandleBase<float, RegisterFloatParamHandle> {
   public:
    using RegisterParamHandleBase::RegisterParamHandleBase;
    using RegisterParamHandleBase::Bind;
    RegisterFloatParamHandle& Bind(ElementDispatcher* target, unsigned targetIndex, std::function<float(float)> map);
    // Maps this parameter's registered range linearly onto (minimum, maximum).
    RegisterFloatParamHandle& Bind(ElementDispatcher* target, unsigned targetIndex, float minimum, float maximum);
    RegisterFloatParamHandle& Bind(ElementDispatcher* target, unsigned targetIndex, value_range<float> range);
  };

  class RegisterBoolParamHandle : public RegisterParamHandleBase<bool, RegisterBoolParamHandle> {
   public:
    using RegisterParamHandleBase::RegisterParamHandleBase;
    using RegisterParamHandleBase::Bind;
    RegisterBoolParamHandle& BindInverted(ElementDispatcher* target, unsigned targetIndex);
    RegisterBoolParamHandle& Bind(ElementDispatcher* target, unsigned targetIndex, std::function<unsigned(bool)> map);
  };

  class RegisterEnumParamHandle : public RegisterParamHandleBase<unsigned, RegisterEnumParamHandle> {
   public:
    using RegisterParamHandleBase::RegisterParamHandleBase;
    using RegisterParamHandleBase::Bind;
    RegisterEnumParamHandle& Bind(ElementDispatcher* target, unsigned targetIndex,
                                  std::function<unsigned(unsigned)> map);
    RegisterEnumParamHandle& BindToFloatParam(ElementDispatcher* target, unsigned targetIndex,
                                              std::function<float(unsigned)> map);
  };

  // UI.
  ElementDispatcher(ElementHost* host, String name, ChannelConfig config, unsigned auxInputs, unsigned auxOutputs,
                    float sampleRate, unsigned busCount);
  ~ElementDispatcher() override;

  // ---- Registration (UI, in the constructor, before finishParamRegistration) ----
  RegisterFloatParamHandle registerFloatParam(unsigned index, const String& name, value_range<float> range,
                                              float defaultValue, float* variable, Callback<float> dsp = {},
                                              Callback<float> ui = {});
  RegisterFloatParamHandle registerFloatParam(unsigned index, const String& name, value_range<float> range,
                                              float defaultValue, float* variable, UICallbackOnly,
                                              Callback<float> ui);
  template <typename E>
  RegisterFloatParamHandle registerFloatParam(unsigned index, const String& name, value_range<float> range,
                                              float defaultValue, float* variable, void (E::*dsp)(float),
                                              typename TypeIdentity<void (E::*)(float)>::type ui = nullptr) {
    return registerFloatParam(index, name, range, defaultValue, variable, BindMethod<E, float>(dsp),
                              BindMethod<E, float>(ui));
  }

  RegisterBoolParamHandle registerBoolParam(unsigned index, const String& name, bool defaultValue, bool* variable,
                                            Callback<bool> dsp = {}, Callback<bool> ui = {});
  RegisterBoolParamHandle registerBoolParam(unsigned index, const String& name, bool defaultValue, bool* variable,
                                            UICallbackOnly, Callback<bool> ui);
  template <typename E>
  RegisterBoolParamHandle registerBoolParam(unsigned index, const String& name, bool defaultValue, bool* variable,
                                            void (E::*dsp)(bool),
                                            typename TypeIdentity<void (E::*)(bool)>::type ui = nullptr) {
    return registerBoolParam(index, name, defaultValue, variable, BindMethod<E, bool>(dsp), BindMethod<E, bool>(ui));
  }

  // labels: one text per value from range.min to range.max, or null.
  RegisterEnumParamHandle registerEnumParam(unsigned index, const String& name, value_range<unsigned> range,
                                            unsigned defaultValue, const char* const* labels, unsigned* variable,
                                            Callback<unsigned> dsp = {}, Callback<unsigned> ui = {});
  RegisterEnumParamHandle registerEnumParam(unsigned index, const String& name, value_range<unsigned> range,
                                            unsigned defaultValue, const char* const* labels, unsigned* variable,
                                            UICallbackOnly, Callback<unsigned> ui);
  template <typename E>
  RegisterEnumParamHandle registerEnumParam(unsigned index, const String& name, value_range<unsigned> range,
                                            unsigned defaultValue, const char* const* labels, unsigned* variable,
                                            void (E::*dsp)(unsigned),
                                            typename TypeIdentity<void (E::*)(unsigned)>::type ui = nullptr) {
    return registerEnumParam(index, name, range, defaultValue, labels, variable, BindMethod<E, unsigned>(dsp),
                             BindMethod<E, unsigned>(ui));
  }

  // Publishes a parameter of a sealed inner element as one of this element.
  void registerForwardedParam(unsigned index, const String& name, ElementDispatcher* target,
                              const String& targetName);
  void registerForwardedParam(unsigned index, const String& name, ElementDispatcher* target,
                              const String& targetName, value_range<float> range, checked_value<float> defaultValue);
  void registerForwardedParam(unsigned index, const String& name, ElementDispatcher* target,
                              const String& targetName, value_range<unsigned> range,
                              checked_value<unsigned> defaultValue);
  void registerForwardedParam(unsigned index, const String& name, ElementDispatcher* target,
                              const String& targetName, checked_value<bool> defaultValue);

  // Seals the registrations; the last statement of the most-derived
  // constructor. Throws ParamRegistrationError when an index was left out.
  void finishParamRegistration();
  // Any.
  bool IsParamRegistrationFinished() const;

  // ---- Look-ups (UI; the tables are fixed once sealed) ----
  void PollParamChanges() override;
  unsigned GetNumParams() const override;
  ParamValue GetParamValue(ElementThreadID thread, const String& name) const override;
  void SetParamValue(ElementThreadID thread, const String& name, const ParamValue& value) override;
  void SetStoredParamValue(ElementThreadID thread, const String& name, const ParamValue& value) override;
  const ElementParamMap& GetParamMap() const override;
  const ElementParamMap& GetParamMapConst() const override;
  ParamAttributes& GetParamInfo(const String& name) override;
  Controller::ControllerSet* GetControllerSet() override;

  String GetParamName(unsigned index) const;
  // A second name under which the look-ups below (and the controller set)
  // answer the parameter `name`. The alias is not a parameter of its own: it
  // is not in GetParamMap, so state blocks and parameter lists keep their
  // layout. A parameter of the alias's own name wins over the alias (UI).
  void AddParamAlias(const String& alias, const String& name);
  // `name` itself, or the parameter name an alias stands for.
  String ResolveParamName(const String& name) const;
  // The table index of a parameter; 0xFFFFFFFF for an unknown name.
  unsigned GetParamIndexForID(const String& name) const;
  ElementDispatcherParam<float>* GetFloatDispatcherParam(const String& name) const;
  ElementDispatcherParam<bool>* GetBoolDispatcherParam(const String& name) const;
  ElementDispatcherParamEnum* GetEnumDispatcherParam(const String& name) const;

  // ---- Values by index, on the side named ----
  // Reads allocate nothing and take no lock on either side.
  float GetFloatParam(ElementThreadID thread, unsigned index) const;
  bool GetBoolParam(ElementThreadID thread, unsigned index) const;
  unsigned GetEnumParam(ElementThreadID thread, unsigned index) const;
  bool SetFloatParam(ElementThreadID thread, unsigned index, float value);
  bool SetBoolParam(ElementThreadID thread, unsigned index, bool value);
  bool SetEnumParam(ElementThreadID thread, unsigned index, unsigned value);

  // The thread named: where the change being applied came from.
  checked_value<ParamValueSource> GetCurrentValueSource(ElementThreadID thread) const;
  // Any: whether the calling thread may act for that side now (it is that
  // side's thread, the host renders offline, or the host is idle).
  bool CanActOnThread(ElementThreadID thread) const;

  // Set one side's value without callbacks or forwarding: the UI forms on
  // the UI thread, the DSP forms on the audio side.
  void SetFloatParamUIValueQuietly(unsigned index, float value);
  void SetBoolParamUIValueQuietly(unsigned index, bool value);
  void SetEnumParamUIValueQuietly(unsigned index, unsigned value);
  void SetFloatParamDSPValueQuietly(unsigned index, float value);
  void SetBoolParamDSPValueQuietly(unsigned index, bool value);
  void SetEnumParamDSPValueQuietly(unsigned index, unsigned value);
  // Any: the atomic count of commands in flight for a parameter.
  void AddPendingCommand(unsigned index);
  void RemovePendingCommand(unsigned index);
  bool HasPendingCommands(unsigned index) const;
  // Any.
  DispatchTable& GetDispatchTable() const;
  // Processing side: a multi-bus element that, as now set, processes the
  // whole signal on bus 0 and leaves its other buses idle.
  virtual bool RunsWholeSignal() const { return false; }

 protected:
  // UI, on first request.
  virtual Controller::ControllerSet* CreateControllerSet();

 private:
  struct Store;

  template <typename E, typename T>
  Callback<T> BindMethod(void (E::*method)(T)) {
    if (!method) return Callback<T>();
    E* self = static_cast<E*>(this);
    return [self, method](T v) { (self->*method)(v); };
  }

  ParamAttributes& RegistrationAttributes(unsigned index);
  checked_value<ParamValueSource>& CurrentSourceField(ElementThreadID thread);
  void AddPostSealAction(unsigned index, std::function<void()> action);
  bool GetRegisteredFloatRange(unsigned index, value_range<float>& range) const;
  ParamValueSource SourceFor(ElementThreadID thread) const;
  void CheckOpen(unsigned index, const String& name);
  void SetNamedParamValue(ElementThreadID thread, const String& name, const ParamValue& value,
                          ParamValueSource source);

  // Adds, at sealing, a forwarder from parameter `index` (type S) to the
  // target's parameter (type T) through `convert`.
  template <typename S, typename T>
  void AddBinding(unsigned index, ElementDispatcher* target, unsigned targetIndex, std::function<T(S)> convert);

  std::unique_ptr<Store> store_;
};

template <typename S, typename T>
void ElementDispatcher::AddBinding(unsigned index, ElementDispatcher* target, unsigned targetIndex,
                                   std::function<T(S)> convert) {
  if (!target || !convert) return;
  typename DispatchInfo<S>::Forwarder forwarder = [target, targetIndex, convert](ElementThreadID thread, S v,
                                                                                 ParamValueSource source) {
    if (source.thread != thread) return;
    checked_value<ParamValueSource>& current = target->CurrentSourceField(thread);
    const checked_value<ParamValueSource> saved = current;
    current = source;
    try {
      target->GetDispatchTable().SetValue(thread, targetIndex, ParamValue(convert(v)), source);
    } catch (...) {
      current = saved;
      throw;
    }
    current = saved;
  };
  AddPostSealAction(index, [this, index, forwarder]() { GetDispatchTable().AddForwarder<S>(index, forwarder); });
}

// Sets one parameter on both sides without running callbacks or forwarders:
// made on the UI side, applied on the audio side.
template <typename T>
class SetParamWithoutCallbacksCommand : public DSPCommand {
 public:
  SetParamWithoutCallbacksCommand(ElementDispatcher* dispatcher, unsigned index, T value)
      : dispatcher_(dispatcher), index_(index), value_(value) {
    dispatcher_->GetDispatchTable().AddPendingCommand(index_);
    dispatcher_->GetDispatchTable().SetUIValueQuietly<T>(index_, value_);
  }

  bool ExecuteDSP() override {
    dispatcher_->GetDispatchTable().SetDSPValueQuietly<T>(index_, value_);
    dispatcher_->GetDispatchTable().RemovePendingCommand(index_);
    return false;
  }
  bool ExecuteUI() override { return false; }

 protected:
  ElementDispatcher* dispatcher_;
  unsigned index_;
  T value_;
};

}  // namespace DSP
