#include "TsAudio/Audio/Decode/ChunkTable.h"

namespace Audio {
namespace Decode {

uint32_t ChunkTable::IndexOf(uint32_t id) const {
  uint32_t index = 0;
  while (index < chunks_.size() && chunks_[index].id != id) ++index;
  return index;
}

void ChunkTable::GetInfo(uint32_t index, uint32_t* id, bool* afterData) const {
  if (const Chunk* c = At(index)) {
    *id = c->id;
    *afterData = c->afterData;
  }
}

void ReadFileRange(Util::File& file, uint32_t offset, uint32_t size, std::vector<uint8_t>& out) {
  const int64_t before = file.Tell().value_or(0);
  file.Seek(offset);
  out.assign(size, 0);
  if (size) file.Read(out.data(), size);
  file.Seek(uint64_t(before));
}

}  // namespace Decode
}  // namespace Audio
