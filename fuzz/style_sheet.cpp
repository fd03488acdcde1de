// Style sheets: JSON classes of typed properties.

#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/StyleSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Util::PropertySerializer* serializer = [] {
    auto* s = new Util::PropertySerializer;
    Util::registerBuiltInPropertyTypes(*s);
    return s;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  Util::StyleSheet sheet;
  if (sheet.load(String(text), *serializer)) (void)sheet.toJSON(*serializer);
  return 0;
}
