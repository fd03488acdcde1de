/*
 * Turns one typed parameter line into options, then runs one or more passes over the DSP set and
 * puts a tab-separated report on the pasteboard. Each pass hands a visitor to every element; the
 * visitor draws one pseudo-random number per parameter in scope, sets the value in the scramble
 * and default modes, and adds to a tally shared by all elements of that pass. Because one
 * generator serves the whole pass, a seed reproduces its values only if the same parameters are
 * visited in the same order. The command handler checks the options first, so a refused line
 * changes no parameter.
 */
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "TsBase/Util/Pasteboard.h"
#include "TsBase/Util/Random.h"
#include "devtools/ConsoleCommand.h"
#include "devtools/ConsoleParamCommands.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/element/Element.h"
#include "ui/cocoa/MessageBox.h"

namespace ConsoleCommand {

namespace {

// Indexed by ParamCommandMode, so the order must follow that enum. Snapshot has no word here, as
// it is what remains when none matches.
const char* const kModeWords[] = {"scramble", "default", "comptodefault", "comptoseed"};
// Indexed by ParamScope, both when a line is parsed and when the report's heading names its
// filter.
const char* const kScopeWords[] = {"session", "config", "all"};

void appendFloat(std::string& out, float v) {
  // Large enough for any finite float: the greatest has 39 digits before the point, which with a
  // sign, the point, six decimals and the terminator makes 48 bytes.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(v));
  out += buffer;
}

// The overloads let the visit template write a float, bool or enum value by the same call; a bool
// becomes 1 or 0.
void appendValue(std::string& out, float v) { appendFloat(out, v); }
void appendValue(std::string& out, bool v) { out += v ? '1' : '0'; }
void appendValue(std::string& out, unsigned v) { out += std::to_string(v); }

std::string valueText(float v) {
  std::string s;
  appendFloat(s, v);
  return s;
}
std::string valueText(bool v) { return v ? "1" : "0"; }
std::string valueText(unsigned v) { return std::to_string(v); }

// What one repetition gathers over all elements.
struct RepetitionTally {
  // The tab-separated rows of the pass, after its heading lines; the visitors of successive
  // elements append to the same string.
  std::string report;
  std::string firstDefaultMismatch;
  std::string firstSeedMismatch;
  int total = 0;
  int single = 0;
  int equalDefault = 0;
  int matchSeed = 0;
};

// Walks one element's parameters: reports each, draws its seed value and,
// in the setting modes, sets it.
class ParamRandomizationVisitor : public DSP::Element::ParamVisitor {
 public:
  ParamRandomizationVisitor(Util::UniformRandom& generator, RepetitionTally& tally, String elementName,
                            const ParamCommandOptions& options)
      : generator_(generator), tally_(tally), elementName_(elementName.StdString()), options_(options) {}

  void VisitFloat(const String& name, const DSP::ElementParam<float>& param) override {
    visit<float>(name, param, "Float", "float");
  }
  void VisitBool(const String& name, const DSP::ElementParam<bool>& param) override {
    visit<bool>(name, param, "Bool", "bool");
  }
  void VisitEnum(const String& name, const DSP::ElementParamEnum& param) override {
    visit<unsigned>(name, param, "Enum", "enum");
  }

 private:
  // Maps a draw from the unit range linearly onto the parameter's range: 0.25 with a range of -12
  // to 12 gives 24 * 0.25 - 12 = -6.
  static float seedValue(float u, float min, float max) { return (max - min) * u + min; }
  static bool seedValue(float u, bool, bool) { return u >= 0.5f; }
  // Rounds to the nearest whole value by adding one half before the cast cuts the fraction: 0.5
  // with a range of 0 to 3 gives 1.5, then 2.0, so 2.
  static unsigned seedValue(float u, unsigned min, unsigned max) {
    const float f = (static_cast<float>(max) - static_cast<float>(min)) * u + static_cast<float>(min);
    return static_cast<unsigned>(f + 0.5f);
  }
  // Picks an end of the range that differs from the default. If the range holds a single value,
  // both ends are the default and the result still equals it.
  static float avoidDefault(float d, float min, float max) { return d == min ? max : min; }
  static bool avoidDefault(bool d, bool, bool) { return !d; }
  static unsigned avoidDefault(unsigned d, unsigned min, unsigned max) { return d == min ? max : min; }
  static bool allowsOneValue(float min, float max) { return max <= min; }
  // A bool range leaves a choice only when it runs from false to true; a true minimum or a false
  // maximum fixes the value.
  static bool allowsOneValue(bool min, bool max) { return min || !max; }
  static bool allowsOneValue(unsigned min, unsigned max) { return max <= min; }

  template <typename T>
  void visit(const String& name, const DSP::ElementParam<T>& param, const char* typeWord, const char* typeName) {
    // Parameters out of scope return before a number is drawn or a row written. They therefore use
    // up nothing of the random sequence, and a seed has to be replayed with the same scope word to
    // give the same values.
    const int persistence = param.GetAttributes().GetSerializeMode();
    if (persistence == DSP::ParamAttributes::kDontSave) return;
    if (persistence == DSP::ParamAttributes::kSaveWithState && options_.scope == kScopeConfig) return;
    if (persistence == DSP::ParamAttributes::kSaveToConfig && options_.scope == kScopeSession) return;
    if (persistence != DSP::ParamAttributes::kSaveWithState && persistence != DSP::ParamAttributes::kSaveToConfig)
      return;

    const T d = param.GetDefault();
    const value_range<T> range = param.GetRange();
    const T min = range.min, max = range.max;
    // Read before any set below, since the report shows the original value beside the new one.
    const T o = param.GetValue(DSP::kUIThread);

    std::string& r = tally_.report;
    const std::string paramName = name.StdString();
    r += elementName_;
    r += '\t';
    r += typeWord;
    r += '\t';
    r += paramName;
    r += '\t';
    r += persistence == DSP::ParamAttributes::kSaveWithState ? "param" : "config";
    r += '\t';
    appendValue(r, min);
    r += '\t';
    appendValue(r, max);
    r += '\t';
    appendValue(r, d);
    r += '\t';
    appendValue(r, o);
    r += '\t';

    // Drawn in every mode, also where the value is not set, so that "comptoseed" goes through the
    // same sequence as the "scramble" that used the seed.
    const float u = generator_.Next();
    T s = seedValue(u, min, max);
    // Replaces the value without a second draw, which keeps the sequence at one number per
    // parameter. A comparison with a scramble that had "nondefault" must give that word too, or
    // the replaced values will not match.
    if (options_.nondefault && s == d) s = avoidDefault(d, min, max);

    // The compare and snapshot modes skip this, so they leave the parameters as they are.
    if (options_.mode == kModeScramble || options_.mode == kModeDefault)
      param.SetValue(DSP::kUIThread, options_.mode == kModeScramble ? s : d,
                     DSP::ParamValueSource(DSP::kSourceOrdinary, DSP::kUIThread));
    // Read back from the parameter instead of taken from s or d, so the columns and counts below
    // describe what it really holds now.
    const T n = param.GetValue(DSP::kUIThread);

    // Ends the row with new value, changed, equals default, seed value, matches seed. The order
    // must follow the heading written by runParamRepetition.
    appendValue(r, n);
    r += n != o ? "\t1\t" : "\t0\t";
    r += n == d ? '1' : '0';
    r += '\t';
    appendValue(r, s);
    r += n == s ? "\t1\n" : "\t0\n";

    const std::string prefix = "Element " + elementName_ + " " + typeName + " param " + paramName + " value ";
    // The empty test keeps the first mismatch of the pass; later ones are seen in the report's
    // rows and in the counts.
    if (n != d && tally_.firstDefaultMismatch.empty())
      tally_.firstDefaultMismatch = prefix + valueText(n) + " default " + valueText(d);
    if (n != s && tally_.firstSeedMismatch.empty())
      tally_.firstSeedMismatch = prefix + valueText(n) + " seed " + valueText(s);

    ++tally_.total;
    if (allowsOneValue(min, max)) ++tally_.single;
    if (n == d) ++tally_.equalDefault;
    if (n == s) ++tally_.matchSeed;
  }

  Util::UniformRandom& generator_;
  RepetitionTally& tally_;
  std::string elementName_;
  const ParamCommandOptions& options_;
};

// A scope outside the enum is reported as "session" instead of reading past the word table.
const char* scopeName(int scope) {
  return scope >= kScopeSession && scope <= kScopeAll ? kScopeWords[scope] : kScopeWords[0];
}

}  // namespace

ParamCommandOptions parseParamCommandLine(const String& line) {
  ParamCommandOptions options;
  options.mode = kModeSnapshot;
  // Compares the start of the whole line, so the word must come first. No mode word is the
  // beginning of another, hence the order of the tests does not matter.
  for (int m = kModeScramble; m <= kModeCompareToSeed; ++m)
    if (line.StartsWith(kModeWords[m], false)) {
      options.mode = m;
      break;
    }
  const std::vector<String> words = line.Simplified().Split(' ');
  // Starts at 1 to pass over the command word. If scope words, counts or seeds are repeated, the
  // last one counts.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const String& word = words[i];
    bool isScope = false;
    for (int s = kScopeSession; s <= kScopeAll; ++s)
      if (word.ToLower() == String(kScopeWords[s])) {
        options.scope = s;
        isScope = true;
      }
    if (isScope) continue;
    if ((options.mode == kModeScramble || options.mode == kModeCompareToSeed) &&
        word.ToLower() == String("nondefault")) {
      options.nondefault = true;
      continue;
    }
    // "10x" loses its last letter and gives 10 repetitions; a count that does not parse leaves the
    // former one. Outside the scramble mode such a word falls through to the seed test.
    if (options.mode == kModeScramble && word.EndsWith("x", false)) {
      const checked_value<int> count = word.Left(word.Length() - 1).ToInt(10);
      if (count.valid()) options.repetitions = count.get();
      continue;
    }
    const checked_value<int> seed = word.ToInt(10);
    // A word that is no number either is ignored without a message.
    if (seed.valid()) options.seed = seed;
  }
  return options;
}

ParamRepetitionResult runParamRepetition(DSP::DSPSetBase* dspSet, const ParamCommandOptions& options, int32_t seed) {
  const float unitRange[2] = {0.0f, 1.0f};
  // The cast keeps the bits of a negative seed: -1 becomes 4294967295, so negative seeds are
  // usable and repeatable as well.
  Util::UniformRandom generator(unitRange, false, checked_value<unsigned>(static_cast<uint32_t>(seed)));
  RepetitionTally tally;
  tally.report = "Param snapshot\tFilter = ";
  tally.report += scopeName(options.scope);
  tally.report += "\tRandom seed = " + std::to_string(seed) + "\n";
  tally.report +=
      "Element Name\tParam Type\tParam Name\tSerialization Type\tMin Value\tMax Value\tDefault Value\tOriginal "
      "Value\tNew Value\tChange?\tEqual Default?\tSeed Value\tMatch Seed?\n";
  // Without a set the result is a report of the two heading lines with all counts zero.
  if (dspSet)
    for (const auto& entry : dspSet->GetElements()) {
      DSP::Element* element = entry.second.get();
      if (!element) continue;
      // Opens a bracket around the element's visit; both the normal path and the catch below must
      // close it.
      element->BeginParamChanges();
      try {
        ParamRandomizationVisitor visitor(generator, tally, element->GetName(), options);
        element->VisitParams(visitor);
      } catch (...) {
        // An open bracket would hold back the element's batched work for good.
        element->EndParamChanges();
        throw;
      }
      element->EndParamChanges();
    }
  ParamRepetitionResult result;
  result.report = String(tally.report);
  result.firstDefaultMismatch = String(tally.firstDefaultMismatch);
  result.firstSeedMismatch = String(tally.firstSeedMismatch);
  result.total = tally.total;
  result.single = tally.single;
  result.equalDefault = tally.equalDefault;
  result.matchSeed = tally.matchSeed;
  return result;
}

// Checks the options, then runs the passes one after another, each replacing the report of the one
// before.
void Manager::consoleCommandParam(const String& line) {
  const ParamCommandOptions options = parseParamCommandLine(line);
  const auto fail = [this](const char* text) { UI::Native::showMessage(getOwnerView(), "Error", text, 0, 0); };
  if (options.mode == kModeCompareToSeed && !options.seed.valid()) {
    fail("When comparing to a seed, a random seed must be given. We have a seed need that you need to feed, agreed?");
    return;
  }
  if (options.repetitions < 0) {
    fail("The repetition count cannot be negative.");
    return;
  }
  if (options.repetitions > kMaxParamRepetitions) {
    fail(String("The repetition count cannot be above %1.").Arg(kMaxParamRepetitions).CStr());
    return;
  }
  // A fixed seed would make each pass draw the same numbers again, so repeating it would add
  // nothing.
  if (options.seed.valid() && options.repetitions > 1) {
    fail("When scrambling params with more than one repetition, don't provide a seed. Your seed greed cannot "
         "proceed!");
    return;
  }
  // "scramble 0x" ends here: no value is set and the pasteboard is left alone.
  if (options.repetitions == 0) return;

  const bool setsValues = options.mode == kModeScramble || options.mode == kModeDefault;
  for (int r = 0; r < options.repetitions; ++r) {
    // Without a given seed the current time serves. The report's heading states it, so the run can
    // be repeated or compared later.
    const int32_t seed = options.seed.valid() ? options.seed.get() : static_cast<int32_t>(std::time(nullptr));
    // Written before the pass, so that if the pass throws, this text still tells which repetition
    // and seed were running.
    Util::SetPasteboardData(getOwnerView(), checked_value<unsigned int>(), {},
                            String("Running repetition %1 of %2 with random seed %3 (mode = %4, set = %5, set "
                                   "non-default = %6, filter = %7)")
                                .Arg(r + 1)
                                .Arg(options.repetitions)
                                .Arg(static_cast<int>(seed))
                                .Arg(options.mode)
                                .Arg(setsValues ? "1" : "0")
                                .Arg(options.nondefault ? "1" : "0")
                                .Arg(options.scope));
    const ParamRepetitionResult result = runParamRepetition(getDelegate().getDSPSet(), options, seed);
    if (setsValues) getDelegate().onParamsChanged();
    Util::SetPasteboardData(getOwnerView(), checked_value<unsigned int>(), {}, result.report);
    // Earlier repetitions stop here; the message and its counts are those of the last pass.
    if (r != options.repetitions - 1) continue;

    // Gives an empty text when nothing differed, so the sentence drops out of the message;
    // otherwise it brings its own trailing blanks.
    const auto mismatch = [](const String& text) {
      return text.IsEmpty() ? String("") : String("First mismatch: %1.  ").Arg(text);
    };
    switch (options.mode) {
      case kModeScramble:
        showMessageLater("Param Scramble",
                         String("Scrambled params %1%2successfully. Paste into Excel for details.")
                             .Arg(options.nondefault ? "to non-default values " : "")
                             .Arg(options.repetitions != 1 ? String("%1 times ").Arg(options.repetitions) : String("")));
        break;
      case kModeDefault:
        showMessageLater("Param Set Defaults", "Set params to default values successfully. Paste into Excel for details.");
        break;
      case kModeCompareToDefault:
        showMessageLater("Param Comp To Defaults",
                         String("%1 of %2 params match their default values (%3 have a range that only allow the "
                                "default value). %4Paste into Excel for details.")
                             .Arg(result.equalDefault)
                             .Arg(result.total)
                             .Arg(result.single)
                             .Arg(mismatch(result.firstDefaultMismatch)));
        break;
      case kModeCompareToSeed:
        showMessageLater("Param Comp To Seed",
                         String("%1 of %2 params match random values for the given seed (%3 have a range that only "
                                "allows a single value, so they'll always match). %4Paste into Excel for details.")
                             .Arg(result.matchSeed)
                             .Arg(result.total)
                             .Arg(result.single)
                             .Arg(mismatch(result.firstSeedMismatch)));
        break;
      default:
        showMessageLater("Param Snapshot", "Paste into Excel to see a snapshot of params.");
        break;
    }
  }
}

}  // namespace ConsoleCommand
