/*
 * Gives a tapped meter its element host, growing the processing memory under the same section that
 * GetProcessingMutex() hands out, so growth waits for whoever holds that mutex.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/MeterElementHost.h"

namespace Ormelin {
namespace DSP {

namespace {

::DSP::ProcessingActivity MakeActivity(::DSP::ProcessingActivity::Clock clock) {
  // A clock that tests false is not passed on; the activity is default-constructed instead.
  return clock ? ::DSP::ProcessingActivity(std::move(clock)) : ::DSP::ProcessingActivity();
}

}  // namespace

MeterElementHost::MeterElementHost(::DSP::ElementHost* parent, ::DSP::ProcessingActivity::Clock clock)
    : parent_(parent),
      section_(String("MeterElementHost Critical Section")),
      scratch_(String("MeterElementHost Memory"), 0),
      activity_(MakeActivity(std::move(clock))) {}

MeterElementHost::~MeterElementHost() = default;

void MeterElementHost::Reserve(unsigned bytes) {
  // Enlarging moves the processing memory: not while a block runs.
  Atomic::ScopedLock hold(section_);
  scratch_.Reserve(bytes);
}

}  // namespace DSP
}  // namespace Ormelin
