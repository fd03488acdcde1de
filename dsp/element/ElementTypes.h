#pragma once

#include <cstdint>

#include <boost/variant.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace DSP {

// Side of a value or call: 0 the processing (audio) side, anything else the
// user-interface side.
typedef unsigned ElementThreadID;
enum : ElementThreadID { kDSPThread = 0, kUIThread = 1 };

inline bool IsDSPSide(ElementThreadID thread) { return thread == kDSPThread; }

// A parameter value: float (0), bool (1) or enumeration index (2).
typedef boost::variant<float, bool, unsigned> ParamValue;
enum ParamType : int { kParamFloat = 0, kParamBool = 1, kParamEnum = 2 };

// Who made a change. kind 0 ordinary, 1 the plug-in host (not reported back
// to it), 2 a stored state (a state block or a state dictionary: a saved
// state, a preset, a history step) being applied; thread is the side on which
// forwarders pass the change on.
struct ParamValueSource {
  uint32_t kind = 0;
  uint32_t thread = 0;
  ParamValueSource() = default;
  ParamValueSource(uint32_t k, uint32_t t) : kind(k), thread(t) {}
  bool operator==(const ParamValueSource& o) const { return kind == o.kind && thread == o.thread; }
  bool operator!=(const ParamValueSource& o) const { return !(*this == o); }
};

enum : uint32_t { kSourceOrdinary = 0, kSourceHost = 1, kSourceStateBlock = 2 };

// Attributes of a registered element parameter.
class ParamAttributes {
 public:
  enum SerializeMode : int { kSaveWithState = 0, kSaveToConfig = 1, kDontSave = 2 };
  enum : int { kUnitKindUnset = 25 };

  int GetSerializeMode() const { return serializeMode_; }
  void SetSerializeMode(int mode) { serializeMode_ = mode; }
  const String& GetUnits() const { return units_; }
  void SetUnits(const String& units) { units_ = units; }
  bool GetFlag() const { return minusInfinity_; }
  void SetFlag(bool flag) { minusInfinity_ = flag; }
  int GetUnitKind() const { return unitKind_; }
  void SetUnitKind(int kind) { unitKind_ = kind; }

 private:
  int serializeMode_ = kSaveWithState;
  String units_;
  bool minusInfinity_ = false;
  int unitKind_ = kUnitKindUnset;
};

// A transport position handed to a bus adapter with each block.
struct BlockPosition {
  int position = 0;
  bool valid = false;
  BlockPosition() = default;
  BlockPosition(int p, bool v) : position(p), valid(v) {}
  bool operator==(const BlockPosition& o) const { return position == o.position && valid == o.valid; }
};

// Transport state as a host reports it to its elements.
struct TransportInfo {
  int kind = 0;
  int valid = 0;
  int64_t samplePosition = 0;
  int64_t value = 0;
  int extra = 0;
  bool playing = false;
};

}  // namespace DSP
