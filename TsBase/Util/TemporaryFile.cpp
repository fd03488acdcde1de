/*
 * Builds a temporary file name by splitting the template into the part before its extension and
 * the extension, then lets a generator put a random number between them. CreateUniqueFile asks the
 * generator for one path per attempt and lets the exclusive create decide whether the name is
 * free, so there is no gap between a check and the creation.
 */
#include "TsBase/Util/TemporaryFile.h"

#include <cerrno>
#include <memory>
#include <random>

#include "TsBase/Util/SystemInfo.h"

namespace Util {

namespace {

const char* const kSource = "TsBase/Util/TemporaryFile";

// Proposes prefix + a number from 0 to 32767 + suffix.
class RandomFilenameGenerator {
 public:
  RandomFilenameGenerator(const String& prefix, const String& suffix)
      : prefix_(prefix), suffix_(suffix), random_(std::random_device{}()) {}
  FilePath operator()() {
    std::uniform_int_distribution<int> next(0, 32767);
    // Joined directly: a '%' in the folder must not be read as a placeholder.
    return FilePath(prefix_ + String("%1").Arg(next(random_)) + suffix_, false);
  }

 private:
  String prefix_;
  String suffix_;
  std::mt19937 random_;
};

}  // namespace

File CreateUniqueFile(File::OpenFlags mode, checked_value<unsigned> maxAttempts,
                      boost::function<FilePath()> generator) {
  const unsigned limit = maxAttempts.valid() ? maxAttempts.get() : kMaxUniqueFileAttempts;
  // The draws are independent, so a name may come up twice and still cost an attempt. A maximum of
  // 0 tries nothing and goes straight to the final throw.
  for (unsigned attempt = 0; attempt < limit; ++attempt) {
    FilePath path = generator();
    File file(path);
    try {
      file.Open(mode | File::OpenFlags::CreateNew);
      return file;
    } catch (const Exception::FileIO& e) {
      // Only a name that already exists leads to another attempt; any other error ends the search
      // with the path that failed.
      if (e.GetErrorNumber() == EEXIST) continue;
      throw Exception::FileIO(String("Error creating a temporary file"), path, Exception::FileIO::OpenError, 0)
          .At(String(kSource), __LINE__);
    }
  }
  throw Exception::FileIO(String("Could not open a temporary file"), 1).At(String(kSource), __LINE__);
}

File CreateTemporaryFile(File::OpenFlags mode, checked_value<String> nameTemplate, checked_value<FolderPath> folder,
                         checked_value<unsigned> maxAttempts) {
  const FolderPath where = folder.valid() ? folder.get() : Path::GetTempFolder();
  const String name = nameTemplate.valid() ? nameTemplate.get() : String("tmp");
  const FilePath t = where.GetFilePath(name);
  const String prefix = t.GetFolder().GetPathString() + String("/") + t.GetFileNameWithoutExtension();
  const String extension = t.GetExtension();
  // The dot is added back only when there is an extension: "a.wav" can become "a123.wav", and
  // "tmp" can become "tmp123".
  const String suffix = extension.IsEmpty() ? String() : String(".") + extension;
  return CreateUniqueFile(mode, maxAttempts, RandomFilenameGenerator(prefix, suffix));
}

}  // namespace Util
