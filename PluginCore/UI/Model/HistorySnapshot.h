#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Util {

// An undo snapshot: the length of the uncompressed text as a little-endian
// u32, then the zlib stream of the text.
namespace HistorySnapshot {

// Largest uncompressed text a snapshot may announce.
constexpr uint32_t kMaxTextLength = 256u * 1024u * 1024u;
// Deflate never expands more than about 1032 to 1: a longer announced text
// than the compressed bytes can hold is refused before it is allocated.
constexpr uint64_t kMaxInflateRatio = 1040;

// Compressed bytes of text, empty on a zlib error.
std::vector<uint8_t> Compress(const std::string& text);
// 4 + compressed length of text (4 when compression fails).
uint64_t GetSize(const std::string& text);
// Writes the snapshot of text into buffer; false (nothing written) when it
// does not fit, false as well when it is shorter than size.
bool Write(const std::string& text, uint64_t size, void* buffer);
// The text of a snapshot; false on a short, oversized or damaged snapshot.
bool Read(const void* snapshot, uint64_t size, std::string& text);

}  // namespace HistorySnapshot
}  // namespace Util
