/*
 * Writes one set of tag values into several files, one after another. execute numbers the files
 * and calls tagFile, which gathers the values in a tagger and saves them once at the end. A FileIO
 * exception from there becomes the task's error text and a cancel, while the loop carries on.
 */
#include "app/tasks/files/TagFileTask.h"

#include <cerrno>
#include <utility>

#include "TsAudio/Audio/Encode/FileTags.h"
#include "TsBase/Util/File.h"

namespace Tasks {

namespace {

using Util::Exception::FileIO;

// Entries of this kind are the ones a save writes.
constexpr int kWritten = Audio::FileTags::kWrite;

void setIfGiven(Audio::FileTags& tagger, const String& key, const String& value) {
  if (!value.IsEmpty()) tagger.SetProperty(key, value, kWritten);
}

}  // namespace

TagFileTask::TagFileTask(std::vector<Util::FilePath> files, const AudioEngine::TavroFileTagState& tags)
    : TavroTask(String("Tagging Audio File(s)"), 1.0f), m_files(std::move(files)), m_tags(tags) {
  setProgressText(String("Tagging..."));
}

TagFileTask::~TagFileTask() = default;

void TagFileTask::tagFile(const Util::FilePath& file, unsigned position) const {
  Audio::FileTags tagger(file);
  tagger.SetID3v2Version(3);
  // The shared title is used for a single file only; for a.wav and b.wav the titles become a and
  // b, and m_tags.title is not read.
  if (m_files.size() < 2)
    setIfGiven(tagger, Audio::FileTags::Title(), m_tags.title);
  else
    tagger.SetProperty(Audio::FileTags::Title(), file.GetFileNameWithoutExtension(), kWritten);
  setIfGiven(tagger, Audio::FileTags::Artist(), m_tags.artist);
  setIfGiven(tagger, Audio::FileTags::Album(), m_tags.album);
  setIfGiven(tagger, Audio::FileTags::Comment(), m_tags.comment);
  setIfGiven(tagger, Audio::FileTags::Genre(), m_tags.genre);
  // allTracks wins over a given number: the third file gets 3 even if trackNumber holds 7.
  if (m_tags.allTracks)
    tagger.SetProperty(Audio::FileTags::TrackNumber(), String("%1").Arg(position), kWritten);
  else if (m_tags.trackNumber.valid())
    tagger.SetProperty(Audio::FileTags::TrackNumber(), String("%1").Arg(m_tags.trackNumber.get()), kWritten);
  if (m_tags.year.valid()) tagger.SetProperty(Audio::FileTags::Date(), String("%1").Arg(m_tags.year.get()), kWritten);
  // The tagger reports a failed save, or a value the file's tag kind cannot
  // hold, by its result: either leaves the file untagged as asked.
  if (!tagger.Save()) throw FileIO(String("Tags not saved"), file, FileIO::WriteError, EIO);
}

void TagFileTask::execute() {
  unsigned position = 0;
  for (const Util::FilePath& file : m_files) {
    // Counted before the attempt, so a failed file keeps its number and later ones do not move up.
    ++position;
    try {
      tagFile(file, position);
    } catch (const FileIO&) {
      // Cancelling does not leave the loop, which never asks for the cancelled state.
      setError(String("Failed to tag file %1").Arg(file.GetPathString()), String("Error"));
      cancel();
    }
  }
}

}  // namespace Tasks
