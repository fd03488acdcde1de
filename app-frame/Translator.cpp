#include "app-frame/Translator.h"

#include <cstring>
#include <string>

#include "TsBase/Util/Exception.h"
#include "TsBase/Util/ResourceManager.h"

namespace Language {

namespace {

const char* const kCodes[Translator::kLanguageCount] = {"en", "ja", "de", "fr", "it", "es", "ko"};
const int kSlotCount = 8;

// Every "\\n" pair in the text turned into a line feed.
std::string unescapeLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    pos += with.size();
  }
}

}  // namespace

int32_t languageIndexFromCode(const String& code) {
  const std::string lower = code.ToLower().StdString();
  for (int i = 0; i < Translator::kLanguageCount; ++i)
    if (lower == kCodes[i]) return i;
  return Translator::kUnknownLanguage;
}

Translator::Translator() : m_iLanguage(0) {}

void Translator::setLanguage(const String& code) {
  const int32_t index = languageIndexFromCode(code);
  m_iLanguage = index == kUnknownLanguage ? 0 : index;
}

void Translator::loadFromResource(const String& name) {
  Util::ResourceManager::Resource resource;
  try {
    resource = Util::ResourceManager::GetInstance().GetResource(name);
  } catch (const Exception::Base&) {
    return;
  }
  if (resource.data) loadFromText(reinterpret_cast<const char*>(resource.data), resource.size);
}

void Translator::loadFromText(const char* bytes, size_t count) {
  if (!bytes || count <= 3) return;
  if (static_cast<unsigned char>(bytes[0]) != 0xEF || static_cast<unsigned char>(bytes[1]) != 0xBB ||
      static_cast<unsigned char>(bytes[2]) != 0xBF)
    return;

  std::vector<String>* current = nullptr;
  size_t pos = 3;
  while (pos < count) {
    const char* line = bytes + pos;
    const size_t remaining = count - pos;
    const void* feed = std::memchr(line, '\n', remaining);
    const size_t lineLength = feed ? static_cast<size_t>(static_cast<const char*>(feed) - line) : remaining;
    const size_t next = pos + lineLength + (feed ? 1 : 0);
    // Files written with CRLF line ends read as the same lines.
    const size_t textLength = lineLength - (lineLength > 0 && line[lineLength - 1] == '\r' ? 1 : 0);

    if (textLength == 0 || line[0] == '#') {
      current = nullptr;
      pos = next;
      continue;
    }
    if (textLength < 4 || line[2] != ':' || line[3] != ' ') return;

    const int32_t index = languageIndexFromCode(String(std::string(line, 2)));
    if (index == kUnknownLanguage) return;
    const std::string text(line + 4, textLength - 4);

    if (index == 0) {
      std::vector<String>& slots = m_mapTable[String(text)];
      slots.assign(kSlotCount, String());
      const size_t bar = text.rfind('|');
      slots[0] = String(bar == std::string::npos ? text : text.substr(0, bar));
      current = &slots;
    } else {
      if (!current) return;
      (*current)[index] = String(text);
    }
    pos = next;
  }
}

String Translator::lookup(const String& key, bool& found) const {
  auto it = m_mapTable.find(key);
  found = it != m_mapTable.end();
  return found ? it->second[m_iLanguage] : String();
}

String Translator::translate(const String& text, const String& context) const {
  if (m_mapTable.empty()) return text;

  std::string key = text.StdString();
  replaceAll(key, "\n", "\\n");
  if (!context.IsEmpty()) {
    key += '|';
    key += context.CStr();
  }

  bool found = false;
  String slot = lookup(String(key), found);
  std::string digits;
  if (!found) {
    const size_t first = key.find_first_of("0123456789");
    if (first == std::string::npos) return text;
    size_t end = first;
    while (end < key.size() && key[end] >= '0' && key[end] <= '9') ++end;
    digits = key.substr(first, end - first);
    key.replace(first, end - first, "%1");
    slot = lookup(String(key), found);
    if (!found) return text;
  }
  // An entry without a text for this language shows the source text.
  if (slot.IsEmpty()) return text;

  std::string result = slot.StdString();
  if (!digits.empty()) replaceAll(result, "%1", digits);
  return String(unescapeLineBreaks(result));
}

}  // namespace Language
