#include "Vodove/ClipDecoder/ClipDecoder.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "TsBase/Util/SystemInfo.h"

namespace Vodove {

namespace {

constexpr uint32_t kChunkFrames = 8192;
constexpr unsigned kTempNameAttempts = 256;
constexpr uint64_t kMaxBytes = 4294967295ull;

bool IsCompressed(int32_t kind) { return kind != Audio::Decode::FileType::WAV && kind != Audio::Decode::FileType::AIFF; }

}  // namespace

bool SplitStereoPairFits(uint64_t frames, uint32_t bytesPerSample) {
  return frames * bytesPerSample * 2 + 10000 < kMaxBytes;
}

void decodeClip(ErrorTrail& errors, const Util::FilePath& source, const Util::FilePath& partner,
                Util::FilePath& tempPath, int32_t& fileKind, uint32_t& flags, Util::TaskHost* host) {
  bool compressed = false;
  int32_t kind = 0;
  if (!Audio::Decode::ProbeFile(source, &compressed, &kind, true, false)) {
    errors.fail(String("Invalid file"), 3, 0);
    return;
  }
  fileKind = kind;
  const bool split = !partner.IsEmpty();
  if (!split && !(compressed || IsCompressed(kind))) return;

  if (host) {
    host->setStatusText("Decoding file");
    host->setProgress(0);
    if (host->checkpoint()) return;
  }

  std::shared_ptr<Audio::Decode::Stream> left = Audio::Decode::OpenDecoder(source);
  if (!left) {
    errors.fail(String("Invalid file"), 3, 0);
    return;
  }
  Audio::StreamFormat format;
  uint64_t frames = 0;
  try {
    format = left->Sync();
    frames = left->GetLength();
  } catch (const ::Exception::Base&) {
    errors.fail(String("Invalid file"), 3, 0);
    return;
  }
  if (format.numChannels < 1 || format.numChannels > 24) {
    errors.fail(String("Invalid channel count"), 2, 0);
    return;
  }

  std::shared_ptr<Audio::Decode::Stream> right;
  if (split) {
    right = Audio::Decode::OpenDecoder(partner);
    Audio::StreamFormat other;
    uint64_t otherFrames = 0;
    bool opened = right != nullptr;
    if (opened) {
      try {
        other = right->Sync();
        otherFrames = right->GetLength();
      } catch (const ::Exception::Base&) {
        opened = false;
      }
    }
    // A partner that cannot be read is reported like an unreadable source.
    if (!opened || other.numChannels == 0) {
      errors.fail(String("Invalid file"), 3, 0);
      return;
    }
    if (format.numChannels != 1 || other.numChannels != 1) {
      errors.fail(String("Split stereo pair not mono"), 3, 0);
      return;
    }
    if (format.sampleRate != other.sampleRate) {
      errors.fail(String("Split stereo pair sampling rate mismatch"), 3, 0);
      return;
    }
    if (frames != otherFrames) {
      errors.fail(String("Split stereo pair total sample count mismatch"), 3, 0);
      return;
    }
    if (!SplitStereoPairFits(frames, uint32_t(format.bytesPerSample))) {
      errors.fail(String("Split stereo pair is too big. Our limit is ~2GB per channel"), 4, 0);
      return;
    }
    format.numChannels = 2;
    format.channelMask = 0;
  }
  const uint32_t channels = uint32_t(format.numChannels);

  const Util::FilePath wanted =
      Util::Path::GetTempFolder().GetFilePath(source.GetFileNameWithoutExtension() + String(".wav"));
  const Util::FilePath path = CreateExclusiveTempFile(wanted, kTempNameAttempts, nullptr);
  if (path.IsEmpty()) {
    errors.fail(String("Can't create temp file"), 1, 0);
    return;
  }
  tempPath = path;

  std::vector<float> out(size_t(channels) * kChunkFrames, 0.0f);
  std::vector<float> pair(size_t(channels) * kChunkFrames, 0.0f);

  if (uint64_t(channels) * uint64_t(format.bytesPerSample) * frames > kMaxBytes)
    throw Audio::Encode::Exception::EncodeError(String("This file is too large to load"), String("Vodove/ClipDecoder"),
                                                116, -1);

  bool complete = false;
  try {
    Audio::Encode::WAV::Encoder encoder(path, format);
    encoder.Open();
    uint64_t written = 0;
    bool shortRead = false;
    bool failed = false;
    while (!shortRead && !failed && left->GetRemaining() > 0) {
      const uint32_t n = uint32_t(std::min<int64_t>(left->GetRemaining(), kChunkFrames));
      if (!split) {
        uint32_t got = 0;
        left->ReadFloatInterleaved(n, out.data(), &got);
        if (got < n) shortRead = true;
        if (got) encoder.WriteFloatInterleaved(got, out.data());
        written += got;
      } else {
        uint32_t gotL = 0, gotR = 0;
        left->ReadFloatInterleaved(n, pair.data(), &gotL);
        if (gotL < n) {
          errors.fail(String("Split stereo L read error"), 3, 0);
          failed = true;
          break;
        }
        right->ReadFloatInterleaved(n, pair.data() + kChunkFrames, &gotR);
        if (gotR < n) {
          errors.fail(String("Split stereo R read error"), 3, 0);
          failed = true;
          break;
        }
        for (uint32_t f = 0; f < n; ++f) {
          out[2 * f] = pair[f];
          out[2 * f + 1] = pair[kChunkFrames + f];
        }
        encoder.WriteFloatInterleaved(n, out.data());
        written += n;
      }
      if (host) {
        if (frames != 0) host->setProgress(std::min(1.0f, float(double(written) / double(frames))));
        if (host->checkpoint()) {
          failed = true;
          break;
        }
      }
    }
    // A file that holds bytes but decodes to no frame is no track.
    if (!failed && written == 0) {
      errors.fail(String("no audio could be decoded from it"), 3, 0);
      failed = true;
    }
    complete = !failed;
    encoder.Close();
  } catch (const Audio::Decode::Exception::BadFormat& e) {
    // A source that breaks off mid-stream must not pass for a complete file.
    errors.fail(String("Decode error: ") + e.getUserMessage(), 3, 0);
    complete = false;
  } catch (const ::Exception::Base& e) {
    errors.fail(String("Writing temp file: ") + e.getDescription(), 1, 0);
    complete = false;
  }
  if (complete) {
    fileKind = 2;
    if (left->IsTruncated())
      flags |= 1u;
    else if (!split && left->GetRemaining() > 0)
      flags |= 2u;
  }
}

}  // namespace Vodove
