#pragma once

#include "TsBase/Util/String.h"

namespace UIControllers {

// A name the file system takes as one path component: not empty, not "." or
// "..", and without '/' or NUL.
inline bool isUsableFileName(const String& name) {
  if (name.IsEmpty() || name == "." || name == "..") return false;
  for (unsigned i = 0; i < name.Length(); ++i)
    if (name[i] == '/' || name[i] == '\0') return false;
  return true;
}

}  // namespace UIControllers
