/*
 * Holds three process-wide test hooks, each a callable paired with an atomic flag that tells
 * whether the callable is non-empty. Arming stores the callable first and the flag after it, so a
 * query that sees the flag set also finds the callable in place. While the flag is down, a query
 * leaves the callable alone. The scoped types arm on construction and clear on destruction without
 * restoring what was armed before, so when an inner one ends, the outer one's answer is gone too.
 */
#include "TsBase/Util/FileFaults.h"

#include <unistd.h>

#include <atomic>
#include <string>
#include <utility>

namespace Util {
namespace FileFaults {

namespace {

std::atomic<bool> gArmed{false};
std::atomic<bool> gFoldersArmed{false};
std::atomic<bool> gMadeArmed{false};

// A function-local static is constructed at first use, so arming does not depend on the order in
// which other files' statics start.
Answer& answer() {
  static Answer armed;
  return armed;
}

Answer& folderAnswer() {
  static Answer armed;
  return armed;
}

Made& madeHook() {
  static Made armed;
  return armed;
}

void armMade(Made given) {
  madeHook() = std::move(given);
  gMadeArmed.store(static_cast<bool>(madeHook()));
}

Answer under(const std::string& folder, int error) {
  // Both values are captured by copy because the answer outlives the call. The match is on text
  // alone: "/tmp/a" covers "/tmp/a/f" and also "/tmp/ab".
  return [folder, error](const std::string& path) { return path.compare(0, folder.size(), folder) == 0 ? error : 0; };
}

}  // namespace

void Arm(Answer given) {
  answer() = std::move(given);
  gArmed.store(static_cast<bool>(answer()));
}

void Disarm() { Arm(Answer()); }

int ForPath(const std::string& path) {
  if (!gArmed.load(std::memory_order_acquire)) return 0;
  return answer()(path);
}

int ForDescriptor(int fd) {
  if (!gArmed.load(std::memory_order_acquire)) return 0;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[4096];
  // readlink adds no terminator, so the string is built from the returned length; a descriptor
  // that cannot be resolved gets no fault.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return 0;
  return answer()(std::string(target, static_cast<size_t>(n)));
}

Scoped::Scoped(const std::string& folder, int error) { Arm(under(folder, error)); }

Scoped::Scoped(Answer given) { Arm(std::move(given)); }

Scoped::~Scoped() { Disarm(); }

void ArmFolders(Answer given) {
  folderAnswer() = std::move(given);
  gFoldersArmed.store(static_cast<bool>(folderAnswer()));
}

int ForFolder(const std::string& path) {
  if (!gFoldersArmed.load(std::memory_order_acquire)) return 0;
  return folderAnswer()(path);
}

ScopedFolders::ScopedFolders(const std::string& folder, int error) { ArmFolders(under(folder, error)); }

ScopedFolders::~ScopedFolders() { ArmFolders(Answer()); }

void NoteMade(const std::string& path) {
  if (gMadeArmed.load(std::memory_order_acquire)) madeHook()(path);
}

ScopedMade::ScopedMade(Made made) { armMade(std::move(made)); }

ScopedMade::~ScopedMade() { armMade(Made()); }

}  // namespace FileFaults
}  // namespace Util
