#include "TsBase/Util/DemangledTypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Util {

String demangledTypeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (status != 0 || !name) {
    std::free(name);
    return String("");
  }
  String result(name);
  std::free(name);
  return result;
}

}  // namespace Util
