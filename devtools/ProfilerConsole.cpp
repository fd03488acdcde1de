/*
 * Carries out the "perf" console command: it reads and changes the state of the profiler registry,
 * exports profiler logs as tab-separated tables, and shows dropout alerts. A line is lowercased,
 * cut after its first word and matched to a subcommand, which answers with a message box. The log
 * exports first copy each profiler's entries, then describe the table as a list of columns that
 * point into those copies, and hand the list to one formatter. The alerts run apart from the
 * command and depend on a flag that keeps them from nesting, because their boxes run the event
 * loop.
 */
#include "devtools/ProfilerConsole.h"

#include <algorithm>
#include <string>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/Pasteboard.h"
#include "ui/cocoa/MessageBox.h"

namespace ConsoleCommand {

namespace {

// These values go to showMessage unchanged as its style argument, so they are not free to be
// renumbered.
enum Style : unsigned { kInformation = 4, kError = 1, kWarning = 2 };

const char* const kPerf = "perf";
// A second alert of the same profiler within this time after its last one turns that profiler's
// alerts off.
const uint32_t kAlertRepeatMs = 5000;

void show(UI::Native::NativeView* owner, const char* title, const String& text, Style style) {
  UI::Native::showMessage(owner, String(title), text, 0, style);
}

// Moves group numbers up by one so that 0 can stand for "no group": group 0 has key 1, group 3 has
// key 4. In a sorted map the ungrouped profilers come first.
unsigned groupKey(const DSP::BufferProfiler& p) { return p.GetGroup().valid() ? p.GetGroup().get() + 1u : 0u; }

// The text after a keyword, parsed as a decimal int.
checked_value<int> intValue(const String& rest) {
  // Blank text gives an unset value, which lets callers tell "log" without a number from "log 0".
  const String text = rest.Trimmed();
  return text.IsEmpty() ? checked_value<int>() : text.ToInt();
}

// Two unset parents count as the same; an unset and a set one do not.
bool sameParent(const checked_value<String>& a, const checked_value<String>& b) {
  if (a.valid() != b.valid()) return false;
  return !a.valid() || a.get() == b.get();
}

// A profiler together with its own copy of the log entries. The profiler is only pointed to, so it
// must outlive this object; the results belong to the copy.
struct ProfilerCopy {
  const DSP::BufferProfiler* profiler = nullptr;
  ProfilerResults results;
  bool full = false;
};

ProfilerCopy copyOf(const DSP::BufferProfiler& profiler) {
  ProfilerCopy copy;
  copy.profiler = &profiler;
  // A false answer from CopyLog is taken as the sign that the log overflowed, and leads to the
  // warning below.
  copy.full = !profiler.CopyLog(copy.results);
  return copy;
}

void showOverflowWarning(UI::Native::NativeView* owner) {
  show(owner, "Overflow warning",
       String("Warning! Overflow has occurred, so these results are not the most recent. You can use %1 %2 to "
              "manually clear the log just before events of interest.")
           .Arg(kPerf)
           .Arg("clearlog"),
       kWarning);
}

// The warning for a log without results; the texts differ only in their start.
void showNoResults(UI::Native::NativeView* owner, const DSP::BufferProfilerRegistry& registry, const String& start,
                   const String& subject) {
  // Disabled logging is tested before pausing, because unpausing would not help while logging is
  // off. The start is joined to its ending before any Arg call, so that the subject fills %1 and
  // the command words fill the later places.
  if (!registry.IsLoggingEnabled())
    show(owner, "Performance Logged",
         String(start + String(" You must enable logging with '%2 %3 1' and reinstantiate."))
             .Arg(subject)
             .Arg(kPerf)
             .Arg("log"),
         kWarning);
  else if (registry.IsPaused())
    show(owner, "No Events",
         String(start + String(" Logging is enabled but paused. You must unpause logging with '%2 %3 0'."))
             .Arg(subject)
             .Arg(kPerf)
             .Arg("pause"),
         kWarning);
  else
    show(owner, "No Events",
         String(start + String(" Logging is enabled, so the DSP must not have processed any buffers yet."))
             .Arg(subject),
         kWarning);
}

void appendNumber(std::string& out, float value, int decimals) {
  out += String::Number(double(value), decimals).CStr();
}

void putOnPasteboard(UI::Native::NativeView* owner, const String& text) {
  Util::SetPasteboardData(owner, checked_value<unsigned int>(), std::vector<uint8_t>(), text);
}

// In each row %1 is the command word and %2 the subcommand. The rows after the first begin with
// their own line break.
void showUsage(UI::Native::NativeView* owner) {
  static const char* const rows[][2] = {
      {"%1 %2 | Shows inline profiler status", "status"},
      {"\n%1 %2 <0 or 1>| Enables or disables full data dumps to the clipboard (requires reinstantiation)", "log"},
      {"\n%1 %2 <0 or 1>| Pauses or unpauses profiler logging", "pause"},
      {"\n%1 %2 | Clears logged data from memory", "clearlog"},
      {"\n%1 %2 <new threshold percent> | Sets dropout threshold", "threshold"},
      {"\n%1 %2 <0 or 1>| Enables or disables dropout alerts", "showalerts"},
      {"\n%1 %2 | Shows a list of all registered profilers", "list"},
      {"\n%1 %2 <profiler name or group index>| Copies the full data log for a profiler or profiler group to the "
       "clipboard",
       "copylog"},
  };
  String text("Tessaly inline profiler supported commands\n\n");
  for (const auto& row : rows) text += String(row[0]).Arg(kPerf).Arg(row[1]);
  show(owner, "Perf Usage", text, kInformation);
}

void copyLogArgument(UI::Native::NativeView* owner, const DSP::BufferProfilerRegistry& registry,
                     const String& argument) {
  if (argument.IsEmpty()) {
    show(owner, "No Profiler Given", String("You must give a profiler name or index to copy results"), kError);
    return;
  }
  // A number is tried as a group index first. If no registered profiler is in that group, the text
  // goes on to the search by name, so a profiler whose name is a number can still be found.
  const checked_value<int> group = argument.ToInt();
  if (group.valid()) {
    const unsigned key = unsigned(group.get()) + 1u;
    const size_t count = registry.GetNumProfilers();
    for (size_t i = 0; i < count; ++i) {
      const DSP::BufferProfiler* p = registry.GetProfiler(i);
      if (p && groupKey(*p) == key) {
        copyProfilerGroupLog(owner, registry, group.get());
        return;
      }
    }
  }
  if (const DSP::BufferProfiler* p = registry.FindProfiler(argument)) {
    copyProfilerLog(owner, registry, *p);
    return;
  }
  show(owner, "Profiler Not Found", String("'%1' is not a valid profiler name or group index.").Arg(argument),
       kError);
}

}  // namespace

const char* profilerColumnHeader(ProfilerLogColumn::Kind kind) {
  switch (kind) {
    case ProfilerLogColumn::kElapsed:
      return "Elapsed (ms)";
    case ProfilerLogColumn::kSamples:
      return "Samples";
    case ProfilerLogColumn::kBufferTime:
      return "Buffer Time (ms)";
    case ProfilerLogColumn::kCpu:
      return "% CPU";
    // Leaves the switch for the empty header, so a spacer still takes up a column of the heading
    // row.
    case ProfilerLogColumn::kSpacer:
      break;
  }
  return "";
}

// Lays the columns out as text: an optional row of profiler names, a heading row, then one row per
// log entry. With a reference column, the buffer length of each row comes from that column's
// entry; without one, each column uses its own. The columns' profilers and results are only read
// through pointers and must stay alive during the call.
String formatProfilerLog(const std::vector<ProfilerLogColumn>& columns, bool nameRow,
                         checked_value<size_t> referenceColumn) {
  // Built in one buffer: String appends copy the whole text each time.
  std::string out;
  if (nameRow) {
    const DSP::BufferProfiler* previous = nullptr;
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c) out += '\t';
      const ProfilerLogColumn& column = columns[c];
      // A name stands above the first of a profiler's adjacent columns and the others stay blank.
      // Taking over the spacer's pointer as well ends the run of equal profilers.
      if (column.kind != ProfilerLogColumn::kSpacer && column.profiler && column.profiler != previous)
        out += column.profiler->GetName().CStr();
      previous = column.profiler;
    }
    out += '\n';
  }
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c) out += '\t';
    out += profilerColumnHeader(columns[c].kind);
  }
  out += '\n';

  size_t rows = 0;
  // The longest log decides the number of rows; shorter ones leave blank cells below their last
  // entry.
  for (const ProfilerLogColumn& column : columns)
    if (column.results) rows = std::max(rows, column.results->size());

  // An index past the columns is treated like an unset one, so each column then falls back on its
  // own buffer length.
  const ProfilerLogColumn* reference =
      referenceColumn.valid() && referenceColumn.get() < columns.size() ? &columns[referenceColumn.get()] : nullptr;
  // Estimate: about 8 bytes a cell.
  out.reserve(out.size() + rows * columns.size() * 8);
  for (size_t i = 0; i < rows; ++i) {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c) out += '\t';
      const ProfilerLogColumn& column = columns[c];
      // The tab is already written at this point, so leaving early gives a blank cell and keeps
      // the later columns in line.
      if (column.kind == ProfilerLogColumn::kSpacer || !column.profiler || !column.results ||
          column.results->size() <= i)
        continue;
      const DSP::BufferProfiler::Entry& result = (*column.results)[i];
      // An entry with negative time gives a blank cell in each of its profiler's columns, the
      // sample count included.
      if (result.seconds < 0.0f) continue;
      const float e = result.seconds * 1000.0f;
      const unsigned s = result.frames;
      float b = 0.0f;
      float cpu = 0.0f;
      bool cpuKnown = true;
      const checked_value<float> rate = column.profiler->GetSampleRate();
      if (rate.valid()) {
        // A member of a group is measured against its parent's buffer, which may be longer than
        // the piece the member worked on. If the parent took 480 frames at 48000 Hz, the length is
        // 10 ms, and a member's 2.5 ms shows as 25.0 %. A row that the reference lacks leaves the
        // cell blank, elapsed time included.
        if (reference) {
          const checked_value<float> referenceRate =
              reference->profiler ? reference->profiler->GetSampleRate() : checked_value<float>();
          if (!reference->results || reference->results->size() <= i || !referenceRate.valid()) continue;
          b = float((*reference->results)[i].frames) * (1.0f / referenceRate.get()) * 1000.0f;
        } else {
          b = float(s) * (1.0f / rate.get()) * 1000.0f;
        }
        // A buffer of no length has no share to show.
        cpuKnown = b > 0.0f;
        // With the length known, the share is elapsed over buffer time. An unset rate skips this
        // block, so the buffer time and share stay at 0.
        if (cpuKnown) cpu = e / b * 100.0f;
      }
      switch (column.kind) {
        case ProfilerLogColumn::kElapsed:
          appendNumber(out, e, 2);
          break;
        case ProfilerLogColumn::kSamples:
          out += std::to_string(s);
          break;
        case ProfilerLogColumn::kBufferTime:
          appendNumber(out, b, 2);
          break;
        case ProfilerLogColumn::kCpu:
          if (cpuKnown) appendNumber(out, cpu, 1);
          break;
        case ProfilerLogColumn::kSpacer:
          break;
      }
    }
    out += '\n';
  }
  return String(out);
}

// Sorted by groupKey. Entries of equal key keep the order in which they were inserted, so within a
// group the profilers stand in registry order, and the first one can speak for the group.
std::multimap<unsigned, DSP::BufferProfiler*> groupProfilers(const DSP::BufferProfilerRegistry& registry) {
  std::multimap<unsigned, DSP::BufferProfiler*> groups;
  const size_t count = registry.GetNumProfilers();
  for (size_t i = 0; i < count; ++i)
    if (DSP::BufferProfiler* p = registry.GetProfiler(i)) groups.emplace(groupKey(*p), p);
  return groups;
}

void showPerfStatus(UI::Native::NativeView* owner, const DSP::BufferProfilerRegistry& registry) {
  // Off wins over paused: with logging disabled the pause state is not shown.
  const char* logging = !registry.IsLoggingEnabled() ? "off" : registry.IsPaused() ? "paused" : "on";
  show(owner, "Perf Usage",
       String("Performance logging: %1\nDropout threshold: %2%\nDropout alerts: %3")
           .Arg(logging)
           .Arg(double(registry.GetDropoutThreshold()), 0)
           .Arg(registry.GetDropoutAlerts() ? "on" : "off"),
       kInformation);
}

// Writes one line per group and one for the ungrouped profilers, for instance "Group 2 (parent
// Main): A, B". Since the map is sorted, a change of key is enough to start a new line.
String makeProfilerListText(const DSP::BufferProfilerRegistry& registry) {
  String text("These are all of the registered profilers.\n");
  bool haveKey = false;
  unsigned currentKey = 0;
  checked_value<String> currentParent;
  for (const auto& entry : groupProfilers(registry)) {
    const DSP::BufferProfiler& p = *entry.second;
    // The flag is needed because currentKey starts at 0, which is also the key of ungrouped
    // profilers; without it the first of them would be joined to the title line.
    if (haveKey && entry.first == currentKey) {
      text += String(", %1%2")
                  .Arg(p.GetName())
                  .Arg(sameParent(p.GetParent(), currentParent) ? String()
                                                                : String(" warning! inconsistent parent within group!"));
      continue;
    }
    haveKey = true;
    currentKey = entry.first;
    // The first member's parent is the measure for the rest of its group; a member that names
    // another one gets the warning text.
    currentParent = p.GetParent();
    if (entry.first == 0)
      text += String("\nGlobal: %1").Arg(p.GetName());
    else
      text += String("\nGroup %1%2: %3")
                  .Arg(entry.first - 1u)
                  .Arg(p.GetParent().valid() ? String(" (parent %1)").Arg(p.GetParent().get()) : String())
                  .Arg(p.GetName());
  }
  return text;
}

void copyProfilerLog(UI::Native::NativeView* owner, const DSP::BufferProfilerRegistry& registry,
                     const DSP::BufferProfiler& profiler) {
  // The columns built below point into this copy, so it has to live until the text is formatted.
  // The table and the checks thus rest on the same entries.
  const ProfilerCopy copy = copyOf(profiler);
  if (copy.results.empty()) {
    showNoResults(owner, registry, String("Profiler %1 has no results to report."), profiler.GetName());
    return;
  }
  // Only a warning: the older results are still exported afterwards.
  if (copy.full) showOverflowWarning(owner);
  const checked_value<float> rate = profiler.GetSampleRate();
  std::vector<ProfilerLogColumn> columns;
  for (ProfilerLogColumn::Kind kind : {ProfilerLogColumn::kSamples, ProfilerLogColumn::kElapsed,
                                       ProfilerLogColumn::kBufferTime, ProfilerLogColumn::kCpu}) {
    // Without a sampling rate a frame count cannot be turned into time, so the two columns that
    // depend on it are left out.
    if (!rate.valid() && (kind == ProfilerLogColumn::kBufferTime || kind == ProfilerLogColumn::kCpu)) continue;
    columns.push_back(ProfilerLogColumn{kind, &profiler, &copy.results});
  }
  String text = String("Profiler %1\n").Arg(profiler.GetName());
  if (rate.valid()) text += String("Sampling rate %2 Hz\n").Arg(double(rate.get()), 0);
  text += String("\n");
  // A single profiler needs no row of names and no reference; its own frames give the buffer
  // length.
  text += formatProfilerLog(columns, false, checked_value<size_t>());
  putOnPasteboard(owner, text);
  show(owner, "Performance Logged", String("Profiler %1 results are on the clipboard.").Arg(profiler.GetName()),
       kInformation);
}

// Exports the members of one group side by side, with their parent in front if they name one. It
// stops with a message if the parent is not registered, the sampling rates differ or no log has
// entries.
void copyProfilerGroupLog(UI::Native::NativeView* owner, const DSP::BufferProfilerRegistry& registry, int group) {
  const unsigned key = unsigned(group) + 1u;
  std::vector<ProfilerCopy> members;
  for (const auto& entry : groupProfilers(registry))
    if (entry.first == key) members.push_back(copyOf(*entry.second));
  // Returns without a word; copyLogArgument calls here after it has found a member, so there the
  // list is not empty.
  if (members.empty()) return;

  // The first member in registry order decides both the parent and the sampling rate that the
  // others are held to.
  const DSP::BufferProfiler& first = *members.front().profiler;
  ProfilerCopy parent;
  if (first.GetParent().valid()) {
    const DSP::BufferProfiler* found = registry.FindProfiler(first.GetParent().get());
    if (!found) {
      show(owner, "Parent Not Found",
           String("Profiler '%1' gave '%2' as a parent, but '%3' cannot be found.")
               .Arg(first.GetName())
               .Arg(first.GetParent().get())
               .Arg(first.GetParent().get()),
           kError);
      return;
    }
    parent = copyOf(*found);
  }

  const checked_value<float> rate = first.GetSampleRate();
  // Two unset rates agree, a set and an unset one do not, and set rates must be exactly equal. The
  // text names one rate for the whole table, and members' shares are computed from the parent's
  // rate.
  const auto agrees = [&rate](const DSP::BufferProfiler& p) {
    const checked_value<float> r = p.GetSampleRate();
    return r.valid() == rate.valid() && (!r.valid() || r.get() == rate.get());
  };
  bool consistent = !parent.profiler || agrees(*parent.profiler);
  for (const ProfilerCopy& m : members) consistent = consistent && agrees(*m.profiler);
  if (!consistent) {
    show(owner, "Multi-rate profiling",
         String("The profilers in the group (including the parent, if any) don't have a consistent sampling rate. "
                "This is currently unsupported."),
         kError);
    return;
  }

  // One member or the parent with entries is enough to go on; empty logs among them leave blank
  // cells. A single overflowed log makes the warning appear for the group.
  size_t rows = parent.results.size();
  bool full = parent.full;
  for (const ProfilerCopy& m : members) {
    rows = std::max(rows, m.results.size());
    full = full || m.full;
  }
  if (rows == 0) {
    showNoResults(owner, registry,
                  String("None of the profilers in group %1 (or its parent, if any) have results to report."),
                  String::Number(group));
    return;
  }
  if (full) showOverflowWarning(owner);

  // The columns point into parent and members, so neither may be changed or resized from here
  // until the text is formatted.
  std::vector<ProfilerLogColumn> columns;
  checked_value<size_t> reference;
  // With a rate the parent brings samples, buffer time, elapsed, share and a spacer, and the
  // reference is index 2; without a rate it is 1, as buffer time is missing. Without a parent the
  // reference stays unset and each member is measured against its own frames.
  if (parent.profiler) {
    const bool parentRate = parent.profiler->GetSampleRate().valid();
    columns.push_back(ProfilerLogColumn{ProfilerLogColumn::kSamples, parent.profiler, &parent.results});
    if (parentRate)
      columns.push_back(ProfilerLogColumn{ProfilerLogColumn::kBufferTime, parent.profiler, &parent.results});
    reference = columns.size();
    columns.push_back(ProfilerLogColumn{ProfilerLogColumn::kElapsed, parent.profiler, &parent.results});
    if (parentRate) columns.push_back(ProfilerLogColumn{ProfilerLogColumn::kCpu, parent.profiler, &parent.results});
    columns.push_back(ProfilerLogColumn{});
  }
  std::vector<String> names;
  // Each member adds its elapsed time and, with a rate, its share. Spacers go between members and
  // not after the last, so the table has no empty column at its end.
  for (size_t i = 0; i < members.size(); ++i) {
    const ProfilerCopy& m = members[i];
    names.push_back(m.profiler->GetName());
    columns.push_back(ProfilerLogColumn{ProfilerLogColumn::kElapsed, m.profiler, &m.results});
    if (m.profiler->GetSampleRate().valid())
      columns.push_back(ProfilerLogColumn{ProfilerLogColumn::kCpu, m.profiler, &m.results});
    if (i + 1 < members.size()) columns.push_back(ProfilerLogColumn{});
  }

  String text = String("Profiler group %1: ").Arg(group) + String::Join(String(", "), names) + String("\n");
  if (parent.profiler) text += String("Parent profiler: %1\n").Arg(parent.profiler->GetName());
  if (rate.valid()) text += String("Sampling rate %2 Hz\n").Arg(double(rate.get()), 0);
  text += String("\n");
  // Asks for the row of names, since several profilers share the same headings here.
  text += formatProfilerLog(columns, true, reference);
  putOnPasteboard(owner, text);
  show(owner, "Performance Logged", String("Profiler group %1 results are on the clipboard.").Arg(group),
       kInformation);
}

// Runs the command on the process-wide registry; the overload with a registry argument does the
// work and can be given another one.
void perfCommand(UI::Native::NativeView* owner, const String& line) {
  perfCommand(owner, line, DSP::BufferProfilerRegistry::Instance());
}

void perfCommand(UI::Native::NativeView* owner, const String& line, DSP::BufferProfilerRegistry& registry) {
  const String lower = line.ToLower();
  // A line that does not begin with the command word is dropped without a message.
  if (!lower.StartsWith(String(kPerf))) return;
  // Comes before the subcommands, so with no profiler registered even "status" and the usage text
  // give way to this error.
  if (registry.GetNumProfilers() == 0) {
    show(owner, "No Profilers Available",
         String("There are no profilers registered at this time. You must instrument at least one function with a "
                "BufferProfiler in order to use the inline profiling tools."),
         kError);
    return;
  }
  // The 4 is the length of kPerf and must change with it. "Perf  Threshold 80" becomes "threshold
  // 80".
  const String sub = lower.Mid(4).Trimmed();
  // Cuts the keyword off by its length and leaves the blanks to the caller: "log 1" gives " 1",
  // which intValue trims. "log1" works as well.
  const auto after = [&sub](const char* keyword) { return sub.Mid(unsigned(std::string(keyword).size())); };

  // Words without an argument must match exactly; those with one are matched by their start. None
  // of the matched starts is the start of another keyword, so "clearlog" and "copylog" are not
  // caught by the test for "log".
  if (sub == String("status")) {
    showPerfStatus(owner, registry);
  } else if (sub.StartsWith(String("log"))) {
    const checked_value<int> value = intValue(after("log"));
    // The registry keeps its state; the next one reads the preference.
    if (value.valid()) registry.StoreLoggingPreference(value.get() != 0);
    show(owner, "Reinstantiation Required", String("You must reinstantiate for logging enable/disable to take effect."),
         kInformation);
  } else if (sub.StartsWith(String("pause"))) {
    const checked_value<int> value = intValue(after("pause"));
    // Any number but 0 pauses. Without a number the state is kept, and the status box alone
    // answers.
    if (value.valid()) registry.SetPaused(value.get() != 0);
    showPerfStatus(owner, registry);
  } else if (sub == String("clearlog")) {
    registry.ClearLogs();
    show(owner, "Logs Cleared", String("Logged data has been cleared."), kInformation);
  } else if (sub.StartsWith(String("threshold"))) {
    const String text = after("threshold").Trimmed();
    // The threshold may have a fraction, so it is parsed as a double. Blank or unreadable text
    // leaves the old threshold, which the status box then shows.
    const checked_value<double> value = text.IsEmpty() ? checked_value<double>() : text.ToDouble();
    if (value.valid()) registry.SetDropoutThreshold(float(value.get()));
    showPerfStatus(owner, registry);
  } else if (sub.StartsWith(String("showalerts"))) {
    const checked_value<int> value = intValue(after("showalerts"));
    if (value.valid()) registry.SetDropoutAlerts(value.get() != 0);
    showPerfStatus(owner, registry);
  } else if (sub == String("list")) {
    show(owner, "Profiler List", makeProfilerListText(registry), kInformation);
  } else if (sub.StartsWith(String("copylog"))) {
    copyLogArgument(owner, registry, after("copylog").Trimmed());
  } else {
    showUsage(owner);
  }
}

namespace {
// Shared by all owners and registries, so while one call shows its boxes another for a different
// window returns at once. It is a plain bool, for calls from a single thread.
bool alertsShowing = false;
}

// Uses the process-wide registry and the system's millisecond clock, cut to 32 bits; the overload
// takes both as arguments.
void showDropoutAlerts(UI::Native::NativeView* owner) {
  showDropoutAlerts(owner, DSP::BufferProfilerRegistry::Instance(), [] { return uint32_t(Util::GetTimeMs()); });
}

void showDropoutAlerts(UI::Native::NativeView* owner, DSP::BufferProfilerRegistry& registry,
                       const std::function<uint32_t()>& clock) {
  // A modal box runs the event loop, which may call here again.
  if (alertsShowing) return;
  alertsShowing = true;
  // Clears the flag on each way out, an exception included. Otherwise a box that throws would
  // silence the alerts for good.
  struct Reset {
    ~Reset() { alertsShowing = false; }
  } reset;

  // The boxes run the event loop, in which a profiler may go: each is looked
  // for again before it is touched.
  std::vector<DSP::BufferProfiler*> listed;
  // The pointers are listed beforehand because the registry's indices may shift while a box is
  // open.
  const size_t count = registry.GetNumProfilers();
  for (size_t i = 0; i < count; ++i) listed.push_back(registry.GetProfiler(i));
  // Compares addresses and does not look into the profiler, so it may be asked about one that is
  // already gone.
  const auto registered = [&registry](const DSP::BufferProfiler* p) {
    const size_t n = registry.GetNumProfilers();
    for (size_t i = 0; i < n; ++i)
      if (registry.GetProfiler(i) == p) return true;
    return false;
  };
  for (DSP::BufferProfiler* p : listed) {
    // The order matters: the registry is asked before the pointer is followed for the first time.
    if (!p || !registered(p) || !p->AreAlertsEnabled() || !p->IsDropoutPending()) continue;
    const checked_value<double> elapsed = p->GetDropoutSeconds();
    const checked_value<unsigned> frames = p->GetDropoutFrames();
    const checked_value<float> rate = p->GetSampleRate();
    // The buffer's length in seconds: 480 frames at 48000 Hz make 0.01. If the work took 0.012 s,
    // the box reports 120.0 %. A missing or zero rate gives 0 and leads to the branch below.
    const float duration =
        rate.valid() && rate.get() > 0.0f && frames.valid() ? float(frames.get()) / rate.get() : 0.0f;
    // Without a buffer length there is no share of it to report.
    if (!elapsed.valid() || !(duration > 0.0f)) {
      // Drops the request, or it would be looked at again on each later call.
      p->SetDropoutPendingCleared();
      continue;
    }
    show(owner, "Dropout Detected",
         String("Profiler '%1' detected CPU usage %2%. %3 samples took %4 ms, 100% CPU = %5 ms @ %6 Hz")
             .Arg(p->GetName())
             .Arg(elapsed.get() / double(duration) * 100.0, 1)
             .Arg(frames.get())
             .Arg(elapsed.get() * 1000.0, 2)
             .Arg(double(duration * 1000.0f), 2)
             .Arg(double(rate.get()), 0),
         kWarning);
    // The profiler may have gone while the box was open, and then there is nothing left to update.
    if (!registered(p)) continue;
    // Read after the box has closed, so the time the user took to answer it counts toward the
    // interval since the last alert.
    const uint32_t now = clock();
    const checked_value<int> last = p->GetLastAlertTime();
    // With a last alert at 10000, one at 14000 is below 15000 and turns this profiler's alerts
    // off; one at 15000 does not. A first alert has no last time and passes.
    if (last.valid() && now < uint32_t(last.get()) + kAlertRepeatMs) {
      show(owner, "Auto-disabling Dropout Alert",
           String("This dropout has occurred twice within %1 ms, so it's being disabled. You can re-enable all alerts "
                  "with the '%2 %3 1' command.")
               .Arg(kAlertRepeatMs)
               .Arg(kPerf)
               .Arg("showalerts"),
           kWarning);
      if (!registered(p)) continue;
      p->SetAlertsEnabled(false);
    }
    // Sets the time that the next alert of this profiler is measured from, and is reached after
    // the disabling box as well.
    p->MarkAlertShown(now);
    p->SetDropoutPendingCleared();
  }
}

}  // namespace ConsoleCommand
