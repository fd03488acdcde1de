#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace Util {

// What the pasteboard holds: typed entries filed under the decimal text of
// their type code, and the plain UTF-8 text entry.
struct PasteboardContents {
  std::map<std::string, std::vector<uint8_t>> typed;
  bool hasText = false;
  std::string text;
};

// Where the pasteboard lives. The default keeps it in the process; a platform
// layer installs one bound to the system clipboard.
class PasteboardBackend {
 public:
  virtual ~PasteboardBackend() = default;
  // Replaces the whole contents in one change.
  virtual void Write(const PasteboardContents& contents) = 0;
  virtual PasteboardContents Read() const = 0;
};

// Installs a backend; null restores the in-process one.
void SetPasteboardBackend(std::shared_ptr<PasteboardBackend> backend);

// The code to use for typed entries: the code itself. The name is kept for
// the code: a media type ("image/png") is what a system clipboard offers the
// entries under besides their own name.
unsigned int RegisterPasteboardType(const String& name, unsigned int code);
// The name last registered for a code; empty when none was.
String PasteboardTypeName(unsigned int code);
// Puts typed data (when a code is given and the data is not empty), the
// text (when not empty), or both on the pasteboard in one change; with
// neither the pasteboard keeps its contents. The owner window has no effect.
void SetPasteboardData(void* ownerWindow, checked_value<unsigned int> type, const std::vector<uint8_t>& data,
                       const String& text);
// Whether at least one byte of typed data of that code is on the pasteboard.
bool PasteboardHasData(unsigned int code);
// The plain text, whole; the null String when there is none.
String GetPasteboardString(void* ownerWindow, unsigned int maxLength);
// Fills `out` when 1 to maxBytes bytes of that code are there; else leaves it.
void GetPasteboardData(void* ownerWindow, unsigned int code, std::vector<uint8_t>& out, unsigned int maxBytes);

}  // namespace Util
