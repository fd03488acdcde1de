#pragma once

// What the sound libraries (ALSA and JACK, reached through PortAudio), the
// codec library and the MP3 decoder inside the sound-file library print goes
// to the application's log instead of the terminal.

namespace TavroApp {

struct LibraryLogRouting {
  bool alsa = false;
  bool jack = false;
  bool ffmpeg = false;
  bool mp3 = false;
};

// Installs the libraries' log handlers, once per process (later calls
// answer what the first did). Before the audio devices are listed: their
// listing is what the sound libraries talk about.
LibraryLogRouting routeLibraryLogs();

}  // namespace TavroApp
