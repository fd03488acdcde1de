#include "TsBase/Util/XMLText.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdio>

#include "TsBase/Util/XMLErrorSilencer.h"

namespace Util {
namespace XMLText {

namespace {
Result Fail(Result r, String* error, const String& text) {
  if (error) *error = text;
  return r;
}
}  // namespace

Result Check(const void* data, size_t size, std::string& padded, String* error) {
  padded.clear();
  if (!data || size == 0) return Fail(Result::Empty, error, String("Error document empty"));
  if (size > size_t(INT_MAX)) return Fail(Result::TooLarge, error, String("Error document too large"));
  xmlInitParser();
  XMLErrorSilencer quiet;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) return Fail(Result::NotWellFormed, error, String("Error out of memory"));
  // No network, no external entities, no expansion: well-formedness only.
  xmlDocPtr doc = xmlCtxtReadMemory(context, static_cast<const char*>(data), int(size), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const bool ok = doc && context->wellFormed;
  String message;
  if (!ok) {
    const xmlError* e = xmlCtxtGetLastError(context);
    message = String("Error parsing XML: %1 (line %2, column %3)")
                  .Arg(String(e && e->message ? e->message : "not well-formed").Trimmed())
                  .Arg(e ? e->line : 0)
                  .Arg(e ? e->int2 : 0);
  }
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  if (!ok) return Fail(Result::NotWellFormed, error, message);
  padded.reserve(size + kPadding);
  padded.assign(static_cast<const char*>(data), size);
  padded.append(kPadding, '\0');
  return Result::Ok;
}

Result ReadFile(const String& path, std::string& padded, String* error, size_t maxBytes) {
  padded.clear();
  std::FILE* f = std::fopen(path.CStr(), "rb");
  if (!f) return Fail(Result::CannotOpen, error, String("Failed to open file"));
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    const int saved = errno;
    std::fclose(f);
    errno = saved;
    return Fail(Result::CannotOpen, error, String("Failed to open file"));
  }
  // Read one byte more than allowed, so that a file growing meanwhile is caught too.
  std::string bytes;
  bytes.resize(std::min<uint64_t>(uint64_t(st.st_size), maxBytes) + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    const size_t n = std::fread(&bytes[got], 1, bytes.size() - got, f);
    if (n == 0) break;
    got += n;
  }
  const bool failed = std::ferror(f) != 0;
  const int saved = errno;
  std::fclose(f);
  if (failed) {
    errno = saved;
    return Fail(Result::CannotOpen, error, String("Failed to read file"));
  }
  if (got > maxBytes) return Fail(Result::TooLarge, error, String("Error document too large"));
  return Check(bytes.data(), got, padded, error);
}

}  // namespace XMLText
}  // namespace Util
