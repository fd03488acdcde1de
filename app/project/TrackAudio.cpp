#include "app/project/TrackAudio.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsBase/Util/CheckedMath.h"

namespace TavroApp {

namespace {

// A plain object, not a typed entry: the window-state reader skips it.
const char* const kTrackAudioKey = "Track Audio";
const char* const kChannelsKey = "Channels";
const char* const kFramesKey = "Frames";
const char* const kRateKey = "Sample Rate";
// What a recorded number may be.
constexpr unsigned kMostChannels = 256;
constexpr uint64_t kMostFrames = uint64_t(1) << 40;

bool isTrackAudio(const TrackAudio& audio) {
  return audio.channels >= 1 && audio.channels <= kMostChannels && audio.frames <= kMostFrames &&
         std::isfinite(audio.rate) && Util::isValidSampleRate(audio.rate);
}

String channelsWord(unsigned channels) {
  return channels == 1 ? String("mono") : channels == 2 ? String("stereo") : String("%1 channels").Arg(channels);
}

String seconds(const TrackAudio& audio, int decimals) {
  return String("%1 s").Arg(double(audio.frames) / audio.rate, decimals, 'f');
}

String rateText(double rate) { return String("%1 Hz").Arg(rate, rate == std::floor(rate) ? 0 : 2, 'f'); }

}  // namespace

Json::Value withTrackAudio(const Json::Value& uiState, const TrackAudio& audio) {
  Json::Value out = uiState.isObject() ? uiState : Json::Value(Json::objectValue);
  Json::Value facts(Json::objectValue);
  facts[kChannelsKey] = Json::Value(audio.channels);
  facts[kFramesKey] = Json::Value(Json::UInt64(audio.frames));
  facts[kRateKey] = Json::Value(audio.rate);
  out[kTrackAudioKey] = facts;
  return out;
}

checked_value<TrackAudio> trackAudioOf(const Json::Value& uiState) {
  if (!uiState.isObject() || !uiState.isMember(kTrackAudioKey)) return checked_value<TrackAudio>();
  const Json::Value& facts = uiState[kTrackAudioKey];
  if (!facts.isObject()) return checked_value<TrackAudio>();
  const Json::Value& channels = facts[kChannelsKey];
  const Json::Value& frames = facts[kFramesKey];
  const Json::Value& rate = facts[kRateKey];
  // isUInt and isUInt64 hold only for whole numbers within range.
  if (!channels.isUInt() || !frames.isUInt64() || !rate.isNumeric()) return checked_value<TrackAudio>();
  TrackAudio audio;
  audio.channels = channels.asUInt();
  audio.frames = frames.asUInt64();
  audio.rate = rate.asDouble();
  if (!isTrackAudio(audio)) return checked_value<TrackAudio>();
  return checked_value<TrackAudio>(audio);
}

checked_value<TrackAudio> trackAudioOfFile(const Util::FilePath& file) {
  try {
    const std::shared_ptr<Audio::Decode::Stream> decoder = Audio::Decode::OpenDecoder(file);
    if (!decoder) return checked_value<TrackAudio>();
    const Audio::StreamFormat format = decoder->Sync();
    if (format.numChannels <= 0) return checked_value<TrackAudio>();
    TrackAudio audio;
    audio.channels = unsigned(format.numChannels);
    audio.frames = decoder->GetLength();
    audio.rate = double(format.sampleRate);
    if (!isTrackAudio(audio)) return checked_value<TrackAudio>();
    return checked_value<TrackAudio>(audio);
  } catch (...) {
    return checked_value<TrackAudio>();
  }
}

checked_value<TrackAudio> trackAudioOfFile(const Util::FilePath& file, const TrackAudio& held) {
  const checked_value<TrackAudio> stated = trackAudioOfFile(file);
  if (!stated.valid() || stated.get().frames == held.frames) return stated;
  try {
    const std::shared_ptr<Audio::Decode::Stream> decoder = Audio::Decode::OpenDecoder(file);
    if (!decoder) return stated;
    const Audio::StreamFormat format = decoder->Sync();
    if (format.numChannels <= 0 || unsigned(format.numChannels) != stated.get().channels) return stated;
    constexpr uint32_t kBlock = 16384;
    std::vector<float> block(size_t(kBlock) * unsigned(format.numChannels));
    uint64_t counted = 0;
    for (;;) {
      uint32_t read = 0;
      decoder->ReadFloatInterleaved(kBlock, block.data(), &read);
      if (read == 0 || read > kBlock) break;
      counted += read;
      if (counted > kMostFrames) return stated;
    }
    TrackAudio audio = stated.get();
    audio.frames = counted;
    return checked_value<TrackAudio>(audio);
  } catch (...) {
    return stated;
  }
}

std::vector<String> trackAudioDifferences(const TrackAudio& file, const TrackAudio& track) {
  std::vector<String> out;
  if (file.channels != track.channels) {
    if (file.channels <= 2 && track.channels <= 2)
      out.push_back(String("it is %1, where the track is %2")
                        .Arg(channelsWord(file.channels))
                        .Arg(channelsWord(track.channels)));
    else
      out.push_back(String("it has %1, where the track has %2")
                        .Arg(file.channels == 1 ? String("1 channel") : String("%1 channels").Arg(file.channels))
                        .Arg(String("%1").Arg(track.channels)));
  }
  // At one rate the frames tell; across rates the lengths may differ by a
  // frame of the coarser one.
  const bool sameRate = file.rate == track.rate;
  const double apart = std::fabs(double(file.frames) / file.rate - double(track.frames) / track.rate);
  const bool longer = sameRate ? file.frames != track.frames : apart > 1.0 / std::min(file.rate, track.rate);
  if (longer) {
    int decimals = 1;
    while (decimals < 3 && seconds(file, decimals) == seconds(track, decimals)) ++decimals;
    if (seconds(file, decimals) == seconds(track, decimals))
      out.push_back(String("it holds %1 frames, where the track holds %2")
                        .Arg((unsigned long long)file.frames)
                        .Arg((unsigned long long)track.frames));
    else
      out.push_back(String("it lasts %1, where the track lasts %2")
                        .Arg(seconds(file, decimals))
                        .Arg(seconds(track, decimals)));
  }
  if (!sameRate)
    out.push_back(String("its sample rate is %1, where the track's is %2")
                      .Arg(rateText(file.rate))
                      .Arg(rateText(track.rate)));
  return out;
}

}  // namespace TavroApp
