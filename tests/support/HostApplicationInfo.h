#pragma once

#include <cstddef>

#include "PluginCore/PluginInterface.h"

namespace TestSupport {

// A host callback's answer to kHostApplicationInfo: the name (which must
// outlive the plug-in) and version 1.
template <size_t N>
void AnswerHostApplicationInfo(void* block, const char (&name)[N]) {
  auto* info = static_cast<HostApplicationInfo*>(block);
  info->name = name;
  info->nameLength = N - 1;
  info->version = 1.0f;
}

}  // namespace TestSupport
