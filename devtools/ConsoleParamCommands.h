#pragma once

#include <cstdint>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace DSP {
class DSPSetBase;
}

namespace ConsoleCommand {

// The command of a parameter line, from its first word.
enum ParamCommandMode : int {
  kModeScramble = 0,
  kModeDefault = 1,
  kModeCompareToDefault = 2,
  kModeCompareToSeed = 3,
  kModeSnapshot = 4
};

// The parameters a line visits, by persistence: saved with the state,
// saved to the configuration file, or both.
enum ParamScope : int { kScopeSession = 0, kScopeConfig = 1, kScopeAll = 2 };

// The most repetitions one line may ask for: each runs on the UI thread.
constexpr int kMaxParamRepetitions = 1000;

struct ParamCommandOptions {
  int mode = kModeSnapshot;
  int scope = kScopeSession;
  bool nondefault = false;
  checked_value<int> seed;
  int repetitions = 1;
};

// What one pass over the DSP set found.
struct ParamRepetitionResult {
  String report;
  String firstDefaultMismatch;
  String firstSeedMismatch;
  int total = 0;
  int single = 0;
  int equalDefault = 0;
  int matchSeed = 0;
};

// Reads "scramble", "default", "comptodefault", "comptoseed" or any other
// first word (a snapshot), then scope words, "nondefault", "<n>x" and a seed.
ParamCommandOptions parseParamCommandLine(const String& line);

// One pass over every element of the set (null: none) with a generator of
// that seed: the tab-separated report and the counts; sets the values in
// the setting modes.
ParamRepetitionResult runParamRepetition(DSP::DSPSetBase* dspSet, const ParamCommandOptions& options, int32_t seed);

}  // namespace ConsoleCommand
