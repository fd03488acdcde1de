#pragma once

#include <functional>
#include <string>

namespace Util {
namespace FileFaults {

// A stand-in for a failing disk, for tests: the armed answer gives the error
// number (ENOSPC, EROFS, ...) that a write to the file at a path fails with,
// or 0 to let it through. The writers of the file layer (File::Write,
// File::Copy, SafeFileWrite) ask it before each write; nothing is armed in
// the program, and then the check is one atomic load.
using Answer = std::function<int(const std::string& path)>;

// Arms answer (an empty one disarms). Not for use while writers run on
// other threads.
void Arm(Answer answer);
void Disarm();

// The error number a write to the open descriptor fd must fail with, or 0.
int ForDescriptor(int fd);
// The same for a path.
int ForPath(const std::string& path);

// Arms answer for its own life: every write under folder (a path prefix)
// fails with error.
class Scoped {
 public:
  Scoped(const std::string& folder, int error);
  explicit Scoped(Answer answer);
  ~Scoped();
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
};

// The same for the folders the folder layer makes (Dir::Create), armed on
// their own: a disk may refuse new folders, new files, or (read-only, full)
// both. ForFolder gives the error number that making the folder at path
// must fail with, or 0.
void ArmFolders(Answer answer);
int ForFolder(const std::string& path);

// Arms the folder answer for its own life: every folder made under folder
// (a path prefix) fails with error.
class ScopedFolders {
 public:
  ScopedFolders(const std::string& folder, int error);
  ~ScopedFolders();
  ScopedFolders(const ScopedFolders&) = delete;
  ScopedFolders& operator=(const ScopedFolders&) = delete;
};

// Called with the path of each file that SafeFileWrite::MakeHeld made,
// before it is locked: a test sweeps there, as another program may at that
// moment. Armed for the life of a ScopedMade; NoteMade calls it.
using Made = std::function<void(const std::string& path)>;
void NoteMade(const std::string& path);

class ScopedMade {
 public:
  explicit ScopedMade(Made made);
  ~ScopedMade();
  ScopedMade(const ScopedMade&) = delete;
  ScopedMade& operator=(const ScopedMade&) = delete;
};

}  // namespace FileFaults
}  // namespace Util
