#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace AudioEngine {

// The export dialog's settings, handed by value to the project's export.
struct TavroExportState {
  // False: the selected track only.
  bool exportAllTracks = false;
  // Where appendText goes in an all-tracks export: before or after the name.
  bool appendTextBeforeName = false;
  bool ditherEnabled = true;
  // Numbers the file names of an all-tracks export.
  bool writeTrackNumbers = false;
  // The single track's file name with the format's extension, no folder.
  String filename;
  String appendText;
  // Without the dot.
  String extension = String("wav");
  Util::FolderPath savePath;
  // "Support Files" inside the project's "Imported Audio Files".
  Util::FolderPath supportFilesFolder;
  // Hz; 0 until known.
  float sampleRate = 0.0f;
  unsigned bitDepth = 16;
  // kbit/s of the compressed formats.
  unsigned bitRate = 192;
  // 0 "wav", 1 "aiff", 2 "mp3", 3 "m4a".
  unsigned format = 0;
};

// The tag values of one export, handed on by value to the tag task.
struct TavroFileTagState {
  bool allTracks = false;
  String title;
  String artist;
  String album;
  String comment;
  String genre;
  checked_value<unsigned> trackNumber;
  checked_value<unsigned> year;
};

}  // namespace AudioEngine
