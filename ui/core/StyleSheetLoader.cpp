/*
 * Fetches one resource and parses it into a new sheet; the result is never null, and only the
 * fetch is guarded against exceptions.
 */
#include "ui/core/StyleSheetLoader.h"

#include "TsBase/Util/Exception.h"
#include "TsBase/Util/ResourceManager.h"

namespace UI {

const char* const kStyleSheetResourceName = "UI/StyleSheet.json";

std::shared_ptr<Util::StyleSheet> loadStyleSheetResource(const Util::PropertySerializer& serializer) {
  auto sheet = std::make_shared<Util::StyleSheet>();
  Util::ResourceManager::Resource resource;
  try {
    resource = Util::ResourceManager::GetInstance().GetResource(String(kStyleSheetResourceName));
  } catch (const Exception::Base&) {
    // An unreadable override file counts as a missing style sheet.
    return sheet;
  }
  if (resource.data && resource.size > 0) {
    // The size is passed along, so the bytes need no terminating zero.
    const String text(reinterpret_cast<const char*>(resource.data), resource.size);
    sheet->load(text, serializer);
  }
  return sheet;
}

}  // namespace UI
