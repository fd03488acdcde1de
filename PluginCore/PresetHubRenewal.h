#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Preset {

// The preset hub of one plug-in instance across rebuilds of its set. A
// rebuild replaces the hub (its preset files point at the elements they were
// read with) by one made for the new elements, which takes over what every
// replaced hub still holds. An editor left open across a rebuild off the UI
// thread, or opened on any hub made since the last release, may still show a
// replaced hub: every replaced hub is kept, and all go together on the UI
// thread once no editor is stale.
template <typename Hub>
class PresetHubRenewal {
 public:
  struct Ops {
    std::function<std::shared_ptr<Hub>()> make;
    // The hub is replaced by a newer one (optional).
    std::function<void(Hub& replaced)> retire;
    // The current hub takes over what a replaced one still holds.
    std::function<void(Hub& current, Hub& replaced)> takeOver;
  };

  PresetHubRenewal() = default;
  explicit PresetHubRenewal(Ops ops) : ops_(std::move(ops)) {}
  PresetHubRenewal(const PresetHubRenewal&) = delete;
  PresetHubRenewal& operator=(const PresetHubRenewal&) = delete;
  ~PresetHubRenewal() { clear(); }

  void setOps(Ops ops) { ops_ = std::move(ops); }
  bool canMake() const { return bool(ops_.make); }

  Hub* current() const { return current_.get(); }
  // The newest replaced hub, null when none is kept.
  Hub* newestRetired() const { return retired_.empty() ? nullptr : retired_.back().get(); }
  size_t retiredCount() const { return retired_.size(); }

  // The current hub (if any) is replaced: kept among the retired ones.
  void retireCurrent() {
    if (!current_) return;
    if (ops_.retire) ops_.retire(*current_);
    retired_.push_back(std::move(current_));
  }
  // Makes the current hub, which takes over what the retired ones hold
  // (oldest first: a newer hub's load replaces an older one's).
  void makeCurrent() {
    if (!ops_.make) return;
    current_ = ops_.make();
    adoptRetired();
  }
  // Retires the current hub and makes its successor at once.
  void renew() {
    retireCurrent();
    makeCurrent();
  }
  void adoptRetired() {
    if (!current_ || !ops_.takeOver) return;
    for (const std::shared_ptr<Hub>& hub : retired_) ops_.takeOver(*current_, *hub);
  }
  // UI thread: unless an editor the core has still to rebuild may show a
  // replaced hub, the current one takes over what they hold (a load asked of
  // one since its successor was made) and they are freed.
  void releaseRetired(bool editorStale) {
    if (editorStale) return;
    adoptRetired();
    retired_.clear();
  }
  // The current hub first, then the replaced ones (an owner's destructor).
  void clear() {
    current_.reset();
    retired_.clear();
  }

 private:
  Ops ops_;
  std::shared_ptr<Hub> current_;
  // Oldest first.
  std::vector<std::shared_ptr<Hub>> retired_;
};

}  // namespace Preset
