#include "dsp/chain/RetiredGenerations.h"

#include <utility>

namespace DSP {

Generation::~Generation() {
  // From the back: what points into the elements goes before them.
  while (!objects_.empty()) objects_.pop_back();
}

RetiredGenerations::RetiredGenerations() : current_(std::make_shared<Generation>()) {}

RetiredGenerations::~RetiredGenerations() {
  // A holder that outlives the set keeps its generation; the rest go now.
  while (!retired_.empty()) retired_.pop_back();
}

void RetiredGenerations::Retire(std::vector<boost::any> objects) {
  current_->objects_ = std::move(objects);
  retired_.push_back(std::move(current_));
  current_ = std::make_shared<Generation>();
}

size_t RetiredGenerations::Reclaim() {
  // Only this list makes holds of a retired generation, and only on this
  // thread: one that counts a single owner here can gain no other.
  size_t freed = 0;
  for (auto it = retired_.begin(); it != retired_.end();) {
    if (it->use_count() == 1) {
      it = retired_.erase(it);
      ++freed;
    } else {
      ++it;
    }
  }
  return freed;
}

}  // namespace DSP
