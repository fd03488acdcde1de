#include "TsAudio/Audio/Encode/FileTags.h"

#include <taglib/fileref.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

namespace Audio {

namespace {

String ToText(const TagLib::String& s) { return String(s.to8Bit(true)); }

TagLib::String FromText(const String& s) { return TagLib::String(s.StdString(), TagLib::String::UTF8); }

void AddProperties(FileTags::PropertyMap& into, const TagLib::PropertyMap& map) {
  for (TagLib::PropertyMap::ConstIterator it = map.begin(); it != map.end(); ++it) {
    const String key = ToText(it->first).ToUpper();
    FileTags::Entry entry;
    entry.value = ToText(it->second.toString(" "));
    entry.kind = FileTags::kWrite;
    into[key] = entry;
  }
}

}  // namespace

const String& FileTags::Artist() {
  static const String s("ARTIST");
  return s;
}
const String& FileTags::Title() {
  static const String s("TITLE");
  return s;
}
const String& FileTags::Album() {
  static const String s("ALBUM");
  return s;
}
const String& FileTags::Date() {
  static const String s("DATE");
  return s;
}
const String& FileTags::TrackNumber() {
  static const String s("TRACKNUMBER");
  return s;
}
const String& FileTags::Genre() {
  static const String s("GENRE");
  return s;
}
const String& FileTags::Comment() {
  static const String s("COMMENT");
  return s;
}
const value_range<int>& FileTags::ID3v2Versions() {
  static const value_range<int> r(3, 4);
  return r;
}

FileTags::FileTags(const Util::FilePath& path) : path_(path) {
  try {
    Read();
  } catch (...) {
    properties_.clear();
  }
}

FileTags::~FileTags() = default;

void FileTags::Read() {
  const std::string name = path_.GetPathString().StdString();
  TagLib::FileRef ref(name.c_str(), true, TagLib::AudioProperties::Average);
  if (ref.isNull()) return;
  if (ref.tag() && !ref.tag()->isEmpty()) AddProperties(properties_, ref.file()->properties());
  if (const TagLib::AudioProperties* audio = ref.audioProperties()) {
    if (audio->bitrate() != 0) bitRate_ = audio->bitrate();
    if (audio->sampleRate() != 0) sampleRate_ = audio->sampleRate();
    if (audio->channels() != 0) channelCount_ = audio->channels();
  }
  if (dynamic_cast<TagLib::RIFF::WAV::File*>(ref.file())) {
    TagLib::RIFF::WAV::File wav(name.c_str(), true, TagLib::AudioProperties::Average);
    if (wav.isValid() && wav.hasInfoTag() && wav.InfoTag()) AddProperties(properties_, wav.InfoTag()->properties());
  }
}

void FileTags::SetProperty(const String& key, const String& value, int kind) {
  Entry& entry = properties_[key];
  entry.value = value;
  entry.kind = kind;
}

void FileTags::SetID3v2Version(int version) {
  if (ID3v2Versions().Contains(version)) id3v2Version_ = version;
}

bool FileTags::Save() {
  rejected_.clear();
  try {
    const std::string name = path_.GetPathString().StdString();
    TagLib::FileRef ref(name.c_str(), true, TagLib::AudioProperties::Average);
    if (ref.isNull() || !ref.file() || !ref.tag()) return false;
    // A file whose audio cannot be read is damaged: writing into it could only
    // make it worse.
    if (!ref.audioProperties() || ref.audioProperties()->sampleRate() == 0) return false;
    TagLib::PropertyMap map = ref.file()->properties();
    for (const auto& p : properties_) {
      if (p.second.kind != kWrite) continue;
      map.replace(FromText(p.first), TagLib::StringList(FromText(p.second.value)));
    }
    // What the file's tag format cannot hold comes back from setProperties.
    const TagLib::PropertyMap refused = ref.file()->setProperties(map);
    for (const auto& p : properties_) {
      if (p.second.kind != kWrite) continue;
      if (refused.contains(FromText(p.first).upper())) rejected_.push_back(p.first);
    }
    bool saved;
    if (TagLib::MPEG::File* mpeg = dynamic_cast<TagLib::MPEG::File*>(ref.file())) {
      saved = mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                         id3v2Version_ == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
    } else {
      saved = ref.save();
    }
    return saved && rejected_.empty();
  } catch (...) {
    return false;
  }
}

}  // namespace Audio
