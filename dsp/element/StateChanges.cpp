#include "dsp/element/StateChanges.h"

#include <atomic>

namespace DSP {

namespace {
std::atomic<uint64_t> changes{0};
std::atomic<uint64_t> underWay{0};
}  // namespace

void NoteStateChange() noexcept { changes.fetch_add(1, std::memory_order_acq_rel); }

uint64_t GetStateChangeCount() noexcept { return changes.load(std::memory_order_acquire); }

bool IsStateChangeUnderWay() noexcept { return underWay.load(std::memory_order_acquire) != 0; }

// Under way before the count moves, and until after it moved again: a block
// that read the count before the change began sees the count moved by the
// time it can see any of the change; one that reads it later sees the change
// under way or, once ended, the count moved past what it records.
StateChangeScope::StateChangeScope() noexcept {
  underWay.fetch_add(1, std::memory_order_acq_rel);
  changes.fetch_add(1, std::memory_order_acq_rel);
}

StateChangeScope::~StateChangeScope() {
  changes.fetch_add(1, std::memory_order_acq_rel);
  underWay.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace DSP
