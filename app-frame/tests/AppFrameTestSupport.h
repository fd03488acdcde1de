#pragma once

#include <string>

namespace AppFrameTest {

// A scratch folder of this test program, removed when it ends. The
// program's XDG folders (configuration, state, cache, runtime) point into it,
// so tests never touch the user's own preferences or reports.
const std::string& scratchFolder();

// An empty folder inside the scratch folder (emptied when it exists).
std::string makeFolder(const std::string& name);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);

}  // namespace AppFrameTest
