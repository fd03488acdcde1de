#include "ui/graphics/StringWidthCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "TsBase/Util/SafeFileWrite.h"

namespace UI {

namespace {

const char* const kFileName = "stringCache.dat";
const uint32_t kMaxStringBytes = 200000;

// Byte-wise, a null text before any other.
int compareText(const String& a, const String& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
  return std::strcmp(a.CStr(), b.CStr());
}

bool modificationTime(const String& path, uint32_t& time) {
  struct stat st;
  if (path.IsEmpty() || stat(path.CStr(), &st) != 0) return false;
  time = static_cast<uint32_t>(static_cast<uint64_t>(st.st_mtime));
  return true;
}

class Reader {
 public:
  explicit Reader(std::istream& in) : m_in(in) {}
  void bytes(void* p, size_t n) {
    if (!m_in.read(static_cast<char*>(p), static_cast<std::streamsize>(n))) throw std::runtime_error("eof");
  }
  uint32_t u32() {
    uint8_t b[4];
    bytes(b, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32() {
    uint32_t v = u32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  bool boolean() {
    uint8_t b;
    bytes(&b, 1);
    return b != 0;
  }
  String string() {
    uint32_t n = u32();
    if (n > kMaxStringBytes) throw std::runtime_error("string too long");
    std::string s(n, '\0');
    if (n) bytes(&s[0], n);
    return String(s);
  }

 private:
  std::istream& m_in;
};

class Writer {
 public:
  explicit Writer(std::ostream& out) : m_out(out) {}
  void u32(uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    m_out.write(b, 4);
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void boolean(bool b) { m_out.put(b ? 1 : 0); }
  void string(const String& s) {
    u32(s.Length());
    m_out.write(s.CStr(), s.Length());
  }
  bool ok() const { return static_cast<bool>(m_out); }

 private:
  std::ostream& m_out;
};

}  // namespace

bool StringWidthCache::Key::operator<(const Key& o) const {
  const int t = compareText(text, o.text);
  if (t != 0) return t > 0;  // greater texts first
  const FontDescription& a = description;
  const FontDescription& b = o.description;
  // The same face name and size in two font files measure differently.
  // Equal texts name the same file; only different ones are normalised.
  if (a.fontFile.GetRawString() != b.fontFile.GetRawString()) {
    const int file = compareText(a.fontFile.GetPathString(), b.fontFile.GetPathString());
    if (file != 0) return file < 0;
  }
  if (a.faceIndex.IsValid() != b.faceIndex.IsValid()) return a.faceIndex.IsValid();
  if (a.faceIndex.IsValid() && a.faceIndex.get() != b.faceIndex.get()) return a.faceIndex.get() > b.faceIndex.get();
  if (scale != o.scale) return scale > o.scale;
  const int f = compareText(a.faceName, b.faceName);
  if (f != 0) return f < 0;
  if (a.size != b.size) return a.size < b.size;
  if (a.useSystemRenderer != b.useSystemRenderer) return a.useSystemRenderer < b.useSystemRenderer;
  if (a.antialias != b.antialias) return a.antialias < b.antialias;
  if (a.renderKind != b.renderKind) return a.renderKind < b.renderKind;
  if (a.forceAutohint != b.forceAutohint) return !a.forceAutohint;
  if (a.condensed != b.condensed) return !a.condensed;
  if (a.bold != b.bold) return !a.bold;
  if (a.italic != b.italic) return !a.italic;
  if (a.underline != b.underline) return !a.underline;
  return false;
}

StringWidthCache::StringWidthCache(Canvas* pCanvas) : m_pCanvas(pCanvas), m_bPersistent(false) {}

StringWidthCache::StringWidthCache(Canvas* pCanvas, const String& folder)
    : m_pCanvas(pCanvas), m_strFolder(folder), m_bPersistent(true) {
  load();
}

StringWidthCache::~StringWidthCache() {
  try {
    save();
  } catch (...) {
  }
}

checked_value<unsigned> StringWidthCache::getWidth(const String& text, const FontDescription& description,
                                                   float scale) {
  auto it = m_entries.find(Key{text, description, scale});
  if (it == m_entries.end()) return checked_value<unsigned>();
  ++it->second.hits;
  return checked_value<unsigned>(it->second.width);
}

void StringWidthCache::addWidth(const String& text, const FontDescription& description, unsigned width,
                                float scale) {
  if (description.fontFile.IsEmpty() && description.useSystemRenderer != 1) return;
  if (text.IsEmpty()) return;
  Key key{text, description, scale};
  auto it = m_entries.find(key);
  if (it != m_entries.end()) {
    ++it->second.hits;
    return;
  }
  if (!description.fontFile.IsEmpty()) {
    const String path = description.fontFile.GetPathString();
    if (!m_fontFiles.count(path)) {
      uint32_t time = 0;
      if (!modificationTime(path, time)) time = 0;
      m_fontFiles[path] = time;
    }
  }
  Value value;
  value.width = width;
  m_entries.emplace(std::move(key), value);
  trim(m_uMaximumSize * 1024u, m_uMaximumSize * 512u);
}

void StringWidthCache::removeWidth(const String& text, const FontDescription& description, float scale) {
  m_entries.erase(Key{text, description, scale});
}

void StringWidthCache::setMaximumSize(unsigned kib) {
  if (kib <= m_uSaveSize) return;
  m_uMaximumSize = kib;
  trim(kib * 1024u, kib * 1024u);
}

void StringWidthCache::trim(uint32_t limit, uint32_t amount) {
  if (amount > limit) return;
  if (static_cast<uint32_t>(m_entries.size()) * 128u <= limit) return;
  const uint32_t n = amount / 128u;
  if (n > m_entries.size()) return;
  // Entries are in key order; a stable sort keeps that order among equal scores.
  std::vector<std::map<Key, Value>::iterator> order;
  order.reserve(m_entries.size());
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) order.push_back(it);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a->second.hits * (a->second.width + 1u) < b->second.hits * (b->second.width + 1u);
  });
  for (uint32_t i = 0; i < n; ++i) m_entries.erase(order[i]);
}

bool StringWidthCache::validateFontFiles() {
  for (const auto& file : m_fontFiles) {
    uint32_t time = 0;
    if (!modificationTime(file.first, time) || time != file.second) {
      m_fontFiles.clear();
      return false;
    }
  }
  return true;
}

void StringWidthCache::load() {
  if (!m_bPersistent || m_strFolder.IsEmpty()) return;
  std::error_code ec;
  const std::filesystem::path folder(m_strFolder.StdString());
  if (!std::filesystem::is_directory(folder, ec)) return;
  const std::filesystem::path file = folder / kFileName;
  if (!std::filesystem::exists(file, ec)) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  Reader r(in);
  try {
    if (r.u32() != kMagic) return;
    if (r.u32() != kVersion) return;
    m_fontFiles.clear();
    const uint32_t n = r.u32();
    for (uint32_t i = 0; i < n; ++i) {
      String path = r.string();
      uint32_t time = r.u32();
      m_fontFiles[path] = time;
    }
    if (!validateFontFiles()) return;
    const uint32_t m = r.u32();
    for (uint32_t i = 0; i < m; ++i) {
      Key key;
      key.text = r.string();
      const String file = r.string();
      if (!file.IsEmpty()) key.description.fontFile = Util::FilePath(file);
      key.scale = r.f32();
      if (r.boolean()) key.description.faceIndex = checked_value<int>(static_cast<int>(r.u32()));
      key.description.faceName = r.string();
      key.description.fallbackFaceName = r.string();
      key.description.size = r.f32();
      key.description.useSystemRenderer = r.i32();
      key.description.antialias = r.i32();
      key.description.renderKind = r.i32();
      key.description.forceAutohint = r.boolean();
      key.description.condensed = r.boolean();
      key.description.bold = r.boolean();
      key.description.italic = r.boolean();
      key.description.underline = r.boolean();
      Value value;
      value.width = r.u32();
      m_entries.emplace(std::move(key), value);
    }
  } catch (const std::exception&) {
    // A short or broken file keeps what was read completely.
  }
}

void StringWidthCache::save() {
  if (!m_bPersistent) return;
  trim(m_uSaveSize * 1024u, m_uSaveSize * 1024u);
  if (m_strFolder.IsEmpty()) return;
  std::error_code ec;
  const std::filesystem::path folder(m_strFolder.StdString());
  if (!std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder, ec);
  std::ostringstream out(std::ios::binary);
  Writer w(out);
  w.u32(kMagic);
  w.u32(kVersion);
  w.u32(static_cast<uint32_t>(m_fontFiles.size()));
  for (const auto& file : m_fontFiles) {
    w.string(file.first);
    w.u32(file.second);
  }
  w.u32(static_cast<uint32_t>(m_entries.size()));
  for (const auto& entry : m_entries) {
    const FontDescription& d = entry.first.description;
    w.string(entry.first.text);
    w.string(d.fontFile.GetPathString());
    w.f32(entry.first.scale);
    w.boolean(d.faceIndex.IsValid());
    if (d.faceIndex.IsValid()) w.u32(static_cast<uint32_t>(d.faceIndex.get()));
    w.string(d.faceName);
    w.string(d.fallbackFaceName);
    w.f32(d.size);
    w.i32(d.useSystemRenderer);
    w.i32(d.antialias);
    w.i32(d.renderKind);
    w.boolean(d.forceAutohint);
    w.boolean(d.condensed);
    w.boolean(d.bold);
    w.boolean(d.italic);
    w.boolean(d.underline);
    w.u32(entry.second.width);
  }
  if (!w.ok()) return;
  // A failed write leaves the previous file as it was.
  Util::SafeFileWrite::WriteText(Util::FilePath(String((folder / kFileName).string())), out.str());
}

}  // namespace UI
