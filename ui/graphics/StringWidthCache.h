#pragma once

#include <cstdint>
#include <map>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "ui/graphics/Font.h"

namespace UI {

class Canvas;

// Measured text widths by (text, font file, font description, scale), with
// hit counts. The persistent form reads "stringCache.dat" from its folder
// when made and writes it when destroyed, through a temporary file and a
// rename, so an interrupted save leaves the previous file whole; stored
// widths are dropped when a font file that produced them has changed or gone.
// UI thread.
class StringWidthCache : private noncopyable {
 public:
  struct Key {
    String text;
    FontDescription description;
    float scale;
    bool operator<(const Key& o) const;
  };
  struct Value {
    uint32_t width = 0;
    uint32_t hits = 0;
  };

  static const uint32_t kMagic = 0x34134132;
  // Version 5 records each entry's font file.
  static const uint32_t kVersion = 5;

  explicit StringWidthCache(Canvas* pCanvas);
  StringWidthCache(Canvas* pCanvas, const String& folder);
  ~StringWidthCache();

  checked_value<unsigned> getWidth(const String& text, const FontDescription& description, float scale);
  void addWidth(const String& text, const FontDescription& description, unsigned width, float scale);
  void removeWidth(const String& text, const FontDescription& description, float scale);
  unsigned getEntryCount() const { return static_cast<unsigned>(m_entries.size()); }
  unsigned getMaximumSize() const { return m_uMaximumSize; }
  void setMaximumSize(unsigned kib);
  void setSaveSize(unsigned kib) { m_uSaveSize = kib; }
  unsigned getEntrySize() const { return 128; }
  bool validateFontFiles();

  const std::map<Key, Value>& getEntries() const { return m_entries; }
  const std::map<String, uint32_t>& getFontFiles() const { return m_fontFiles; }

 private:
  void trim(uint32_t limit, uint32_t amount);
  void load();
  void save();

  Canvas* m_pCanvas;
  String m_strFolder;
  bool m_bPersistent;
  std::map<Key, Value> m_entries;
  std::map<String, uint32_t> m_fontFiles;
  uint32_t m_uMaximumSize = 1024;
  uint32_t m_uSaveSize = 512;
};

}  // namespace UI
