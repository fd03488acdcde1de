/*
 * Collects an element's parameters during construction, then seals them into a dispatch table and
 * serves values by name or by index. While registration is open, each parameter waits in a record
 * with its range, default, variable and callbacks. finishParamRegistration turns the records into
 * table entries and named handles, runs the deferred actions and drops the records. From then on
 * named access goes through alias resolution and a handle, and indexed access goes straight to the
 * table. All state sits in one Store object. A forwarding target has to be sealed before it is
 * forwarded to, because look-ups on it read only sealed parameters.
 */
#include "dsp/element/ElementDispatcher.h"

#include <list>
#include <map>

#include <boost/optional.hpp>

#include "dsp/element/ElementDispatcherControllerSet.h"

namespace DSP {

namespace {

// One registered parameter before sealing. The variable belongs to the registering code or to a
// forwarding cell in Store, and the registration calls reject a null one.
template <typename T>
struct Payload {
  String name;
  value_range<T> range;
  T defaultValue{};
  T* variable = nullptr;
  std::vector<const char*> labels;  // enumerations only
  bool hasLabels = false;
  std::function<void(T)> dsp;
  std::function<void(T)> ui;
};

// One slot per parameter index. An empty payload marks an index that was skipped when a higher one
// was registered; sealing refuses such gaps. The variant's order of float, bool, unsigned is what
// PayloadName switches on.
struct Registration {
  boost::optional<boost::variant<Payload<float>, Payload<bool>, Payload<unsigned>>> payload;
  std::vector<std::function<void()>> postSealActions;
  ParamAttributes attributes;
};

// Wraps a registration callback so that, while it runs, the side's current
// source is the source of the change.
template <typename T>
typename DispatchInfo<T>::Callback BindSetterIfNotNull(const std::function<void(T)>& callback,
                                                       checked_value<ParamValueSource>* field) {
  // An empty callback stays empty rather than becoming a wrapper that would call it; std::function
  // throws bad_function_call when an empty one is invoked.
  if (!callback) return typename DispatchInfo<T>::Callback();
  return [callback, field](T v, ParamValueSource s) {
    // The old value is saved, not just cleared afterwards, because callbacks nest: a callback that
    // sets another parameter may start a second wrapper on the same field. Restoring brings back
    // the outer source, or the unset state when this was the outermost call.
    const checked_value<ParamValueSource> saved = *field;
    *field = s;
    try {
      callback(v);
    } catch (...) {
      *field = saved;
      // The field is restored before rethrowing, otherwise a failed callback would leave its
      // source behind and SourceFor would give it to later, unrelated changes.
      throw;
    }
    *field = saved;
  };
}

// Serves as the "no such parameter" answer of index look-ups, which is why CheckOpen refuses it as
// a real index.
const unsigned kNoIndex = 0xFFFFFFFFu;

}  // namespace

struct ElementDispatcher::Store {
  explicit Store(DSPCommandMailbox* mailbox) : table(new DispatchTable(mailbox)) {}

  // Members are destroyed in reverse order of declaration.
  std::unique_ptr<Controller::ControllerSet> controllerSet;
  // Set only while CreateControllerSet runs, so that GetControllerSet can detect a call back into
  // itself.
  bool creatingControllerSet = false;
  // Empty until sealing. Every look-up by name reads this map, so before then all names are
  // unknown to them.
  ElementParamMap params;
  std::unique_ptr<DispatchTable> table;
  std::vector<Registration> registrations;
  std::map<String, unsigned> indexByName;
  // The inverse of indexByName, filled at sealing; it survives the registration records.
  std::vector<String> nameByIndex;
  std::map<String, String> aliases;
  bool sealed = false;
  // Lists rather than vectors, because the address of each cell is handed out as a parameter's
  // variable. Adding to a std::list leaves existing elements where they are, while a growing
  // vector would move them.
  std::list<float> forwardedFloatCells;
  std::list<bool> forwardedBoolCells;
  std::list<unsigned> forwardedEnumCells;
  std::list<std::vector<const char*>> forwardedLabelArrays;
  // The source of the change whose callback is running on each side, or unset between callbacks.
  // The wrappers from BindSetterIfNotNull write these fields, and SourceFor reads them.
  checked_value<ParamValueSource> currentSourceUI;
  checked_value<ParamValueSource> currentSourceDSP;
};

// Passing this to Store is possible here because base classes are constructed before members, so
// the mailbox part that the table receives already exists.
ElementDispatcher::ElementDispatcher(ElementHost* host, String name, ChannelConfig config, unsigned auxInputs,
                                     unsigned auxOutputs, float sampleRate, unsigned busCount)
    : ElementImpl(host, std::move(name), config, auxInputs, auxOutputs, sampleRate, busCount),
      store_(new Store(this)) {}

// Defined below Store so that its destruction is compiled where the type is complete.
ElementDispatcher::~ElementDispatcher() = default;

// ---- Registration ----

void ElementDispatcher::CheckOpen(unsigned index, const String& name) {
  // Runs before a registration call changes anything, so a refused registration leaves the
  // variable, the records and the name map as they were.
  Store& s = *store_;
  if (s.sealed)
    TS_THROW(ParamRegistrationError,
             String("Parameter \"%1\" registered after finishParamRegistration").Arg(name));
  if (index < s.registrations.size() && s.registrations[index].payload)
    TS_THROW(ParamRegistrationError, String("Parameter index %1 has already been registered").Arg(index));
  if (s.indexByName.count(name))
    TS_THROW(ParamRegistrationError, String("Parameter \"%1\" has already been registered").Arg(name));
  // Without this check the resize to index + 1 in the Store function would wrap to 0 and the
  // following write would land outside the vector.
  if (index == kNoIndex) TS_THROW(ParamRegistrationError, String("Parameter index %1 is invalid").Arg(index));
}

namespace {

// Indices may arrive in any order. Registering 0 and then 2 grows the vector to three records and
// leaves record 1 without a payload until it is registered too.
template <typename T>
void Store(std::vector<Registration>& regs, std::map<String, unsigned>& indexByName, unsigned index,
           Payload<T> payload) {
  if (regs.size() <= index) regs.resize(index + 1);
  // This has to come before the move below, which may leave payload.name empty.
  indexByName[payload.name] = index;
  regs[index].payload = std::move(payload);
}

}  // namespace

ElementDispatcher::RegisterFloatParamHandle ElementDispatcher::registerFloatParam(
    unsigned index, const String& name, value_range<float> range, float defaultValue, float* variable,
    Callback<float> dsp, Callback<float> ui) {
  CheckOpen(index, name);
  if (!variable) TS_THROW(ParamRegistrationError, String("Parameter \"%1\" has no variable").Arg(name));
  *variable = defaultValue;
  // The variable already holds the default by now, so the element can read it during the rest of
  // its construction, before sealing.
  Payload<float> p;
  p.name = name;
  p.range = range;
  p.defaultValue = defaultValue;
  p.variable = variable;
  p.dsp = std::move(dsp);
  p.ui = std::move(ui);
  // The DSP:: qualifier is required: inside a member function plain Store names the nested struct,
  // not the function template.
  DSP::Store(store_->registrations, store_->indexByName, index, std::move(p));
  // The handle keeps the index instead of a pointer to the record, because later registrations may
  // grow the vector and move the records.
  return RegisterFloatParamHandle(this, index);
}

ElementDispatcher::RegisterFloatParamHandle ElementDispatcher::registerFloatParam(
    unsigned index, const String& name, value_range<float> range, float defaultValue, float* variable,
    UICallbackOnly, Callback<float> ui) {
  // The empty processing callback stays empty through sealing, so only the UI side gets a
  // callback.
  return registerFloatParam(index, name, range, defaultValue, variable, Callback<float>(), std::move(ui));
}

ElementDispatcher::RegisterBoolParamHandle ElementDispatcher::registerBoolParam(unsigned index, const String& name,
                                                                                bool defaultValue, bool* variable,
                                                                                Callback<bool> dsp,
                                                                                Callback<bool> ui) {
  CheckOpen(index, name);
  if (!variable) TS_THROW(ParamRegistrationError, String("Parameter \"%1\" has no variable").Arg(name));
  *variable = defaultValue;
  Payload<bool> p;
  p.name = name;
  p.range = value_range<bool>(false, true);
  p.defaultValue = defaultValue;
  p.variable = variable;
  p.dsp = std::move(dsp);
  p.ui = std::move(ui);
  DSP::Store(store_->registrations, store_->indexByName, index, std::move(p));
  return RegisterBoolParamHandle(this, index);
}

ElementDispatcher::RegisterBoolParamHandle ElementDispatcher::registerBoolParam(unsigned index, const String& name,
                                                                                bool defaultValue, bool* variable,
                                                                                UICallbackOnly, Callback<bool> ui) {
  return registerBoolParam(index, name, defaultValue, variable, Callback<bool>(), std::move(ui));
}

ElementDispatcher::RegisterEnumParamHandle ElementDispatcher::registerEnumParam(
    unsigned index, const String& name, value_range<unsigned> range, unsigned defaultValue,
    const char* const* labels, unsigned* variable, Callback<unsigned> dsp, Callback<unsigned> ui) {
  CheckOpen(index, name);
  if (!variable) TS_THROW(ParamRegistrationError, String("Parameter \"%1\" has no variable").Arg(name));
  *variable = defaultValue;
  Payload<unsigned> p;
  p.name = name;
  p.range = range;
  p.defaultValue = defaultValue;
  p.variable = variable;
  // Labels are counted from range.min, not from zero: for the range 2 to 4 the values 2, 3 and 4
  // read labels[0], labels[1] and labels[2]. The caller's array must therefore hold max - min + 1
  // entries. Only the pointers are copied, not the text.
  if (labels) {
    p.hasLabels = true;
    if (range.max >= range.min)
      for (unsigned v = range.min;; ++v) {
        p.labels.push_back(labels[v - range.min]);
        // The end test stands after the body because a condition of v <= range.max would never
        // fail for the largest unsigned value; ++v would wrap to 0 instead.
        if (v == range.max) break;
      }
  }
  p.dsp = std::move(dsp);
  p.ui = std::move(ui);
  DSP::Store(store_->registrations, store_->indexByName, index, std::move(p));
  return RegisterEnumParamHandle(this, index);
}

ElementDispatcher::RegisterEnumParamHandle ElementDispatcher::registerEnumParam(
    unsigned index, const String& name, value_range<unsigned> range, unsigned defaultValue,
    const char* const* labels, unsigned* variable, UICallbackOnly, Callback<unsigned> ui) {
  return registerEnumParam(index, name, range, defaultValue, labels, variable, Callback<unsigned>(),
                           std::move(ui));
}

// The returned reference points into the registration vector. It is good only until another
// registration grows that vector or sealing empties it, so it should be used at once and not kept.
ParamAttributes& ElementDispatcher::RegistrationAttributes(unsigned index) {
  Store& s = *store_;
  if (s.sealed)
    TS_THROW(ParamRegistrationError, String("Parameter index %1 changed after finishParamRegistration").Arg(index));
  if (index >= s.registrations.size() || !s.registrations[index].payload)
    TS_THROW(ParamRegistrationError, String("Parameter index %1 has not been registered").Arg(index));
  return s.registrations[index].attributes;
}

// Actions wait in the record until sealing reaches their parameter. An index without a record is
// ignored, and that includes every index once sealing has emptied the records.
void ElementDispatcher::AddPostSealAction(unsigned index, std::function<void()> action) {
  Store& s = *store_;
  if (index < s.registrations.size()) s.registrations[index].postSealActions.push_back(std::move(action));
}

// On false the caller's range is left untouched. This works only while registration is open, since
// sealing drops the payloads it reads.
bool ElementDispatcher::GetRegisteredFloatRange(unsigned index, value_range<float>& range) const {
  const Store& s = *store_;
  if (index >= s.registrations.size() || !s.registrations[index].payload) return false;
  if (const auto* p = boost::get<Payload<float>>(&*s.registrations[index].payload)) {
    range = p->range;
    return true;
  }
  return false;
}

// ---- Bindings ----

ElementDispatcher::RegisterFloatParamHandle& ElementDispatcher::RegisterFloatParamHandle::Bind(
    ElementDispatcher* target, unsigned targetIndex, std::function<float(float)> map) {
  dispatcher_->AddBinding<float, float>(index_, target, targetIndex, std::move(map));
  return *this;
}

// Maps the source range linearly onto minimum to maximum. With a source of 0 to 10 and a target of
// 100 to 200, the value 2.5 gives t = 0.25 and so 125. A minimum above the maximum reverses the
// direction. The result is not clamped here. If the source is not a registered float, no binding
// is made.
ElementDispatcher::RegisterFloatParamHandle& ElementDispatcher::RegisterFloatParamHandle::Bind(
    ElementDispatcher* target, unsigned targetIndex, float minimum, float maximum) {
  value_range<float> source;
  if (!dispatcher_->GetRegisteredFloatRange(index_, source)) return *this;
  // The limits are copied into the lambda because it may run long after sealing has discarded the
  // record they come from.
  const float smin = source.min, smax = source.max;
  dispatcher_->AddBinding<float, float>(index_, target, targetIndex, [smin, smax, minimum, maximum](float v) {
    // A source range of a single value would otherwise divide by zero.
    if (smin == smax) return minimum;
    const float t = (v - smin) / (smax - smin);
    return minimum + (maximum - minimum) * t;
  });
  return *this;
}

ElementDispatcher::RegisterFloatParamHandle& ElementDispatcher::RegisterFloatParamHandle::Bind(
    ElementDispatcher* target, unsigned targetIndex, value_range<float> range) {
  return Bind(target, targetIndex, range.min, range.max);
}

ElementDispatcher::RegisterBoolParamHandle& ElementDispatcher::RegisterBoolParamHandle::BindInverted(
    ElementDispatcher* target, unsigned targetIndex) {
  dispatcher_->AddBinding<bool, bool>(index_, target, targetIndex, [](bool v) { return !v; });
  return *this;
}

ElementDispatcher::RegisterBoolParamHandle& ElementDispatcher::RegisterBoolParamHandle::Bind(
    ElementDispatcher* target, unsigned targetIndex, std::function<unsigned(bool)> map) {
  dispatcher_->AddBinding<bool, unsigned>(index_, target, targetIndex, std::move(map));
  return *this;
}

ElementDispatcher::RegisterEnumParamHandle& ElementDispatcher::RegisterEnumParamHandle::Bind(
    ElementDispatcher* target, unsigned targetIndex, std::function<unsigned(unsigned)> map) {
  dispatcher_->AddBinding<unsigned, unsigned>(index_, target, targetIndex, std::move(map));
  return *this;
}

ElementDispatcher::RegisterEnumParamHandle& ElementDispatcher::RegisterEnumParamHandle::BindToFloatParam(
    ElementDispatcher* target, unsigned targetIndex, std::function<float(unsigned)> map) {
  dispatcher_->AddBinding<unsigned, float>(index_, target, targetIndex, std::move(map));
  return *this;
}

// ---- Forwarded parameters ----

namespace {

// Builds one label per value of the range, which may differ from the parameter's own. If the
// parameter covers 2 to 5 with four labels and the range is 4 to 6, the result is its third label,
// its fourth label and an empty string. An empty result means there are no labels, and the callers
// then pass null.
std::vector<const char*> LabelArray(const ElementDispatcherParamEnum& p, value_range<unsigned> range) {
  std::vector<const char*> labels;
  const std::vector<String>& own = p.GetLabels();
  if (own.empty() || range.max < range.min) return labels;
  const value_range<unsigned> r = p.GetRange();
  for (unsigned v = range.min;; ++v) {
    labels.push_back(v >= r.min && v <= r.max && v - r.min < own.size() ? own[v - r.min].CStr() : "");
    if (v == range.max) break;
  }
  return labels;
}

}  // namespace

// Registers a local parameter of the same kind, range and default as the target's and binds it to
// the target. If the target is null or does not know the name, nothing is registered; the index
// then stays free, and sealing fails if it remains a gap.
void ElementDispatcher::registerForwardedParam(unsigned index, const String& name, ElementDispatcher* target,
                                               const String& targetName) {
  if (!target) return;
  Store& s = *store_;
  if (auto* p = target->GetFloatDispatcherParam(targetName)) {
    // The cell gives the forwarded parameter a variable of its own. Its initial value does not
    // matter, as the registration call overwrites it with the default.
    s.forwardedFloatCells.push_back(0.0f);
    registerFloatParam(index, name, p->GetRange(), p->GetDefault(), &s.forwardedFloatCells.back())
        .Bind(target, p->GetIndex());
  } else if (auto* p = target->GetBoolDispatcherParam(targetName)) {
    s.forwardedBoolCells.push_back(false);
    registerBoolParam(index, name, p->GetDefault(), &s.forwardedBoolCells.back()).Bind(target, p->GetIndex());
  } else if (auto* p = target->GetEnumDispatcherParam(targetName)) {
    s.forwardedLabelArrays.push_back(LabelArray(*p, p->GetRange()));
    s.forwardedEnumCells.push_back(0u);
    // The array is read through the list element, whose address is stable; registerEnumParam
    // copies its pointers.
    const std::vector<const char*>& labels = s.forwardedLabelArrays.back();
    registerEnumParam(index, name, p->GetRange(), p->GetDefault(), labels.empty() ? nullptr : labels.data(),
                      &s.forwardedEnumCells.back())
        .Bind(target, p->GetIndex());
  } else {
    return;
  }
  // Has to follow the registration, since GetParamInfo finds an unsealed parameter through the
  // name map. It replaces the whole attribute record, so attributes meant to differ from the
  // target's must be set afterwards.
  GetParamInfo(name) = target->GetParamInfo(targetName);
}

// As the plain forwarding, but with an optional range and default. An unknown target name is
// skipped silently, while a name of another kind throws, so a type mix-up shows during
// construction.
void ElementDispatcher::registerForwardedParam(unsigned index, const String& name, ElementDispatcher* target,
                                               const String& targetName, value_range<float> range,
                                               checked_value<float> defaultValue) {
  if (!target) return;
  auto* p = target->GetFloatDispatcherParam(targetName);
  if (!p) {
    if (target->GetParamMap().count(targetName))
      TS_THROW(ParamRegistrationError, String("Parameter \"%1\" is not a float parameter").Arg(targetName));
    return;
  }
  Store& s = *store_;
  // An inverted range stands for "use the target's": 1 to 0 selects it, while 0 to 0 counts as a
  // real range of one value.
  const value_range<float> r = range.max >= range.min ? range : p->GetRange();
  const float d = defaultValue.valid() ? defaultValue.get() : p->GetDefault();
  s.forwardedFloatCells.push_back(0.0f);
  registerFloatParam(index, name, r, d, &s.forwardedFloatCells.back()).Bind(target, p->GetIndex());
  GetParamInfo(name) = target->GetParamInfo(targetName);
  // Registration sets only the local cell, and the default chosen here may differ from the value
  // the target holds. It is therefore written to the target's processing side, and the poll that
  // follows lets the target's UI side pick it up.
  target->GetDispatchTable().SetValue(kDSPThread, p->GetIndex(), ParamValue(d), target->SourceFor(kDSPThread));
  target->PollParamChanges();
}

void ElementDispatcher::registerForwardedParam(unsigned index, const String& name, ElementDispatcher* target,
                                               const String& targetName, value_range<unsigned> range,
                                               checked_value<unsigned> defaultValue) {
  if (!target) return;
  auto* p = target->GetEnumDispatcherParam(targetName);
  if (!p) {
    if (target->GetParamMap().count(targetName))
      TS_THROW(ParamRegistrationError, String("Parameter \"%1\" is not an enumeration parameter").Arg(targetName));
    return;
  }
  Store& s = *store_;
  const value_range<unsigned> r = range.min <= range.max ? range : p->GetRange();
  const unsigned d = defaultValue.valid() ? defaultValue.get() : p->GetDefault();
  s.forwardedLabelArrays.push_back(LabelArray(*p, r));
  s.forwardedEnumCells.push_back(0u);
  const std::vector<const char*>& labels = s.forwardedLabelArrays.back();
  // The enumeration Bind takes a mapping function, so the unchanged value is passed on through an
  // identity lambda.
  registerEnumParam(index, name, r, d, labels.empty() ? nullptr : labels.data(), &s.forwardedEnumCells.back())
      .Bind(target, p->GetIndex(), [](unsigned v) { return v; });
  GetParamInfo(name) = target->GetParamInfo(targetName);
  target->GetDispatchTable().SetValue(kDSPThread, p->GetIndex(), ParamValue(d), target->SourceFor(kDSPThread));
  target->PollParamChanges();
}

void ElementDispatcher::registerForwardedParam(unsigned index, const String& name, ElementDispatcher* target,
                                               const String& targetName, checked_value<bool> defaultValue) {
  if (!target) return;
  auto* p = target->GetBoolDispatcherParam(targetName);
  if (!p) {
    if (target->GetParamMap().count(targetName))
      TS_THROW(ParamRegistrationError, String("Parameter \"%1\" is not a bool parameter").Arg(targetName));
    return;
  }
  Store& s = *store_;
  // A bool has no range to override, so only the default can differ from the target's.
  const bool d = defaultValue.valid() ? defaultValue.get() : p->GetDefault();
  s.forwardedBoolCells.push_back(false);
  registerBoolParam(index, name, d, &s.forwardedBoolCells.back()).Bind(target, p->GetIndex());
  GetParamInfo(name) = target->GetParamInfo(targetName);
  target->GetDispatchTable().SetValue(kDSPThread, p->GetIndex(), ParamValue(d), target->SourceFor(kDSPThread));
  target->PollParamChanges();
}

// ---- Sealing ----

namespace {

// Turns one payload into a table entry and a named handle. The results are left in index and
// handle, because the visit itself returns nothing. A visitor lives for one parameter and refers
// to that parameter's record, so it must not outlive it.
class SealVisitor : public boost::static_visitor<void> {
 public:
  SealVisitor(ElementDispatcher* element, DispatchTable& table, const ParamAttributes& attributes,
              checked_value<ParamValueSource>* dspSource, checked_value<ParamValueSource>* uiSource,
              std::function<void(const String&)> notify)
      : element_(element),
        table_(table),
        attributes_(attributes),
        dspSource_(dspSource),
        uiSource_(uiSource),
        notify_(std::move(notify)) {}

  unsigned index = 0;
  ElementParamHandle handle;

  template <typename T>
  unsigned Add(const Payload<T>& p) {
    *p.variable = p.defaultValue;
    // The table is given no registration index here, yet later calls pass indices straight to it.
    // Adding the parameters without gaps and in ascending order is all that ties the two
    // numberings together. Each callback is paired with the source field of its own side.
    const unsigned x = table_.AddParam<T>(p.variable, p.range, BindSetterIfNotNull<T>(p.dsp, dspSource_),
                                          BindSetterIfNotNull<T>(p.ui, uiSource_));
    // The lambda needs its own copies: the visitor dies at the end of the loop pass, and the
    // payload with its name goes when sealing finishes.
    auto notify = notify_;
    const String name = p.name;
    table_.SetHostNotifier<T>(x, [notify, name](T) { notify(name); });
    return x;
  }

  void operator()(const Payload<float>& p) {
    index = Add(p);
    handle = ElementParam<float>(std::make_shared<ElementDispatcherParam<float>>(
        p.name, element_, table_, index, p.range, p.defaultValue, attributes_));
  }
  void operator()(const Payload<bool>& p) {
    index = Add(p);
    handle = ElementParam<bool>(std::make_shared<ElementDispatcherParam<bool>>(
        p.name, element_, table_, index, p.range, p.defaultValue, attributes_));
  }
  void operator()(const Payload<unsigned>& p) {
    index = Add(p);
    handle = ElementParamEnum(std::make_shared<ElementDispatcherParamEnum>(
        p.name, element_, table_, index, p.range, p.defaultValue, p.hasLabels ? p.labels.data() : nullptr,
        attributes_));
  }

 private:
  ElementDispatcher* element_;
  DispatchTable& table_;
  const ParamAttributes& attributes_;
  checked_value<ParamValueSource>* dspSource_;
  checked_value<ParamValueSource>* uiSource_;
  std::function<void(const String&)> notify_;
};

// The case numbers follow the order of the variant's types, so reordering the types means changing
// them here; boost::get on a reference throws bad_get on a mismatch.
const String& PayloadName(const boost::variant<Payload<float>, Payload<bool>, Payload<unsigned>>& v) {
  switch (v.which()) {
    case 0:
      return boost::get<Payload<float>>(v).name;
    case 1:
      return boost::get<Payload<bool>>(v).name;
    default:
      return boost::get<Payload<unsigned>>(v).name;
  }
}

}  // namespace

void ElementDispatcher::finishParamRegistration() {
  Store& s = *store_;
  if (s.sealed) return;
  // All gaps are found before anything is changed. After this exception registration is still
  // open, and the absent parameter can be added. With indices 0 and 2 registered, the message
  // names index 1.
  for (unsigned i = 0; i < s.registrations.size(); ++i)
    if (!s.registrations[i].payload)
      TS_THROW(ParamRegistrationError, String("Parameter index %1 has not been registered").Arg(i));
  s.sealed = true;

  // The map runs in name order, not index order, so the vector grows whenever a higher index turns
  // up.
  for (const auto& entry : s.indexByName) {
    if (s.nameByIndex.size() <= entry.second) s.nameByIndex.resize(entry.second + 1);
    s.nameByIndex[entry.second] = entry.first;
  }

  std::function<void(const String&)> notify = [this](const String& name) {
    // The host is asked for on each notification rather than captured, and an element without one
    // simply notifies nobody.
    if (ElementHost* host = GetHost()) host->ParamValueChanged(this, name);
  };
  for (unsigned i = 0; i < s.registrations.size(); ++i) {
    Registration& r = s.registrations[i];
    SealVisitor visitor(this, *s.table, r.attributes, &s.currentSourceDSP, &s.currentSourceUI, notify);
    boost::apply_visitor(visitor, *r.payload);
    s.params[PayloadName(*r.payload)] = visitor.handle;
    // Runs as soon as this parameter is in the table and the name map, but before those with
    // higher indices are. An action must not count on a later parameter of the same element.
    for (auto& action : r.postSealActions) action();
  }

  BeginParamChanges();
  try {
    s.table->ReapplyDSPValues();
  } catch (...) {
    // The bracket is nestable, so it has to be closed on failure as well; otherwise the element
    // would stay inside a batch of changes.
    EndParamChanges();
    throw;
  }
  EndParamChanges();

  // Sealing may have pushed values into attached elements through bindings, so they are polled
  // before the host is asked to reserve memory.
  for (ElementImpl* child : GetAttachedElements()) child->PollParamChanges();
  if (ElementHost* host = GetHost()) host->Reserve(GetPoolMemorySize());
  while (!s.registrations.empty()) s.registrations.pop_back();
}

bool ElementDispatcher::IsParamRegistrationFinished() const { return store_->sealed; }

// ---- Look-ups ----

void ElementDispatcher::PollParamChanges() {
  // Attached elements go first, so that OnParamsChanged of this element runs after they have taken
  // up their own changes.
  for (ElementImpl* child : GetAttachedElements()) child->PollParamChanges();
  const DispatchTable::ChangeBatch batch = store_->table->PullDSPValues();
  try {
    OnParamsChanged(batch.anyChanged);
  } catch (...) {
    // The changes have already been pulled from the table, so listeners are told about them even
    // if the hook throws; the next poll would pull a new batch.
    store_->table->NotifyChanges(batch);
    throw;
  }
  store_->table->NotifyChanges(batch);
}

unsigned ElementDispatcher::GetNumParams() const { return static_cast<unsigned>(store_->params.size()); }
const ElementParamMap& ElementDispatcher::GetParamMap() const { return store_->params; }
const ElementParamMap& ElementDispatcher::GetParamMapConst() const { return store_->params; }

namespace {

class GetValueVisitor : public boost::static_visitor<ParamValue> {
 public:
  explicit GetValueVisitor(ElementThreadID t) : t_(t) {}
  ParamValue operator()(const ElementParam<float>& p) const { return ParamValue(p.GetValue(t_)); }
  ParamValue operator()(const ElementParam<bool>& p) const { return ParamValue(p.GetValue(t_)); }
  ParamValue operator()(const ElementParamEnum& p) const { return ParamValue(p.GetValue(t_)); }

 private:
  ElementThreadID t_;
};

}  // namespace

ParamValue ElementDispatcher::GetParamValue(ElementThreadID thread, const String& name) const {
  auto it = store_->params.find(ResolveParamName(name));
  // An unknown name reads as float zero whatever kind the caller expects, so the result alone does
  // not tell it from a float parameter at 0.
  if (it == store_->params.end()) return ParamValue(0.0f);
  return boost::apply_visitor(GetValueVisitor(thread), it->second);
}

void ElementDispatcher::SetParamValue(ElementThreadID thread, const String& name, const ParamValue& value) {
  SetNamedParamValue(thread, name, value, ParamValueSource(kSourceOrdinary, thread));
}

void ElementDispatcher::SetStoredParamValue(ElementThreadID thread, const String& name, const ParamValue& value) {
  SetNamedParamValue(thread, name, value, ParamValueSource(kSourceStateBlock, thread));
}

void ElementDispatcher::SetNamedParamValue(ElementThreadID thread, const String& name, const ParamValue& value,
                                           ParamValueSource source) {
  auto it = store_->params.find(ResolveParamName(name));
  // No conversion takes place: a float 1.0 sent to a bool parameter is dropped without an error,
  // as is a value for an unknown name. The comparison needs handles and values to list their kinds
  // in the same order.
  if (it == store_->params.end() || it->second.which() != value.which()) return;
  switch (value.which()) {
    case kParamFloat:
      boost::get<ElementParam<float>>(it->second).SetValue(thread, boost::get<float>(value), source);
      break;
    case kParamBool:
      boost::get<ElementParam<bool>>(it->second).SetValue(thread, boost::get<bool>(value), source);
      break;
    case kParamEnum:
      boost::get<ElementParamEnum>(it->second).SetValue(thread, boost::get<unsigned>(value), source);
      break;
  }
}

ParamAttributes& ElementDispatcher::GetParamInfo(const String& name) {
  Store& s = *store_;
  // Before sealing the attributes live in the registration record, afterwards in the parameter
  // behind the handle. A reference taken before sealing must not be used after it.
  if (!s.sealed) {
    auto it = s.indexByName.find(name);
    if (it != s.indexByName.end() && it->second < s.registrations.size())
      return s.registrations[it->second].attributes;
  } else {
    auto it = s.params.find(name);
    if (it != s.params.end()) return GetHandleAttributes(it->second);
  }
  // Unknown names get a fresh empty record each time, so that writes
  // through it never leak into later look-ups.
  static thread_local ParamAttributes empty;
  // Unknown names on one thread share this object, so a second failed look-up clears what was
  // written through the first reference.
  empty = ParamAttributes();
  return empty;
}

Controller::ControllerSet* ElementDispatcher::GetControllerSet() {
  Store& s = *store_;
  // Has to be tested before creation: the pointer is stored only after the constructor returns, so
  // a nested call would find none and recurse without end.
  if (s.creatingControllerSet)
    throw std::logic_error(
        "Calling ElementDispatcher::GetControllerSet() recursively. Make sure your custom controller set's "
        "constructor does not call through to GetControllerSet()!");
  if (s.controllerSet) return s.controllerSet.get();
  s.creatingControllerSet = true;
  Controller::ControllerSet* created = nullptr;
  try {
    created = CreateControllerSet();
  } catch (...) {
    // Clearing the flag lets a later call try again instead of reporting recursion. A null result
    // is not remembered either, so the next call creates anew.
    s.creatingControllerSet = false;
    throw;
  }
  s.creatingControllerSet = false;
  s.controllerSet.reset(created);
  return s.controllerSet.get();
}

Controller::ControllerSet* ElementDispatcher::CreateControllerSet() {
  // Returned as a raw pointer, which GetControllerSet puts into a unique_ptr and so owns.
  return new Controller::ElementDispatcherControllerSet(this);
}

String ElementDispatcher::GetParamName(unsigned index) const {
  // Gives an empty string before sealing as well as for an index past the end.
  return index < store_->nameByIndex.size() ? store_->nameByIndex[index] : String();
}

namespace {

// Reads the table index back from a handle. A handle that is empty or backed by another
// implementation makes the cast yield null, which gives kNoIndex.
class IndexVisitor : public boost::static_visitor<unsigned> {
 public:
  unsigned operator()(const ElementParam<float>& p) const {
    auto* impl = dynamic_cast<ElementDispatcherParam<float>*>(p.GetImpl());
    return impl ? impl->GetIndex() : kNoIndex;
  }
  unsigned operator()(const ElementParam<bool>& p) const {
    auto* impl = dynamic_cast<ElementDispatcherParam<bool>*>(p.GetImpl());
    return impl ? impl->GetIndex() : kNoIndex;
  }
  unsigned operator()(const ElementParamEnum& p) const {
    auto* impl = dynamic_cast<ElementDispatcherParamEnum*>(p.GetEnumImpl());
    return impl ? impl->GetIndex() : kNoIndex;
  }
};

}  // namespace

void ElementDispatcher::AddParamAlias(const String& alias, const String& name) { store_->aliases[alias] = name; }

String ElementDispatcher::ResolveParamName(const String& name) const {
  // A real parameter name wins over an alias of the same spelling. Aliases are followed one step
  // only: with a to b and b to c, the name a resolves to b, which is not looked up again.
  if (store_->aliases.empty() || store_->params.count(name)) return name;
  auto a = store_->aliases.find(name);
  return a == store_->aliases.end() ? name : a->second;
}

unsigned ElementDispatcher::GetParamIndexForID(const String& name) const {
  auto it = store_->params.find(ResolveParamName(name));
  return it == store_->params.end() ? kNoIndex : boost::apply_visitor(IndexVisitor(), it->second);
}

// Returns null for an unknown name, another kind or another implementation. The forwarding code
// relies on this to try the three kinds in turn.
ElementDispatcherParam<float>* ElementDispatcher::GetFloatDispatcherParam(const String& name) const {
  auto it = store_->params.find(ResolveParamName(name));
  if (it == store_->params.end() || it->second.which() != kParamFloat) return nullptr;
  return dynamic_cast<ElementDispatcherParam<float>*>(boost::get<ElementParam<float>>(it->second).GetImpl());
}

ElementDispatcherParam<bool>* ElementDispatcher::GetBoolDispatcherParam(const String& name) const {
  auto it = store_->params.find(ResolveParamName(name));
  if (it == store_->params.end() || it->second.which() != kParamBool) return nullptr;
  return dynamic_cast<ElementDispatcherParam<bool>*>(boost::get<ElementParam<bool>>(it->second).GetImpl());
}

ElementDispatcherParamEnum* ElementDispatcher::GetEnumDispatcherParam(const String& name) const {
  auto it = store_->params.find(ResolveParamName(name));
  if (it == store_->params.end() || it->second.which() != kParamEnum) return nullptr;
  return dynamic_cast<ElementDispatcherParamEnum*>(boost::get<ElementParamEnum>(it->second).GetEnumImpl());
}

// ---- Values by index ----

// The typed reads take the record's value without a variant: these run per
// block on the processing side.
namespace {
template <typename T>
T ReadTyped(const DispatchTable& table, ElementThreadID thread, unsigned index) {
  const DispatchInfo<T>* info = table.GetInfo<T>(index);
  // Where the table has no record of type T for the index, the read gives 0 or false rather than
  // failing.
  if (!info) return T();
  return IsDSPSide(thread) ? info->GetDSPValue() : info->GetUIValue();
}
}  // namespace

float ElementDispatcher::GetFloatParam(ElementThreadID thread, unsigned index) const {
  return ReadTyped<float>(*store_->table, thread, index);
}

bool ElementDispatcher::GetBoolParam(ElementThreadID thread, unsigned index) const {
  return ReadTyped<bool>(*store_->table, thread, index);
}

unsigned ElementDispatcher::GetEnumParam(ElementThreadID thread, unsigned index) const {
  return ReadTyped<unsigned>(*store_->table, thread, index);
}

// A set made from inside a callback inherits the source of the change that triggered it. If a
// stored state changes one parameter and its callback sets a second by index, the second is marked
// as coming from the stored state too.
ParamValueSource ElementDispatcher::SourceFor(ElementThreadID thread) const {
  const checked_value<ParamValueSource>& current =
      IsDSPSide(thread) ? store_->currentSourceDSP : store_->currentSourceUI;
  return current.valid() ? current.get() : ParamValueSource(0, thread);
}

bool ElementDispatcher::SetFloatParam(ElementThreadID thread, unsigned index, float value) {
  // The argument's C++ type picks the kind inside ParamValue, so the three setters differ only in
  // that type. Neither names nor aliases are involved.
  return store_->table->SetValue(thread, index, ParamValue(value), SourceFor(thread));
}

bool ElementDispatcher::SetBoolParam(ElementThreadID thread, unsigned index, bool value) {
  return store_->table->SetValue(thread, index, ParamValue(value), SourceFor(thread));
}

bool ElementDispatcher::SetEnumParam(ElementThreadID thread, unsigned index, unsigned value) {
  return store_->table->SetValue(thread, index, ParamValue(value), SourceFor(thread));
}

checked_value<ParamValueSource>& ElementDispatcher::CurrentSourceField(ElementThreadID thread) {
  return thread == kUIThread ? store_->currentSourceUI : store_->currentSourceDSP;
}

// Unlike CurrentSourceField, which treats every id other than the UI's as the processing side,
// this returns an unset value for ids other than the two named.
checked_value<ParamValueSource> ElementDispatcher::GetCurrentValueSource(ElementThreadID thread) const {
  if (thread == kUIThread) return store_->currentSourceUI;
  if (thread == kDSPThread) return store_->currentSourceDSP;
  return checked_value<ParamValueSource>();
}

bool ElementDispatcher::CanActOnThread(ElementThreadID thread) const {
  ElementHost* host = GetHost();
  if (!host) return true;
  // The comparison below relies on thread id 0 being the processing side and 1 the other one.
  const unsigned side = host->IsNotProcessingThread() ? 1u : 0u;
  if (side == thread) return true;
  if (host->IsOfflineMode()) return true;
  // Off its own thread a side may be used only while the host is offline or idle. A UI caller
  // asking for the processing side gets false during processing and true once it has stopped.
  return !host->IsProcessing();
}

void ElementDispatcher::SetFloatParamUIValueQuietly(unsigned index, float value) {
  // The value type is spelled out to select the typed call; no change source is passed, unlike in
  // the ordinary setters.
  store_->table->SetUIValueQuietly<float>(index, value);
}
void ElementDispatcher::SetBoolParamUIValueQuietly(unsigned index, bool value) {
  store_->table->SetUIValueQuietly<bool>(index, value);
}
void ElementDispatcher::SetEnumParamUIValueQuietly(unsigned index, unsigned value) {
  store_->table->SetUIValueQuietly<unsigned>(index, value);
}
void ElementDispatcher::SetFloatParamDSPValueQuietly(unsigned index, float value) {
  store_->table->SetDSPValueQuietly<float>(index, value);
}
void ElementDispatcher::SetBoolParamDSPValueQuietly(unsigned index, bool value) {
  store_->table->SetDSPValueQuietly<bool>(index, value);
}
void ElementDispatcher::SetEnumParamDSPValueQuietly(unsigned index, unsigned value) {
  store_->table->SetDSPValueQuietly<unsigned>(index, value);
}
void ElementDispatcher::AddPendingCommand(unsigned index) { store_->table->AddPendingCommand(index); }
void ElementDispatcher::RemovePendingCommand(unsigned index) { store_->table->RemovePendingCommand(index); }
bool ElementDispatcher::HasPendingCommands(unsigned index) const { return store_->table->HasPendingCommands(index); }
DispatchTable& ElementDispatcher::GetDispatchTable() const { return *store_->table; }

}  // namespace DSP
