#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/File.h"

namespace Audio {
namespace Decode {

// The chunks of a RIFF or IFF file in file order: where each body lies and
// whether it comes after the sound data.
class ChunkTable {
 public:
  struct Chunk {
    uint32_t id;
    uint32_t offset;
    uint32_t size;
    bool afterData;
  };

  void Clear() { chunks_.clear(); }
  void Add(const Chunk& chunk) { chunks_.push_back(chunk); }
  uint32_t Count() const { return uint32_t(chunks_.size()); }
  // The chunk at index, or null past the end.
  const Chunk* At(uint32_t index) const { return index < chunks_.size() ? &chunks_[index] : nullptr; }
  // The first chunk with that id, or null.
  const Chunk* Find(uint32_t id) const { return At(IndexOf(id)); }
  // The index of the first chunk with that id, or Count().
  uint32_t IndexOf(uint32_t id) const;
  // Leaves id and afterData alone for an index past the end.
  void GetInfo(uint32_t index, uint32_t* id, bool* afterData) const;

  std::vector<Chunk>::const_iterator begin() const { return chunks_.begin(); }
  std::vector<Chunk>::const_iterator end() const { return chunks_.end(); }

 private:
  std::vector<Chunk> chunks_;
};

// Reads size bytes at offset into out and puts the file position back.
void ReadFileRange(Util::File& file, uint32_t offset, uint32_t size, std::vector<uint8_t>& out);

}  // namespace Decode
}  // namespace Audio
