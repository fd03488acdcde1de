#include "TsBase/Util/DataStream.h"

namespace Util {
namespace Exception {

String DataStreamIO::getDescription() const {
  String d = ::Exception::Base::getDescription();
  d += String("\nDataStreamIO\n");
  return d;
}

}  // namespace Exception
}  // namespace Util
