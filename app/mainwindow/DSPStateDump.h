#pragma once

// The text dump of a DSP set's parameters, one file per track of a project:
// what the console's "savedspstate" and the command line's --savedspstate
// write. UI thread only.
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace DSP {
class DSPSetBase;
}
namespace TavroApp {
class TavroProject;
}

namespace UI {

// Per element in name order: "\nElement: <name>\n\tParam count: <n>", then
// "\n\t<param> (<Float|Bool|Enum>): <value>" per parameter in name order,
// the UI side's value as a float with six decimals.
String describeDSPState(DSP::DSPSetBase& set);

// Creates or truncates the file and writes the text's bytes exactly; the file
// layer's message on failure, an empty text on success.
String writeDumpFile(const Util::FilePath& path, const String& text);

struct DSPStateDumpResult {
  // Files written, in order.
  unsigned filesWritten = 0;
  // The file that failed and the file layer's message; both empty on success.
  String failedPath;
  String error;
  bool succeeded() const { return error.IsEmpty() && failedPath.IsEmpty(); }
};

// For each track i (the count read again after each track): selects it with
// its DSP state restored and writes describeDSPState to
// "<folder>ExpectedResults.dspstate<i>"; then "1299" to "<folder>BUILDNUM.PROP".
// Stops at the first file that fails.
DSPStateDumpResult dumpProjectDSPStates(TavroApp::TavroProject& project, DSP::DSPSetBase& set, unsigned buildNumber);

}  // namespace UI
