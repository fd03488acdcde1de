#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Audio {

// The metadata tags and basic audio properties of an audio file as named
// text properties; set properties are written back by Save.
class FileTags {
 public:
  // Kind of an entry that Save writes to the file; other kinds are kept only.
  static constexpr int32_t kWrite = 0;
  static constexpr int32_t kDefaultKind = 2;

  struct Entry {
    String value;
    int32_t kind = kDefaultKind;
  };
  typedef std::map<String, Entry> PropertyMap;

  static const String& Artist();
  static const String& Title();
  static const String& Album();
  static const String& Date();
  static const String& TrackNumber();
  static const String& Genre();
  static const String& Comment();
  static const value_range<int>& ID3v2Versions();

  // Reads the file at once; a file that cannot be read leaves the map empty.
  explicit FileTags(const Util::FilePath& path);
  ~FileTags();

  void SetProperty(const String& key, const String& value, int kind);
  // Versions outside 3 to 4 are ignored.
  void SetID3v2Version(int version);
  // Writes the entries of kind 0; true when the file was saved with all of
  // them. Entries that the file's tag format cannot hold are not written and
  // make the result false; GetRejectedProperties names them (the file is
  // still saved with the others).
  bool Save();
  const std::vector<String>& GetRejectedProperties() const { return rejected_; }

  const PropertyMap& GetProperties() const { return properties_; }
  const Util::FilePath& GetPath() const { return path_; }
  checked_value<int> GetBitRate() const { return bitRate_; }
  checked_value<int> GetSampleRate() const { return sampleRate_; }
  checked_value<int> GetChannelCount() const { return channelCount_; }
  int GetID3v2Version() const { return id3v2Version_; }

 private:
  void Read();

  PropertyMap properties_;
  Util::FilePath path_;
  checked_value<int> bitRate_;
  checked_value<int> sampleRate_;
  checked_value<int> channelCount_;
  int32_t id3v2Version_ = 4;
  std::vector<String> rejected_;
};

}  // namespace Audio
