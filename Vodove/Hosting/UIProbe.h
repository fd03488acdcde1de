#pragma once

#include <string>

namespace Vodove {

// A plug-in's own UI tried in a child process before it is first made in
// this one, so that a UI that crashes, ends its process or hangs while it is
// made never takes the application with it. The child is the scanner
// program started as
//   vodove-plugin-scanner --try-ui PLUGIN-URI UI-URI
// with this process's environment (DISPLAY, HOME, LV2_PATH); it makes the
// UI as the host does, inside an unmapped window of an X connection of its
// own, runs its idle step a few times, frees it and writes lines to its
// descriptor 3: "making" just before it makes the UI, then "made",
// "refused REASON" or "untried REASON". A crash, an exit or an overrun
// after "making" is the UI's; before it nothing is known of the UI, which
// is then made here untried, as without the program. Its standard
// output and error go to the plug-in scan log. The child gets a bounded time
// to reach "making" and as much again for the UI, and is killed (with its
// process group) when it overruns; it ends with the process that waits for
// it. What the UI
// showed in its trial (made, refused, or a crash, exit or overrun after
// "making") is kept for the life of the process, one per plug-in and UI;
// an outcome that says nothing of the UI (no display, no program, a child
// that failed before "making") is not, and the next opening tries again.
//
// UI thread only; never throws.
namespace UIProbe {

enum class Verdict {
  Safe,     // made and freed in the child, or refused there cleanly
  Refused,  // it crashed, ended its process or hung there, or there is no display
  Untried,  // no trial reached the UI (the program is missing): made here untried
};

struct Result {
  Verdict verdict = Verdict::Untried;
  // Why it is refused or untried; empty when it was made.
  std::string reason;
  // Seconds from the child's start to its end (0 without a child).
  double seconds = 0.0;
  // This call ran the trial; false for a kept verdict.
  bool fresh = false;
};

// The kept verdict for the plug-in's UI, or a trial's.
Result check(const std::string& pluginURI, const std::string& uiURI);

// The child's side.
constexpr const char* kTryArgument = "--try-ui";
constexpr int kVerdictDescriptor = 3;

// The program started: the scanner beside the running program unless set
// (an empty path sets it back).
void setProgram(const std::string& path);
std::string program();
// Seconds a trial may take to reach the UI, and the UI then; 5 unless
// set. NaN, infinities and values outside (0, 600] are refused.
void setTimeout(double seconds);
double timeout();
// Forgets every kept verdict.
void forget();
// Children started so far by this process.
unsigned trialsStarted();

}  // namespace UIProbe

}  // namespace Vodove
