#pragma once

#include <memory>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/Object.h"
#include "controller/GrabbedParamHandle.h"
#include "controller/Param.h"

namespace Controller {

namespace LinkDetail {
template <typename T>
class LinkedParam;
}

// Links float parameters under a switch so that, during a grab begun through
// any proxy while the switch reads true, every target moves by the same amount
// in a working domain, measured from where the targets were when the grab
// began. Each target clamps to its own range. With the switch off each proxy
// acts on its own target alone. Sets with the switch on outside a linked grab
// do nothing. Targets and switch are not owned and must outlive it.
class RelativeLinkController : public Object {
 public:
  typedef boost::function<float(float)> Transform;

  RelativeLinkController(FloatParam* const* targets, unsigned int count, BoolParam* linkSwitch);
  // Both transforms must be callable; an empty one makes linked grabs and
  // sets throw boost::bad_function_call.
  RelativeLinkController(FloatParam* const* targets, unsigned int count, BoolParam* linkSwitch, Transform forward,
                         Transform inverse);
  ~RelativeLinkController() override;

  FloatParam* getLinkedParam(unsigned int index) const;
  std::vector<FloatParam*> getLinkedParams() const;

  // Reached through the proxies.
  void setLinked(unsigned int index, float value);
  void beginLinkedGrab(FloatParam* target);
  void endLinkedGrab(FloatParam* target);

 private:
  void build();

  std::vector<FloatParam*> targets_;
  BoolParam* linkSwitch_;  // null: not linked (a description without its switch)
  std::vector<std::shared_ptr<LinkDetail::LinkedParam<FloatParam>>> proxies_;
  std::vector<std::shared_ptr<GrabbedParamHandle<float>>> grabs_;
  std::vector<float> anchors_;
  Transform forward_;
  Transform inverse_;
};

}  // namespace Controller
