// The resource archive: its index and every resource it names.

#include "TsBase/Util/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Util::ResourceManager manager;
  if (!manager.LoadArchiveData(data, size)) return 0;
  size_t sum = 0;
  for (const Util::ResourceManager::Entry& e : manager.ListResources()) {
    const Util::ResourceManager::Resource r = manager.GetResource(e.name);
    for (uint32_t i = 0; i < r.size; i += 61) sum += r.data[i];
  }
  (void)manager.GetResource(String("missing"));
  return int(sum & 0);
}
