#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TsBase/Util/Path.h"

namespace Util {
namespace SafeFileWrite {

// Writes the bytes to a temporary file beside path and renames it over path,
// so a failed write leaves an older file whole. False on any failure.
bool WriteBytes(const FilePath& path, const std::vector<uint8_t>& bytes);
bool WriteText(const FilePath& path, const std::string& text);

}  // namespace SafeFileWrite
}  // namespace Util
