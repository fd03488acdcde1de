#pragma once

#include "TsBase/Util/String.h"

namespace Util {

class FolderPath;

// An absolute file path. The text is stored as made (home-expanded and made
// absolute); queries work on a normal form in which '\' reads as '/',
// repeated and trailing separators go and ".." removes the component before
// it (never climbing above the root).
class FilePath {
 public:
  FilePath() = default;
  explicit FilePath(const String& text, bool flag = false);
  explicit FilePath(const char* text, bool flag = false);

  String GetPathString() const;
  String GetNativePathString() const;
  FolderPath GetFolder() const;
  String GetFileName() const;
  String GetFileNameWithoutExtension() const;
  String GetExtension() const;
  bool IsEmpty() const { return text_.IsEmpty(); }
  bool IsRelative() const;
  String GetURLString() const;
  // The text as stored, not normalised.
  const String& GetRawString() const { return text_; }

  bool operator==(const FilePath& o) const;
  bool operator!=(const FilePath& o) const { return !(*this == o); }
  bool operator<(const FilePath& o) const;
  bool operator<=(const FilePath& o) const;

 private:
  String text_;
};

// An absolute folder path; a non-empty text always ends in a separator.
class FolderPath {
 public:
  FolderPath() = default;
  explicit FolderPath(const String& text, bool flag = false);
  explicit FolderPath(const char* text, bool flag = false);

  String GetPathString() const;
  String GetNativePathString() const;
  bool IsEmpty() const { return text_.IsEmpty(); }
  bool IsRelative() const;
  bool IsRoot() const;
  FolderPath GetParentFolder() const;
  String GetDisplayName() const;
  String GetNameWithoutExtension() const;
  FilePath GetFilePath(const String& name) const;
  FolderPath GetSubFolder(const String& name) const;
  const String& GetRawString() const { return text_; }

  bool operator==(const FolderPath& o) const;
  bool operator!=(const FolderPath& o) const { return !(*this == o); }
  bool operator<(const FolderPath& o) const;
  bool operator<=(const FolderPath& o) const;

 private:
  String text_;
};

namespace PathText {
// The normal form of a path text; always ends in exactly one '/'.
String Normalize(const String& text);
// Percent-encodes a path for a "file://" URL ('/' and unreserved bytes stay).
String EncodeForURL(const String& path);
}  // namespace PathText

}  // namespace Util
