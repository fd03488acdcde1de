#pragma once

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Util {

// Creates and opens a new file named from the template ("tmp" by default)
// with a random number before its extension, in folder (the temporary
// folder by default). An existing file is never opened or overwritten.
// Throws Util::Exception::FileIO.
File CreateTemporaryFile(File::OpenFlags mode, checked_value<String> nameTemplate = checked_value<String>(),
                         checked_value<FolderPath> folder = checked_value<FolderPath>(),
                         checked_value<unsigned> maxAttempts = checked_value<unsigned>());

// Opens the first path from generator that can be created exclusively. An
// unset maximum still stops after kMaxUniqueFileAttempts names.
File CreateUniqueFile(File::OpenFlags mode, checked_value<unsigned> maxAttempts,
                      boost::function<FilePath()> generator);

constexpr unsigned kMaxUniqueFileAttempts = 100000;

}  // namespace Util
