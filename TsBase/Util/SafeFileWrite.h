#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TsBase/Util/Path.h"

namespace Util {
namespace SafeFileWrite {

// The file path names once the links in its last component are followed:
// path itself when it is no link; the file a dangling link would make. Empty,
// with errno ELOOP, for links that go round or too deep.
std::string FollowLinks(const std::string& path);

// Writes path through a temporary file of a unique name in the same folder:
// fill writes the contents to the descriptor and returns false to give up (an
// exception from fill counts as giving up and does not leave). The temporary
// file is synced and renamed over path, then the folder is synced, so a crash
// or a failure leaves either the older file whole or the new one. The file
// being replaced keeps its mode; a new one gets newMode. On failure the
// temporary file is removed and false returned, with errno telling the first
// failure (EIO when fill gave up without one). The temporary file
// ("." + name + "." + 6 characters) is held with an exclusive flock until it
// has the name: one found unlocked belongs to no running writer. A path that
// is a link is written through: the file it names is replaced, in its own
// folder, and the link stays.
bool WriteThrough(const std::string& path, const std::function<bool(int fd)>& fill, mode_t newMode = 0644);

// Removes the temporaries of WriteThrough for path ("." + name + "." + 6
// characters, beside the file it names) that a killed writer left: this user's plain files
// that no running writer holds locked. The count.
unsigned RemoveAbandoned(const std::string& path);

// The name of the file that a temporary of WriteThrough named name is to
// replace ("." + that name + "." + 6 characters); empty for any other name.
// For sweeps of a folder's temporaries through RemoveUnheldFiles.
std::string TemporaryTarget(const std::string& name);

// Makes a new file from path, whose last six characters "XXXXXX" are made
// unique (mkostemp, with flags and O_CLOEXEC), held with an exclusive flock
// from before anything is written into it: a sweep that finds it unlocked
// takes it, so one that a sweep holds or took between its making and the
// lock is made again. The descriptor, with path naming the file; -1 with
// errno on failure (EAGAIN when a sweep took every one made).
int MakeHeld(std::string& path, int flags = 0);

// Removes the entries of folder whose names `matches` takes that are this
// user's plain files (a link is not followed) and that no running program
// holds locked: each goes while held locked here, so no writer takes it
// meanwhile. The count; 0 for a folder that is not there.
unsigned RemoveUnheldFiles(const std::string& folder, const std::function<bool(const std::string& name)>& matches);

// Writes all size bytes to fd, again after an interrupted call. False on any
// other failure.
bool WriteAll(int fd, const void* data, size_t size);

// Writes the bytes to the temporary file path + ".tmp~" and renames it over
// path, so a failed write leaves an older file whole. False on any failure.
bool WriteBytes(const FilePath& path, const std::vector<uint8_t>& bytes);
bool WriteText(const FilePath& path, const std::string& text);

// Keeps a damaged file beside itself as "<name>.damaged-YYYYMMDD-HHMMSS<ext>"
// (numbered on when that is taken), never over another file: moved there, or
// with copy set, copied there with the original left in place. A copy kept
// earlier that holds the same bytes serves again (a moved file then goes):
// one copy for each damage. A path that is a link keeps the file it names,
// beside that file, and the link stays. The name it was kept as; empty when
// it could not be kept.
std::string KeepDamaged(const std::string& path, bool copy);

}  // namespace SafeFileWrite
}  // namespace Util
