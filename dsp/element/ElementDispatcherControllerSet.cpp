/*
 * Gives UI code a controller object for a named parameter of an element. A look-up resolves an
 * alias, returns the controller already cached under the real name, or wraps the element's
 * parameter object in a new one and links it to the dispatch table's change signal. Gets and sets
 * then go straight to the parameter's UI-side value, while changes come back the other way, from
 * the table through valueChanged. The element must outlive every use of the set and its
 * controllers.
 */
#include "dsp/element/ElementDispatcherControllerSet.h"

#include "dsp/element/ElementDispatcher.h"

namespace Controller {

namespace {
// Names the same side that the set() methods write. Forwarders made by
// ElementDispatcher::AddBinding return early when the source's thread differs from the side being
// set, so both have to stay the UI thread for bound parameters to follow.
const DSP::ParamValueSource kUISource(0, DSP::kUIThread);
}

// Emits nothing itself; listeners of valueChanged hear of a change through the signal linked in
// Chain.
void ElementDispatcherFloatController::set(const float& value) { impl_->SetValue(DSP::kUIThread, value, kUISource); }
float ElementDispatcherFloatController::get() const { return impl_->GetValue(DSP::kUIThread); }
void ElementDispatcherFloatController::beginGrab() { impl_->BeginGesture(); }
void ElementDispatcherFloatController::endGrab() { impl_->EndGesture(); }
value_range<float> ElementDispatcherFloatController::getRange() const { return impl_->GetRange(); }
float ElementDispatcherFloatController::getDefault() const { return impl_->GetDefault(); }
String ElementDispatcherFloatController::getUnits() const { return impl_->GetAttributes().GetUnits(); }
// Answered from the general flag attribute, which a registration turns on with SetFlag().
bool ElementDispatcherFloatController::isMinimumMinusInfinity() const { return impl_->GetAttributes().GetFlag(); }

void ElementDispatcherBoolController::set(const bool& value) { impl_->SetValue(DSP::kUIThread, value, kUISource); }
bool ElementDispatcherBoolController::get() const { return impl_->GetValue(DSP::kUIThread); }
void ElementDispatcherBoolController::beginGrab() { impl_->BeginGesture(); }
void ElementDispatcherBoolController::endGrab() { impl_->EndGesture(); }
value_range<bool> ElementDispatcherBoolController::getRange() const { return impl_->GetRange(); }
bool ElementDispatcherBoolController::getDefault() const { return impl_->GetDefault(); }

void ElementDispatcherEnumController::set(const unsigned int& value) {
  impl_->SetValue(DSP::kUIThread, value, kUISource);
}
unsigned int ElementDispatcherEnumController::get() const { return impl_->GetValue(DSP::kUIThread); }
void ElementDispatcherEnumController::beginGrab() { impl_->BeginGesture(); }
void ElementDispatcherEnumController::endGrab() { impl_->EndGesture(); }
value_range<unsigned int> ElementDispatcherEnumController::getRange() const { return impl_->GetRange(); }
unsigned int ElementDispatcherEnumController::getDefault() const { return impl_->GetDefault(); }
// Takes the parameter's value, not a position in the label list: with a registered range of 1 to
// 3, the first label belongs to value 1.
String ElementDispatcherEnumController::getItemName(unsigned int value) const { return impl_->GetLabel(value); }

// Releases the cached controllers, so pointers handed out by the getters are invalid afterwards.
ElementDispatcherControllerSet::~ElementDispatcherControllerSet() = default;

namespace {

// Chains the table's change signal of the parameter to the controller's
// valueChanged; the connection ends with the controller.
template <typename T, typename C>
void Chain(DSP::ElementDispatcher* element, unsigned index, C* controller) {
  // Without a signal the controller still reads and writes but announces no changes.
  if (Signal<const T&>* changed = element->GetDispatchTable().GetChangedSignal<T>(index)) {
    Signal<const T&>* target = &controller->valueChanged;
    // The lambda holds a plain pointer into the controller, so passing the controller as the
    // connection's owner is what keeps that pointer from being used too late.
    changed->connect(controller, [target](const T& v) { (*target)(v); });
  }
}

}  // namespace

// Returns null for an unknown name or a parameter of another type. The set keeps ownership of the
// result.
FloatParam* ElementDispatcherControllerSet::getFloatController(const String& alias) {
  // Resolving first makes an alias and its parameter share one cache entry, hence one controller
  // and one connection.
  const String name = element_->ResolveParamName(alias);
  auto it = cache_.find(name);
  if (it != cache_.end()) {
    // The pointer form of boost::get yields null on a type mismatch instead of throwing, so a name
    // cached as a bool or enum gives null here.
    auto* p = boost::get<std::shared_ptr<ElementDispatcherFloatController>>(&it->second);
    return p ? p->get() : nullptr;
  }
  DSP::ElementDispatcherParam<float>* impl = element_->GetFloatDispatcherParam(name);
  // A failed look-up is not cached; the next request asks the element again.
  if (!impl) return nullptr;
  auto controller = std::make_shared<ElementDispatcherFloatController>(impl);
  // The cache's copy of the shared_ptr keeps the controller alive after the local one goes, which
  // makes the returned raw pointer valid.
  cache_.emplace(name, Entry(controller));
  Chain<float>(element_, impl->GetIndex(), controller.get());
  return controller.get();
}

BoolParam* ElementDispatcherControllerSet::getBoolController(const String& alias) {
  const String name = element_->ResolveParamName(alias);
  auto it = cache_.find(name);
  if (it != cache_.end()) {
    auto* p = boost::get<std::shared_ptr<ElementDispatcherBoolController>>(&it->second);
    return p ? p->get() : nullptr;
  }
  DSP::ElementDispatcherParam<bool>* impl = element_->GetBoolDispatcherParam(name);
  if (!impl) return nullptr;
  auto controller = std::make_shared<ElementDispatcherBoolController>(impl);
  cache_.emplace(name, Entry(controller));
  // Runs only when the entry is first made; linking on each request would deliver every change
  // several times.
  Chain<bool>(element_, impl->GetIndex(), controller.get());
  return controller.get();
}

EnumParam* ElementDispatcherControllerSet::getEnumController(const String& alias) {
  const String name = element_->ResolveParamName(alias);
  auto it = cache_.find(name);
  if (it != cache_.end()) {
    auto* p = boost::get<std::shared_ptr<ElementDispatcherEnumController>>(&it->second);
    return p ? p->get() : nullptr;
  }
  DSP::ElementDispatcherParamEnum* impl = element_->GetEnumDispatcherParam(name);
  if (!impl) return nullptr;
  auto controller = std::make_shared<ElementDispatcherEnumController>(impl);
  cache_.emplace(name, Entry(controller));
  // The signal type has to be named, as the arguments do not reveal it; enum values travel through
  // the table as unsigned.
  Chain<unsigned>(element_, impl->GetIndex(), controller.get());
  return controller.get();
}

}  // namespace Controller
