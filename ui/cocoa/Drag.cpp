#include "ui/cocoa/Drag.h"

#include <cstring>

namespace UI {
namespace Native {

const char* const kPlainTextTypeName = "String";
const char* const kPlainTextMimeType = "UTF8_STRING";
const char* const kFileListMimeType = "text/uri-list";

namespace {
const char kTypePrefix[] = "com.tessaly.datatype.";
}

bool DragInfo::getString(const String& type, String& out) const {
  auto it = m_data.find(type);
  if (it == m_data.end()) return false;
  out = String(std::string(it->second.begin(), it->second.end()).c_str());
  return true;
}

bool DragInfo::getData(const String& type, std::vector<uint8_t>& out) const {
  auto it = m_data.find(type);
  if (it == m_data.end()) return false;
  out = it->second;
  return true;
}

size_t DragInfo::getDataSize(const String& type) const {
  auto it = m_data.find(type);
  return it == m_data.end() ? 0 : it->second.size();
}

bool DragInfo::getDataInto(const String& type, void* pBuffer, size_t capacity) const {
  auto it = m_data.find(type);
  if (it == m_data.end() || capacity < it->second.size()) return false;
  if (!it->second.empty()) std::memcpy(pBuffer, it->second.data(), it->second.size());
  return true;
}

std::vector<uint8_t> DragInfo::getData(const String& type) const {
  std::vector<uint8_t> out;
  getData(type, out);
  return out;
}

void DragInfo::setData(const String& type, std::vector<uint8_t> data) {
  m_types.insert(type);
  m_data[type] = std::move(data);
}

void DragInfo::setString(const String& type, const String& text) {
  const char* p = text.CStr();
  setData(type, std::vector<uint8_t>(p, p + text.Length()));
}

DragSource::StringProvider DragSource::getStringProvider(const String& type) const {
  auto it = m_strings.find(type);
  return it == m_strings.end() ? StringProvider() : it->second;
}

DragSource::DataProvider DragSource::getDataProvider(const String& type) const {
  auto it = m_data.find(type);
  return it == m_data.end() ? DataProvider() : it->second;
}

std::set<String> DragSource::getTypes() const {
  std::set<String> types;
  for (const auto& e : m_strings) types.insert(e.first);
  for (const auto& e : m_data) types.insert(e.first);
  return types;
}

bool DragSource::provide(const String& type, std::vector<unsigned char>& out) const {
  if (StringProvider text = getStringProvider(type)) {
    const String s = text();
    out.assign(s.CStr(), s.CStr() + s.Length());
    return true;
  }
  if (DataProvider data = getDataProvider(type)) {
    out.clear();
    data(out);
    return true;
  }
  return false;
}

String pasteboardTypeForTypeName(const String& name) {
  if (name == kPlainTextTypeName) return String(kPlainTextMimeType);
  String type(kTypePrefix);
  type += name;
  return type;
}

String typeNameForPasteboardType(const String& type) {
  if (type == kPlainTextMimeType) return String(kPlainTextTypeName);
  const size_t n = sizeof(kTypePrefix) - 1;
  if (type.Length() > n && std::strncmp(type.CStr(), kTypePrefix, n) == 0) return type.Mid(static_cast<unsigned>(n));
  return type;
}

unsigned operationsFromDragOperation(unsigned native) {
  native &= 0xFFu;
  unsigned bits = 0;
  if (native & NativeDragCopy) bits |= DragCopy;
  if (native & NativeDragMove) bits |= DragMove;
  if (native & NativeDragLink) bits |= DragLink;
  return bits;
}

unsigned dragOperationFromOperations(unsigned toolkit) {
  unsigned native = 0;
  if (toolkit & DragCopy) native |= NativeDragCopy;
  if (toolkit & DragMove) native |= NativeDragMove;
  if (toolkit & DragLink) native |= NativeDragLink;
  return native;
}

unsigned endedOperationFromDragOperation(unsigned native) {
  switch (native) {
    case NativeDragCopy: return DragCopy;
    case NativeDragLink: return DragLink;
    case NativeDragMove: return DragMove;
    default: return DragNone;
  }
}

}  // namespace Native
}  // namespace UI
