/*
 * Passes diagnostic texts to one replaceable sink, built on first use; while that sink is empty
 * the texts are dropped.
 */
#include "TsBase/Util/PropertyDiagnostic.h"

#include <utility>

namespace Util {

namespace {
PropertyDiagnosticSink& sink() {
  static PropertyDiagnosticSink s;
  return s;
}
}  // namespace

void setPropertyDiagnosticSink(PropertyDiagnosticSink s) { sink() = std::move(s); }

void reportPropertyDiagnostic(const String& text) {
  if (sink()) sink()(text);
}

}  // namespace Util
