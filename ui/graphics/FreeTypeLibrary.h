#pragma once

#include <map>
#include <memory>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/LockOnAccessInstance.h"
#include "TsBase/Util/Path.h"

namespace UI {

// The process's FreeType library: initialised at program start, released at
// exit.
class FTLibraryWrapper : private noncopyable {
 public:
  FTLibraryWrapper();
  virtual ~FTLibraryWrapper();
  FT_Library get() const { return m_library; }

 private:
  FT_Library m_library = nullptr;
};

// The one lock around every FreeType call of the process ("FreeType Critical
// Section"); recursive.
Atomic::CriticalSection& getFreeTypeLock();
Atomic::LockOnAccessInstance<FTLibraryWrapper>& getFreeTypeLibrary();

using FreeTypeFace = Atomic::LockOnAccessInstance<FT_Face>;
using FreeTypeFacePtr = std::shared_ptr<FreeTypeFace>;

// Shares FreeType faces by font file and face index between the fonts of a
// canvas; a face is closed when the last font using it lets go. UI thread.
class FreeTypeFontFaceCache : private noncopyable {
 public:
  FreeTypeFontFaceCache() = default;

  // Empty when the file cannot be opened or has no such face.
  FreeTypeFacePtr getFace(const Util::FilePath& path, int faceIndex);

  static void face_deleter(FreeTypeFace* pFace);

  // Number of keys ever opened (entries stay when their face goes).
  size_t getEntryCount() const { return m_faces.size(); }

 private:
  // Face index first, then the normalised path. Paths are compared exactly:
  // files whose names differ only in letter case are different files here.
  struct Key {
    String path;
    int index;
    bool operator<(const Key& o) const {
      if (index != o.index) return index < o.index;
      return path < o.path;
    }
  };
  std::map<Key, std::weak_ptr<FreeTypeFace>> m_faces;
};

}  // namespace UI
