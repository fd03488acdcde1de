#pragma once

#include <cstddef>
#include <string>

#include "TsBase/Util/String.h"

namespace Util {

// XML documents handed to a parser that trusts its input (TinyXML) pass
// through here first: read with a size bound, checked for well-formedness by
// libxml2, and copied with NULs after the last byte, so that a parser that
// steps over a multi-byte character at the end stays inside the buffer.
namespace XMLText {

// Largest document read from a file.
constexpr size_t kMaxFileBytes = 16u * 1024u * 1024u;
// NULs after the document in the padded copy.
constexpr size_t kPadding = 16;

enum class Result { Ok, CannotOpen, TooLarge, Empty, NotWellFormed };

// The padded copy of well-formed bytes in padded (cleared otherwise). The
// text of a failure, starting with "Error", goes to error when given.
Result Check(const void* data, size_t size, std::string& padded, String* error = nullptr);

// The same for a file, read whole when it is no larger than maxBytes. errno
// is left as the failing call set it when the result is CannotOpen.
Result ReadFile(const String& path, std::string& padded, String* error = nullptr, size_t maxBytes = kMaxFileBytes);

}  // namespace XMLText
}  // namespace Util
