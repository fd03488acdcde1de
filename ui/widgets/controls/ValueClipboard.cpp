/*
 * Puts a float on the pasteboard as raw bytes under a type code together with a text form, and
 * gets it back. Reading takes the typed bytes first and turns to plain text only when that type is
 * absent. Both ways end in the same check for a finite number.
 */
#include "ui/widgets/controls/ValueClipboard.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "TsBase/Util/Pasteboard.h"
#include "TsBase/Util/String.h"

namespace UI {
namespace ValueClipboard {

namespace {

const unsigned int kMaxPastedText = 1000;
const unsigned int kMaxPastedBytes = 10000;

String pastedText() { return Util::GetPasteboardString(nullptr, kMaxPastedText); }

}  // namespace

String text(float value) { return String("%1").Arg(value, 5, checked_value<char>('f')); }

checked_value<float> readNumber(const String& text) {
  const checked_value<double> parsed = text.ToDouble();
  if (!parsed.valid()) return checked_value<float>();
  return checked_value<float>(static_cast<float>(parsed.get()));
}

void copy(unsigned int type, float value, const String& text) {
  std::vector<uint8_t> bytes(sizeof(float));
  std::memcpy(bytes.data(), &value, sizeof(float));
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(type), bytes, text);
}

void copy(unsigned int type, float value) { copy(type, value, text(value)); }

bool canPaste(unsigned int type) { return Util::PasteboardHasData(type) || readNumber(pastedText()).valid(); }

checked_value<float> paste(unsigned int type, const TextReader& read) {
  checked_value<float> value;
  if (Util::PasteboardHasData(type)) {
    std::vector<uint8_t> bytes;
    Util::GetPasteboardData(nullptr, type, bytes, kMaxPastedBytes);
    // Data that is too short ends the paste here: the text is not tried instead. Bytes after the
    // first four are ignored.
    if (bytes.size() < sizeof(float)) return checked_value<float>();
    float v;
    // Copied, not cast, since a byte buffer may not be read through a float pointer.
    std::memcpy(&v, bytes.data(), sizeof(float));
    value = v;
  } else {
    const String t = pastedText();
    if (!t.IsEmpty()) value = read(t);
  }
  if (!value.valid() || !std::isfinite(value.get())) return checked_value<float>();
  return value;
}

}  // namespace ValueClipboard
}  // namespace UI
