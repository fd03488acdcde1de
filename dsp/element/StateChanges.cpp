#include "dsp/element/StateChanges.h"

#include <atomic>

namespace DSP {

namespace {
std::atomic<uint64_t> changes{0};
}

void NoteStateChange() noexcept { changes.fetch_add(1, std::memory_order_acq_rel); }

uint64_t GetStateChangeCount() noexcept { return changes.load(std::memory_order_acquire); }

}  // namespace DSP
