#pragma once

// Stereo 44.1 kHz tone files made by the system's own encoders, chosen by the
// file's extension: "mp3" (constant bit rate), "m4a" (AAC in MP4), "wav", and
// AIFF for anything else; WAV and AIFF hold 16-bit samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TsAudio/Audio/Encode/AAC/Encoder.h"
#include "TsAudio/Audio/Encode/AIFF/Encoder.h"
#include "TsAudio/Audio/Encode/MP3/Encoder.h"
#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "TsBase/Util/Path.h"

namespace tone_file {

struct Tone {
  double leftHz = 440.0;
  double rightHz = 440.0;
  double level = 0.3;
};

// Writes that many frames of the tone, a second at a time; kbps is the MP3 or
// AAC bit rate. Throws what the encoder throws.
inline void encode(const std::string& path, uint32_t frames, unsigned kbps, const Tone& tone = Tone()) {
  constexpr uint32_t kRate = 44100;
  const Util::FilePath file{String(path)};
  const std::string ext = path.substr(path.rfind('.') + 1);
  Audio::StreamFormat format;
  format.numChannels = 2;
  format.sampleRate = kRate;
  format.bytesPerSample = 4;
  format.isFloat = true;
  std::unique_ptr<Audio::Encode::Stream> encoder;
  if (ext == "mp3") {
    auto* mp3 = new Audio::Encode::MP3::Encoder(file, format);
    encoder.reset(mp3);
    mp3->SetVBRMode(0);
    mp3->SetBitrate(kbps);
  } else if (ext == "m4a") {
    auto* aac = new Audio::Encode::AAC::Encoder(file, format);
    encoder.reset(aac);
    aac->SetBitrate(kbps * 1000);
  } else {
    format.bytesPerSample = 2;
    format.isFloat = false;
    if (ext == "wav")
      encoder.reset(new Audio::Encode::WAV::Encoder(file, format));
    else
      encoder.reset(new Audio::Encode::AIFF::Encoder(file, format));
  }
  encoder->Open();
  std::vector<float> block(2 * kRate);
  for (uint32_t at = 0; at < frames; at += kRate) {
    const uint32_t n = std::min(kRate, frames - at);
    for (uint32_t f = 0; f < n; ++f) {
      const double t = double(at + f) / kRate;
      block[2 * f] = float(tone.level * std::sin(2 * M_PI * tone.leftHz * t));
      block[2 * f + 1] = float(tone.level * std::sin(2 * M_PI * tone.rightHz * t));
    }
    encoder->WriteFloatInterleaved(n, block.data());
  }
  encoder->Close();
}

}  // namespace tone_file
