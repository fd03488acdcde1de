#pragma once

#include <functional>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {
namespace ValueClipboard {

using TextReader = std::function<checked_value<float>(const String&)>;

// The value with five decimals: the text other programs get.
String text(float value);
// A plain text read as a number.
checked_value<float> readNumber(const String& text);

// The value controls' pasteboard format: four bytes of the float under the
// control's type code, with `text` for other programs.
void copy(unsigned int type, float value, const String& text);
void copy(unsigned int type, float value);

// Whether a paste would give a value: data of the type, or plain text that
// reads as a number.
bool canPaste(unsigned int type);

// The pasted value: the type's float, else the plain text read by `read`.
// Unset when neither gives one, and for NaN or infinity, which foreign bytes
// or text may hold and no control writes.
checked_value<float> paste(unsigned int type, const TextReader& read = readNumber);

}  // namespace ValueClipboard
}  // namespace UI
