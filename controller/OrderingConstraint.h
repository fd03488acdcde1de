#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "TsBase/Util/Trackable.h"
#include "controller/GrabbedParamHandle.h"
#include "controller/KeyValueCoding.h"
#include "controller/Param.h"

namespace Controller {

class ConstraintController;

// Keeps float parameters in ascending order, optionally with a minimum
// distance between neighbours measured in a working domain. It publishes one
// proxy ("Param 0", "Param 1", ...) per parameter; setting a proxy sets its
// parameter within the room its neighbours allow and pushes the neighbours
// out of the way, holding each pushed neighbour grabbed while the push lasts.
// The parameters are not owned and must outlive the constraint.
class OrderingConstraint : public KeyValueCoding, public Trackable {
 public:
  typedef std::function<float(float)> Transform;

  OrderingConstraint(FloatParam* const* params, unsigned int count);
  // forward maps a value into the working domain, inverse back; the distance
  // is added or subtracted there. An empty function acts as the identity.
  OrderingConstraint(FloatParam* const* params, unsigned int count, Transform forward, Transform inverse,
                     float minimumDistance);
  virtual ~OrderingConstraint();

  OrderingConstraint(const OrderingConstraint&) = delete;
  OrderingConstraint& operator=(const OrderingConstraint&) = delete;

  // The proxy of parameter index, or null past the end.
  FloatParam* getController(unsigned int index) const;

  boost::any getValueForKey(const String& key) override;
  std::set<String> getAllKeys() override;

  // value clamped into the room parameter index has; the rooms are computed
  // once, on first use, from the parameters' ranges at that time.
  float clampToAllowed(unsigned int index, float value);
  // Moves the neighbours of index out of the way of value.
  void pushNeighbours(unsigned int index, float value);
  // Ends every push grab.
  void releaseNeighbours();

 private:
  struct Domain {
    float distance;
    Transform forward;
    Transform inverse;
  };

  void build();
  void computeAllowedRanges();
  float moveUp(float reference) const;
  float moveDown(float reference) const;

  std::vector<FloatParam*> params_;
  std::vector<std::unique_ptr<ConstraintController>> controllers_;
  std::vector<std::shared_ptr<GrabbedParamHandle<float>>> pushed_;
  std::map<String, boost::any> published_;
  std::vector<value_range<float>> allowed_;
  std::optional<Domain> domain_;
};

}  // namespace Controller
