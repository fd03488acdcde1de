/*
 * Starts FreeType, hands it out behind one process-wide lock, and shares opened faces by path and
 * index. A startup object forces the library into being, getFace opens a face under the lock, and
 * the deleter closes it under the same lock. The map holds weak pointers, so the holders of the
 * returned pointers decide how long a face lives.
 */
#include "ui/graphics/FreeTypeLibrary.h"

namespace UI {

FTLibraryWrapper::FTLibraryWrapper() { FT_Init_FreeType(&m_library); }

FTLibraryWrapper::~FTLibraryWrapper() {
  if (m_library) FT_Done_FreeType(m_library);
}

Atomic::CriticalSection& getFreeTypeLock() {
  static Atomic::CriticalSection s_lock(String("FreeType Critical Section"));
  return s_lock;
}

Atomic::LockOnAccessInstance<FTLibraryWrapper>& getFreeTypeLibrary() {
  // Made after the lock, so it is released before the lock at exit.
  static Atomic::LockOnAccessInstance<FTLibraryWrapper> s_library(&getFreeTypeLock());
  return s_library;
}

namespace {
// The library starts with the program, before any font exists.
struct FreeTypeStartup {
  FreeTypeStartup() { getFreeTypeLibrary(); }
} s_freeTypeStartup;
}  // namespace

FreeTypeFacePtr FreeTypeFontFaceCache::getFace(const Util::FilePath& path, int faceIndex) {
  Key key{path.GetPathString(), faceIndex};
  auto it = m_faces.find(key);
  if (it != m_faces.end()) {
    // An expired entry falls through, and the newly opened face takes its place.
    if (FreeTypeFacePtr live = it->second.lock()) return live;
  }
  FT_Face face = nullptr;
  FT_Error error;
  {
    auto library = getFreeTypeLibrary().Lock();
    error = FT_New_Face(library->get(), key.path.CStr(), faceIndex, &face);
  }
  if (error || !face) return FreeTypeFacePtr();
  FreeTypeFacePtr holder(new FreeTypeFace(&getFreeTypeLock(), face), &FreeTypeFontFaceCache::face_deleter);
  m_faces[key] = holder;
  return holder;
}

void FreeTypeFontFaceCache::face_deleter(FreeTypeFace* pFace) {
  if (!pFace) return;
  {
    // The accessor reaches into pFace, so its scope has to end before the delete.
    auto face = pFace->Lock();
    if (*face) FT_Done_Face(*face);
  }
  delete pFace;
}

}  // namespace UI
