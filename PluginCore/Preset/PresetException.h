#pragma once

#include "TsBase/Util/Exception.h"

namespace Preset {
namespace Exception {

// A preset document without the required structure.
class Parse : public ::Exception::Base {
 public:
  Parse(const String& message, const String& file, int line) : ::Exception::Base(message, file, line) {}
};

// A value in a preset document that cannot be taken.
class Value : public ::Exception::Base {
 public:
  Value(const String& message, const String& file, int line) : ::Exception::Base(message, file, line) {}
};

}  // namespace Exception
}  // namespace Preset
