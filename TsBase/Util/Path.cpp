#include "TsBase/Util/Path.h"

#include "TsBase/Util/DynamicLibrary.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Util {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Home expansion and absolutisation shared by both path types.
String MakeAbsolute(const String& text) {
  if (text.Simplified().IsEmpty()) return String();
  std::string s = text.StdString();
  if (s == "~") s = "~/";
  if (s.size() >= 2 && s[0] == '~' && IsSeparator(s[1])) {
    const char* home = std::getenv("HOME");
    std::string result = home ? home : "";
    result += '/';
    result += s.substr(2);
    return String(result);
  }
  if (!s.empty() && !IsSeparator(s[0])) {
    char buffer[1024];
    std::string prefix;
    if (::getcwd(buffer, 1023) != nullptr) {
      buffer[1023] = 0;
      prefix = buffer;
      prefix += '/';
    } else {
      prefix = "/";
    }
    return String(prefix + s);
  }
  return text;
}

std::string StripTrailingSeparators(const std::string& s) {
  size_t end = s.size();
  while (end > 0 && IsSeparator(s[end - 1])) --end;
  return s.substr(0, end);
}

size_t LastSeparator(const std::string& s) {
  size_t slash = s.rfind('/');
  size_t back = s.rfind('\\');
  if (slash == std::string::npos) return back;
  if (back == std::string::npos) return slash;
  return slash > back ? slash : back;
}

std::string LastComponent(const String& text) {
  std::string s = StripTrailingSeparators(text.StdString());
  size_t e = LastSeparator(s);
  return e == std::string::npos ? s : s.substr(e + 1);
}

String LowerNormal(const String& text) { return PathText::Normalize(text).ToLower(); }

bool StartsWithSeparator(const String& text) { return !text.IsEmpty() && IsSeparator(text[0]); }

// Every deliverable links paths, so the module pins itself from here: a host
// that unloads it leaves its code mapped.
[[maybe_unused]] const bool kModulePinned = PinRunningModule();

}  // namespace

namespace PathText {

String Normalize(const String& text) {
  if (text.IsEmpty()) return String("/");
  std::string s = text.StdString();
  for (char& c : s)
    if (c == '\\') c = '/';

  size_t end = s.size();
  while (end > 1 && s[end - 1] == '/') --end;
  s.resize(end);

  std::string collapsed;
  size_t start = 0;
  if (s.size() >= 2 && s[0] == '/' && s[1] == '/') {
    collapsed = "//";
    start = 2;
  }
  for (size_t i = start; i < s.size(); ++i) {
    if (s[i] == '/' && !collapsed.empty() && collapsed.back() == '/' && i > start) continue;
    collapsed += s[i];
  }

  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    size_t at = collapsed.find('/', from);
    if (at == std::string::npos) {
      parts.push_back(collapsed.substr(from));
      break;
    }
    parts.push_back(collapsed.substr(from, at - from));
    from = at + 1;
  }

  // Leading empty components form the root; ".." never removes them.
  size_t root = 0;
  while (root < parts.size() && parts[root].empty()) ++root;
  if (root == parts.size()) root = parts.size() > 0 ? parts.size() - 1 : 0;

  size_t p = 0;
  while (p < parts.size()) {
    if (parts[p] == ".." && p > 0) {
      if (p <= root) {
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(p));
        continue;
      }
      if (parts[p - 1] == "..") {
        ++p;
        continue;
      }
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(p - 1),
                  parts.begin() + static_cast<std::ptrdiff_t>(p + 1));
      --p;
      continue;
    }
    ++p;
  }

  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += '/';
    joined += parts[i];
  }
  joined += '/';
  while (joined.size() >= 2 && joined[joined.size() - 1] == '/' && joined[joined.size() - 2] == '/')
    joined.pop_back();
  return String(joined);
}

String EncodeForURL(const String& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path.StdString()) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return String(out);
}

}  // namespace PathText

// ---------------------------------------------------------------------------
// FilePath

FilePath::FilePath(const String& text, bool) : text_(MakeAbsolute(text)) {}

FilePath::FilePath(const char* text, bool) {
  if (text) text_ = MakeAbsolute(String(text));
}

String FilePath::GetPathString() const {
  std::string s = PathText::Normalize(text_).StdString();
  if (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return String(s);
}

String FilePath::GetNativePathString() const { return GetPathString(); }

FolderPath FilePath::GetFolder() const {
  if (IsEmpty()) return FolderPath();
  std::string s = StripTrailingSeparators(text_.StdString());
  size_t e = LastSeparator(s);
  std::string folder;
  if (e == std::string::npos)
    folder = ".";
  else if (e > 0)
    folder = s.substr(0, e);
  else
    folder = "/";
  return FolderPath(String(folder), false);
}

String FilePath::GetFileName() const { return String(LastComponent(text_)); }

String FilePath::GetFileNameWithoutExtension() const {
  std::string name = LastComponent(text_);
  size_t dot = name.rfind('.');
  return String(dot == std::string::npos ? name : name.substr(0, dot));
}

String FilePath::GetExtension() const {
  std::string name = LastComponent(text_);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? String() : String(name.substr(dot + 1));
}

bool FilePath::IsRelative() const { return !text_.IsEmpty() && !StartsWithSeparator(text_); }

String FilePath::GetURLString() const {
  if (IsEmpty()) return String();
  return String("file://") + PathText::EncodeForURL(text_);
}

bool FilePath::operator==(const FilePath& o) const { return LowerNormal(text_) == LowerNormal(o.text_); }
bool FilePath::operator<(const FilePath& o) const { return LowerNormal(text_) < LowerNormal(o.text_); }
bool FilePath::operator<=(const FilePath& o) const { return LowerNormal(text_) <= LowerNormal(o.text_); }

// ---------------------------------------------------------------------------
// FolderPath

FolderPath::FolderPath(const String& text, bool) : text_(MakeAbsolute(text)) {
  if (!text_.Simplified().IsEmpty()) {
    char last = text_[text_.Length() - 1];
    if (!IsSeparator(last)) text_ += String("/");
  }
}

FolderPath::FolderPath(const char* text, bool flag) : FolderPath(text ? String(text) : String(), flag) {}

String FolderPath::GetPathString() const { return PathText::Normalize(text_); }

String FolderPath::GetNativePathString() const { return GetPathString(); }

bool FolderPath::IsRelative() const { return !text_.IsEmpty() && !StartsWithSeparator(text_); }

bool FolderPath::IsRoot() const {
  if (IsEmpty()) return true;
  String n = PathText::Normalize(text_);
  return n == "/" || n == "./";
}

FolderPath FolderPath::GetParentFolder() const {
  if (IsRoot()) return FolderPath();
  return FilePath(text_, false).GetFolder();
}

String FolderPath::GetDisplayName() const {
  if (IsEmpty()) return String();
  if (!IsRoot()) return String(LastComponent(text_));
  if (!StartsWithSeparator(text_)) return String();
  return String("/");
}

String FolderPath::GetNameWithoutExtension() const {
  return FilePath(text_, false).GetFileNameWithoutExtension();
}

FilePath FolderPath::GetFilePath(const String& name) const { return FilePath(text_ + name, false); }

FolderPath FolderPath::GetSubFolder(const String& name) const {
  return FolderPath(text_ + name, IsRelative());
}

bool FolderPath::operator==(const FolderPath& o) const { return LowerNormal(text_) == LowerNormal(o.text_); }
bool FolderPath::operator<(const FolderPath& o) const { return LowerNormal(text_) < LowerNormal(o.text_); }
bool FolderPath::operator<=(const FolderPath& o) const { return LowerNormal(text_) <= LowerNormal(o.text_); }

}  // namespace Util
