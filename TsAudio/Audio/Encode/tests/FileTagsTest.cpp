#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "TsAudio/Audio/Encode/AAC/Encoder.h"
#include "TsAudio/Audio/Encode/FileTags.h"
#include "TsAudio/Audio/Encode/MP3/Encoder.h"
#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "TsAudio/Audio/Encode/tests/CodecTestSupport.h"

using Audio::FileTags;

namespace {

void WriteWav(const std::string& path) {
  Audio::Encode::WAV::Encoder enc(EncodeTest::ToPath(path), EncodeTest::Format(2, 2, 44100, false));
  enc.Open();
  const std::vector<float> in = CodecTest::Music(44100, 2, 44100);
  enc.WriteFloatInterleaved(44100, in.data());
  enc.Close();
}

void WriteMp3(const std::string& path) {
  Audio::Encode::MP3::Encoder enc(EncodeTest::ToPath(path), EncodeTest::Format(2, 4, 44100, true));
  enc.SetVBRMode(0);
  enc.SetBitrate(128);
  enc.Open();
  const std::vector<float> in = CodecTest::Music(44100, 2, 44100);
  enc.WriteFloatInterleaved(44100, in.data());
  enc.Close();
}

void WriteM4a(const std::string& path) {
  Audio::Encode::AAC::Encoder enc(EncodeTest::ToPath(path), EncodeTest::Format(2, 4, 44100, true));
  enc.SetBitrate(128000);
  const std::vector<float> in = CodecTest::Music(44100, 2, 44100);
  enc.WriteFloatInterleaved(44100, in.data());
  enc.Close();
}

void Prepend(const std::string& path, const std::vector<uint8_t>& head) {
  std::vector<uint8_t> bytes = EncodeTest::ReadBytes(path);
  bytes.insert(bytes.begin(), head.begin(), head.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Append(const std::string& path, const std::vector<uint8_t>& tail) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
}

// A version 2.4 tag with one UTF-8 text frame holding the given texts.
std::vector<uint8_t> ID3v24(const char* frame, const std::vector<std::string>& texts) {
  std::vector<uint8_t> body;
  body.push_back(3);  // UTF-8
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) body.push_back(0);
    body.insert(body.end(), texts[i].begin(), texts[i].end());
  }
  auto synchsafe = [](std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 21; s >= 0; s -= 7) b.push_back(uint8_t((v >> s) & 0x7F));
  };
  std::vector<uint8_t> frameBytes(frame, frame + 4);
  synchsafe(frameBytes, uint32_t(body.size()));
  frameBytes.push_back(0);
  frameBytes.push_back(0);
  frameBytes.insert(frameBytes.end(), body.begin(), body.end());
  std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0};
  synchsafe(tag, uint32_t(frameBytes.size()));
  tag.insert(tag.end(), frameBytes.begin(), frameBytes.end());
  return tag;
}

std::vector<uint8_t> ID3v1(const char* title) {
  std::vector<uint8_t> tag(128, 0);
  std::memcpy(tag.data(), "TAG", 3);
  std::memcpy(tag.data() + 3, title, std::strlen(title));
  tag[127] = 255;
  return tag;
}

String Value(const FileTags& tags, const char* key) {
  auto it = tags.GetProperties().find(String(key));
  return it == tags.GetProperties().end() ? String() : it->second.value;
}

}  // namespace

TEST(FileTags, UntaggedWaveGivesAudioPropertiesOnlyAndSavedTagsReadBack) {
  EncodeTest::Scratch scratch;
  const std::string path = scratch.Path("a.wav");
  WriteWav(path);
  {
    FileTags tags(EncodeTest::ToPath(path));
    EXPECT_TRUE(tags.GetProperties().empty());
    EXPECT_EQ(44100, tags.GetSampleRate().value_or(0));
    EXPECT_EQ(2, tags.GetChannelCount().value_or(0));
    EXPECT_EQ(1411, tags.GetBitRate().value_or(0));
    tags.SetProperty(FileTags::Title(), String("Caf\xC3\xA9 \xE2\x80\x93 \xC3\x9C" "ber"), FileTags::kWrite);
    tags.SetProperty(FileTags::Artist(), String("Someone"), FileTags::kWrite);
    // Kept in the map, not written.
    tags.SetProperty(FileTags::Album(), String("Not written"), 1);
    EXPECT_TRUE(tags.Save());
  }
  FileTags back(EncodeTest::ToPath(path));
  EXPECT_STREQ("Caf\xC3\xA9 \xE2\x80\x93 \xC3\x9C" "ber", Value(back, "TITLE").CStr());
  EXPECT_STREQ("Someone", Value(back, "ARTIST").CStr());
  EXPECT_TRUE(Value(back, "ALBUM").IsNull());
  // Still a readable wave file with its audio.
  EXPECT_EQ(44100u * 2, CodecTest::ReadAll(path).size());
}

TEST(FileTags, MP3TextsJoinAndSaveInVersion3WithoutOtherTags) {
  EncodeTest::Scratch scratch;
  const std::string path = scratch.Path("a.mp3");
  WriteMp3(path);
  Prepend(path, ID3v24("TPE1", {"One", "Two"}));
  Append(path, ID3v1("Old title"));
  {
    FileTags tags(EncodeTest::ToPath(path));
    EXPECT_STREQ("One Two", Value(tags, "ARTIST").CStr());
    EXPECT_EQ(44100, tags.GetSampleRate().value_or(0));
    tags.SetProperty(FileTags::Title(), String("New title"), FileTags::kWrite);
    tags.SetProperty(FileTags::TrackNumber(), String("7"), FileTags::kWrite);
    tags.SetID3v2Version(3);
    EXPECT_EQ(3, tags.GetID3v2Version());
    EXPECT_TRUE(tags.Save());
  }
  const std::vector<uint8_t> bytes = EncodeTest::ReadBytes(path);
  ASSERT_GT(bytes.size(), 128u);
  EXPECT_EQ("ID3", std::string(bytes.begin(), bytes.begin() + 3));
  EXPECT_EQ(3, bytes[3]);
  EXPECT_NE("TAG", std::string(bytes.end() - 128, bytes.end() - 125));
  FileTags back(EncodeTest::ToPath(path));
  EXPECT_STREQ("New title", Value(back, "TITLE").CStr());
  EXPECT_STREQ("One Two", Value(back, "ARTIST").CStr());
  EXPECT_STREQ("7", Value(back, "TRACKNUMBER").CStr());
  // The audio is untouched.
  EXPECT_GT(CodecTest::ReadAll(path).size(), 44100u * 2 - 1);
}

TEST(FileTags, TagsTheFormatCannotHoldAreReported) {
  EncodeTest::Scratch scratch;
  const std::string path = scratch.Path("a.m4a");
  WriteM4a(path);
  {
    FileTags tags(EncodeTest::ToPath(path));
    ASSERT_EQ(44100, tags.GetSampleRate().value_or(0));
    tags.SetProperty(FileTags::Title(), String("Kept"), FileTags::kWrite);
    // MP4 holds only its own set of keys.
    tags.SetProperty(String("MASTERING NOTE"), String("Lost"), FileTags::kWrite);
    tags.SetProperty(String("ENGINEER_ID"), String("Lost too"), FileTags::kWrite);
    EXPECT_FALSE(tags.Save());
    EXPECT_EQ(tags.GetRejectedProperties(), (std::vector<String>{String("ENGINEER_ID"), String("MASTERING NOTE")}));
  }
  // The tags it can hold are saved all the same.
  FileTags back(EncodeTest::ToPath(path));
  EXPECT_STREQ("Kept", Value(back, "TITLE").CStr());
  EXPECT_TRUE(Value(back, "MASTERING NOTE").IsNull());

  // A format that holds free keys takes them, and nothing is rejected.
  const std::string wav = scratch.Path("a.wav");
  WriteWav(wav);
  FileTags free(EncodeTest::ToPath(wav));
  free.SetProperty(String("MASTERING NOTE"), String("Held"), FileTags::kWrite);
  EXPECT_TRUE(free.Save());
  EXPECT_TRUE(free.GetRejectedProperties().empty());
  EXPECT_STREQ("Held", Value(FileTags(EncodeTest::ToPath(wav)), "MASTERING NOTE").CStr());
}

TEST(FileTags, VersionOutsideRangeIsIgnored) {
  EncodeTest::Scratch scratch;
  FileTags tags(EncodeTest::ToPath(scratch.Path("none.mp3")));
  for (int v : {2, 5, -1, 0}) {
    tags.SetID3v2Version(v);
    EXPECT_EQ(4, tags.GetID3v2Version()) << v;
  }
  tags.SetID3v2Version(3);
  tags.SetID3v2Version(5);
  EXPECT_EQ(3, tags.GetID3v2Version());
}

TEST(FileTags, MissingAndDamagedFilesReadEmptyAndRefuseToSave) {
  EncodeTest::Scratch scratch;
  const std::string damaged = scratch.Path("bad.wav");
  std::ofstream(damaged, std::ios::binary) << "RIFF\x10\0\0\0WAVEjunkjunk";
  for (const std::string& path : {scratch.Path("missing.mp3"), damaged}) {
    FileTags tags(EncodeTest::ToPath(path));
    EXPECT_TRUE(tags.GetProperties().empty()) << path;
    EXPECT_FALSE(tags.GetSampleRate()) << path;
    tags.SetProperty(FileTags::Title(), String("x"), FileTags::kWrite);
    EXPECT_FALSE(tags.Save()) << path;
  }
}
