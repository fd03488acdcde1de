#include "TsBase/Util/Object.h"

#include <algorithm>
#include <utility>

Object::Object(String name) : name_(std::move(name)) {}

Object::~Object() {
  if (beingDestroyed_) return;
  beingDestroyed_ = true;
  if (owner_ && !owner_->beingDestroyed_) {
    auto& siblings = owner_->children_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end()) *it = nullptr;
  }
  // A child's destructor may adopt more children into this Object; read the
  // size afresh each step.
  for (std::size_t i = 0; i < children_.size(); ++i) {
    Object* child = children_[i];
    if (!child) continue;
    delete child;
    children_[i] = nullptr;
  }
}

void Object::adopt(Object* child) {
  if (!child || child->owner_ || child->adopted_) return;
  if (std::find(children_.begin(), children_.end(), child) != children_.end()) return;
  for (const Object* o = this; o; o = o->owner_)
    if (o == child) return;
  child->adopted_ = true;
  children_.push_back(child);
  child->owner_ = this;
}
