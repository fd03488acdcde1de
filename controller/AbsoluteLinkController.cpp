/*
 * Builds one proxy per target and routes what callers do to a proxy back into this controller,
 * which reads the link switch at that moment and acts on one target or on all. Changes travel the
 * other way through each target's valueChanged signal. Grabs begun through proxies are held in one
 * shared list.
 */
#include "controller/AbsoluteLinkController.h"

#include "controller/LinkedParamImpl.h"

namespace Controller {

template <typename T>
AbsoluteLinkController<T>::AbsoluteLinkController(T* const* targets, unsigned int count, BoolParam* linkSwitch)
    : Object(String("AbsoluteLinkController")),
      targets_(targets ? std::vector<T*>(targets, targets + count) : std::vector<T*>()),
      linkSwitch_(linkSwitch) {
  proxies_.reserve(targets_.size());
  for (unsigned int i = 0; i < targets_.size(); ++i) {
    T* target = targets_[i];
    auto proxy = std::make_shared<LinkDetail::LinkedParam<T>>(
        target, [this, i](const V& v) { setLinked(i, v); }, [this, target]() { beginLinkedGrab(target); },
        [this, target]() { endLinkedGrab(target); });
    LinkDetail::LinkedParam<T>* raw = proxy.get();
    proxies_.push_back(proxy);
    // Each proxy repeats its own target's changes, whoever made them, so a linked set shows up on
    // the other proxies too.
    target->valueChanged.connect(raw, [raw](const V&) { raw->notifyValueChanged(); });
  }
}

template <typename T>
AbsoluteLinkController<T>::~AbsoluteLinkController() {
  while (!grabs_.empty()) grabs_.pop_back();
  while (!proxies_.empty()) proxies_.pop_back();
}

template <typename T>
T* AbsoluteLinkController<T>::getLinkedParam(unsigned int index) const {
  return index < proxies_.size() ? proxies_[index].get() : nullptr;
}

template <typename T>
std::vector<T*> AbsoluteLinkController<T>::getLinkedParams() const {
  std::vector<T*> out;
  out.reserve(proxies_.size());
  for (const auto& p : proxies_) out.push_back(p.get());
  return out;
}

template <typename T>
void AbsoluteLinkController<T>::setLinked(unsigned int index, const V& value) {
  if (linkSwitch_ && linkSwitch_->get()) {
    // Every target gets the same value, with no offset kept: targets at 3 and 5 both become 4
    // after a set to 4.
    for (T* t : targets_) t->setInOneGesture(value);
  } else if (index < targets_.size()) {
    targets_[index]->setInOneGesture(value);
  }
}

template <typename T>
void AbsoluteLinkController<T>::beginLinkedGrab(T* target) {
  if (linkSwitch_ && linkSwitch_->get()) {
    for (T* t : targets_) grabs_.push_back(GrabbedParamHandle<V>::create(t));
  } else {
    grabs_.push_back(GrabbedParamHandle<V>::create(target));
  }
}

// Releases all held grabs, whichever target is passed, so flipping the switch during a grab leaves
// no target held.
template <typename T>
void AbsoluteLinkController<T>::endLinkedGrab(T*) {
  while (!grabs_.empty()) grabs_.pop_back();
}

// These match the extern declarations in the header; a further type needs a line in both places.
template class AbsoluteLinkController<FloatParam>;
template class AbsoluteLinkController<EnumParam>;
template class AbsoluteLinkController<BoolParam>;

}  // namespace Controller
