/*
 * Answers the parameter interface from a vector of FakeParam, where the position in the vector is
 * the parameter index. Calls that take such an index go through ok, which checks it and writes the
 * status; a bad index gives zero or false and changes no parameter. Tests use the public members
 * directly, to set up values, version and latency and to see what arrived. Process can also store
 * a scripted value in a parameter, which imitates an object that changes its own state.
 */
#pragma once

// A testable DSP object of a table of parameters, for tests and the test
// bundle. It records every set call, and multiplies its audio by a float
// parameter named "Gain" when it has one.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "devtools/testable/TestableDSP.h"

namespace testable_test {

// One struct serves the four kinds; type tells which of the value fields count. The factories
// start value and default equal.
struct FakeParam {
  std::string name;
  unsigned type = TestableDSP::kParameterFloat;
  bool b = false, bDefault = false;
  float f = 0, fDefault = 0, fMin = 0, fMax = 1;
  unsigned u = 0, uDefault = 0, uMin = 0, uMax = 0;
  // May be sparse: a value without an entry has no name, even inside the range.
  std::map<unsigned, std::string> valueNames;
  std::string s, sDefault;

  static FakeParam Bool(const std::string& name, bool def) {
    FakeParam p;
    p.name = name;
    p.type = TestableDSP::kParameterBool;
    p.b = p.bDefault = def;
    return p;
  }
  static FakeParam Float(const std::string& name, float def, float min, float max) {
    FakeParam p;
    p.name = name;
    p.f = p.fDefault = def;
    p.fMin = min;
    p.fMax = max;
    return p;
  }
  // The range isn't checked, so a test can pass a minimum above the maximum.
  static FakeParam UInt(const std::string& name, unsigned def, unsigned min, unsigned max,
                        std::map<unsigned, std::string> names = {}) {
    FakeParam p;
    p.name = name;
    p.type = TestableDSP::kParameterUInt;
    p.u = p.uDefault = def;
    p.uMin = min;
    p.uMax = max;
    p.valueNames = std::move(names);
    return p;
  }
  static FakeParam Text(const std::string& name, const std::string& def) {
    FakeParam p;
    p.name = name;
    p.type = TestableDSP::kParameterString;
    p.s = p.sDefault = def;
    return p;
  }
};

class FakeTestableDSP : public TestableDSP {
 public:
  FakeTestableDSP() = default;
  explicit FakeTestableDSP(std::vector<FakeParam> p) : params(std::move(p)) {}
  virtual ~FakeTestableDSP() = default;

  std::string name = "Fake DSP";
  unsigned version = 1;
  unsigned latency = 0;
  std::vector<FakeParam> params;
  // "bool 0 1", "float 1 0.5", "uint 2 3", "string 3 <n bytes>".
  std::vector<std::string> sets;
  // Off for real-time checks: the record allocates.
  bool recordSets = true;
  // Counts GetUIntValueNameLength calls, so a test can see that a huge range was not walked.
  unsigned nameQueries = 0;
  unsigned processCalls = 0;
  unsigned resetCalls = 0;
  // Set by Process when it is not NaN: the float parameter that Process writes.
  float processWritesFloat = NAN;
  // An index of 0 or more turns the scripted write on whatever the value is, so a NaN is stored
  // too; -1 turns it off. The index must exist in params.
  int processWritesFloatIndex = -1;
  std::string processWritesString;
  int processWritesStringIndex = -1;
  // Returned by GetInterface as it is and not owned; null means the interface is absent.
  void* randomAccess = nullptr;
  void* selectionInfo = nullptr;

  unsigned GetDSPNameLength() override { return static_cast<unsigned>(name.size()); }
  // length must not exceed GetDSPNameLength, since the copy isn't limited to the name. No
  // terminator is written.
  void GetDSPName(char* out, unsigned length) override { std::memcpy(out, name.data(), length); }
  unsigned GetNumParameters() override { return static_cast<unsigned>(params.size()); }
  unsigned GetVersion() override { return version; }

  unsigned GetParameterType(unsigned i, StatusCode* st) override { return ok(i, st) ? params[i].type : 0; }
  // Counts the terminating NUL, unlike the DSP name: "Gain" gives 5.
  unsigned GetParameterNameLength(unsigned i, StatusCode* st) override {
    return ok(i, st) ? static_cast<unsigned>(params[i].name.size() + 1) : 0;
  }
  void GetParameterName(unsigned i, char* out, unsigned size, StatusCode* st) override {
    // The NUL is added as a character because copy moves just the bytes of the string; a buffer
    // that is too short gets a cut name without it.
    if (ok(i, st)) copy(params[i].name + std::string(1, '\0'), out, size);
  }

  bool GetBoolParameter(unsigned i, StatusCode* st) override { return ok(i, st) && params[i].b; }
  bool GetBoolParameterDefault(unsigned i, StatusCode* st) override { return ok(i, st) && params[i].bDefault; }
  bool SetBoolParameter(unsigned i, bool v, StatusCode* st) override {
    if (!ok(i, st)) return false;
    params[i].b = v;
    if (recordSets) sets.push_back("bool " + std::to_string(i) + " " + std::to_string(v));
    return true;
  }

  float GetFloatParameter(unsigned i, StatusCode* st) override { return ok(i, st) ? params[i].f : 0; }
  float GetFloatParameterDefault(unsigned i, StatusCode* st) override { return ok(i, st) ? params[i].fDefault : 0; }
  float GetFloatParameterMin(unsigned i, StatusCode* st) override { return ok(i, st) ? params[i].fMin : 0; }
  float GetFloatParameterMax(unsigned i, StatusCode* st) override { return ok(i, st) ? params[i].fMax : 0; }
  bool SetFloatParameter(unsigned i, float v, StatusCode* st) override {
    if (!ok(i, st)) return false;
    params[i].f = v;
    char text[64];
    // Nine significant digits identify any float, and %g drops trailing zeros, so 1.5 at index 0
    // is logged as "float 0 1.5".
    std::snprintf(text, sizeof text, "float %u %.9g", i, v);
    if (recordSets) sets.push_back(text);
    return true;
  }

  unsigned GetUIntParameter(unsigned i, StatusCode* st) override { return ok(i, st) ? params[i].u : 0; }
  unsigned GetUIntParameterDefault(unsigned i, StatusCode* st) override { return ok(i, st) ? params[i].uDefault : 0; }
  unsigned GetUIntParameterMin(unsigned i, StatusCode* st) override { return ok(i, st) ? params[i].uMin : 0; }
  unsigned GetUIntParameterMax(unsigned i, StatusCode* st) override { return ok(i, st) ? params[i].uMax : 0; }
  bool SetUIntParameter(unsigned i, unsigned v, StatusCode* st) override {
    if (!ok(i, st)) return false;
    params[i].u = v;
    if (recordSets) sets.push_back("uint " + std::to_string(i) + " " + std::to_string(v));
    return true;
  }
  // Two failures give 0 and differ in the status: kStatusBadIndex for the parameter,
  // kStatusBadValue for a value without a name. With names {0, "Off"} and {2, "Wide"}, value 2
  // gives 5 and value 1 the bad value.
  unsigned GetUIntValueNameLength(unsigned i, unsigned value, StatusCode* st) override {
    ++nameQueries;
    if (!ok(i, st)) return 0;
    auto it = params[i].valueNames.find(value);
    if (it == params[i].valueNames.end()) {
      if (st) *st = kStatusBadValue;
      return 0;
    }
    return static_cast<unsigned>(it->second.size() + 1);
  }
  bool GetUIntValueName(unsigned i, unsigned value, char* out, unsigned size, StatusCode* st) override {
    if (!ok(i, st)) return false;
    auto it = params[i].valueNames.find(value);
    if (it == params[i].valueNames.end()) return false;
    copy(it->second + std::string(1, '\0'), out, size);
    return true;
  }

  // Raw byte count without a terminator, because a string parameter may hold NUL bytes: "ab" gives
  // 2.
  unsigned GetStringParameterLength(unsigned i, StatusCode* st) override {
    return ok(i, st) ? static_cast<unsigned>(params[i].s.size()) : 0;
  }
  void GetStringParameter(unsigned i, char* out, unsigned size, StatusCode* st) override {
    if (ok(i, st)) copy(params[i].s, out, size);
  }
  unsigned GetStringParameterDefaultLength(unsigned i, StatusCode* st) override {
    return ok(i, st) ? static_cast<unsigned>(params[i].sDefault.size()) : 0;
  }
  void GetStringParameterDefault(unsigned i, char* out, unsigned size, StatusCode* st) override {
    if (ok(i, st)) copy(params[i].sDefault, out, size);
  }
  bool SetStringParameter(unsigned i, const char* bytes, unsigned size, StatusCode* st) override {
    if (!ok(i, st)) return false;
    // Taken by size, so embedded NULs survive; null bytes clear the value. Long data allocates
    // here whatever recordSets says.
    params[i].s = bytes ? std::string(bytes, size) : std::string();
    if (recordSets) sets.push_back("string " + std::to_string(i) + " " + params[i].s);
    return true;
  }

  unsigned GetLatency() override { return latency; }
  void Reset(StatusCode* st) override {
    ++resetCalls;
    if (st) *st = kStatusOK;
  }
  // The gain is read before the scripted writes, so a "Gain" written below is heard from the next
  // call on. channels must have channelCount entries of at least frames samples.
  void Process(unsigned frames, float** channels, StatusCode* st) override {
    ++processCalls;
    float gain = 1.0f;
    for (const FakeParam& p : params)
      if (p.type == kParameterFloat && p.name == "Gain") gain = p.f;
    for (unsigned c = 0; c < channelCount; ++c)
      for (unsigned n = 0; n < frames; ++n) channels[c][n] *= gain;
    if (processWritesFloatIndex >= 0) params[processWritesFloatIndex].f = processWritesFloat;
    if (processWritesStringIndex >= 0) params[processWritesStringIndex].s = processWritesString;
    if (st) *st = kStatusOK;
  }
  // Name and version must both match exactly; the status is left unwritten.
  void* GetInterface(const char* interfaceName, unsigned interfaceVersion, StatusCode*) override {
    if (std::strcmp(interfaceName, TestableDSPBundle::kRandomAccessInterface) == 0 &&
        interfaceVersion == TestableDSPBundle::kRandomAccessVersion)
      return randomAccess;
    if (std::strcmp(interfaceName, TestableDSPBundle::kSelectionInfoInterface) == 0 &&
        interfaceVersion == TestableDSPBundle::kSelectionInfoVersion)
      return selectionInfo;
    return nullptr;
  }

  unsigned channelCount = 2;

 private:
  // Writes the status on success too, so a caller's old error doesn't linger; st may be null.
  bool ok(unsigned i, StatusCode* st) {
    const bool valid = i < params.size();
    if (st) *st = valid ? kStatusOK : kStatusBadIndex;
    return valid;
  }
  // Copies the shorter of the two lengths and leaves the rest of the buffer alone; a null out is
  // ignored.
  static void copy(const std::string& from, char* out, unsigned size) {
    if (out) std::memcpy(out, from.data(), std::min<size_t>(size, from.size()));
  }
};

}  // namespace testable_test
