/*
 * Publishes a proxy for each parameter and routes writes through it: the proxy clamps the value to
 * the parameter's room, sets the parameter, then lets the constraint push neighbours that are in
 * the way. Reads and change signals come from the parameter itself, so a proxy holds no value. The
 * rooms are worked out on first use and kept, while pushed_ has one slot per parameter for the
 * grab of a neighbour being pushed. Ending a proxy's grab also ends the push grabs.
 */
#include "controller/OrderingConstraint.h"

#include <cmath>
#include <utility>

namespace Controller {

namespace {

float clampInto(float x, const value_range<float>& r) {
  if (x < r.min) return r.min;
  if (x > r.max) return r.max;
  return x;
}

float apply(const std::function<float(float)>& f, float x) { return f ? f(x) : x; }

}  // namespace

// The proxy published for one constrained parameter.
class ConstraintController : public FloatParam {
 public:
  ConstraintController(FloatParam* target, std::function<void(float)> push, std::function<void()> release,
                       std::function<float(float)> clamp)
      : target_(target), push_(std::move(push)), release_(std::move(release)), clamp_(std::move(clamp)) {
    // The proxy's signal follows the target's, so a change made directly on the parameter is
    // announced here too.
    connection_ = target_->valueChanged.connect(this, [this](const float&) { notifyValueChanged(); });
  }
  ~ConstraintController() override = default;

  void set(const float& value) override {
    // NaN would pass every clamp below; infinities are no values either.
    if (!std::isfinite(value)) return;
    const float clamped = clamp_(value);
    // The parameter moves before its neighbours, so between these two calls the ascending order
    // may not hold yet. The neighbours are pushed from the clamped value, not the requested one.
    target_->setInOneGesture(clamped);
    push_(clamped);
  }
  float get() const override { return target_->get(); }
  void beginGrab() override {
    std::shared_ptr<GrabbedParamHandle<float>> fresh = GrabbedParamHandle<float>::create(target_);
    std::swap(grab_, fresh);
  }
  void endGrab() override {
    grab_.reset();
    release_();
  }
  value_range<float> getRange() const override { return target_->getRange(); }
  float getDefault() const override { return target_->getDefault(); }
  bool isMinimumMinusInfinity() const override { return target_->isMinimumMinusInfinity(); }

 private:
  FloatParam* target_;
  std::shared_ptr<GrabbedParamHandle<float>> grab_;
  std::function<void(float)> push_;
  std::function<void()> release_;
  std::function<float(float)> clamp_;
  ScopedConnection connection_;
};

OrderingConstraint::OrderingConstraint(FloatParam* const* params, unsigned int count)
    : params_(params, params + count) {
  build();
}

OrderingConstraint::OrderingConstraint(FloatParam* const* params, unsigned int count, Transform forward,
                                       Transform inverse, float minimumDistance)
    : params_(params, params + count), domain_(Domain{minimumDistance, std::move(forward), std::move(inverse)}) {
  build();
}

OrderingConstraint::~OrderingConstraint() {
  // Field order: domain, rooms, published map, push grabs, proxies.
  domain_.reset();
  // published_ holds raw pointers to the proxies, so it is emptied before they are destroyed.
  allowed_.clear();
  published_.clear();
  pushed_.clear();
  controllers_.clear();
}

void OrderingConstraint::build() {
  controllers_.reserve(params_.size());
  for (unsigned int i = 0; i < params_.size(); ++i) {
    auto controller = std::make_unique<ConstraintController>(
        params_[i], [this, i](float v) { pushNeighbours(i, v); }, [this]() { releaseNeighbours(); },
        [this, i](float v) { return clampToAllowed(i, v); });
    // boost::any gives a value back only under the exact type stored, so the cast makes
    // FloatParam* the type a caller has to ask for.
    published_[String("Param %1").Arg(i)] = static_cast<FloatParam*>(controller.get());
    controllers_.push_back(std::move(controller));
  }
  pushed_.resize(params_.size());
}

FloatParam* OrderingConstraint::getController(unsigned int index) const {
  return index < controllers_.size() ? controllers_[index].get() : nullptr;
}

boost::any OrderingConstraint::getValueForKey(const String& key) {
  const auto it = published_.find(key);
  return it == published_.end() ? boost::any() : it->second;
}

std::set<String> OrderingConstraint::getAllKeys() {
  std::set<String> keys;
  for (const auto& entry : published_) keys.insert(keys.end(), entry.first);
  return keys;
}

// Gives the lowest value allowed to the next parameter up. With log2 as forward, exp2 as inverse
// and distance 1, a reference of 100 gives 200, one doubling higher. Without a domain the
// reference comes back as it is, so neighbours may be equal.
float OrderingConstraint::moveUp(float reference) const {
  if (!domain_) return reference;
  return apply(domain_->inverse, apply(domain_->forward, reference) + domain_->distance);
}

float OrderingConstraint::moveDown(float reference) const {
  if (!domain_) return reference;
  return apply(domain_->inverse, apply(domain_->forward, reference) - domain_->distance);
}

void OrderingConstraint::computeAllowedRanges() {
  if (!allowed_.empty()) return;
  for (FloatParam* p : params_) allowed_.push_back(p->getRange());
  const size_t n = allowed_.size();
  // Minimums grow upwards from the first parameter and maximums shrink downwards from the last.
  // Three parameters of range 0..10 with distance 1 and no transforms get the rooms 0..8, 1..9 and
  // 2..10.
  for (size_t i = 1; i < n; ++i) allowed_[i].min = moveUp(allowed_[i - 1].min);
  for (size_t i = n; i-- > 1;) allowed_[i - 1].max = moveDown(allowed_[i].max);
}

float OrderingConstraint::clampToAllowed(unsigned int index, float value) {
  computeAllowedRanges();
  if (index >= allowed_.size()) return value;
  return clampInto(value, allowed_[index]);
}

void OrderingConstraint::pushNeighbours(unsigned int index, float value) {
  computeAllowedRanges();
  if (index >= params_.size()) return;
  const float c = clampInto(value, allowed_[index]);

  // Each neighbour is checked against the one just handled, so a push travels down the chain. The
  // second loop does the same upwards: with distance 1, no transforms, ranges 0..10 and values 3,
  // 5, 7, setting the first to 6 moves the second to 7 and the third to 8.
  float r = c;
  for (unsigned int j = index; j-- > 0;) {
    const float bound = clampInto(moveDown(r), allowed_[j]);
    if (params_[j]->get() > bound) {
      // The handle stays in its slot between calls, so a drag that pushes the same neighbour many
      // times creates it once.
      if (!pushed_[j]) pushed_[j] = GrabbedParamHandle<float>::create(params_[j]);
      params_[j]->setInOneGesture(bound);
    } else {
      pushed_[j].reset();
    }
    // Read back rather than taken from bound, because a neighbour that was not in the way keeps
    // its own value.
    r = params_[j]->get();
  }

  r = c;
  for (unsigned int j = index + 1; j < params_.size(); ++j) {
    const float bound = clampInto(moveUp(r), allowed_[j]);
    if (bound > params_[j]->get()) {
      if (!pushed_[j]) pushed_[j] = GrabbedParamHandle<float>::create(params_[j]);
      params_[j]->setInOneGesture(bound);
    } else {
      pushed_[j].reset();
    }
    r = params_[j]->get();
  }
}

void OrderingConstraint::releaseNeighbours() {
  for (auto& grab : pushed_) grab.reset();
}

}  // namespace Controller
