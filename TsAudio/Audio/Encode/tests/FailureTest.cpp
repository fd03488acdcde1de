// Failures of the target file and the 32-bit size limit.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "TsAudio/Audio/Encode/AIFF/Encoder.h"
#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "TsAudio/Audio/Encode/tests/EncodeTestSupport.h"

using namespace EncodeTest;
using Audio::Encode::Exception::EncodeError;
using Util::Exception::FileIO;

namespace {

std::unique_ptr<Audio::Encode::Stream> Make(bool aiff, const std::string& path, const Audio::StreamFormat& f) {
  if (aiff) return std::make_unique<Audio::Encode::AIFF::Encoder>(ToPath(path), f);
  return std::make_unique<Audio::Encode::WAV::Encoder>(ToPath(path), f);
}

}  // namespace

TEST(EncoderFailures, HeaderThatCannotBeWrittenIsReported) {
  for (int aiff = 0; aiff < 2; ++aiff) {
    SCOPED_TRACE(aiff ? "AIFF" : "WAV");
    auto e = Make(aiff, "/dev/full", Format(2, 2, 44100, false));
    try {
      e->Open();
      ADD_FAILURE() << "a header written to a full device was reported as written";
    } catch (const FileIO& err) {
      EXPECT_EQ(err.GetKind(), FileIO::WriteError);
    }
  }
}

TEST(EncoderFailures, TargetThatCannotBeOpenedIsReported) {
  Scratch s;
  const std::string readOnly = s.Path("ro.wav");
  { std::ofstream(readOnly) << "x"; }
  chmod(readOnly.c_str(), 0444);
  const std::string paths[] = {s.Path("missing/folder/a.wav"), readOnly};
  for (const auto& path : paths) {
    if (path == readOnly && geteuid() == 0) continue;  // permissions do not bind the superuser
    for (int aiff = 0; aiff < 2; ++aiff) {
      SCOPED_TRACE(path);
      auto e = Make(aiff, path, Format(1, 2, 44100, false));
      try {
        e->Open();
        ADD_FAILURE() << "opening was reported as a success";
      } catch (const FileIO& err) {
        EXPECT_EQ(err.GetKind(), FileIO::OpenError);
      }
    }
  }
}

struct LimitCase {
  const char* what;
  Audio::StreamFormat format;
  std::function<void(Audio::Encode::Stream&, const uint8_t*)> write;
};

// Writes whose sizes do not fit 32-bit size fields are refused before
// anything is written or allocated; the file stays valid and usable.
TEST(EncoderFailures, WritesPastTheSizeLimitAreRefusedNotWrapped) {
  static const uint8_t block[64] = {};
  const LimitCase cases[] = {
      {"raw 4 GiB minus 4", Format(1, 4, 44100, false),
       [](Audio::Encode::Stream& e, const uint8_t* p) { e.WriteRawInterleaved(0x3FFFFFFFu, p); }},
      {"raw exactly 4 GiB", Format(2, 2, 44100, false),
       [](Audio::Encode::Stream& e, const uint8_t* p) { e.WriteRawInterleaved(0x40000000u, p); }},
      {"product past 32 bits", Format(2, 4, 44100, false),
       [](Audio::Encode::Stream& e, const uint8_t* p) { e.WriteRawInterleaved(0x80000000u, p); }},
      {"interleaved floats", Format(2, 2, 44100, false),
       [](Audio::Encode::Stream& e, const uint8_t* p) {
         e.WriteFloatInterleaved(0x40000000u, reinterpret_cast<const float*>(p));
       }},
      {"planar floats", Format(2, 4, 44100, true),
       [](Audio::Encode::Stream& e, const uint8_t* p) {
         const float* planar[2] = {reinterpret_cast<const float*>(p), reinterpret_cast<const float*>(p)};
         e.WriteFloat(0x20000000u, planar);
       }},
      {"chunk", Format(2, 2, 44100, false),
       [](Audio::Encode::Stream& e, const uint8_t* p) { e.WriteChunk(0x62657874u, p, 0xFFFFFFF0u); }},
      {"application chunk", Format(2, 2, 44100, false),
       [](Audio::Encode::Stream& e, const uint8_t* p) { e.WriteApplicationChunk(0x61626364u, p, 0xFFFFFFF0u); }},
  };
  Scratch s;
  for (const auto& c : cases) {
    for (int aiff = 0; aiff < 2; ++aiff) {
      SCOPED_TRACE(testing::Message() << c.what << (aiff ? " AIFF" : " WAV"));
      const std::string path = s.Path(aiff ? "big.aif" : "big.wav");
      auto e = Make(aiff, path, c.format);
      e->Open();
      EXPECT_THROW(c.write(*e, block), EncodeError);
      const float x[16] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                           0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
      EXPECT_NO_THROW(e->WriteFloatInterleaved(2, x));
      e->Close();
      EXPECT_EQ(Capture("sox --i -s '" + path + "'"), "2\n");
    }
  }
}

TEST(EncoderFailures, DestructorClosesAndPatchesAnOpenFile) {
  Scratch s;
  for (int aiff = 0; aiff < 2; ++aiff) {
    const std::string path = s.Path(aiff ? "d.aif" : "d.wav");
    {
      auto e = Make(aiff, path, Format(1, 2, 8000, false));
      e->Open();
      const float x[3] = {0.1f, 0.2f, 0.3f};
      e->WriteFloatInterleaved(3, x);
    }
    EXPECT_EQ(Capture("sox --i -s '" + path + "'"), "3\n") << path;
  }
}
