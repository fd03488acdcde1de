#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "dsp/blocks/BufferProfiler.h"

namespace UI {
namespace Native {
class NativeView;
}
}  // namespace UI

// The console's "perf" command over the buffer profilers: settings, the
// profiler list, logs copied to the pasteboard as tab-separated text, and the
// dropout alerts. UI thread only; profiler logs are read through copies.
namespace ConsoleCommand {

using ProfilerResults = std::vector<DSP::BufferProfiler::Entry>;

// One column of a copied log.
struct ProfilerLogColumn {
  enum Kind { kElapsed = 0, kSamples = 1, kBufferTime = 2, kCpu = 3, kSpacer = 4 };
  Kind kind = kSpacer;
  const DSP::BufferProfiler* profiler = nullptr;
  const ProfilerResults* results = nullptr;
};

// The header text of a column kind.
const char* profilerColumnHeader(ProfilerLogColumn::Kind kind);

// Optional name row, header row and one row per result; with a reference
// column every buffer time comes from that column's sample counts.
String formatProfilerLog(const std::vector<ProfilerLogColumn>& columns, bool nameRow,
                         checked_value<size_t> referenceColumn);

// Group key (group number + 1, 0 without a group) to profiler; registration
// order within a key.
std::multimap<unsigned, DSP::BufferProfiler*> groupProfilers(const DSP::BufferProfilerRegistry& registry);

// The "perf" command: the whole line as typed. The owner goes to every
// message box and to the pasteboard. Without a registry, the process's own.
void perfCommand(UI::Native::NativeView* owner, const String& line);
void perfCommand(UI::Native::NativeView* owner, const String& line, DSP::BufferProfilerRegistry& registry);

void showPerfStatus(UI::Native::NativeView* owner, const DSP::BufferProfilerRegistry& registry);
String makeProfilerListText(const DSP::BufferProfilerRegistry& registry);
void copyProfilerLog(UI::Native::NativeView* owner, const DSP::BufferProfilerRegistry& registry,
                     const DSP::BufferProfiler& profiler);
void copyProfilerGroupLog(UI::Native::NativeView* owner, const DSP::BufferProfilerRegistry& registry, int group);

// Shows one warning per pending dropout of a profiler with alerts on; an
// alert closed within 5000 ms of that profiler's previous one switches its
// alerts off. The clock is in ms (low 32 bits); without one, Util::GetTimeMs.
void showDropoutAlerts(UI::Native::NativeView* owner);
void showDropoutAlerts(UI::Native::NativeView* owner, DSP::BufferProfilerRegistry& registry,
                       const std::function<uint32_t()>& clock);

}  // namespace ConsoleCommand
