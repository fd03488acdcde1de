#pragma once

// Internal to the XML reader and writer: include only from their sources.
#include <libxml/globals.h>
#include <libxml/xmlerror.h>

namespace Util {

// Keeps libxml2's generic diagnostics (printed to the error stream by
// default) quiet for the calling thread during a scope.
class XMLErrorSilencer {
 public:
  XMLErrorSilencer() : function_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &XMLErrorSilencer::ignore);
  }
  ~XMLErrorSilencer() { xmlSetGenericErrorFunc(context_, function_); }
  XMLErrorSilencer(const XMLErrorSilencer&) = delete;
  XMLErrorSilencer& operator=(const XMLErrorSilencer&) = delete;

 private:
  static void ignore(void*, const char*, ...) {}
  xmlGenericErrorFunc function_;
  void* context_;
};

}  // namespace Util
