/*
 * Formats message and throw site; without a recorded site the line prints as -1.
 */
#include "TsBase/Util/Exception.h"

namespace Exception {

String Base::getDescription() const {
  String d("Base:\n\t");
  d += message_;
  d += String("\n\t");
  d += String("%1 (%2): Thrown, GetLastError(): %3\n").Arg(file_).Arg(line_).Arg(0);
  return d;
}

}  // namespace Exception
