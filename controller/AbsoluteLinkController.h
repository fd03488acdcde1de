#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/Object.h"
#include "controller/GrabbedParamHandle.h"
#include "controller/Param.h"

namespace Controller {

namespace LinkDetail {
template <typename T>
class LinkedParam;
}

// Ties parameters of one type (FloatParam, EnumParam or BoolParam) together
// under a link switch. Callers bind to the proxies: while the switch reads
// true, a value set or a grab begun through any proxy acts on every target;
// otherwise on the proxy's own target. Proxies read their own target and
// announce its changes. Targets and switch are not owned and must outlive
// the controller; the proxies live exactly as long as it does.
template <typename T>
class AbsoluteLinkController : public Object {
 public:
  typedef typename T::ValueType V;

  AbsoluteLinkController(T* const* targets, unsigned int count, BoolParam* linkSwitch);
  ~AbsoluteLinkController() override;

  // The proxy of target index, or null past the end.
  T* getLinkedParam(unsigned int index) const;
  std::vector<T*> getLinkedParams() const;

  // Reached through the proxies.
  void setLinked(unsigned int index, const V& value);
  void beginLinkedGrab(T* target);
  void endLinkedGrab(T* target);

 private:
  std::vector<T*> targets_;
  BoolParam* linkSwitch_;  // null: not linked (a description without its switch)
  std::vector<std::shared_ptr<LinkDetail::LinkedParam<T>>> proxies_;
  std::vector<std::shared_ptr<GrabbedParamHandle<V>>> grabs_;
};

extern template class AbsoluteLinkController<FloatParam>;
extern template class AbsoluteLinkController<EnumParam>;
extern template class AbsoluteLinkController<BoolParam>;

}  // namespace Controller
