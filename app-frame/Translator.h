#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "TsBase/Util/String.h"

namespace Language {

// Language indices: 0 "en", 1 "ja", 2 "de", 3 "fr", 4 "it", 5 "es", 6 "ko";
// 7 for any other code. The code is compared in lower case.
int32_t languageIndexFromCode(const String& code);

// User-visible English texts in the current language, from translation
// tables ("en: text" lines opening an entry, "de: text" lines filling it).
// UI thread only.
class Translator {
 public:
  static constexpr int kLanguageCount = 7;
  static constexpr int kUnknownLanguage = 7;

  Translator();

  // Unknown codes select English.
  void setLanguage(const String& code);
  int32_t getLanguage() const { return m_iLanguage; }

  // Adds the table of a UTF-8 resource (it must start with a byte-order
  // mark); a missing or unreadable resource adds nothing.
  void loadFromResource(const String& name);
  // Adds the entries of a translation text; reading stops at the first
  // malformed line, keeping what was read before it.
  void loadFromText(const char* bytes, size_t count);

  // The text in the current language; the text itself when the table has no
  // entry (a number in the text may stand for "%1" in the entry's key) or
  // the entry has no text for the language.
  String translate(const String& text, const String& context = String()) const;

  size_t getEntryCount() const { return m_mapTable.size(); }

 private:
  String lookup(const String& key, bool& found) const;

  int32_t m_iLanguage;
  std::map<String, std::vector<String>> m_mapTable;
};

}  // namespace Language
