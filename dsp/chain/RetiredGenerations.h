#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <boost/any.hpp>

namespace DSP {

// One generation of a set: the elements a configuration made and the maps,
// links and controllers that point into them. While it stands it is empty
// (the set holds the objects); a change fills it with what it replaces.
// Freed as a whole with its last holder: the links, maps and controllers,
// which come after the elements, before the elements they point into.
class Generation {
 public:
  Generation() = default;
  ~Generation();
  Generation(const Generation&) = delete;
  Generation& operator=(const Generation&) = delete;

  // Whatever shows this generation's objects for longer than the set stands
  // in it holds one of these: the objects outlive the change until the last
  // one goes.
  using Hold = std::shared_ptr<const void>;

 private:
  friend class RetiredGenerations;
  std::vector<boost::any> objects_;
};

// The generations changes replaced, each kept until nothing but this list
// holds it. A holder drops its hold on any thread, the audio thread too:
// that costs an atomic decrement, never a free; only Reclaim frees, on the
// UI thread. UI thread otherwise.
class RetiredGenerations {
 public:
  RetiredGenerations();
  ~RetiredGenerations();
  RetiredGenerations(const RetiredGenerations&) = delete;
  RetiredGenerations& operator=(const RetiredGenerations&) = delete;

  // A hold of the standing generation.
  Generation::Hold Hold() const { return current_; }
  // The standing generation takes the objects and goes to the list; a new,
  // empty one stands. Nothing is freed here.
  void Retire(std::vector<boost::any> objects);
  // Frees every retired generation that no one else holds; answers how many.
  size_t Reclaim();
  // Retired generations not yet freed.
  size_t Count() const { return retired_.size(); }

 private:
  std::shared_ptr<Generation> current_;
  std::vector<std::shared_ptr<Generation>> retired_;
};

}  // namespace DSP
