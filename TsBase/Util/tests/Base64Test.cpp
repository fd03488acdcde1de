/*
 * Checks Base64 coding against known pairs, by round trip and on malformed text, then a 16-bit
 * checksum fed as a block and byte by byte. Decoding cases that go through the helper start from a
 * stale byte, so they also show that old contents are dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TsBase/Util/Base64.h"

using Bytes = std::vector<uint8_t>;

namespace {
Bytes Decode(const char* text) {
  Bytes out = {0xEE};  // the result replaces earlier contents
  Util::Base64Decode(String(text), out);
  return out;
}
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
}  // namespace

TEST(Base64, RfcVectorsEncodeAndDecode) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, coded] : vectors) {
    const std::string p(plain);
    String text = Util::Base64Encode(static_cast<unsigned>(p.size()), p.data());
    EXPECT_EQ(text, String(coded));
    EXPECT_EQ(Decode(coded), B(p)) << coded;
  }
}

TEST(Base64, EmptyInputs) {
  const String viaPointer = Util::Base64Encode(0u, nullptr);
  EXPECT_FALSE(viaPointer.IsNull());
  EXPECT_TRUE(viaPointer.IsEmpty());
  // The vector form gives a null String for no bytes, while the pointer form above gives an empty
  // one that is not null.
  EXPECT_TRUE(Util::Base64Encode(Bytes()).IsNull());
  EXPECT_TRUE(Decode("").empty());
  Bytes out = {1};
  Util::Base64Decode(String(), out);
  EXPECT_TRUE(out.empty());
}

TEST(Base64, AllByteValuesRoundTrip) {
  for (size_t n : {1u, 2u, 3u, 255u, 256u, 257u}) {
    Bytes b(n);
    // 7 is odd, so 256 successive values of i * 7 + 3 take every byte value once.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    const String text = Util::Base64Encode(b);
    // Four characters for each started group of three bytes: 256 bytes make 86 groups, 344
    // characters.
    EXPECT_EQ(text.Length(), (n + 2) / 3 * 4);
    Bytes back;
    Util::Base64Decode(text, back);
    EXPECT_EQ(back, b);
  }
}

TEST(Base64, LenientDecoding) {
  // The literal with \x80 is split because the F after it would be read as another hex digit. In
  // "Zm9vYmE==" the last group carries two bytes, and the second pad takes one away.
  const std::pair<const char*, std::string> cases[] = {
      {"Zm9v\nYmFy", "foobar"},
      {"  Zm9vYmFy \r\n", "foobar"},
      {"Zm9v-_Ym\x80" "Fy", "foobar"},
      // Unpadded or short-padded last groups keep every byte they carry.
      {"Zm9vYg", "foob"},
      {"Zm9vYmE", "fooba"},
      {"Zm9vYg=", "foob"},
      {"Zm9vYg==", "foob"},
      {"Zg", "f"},
      // One stray character carries no byte.
      {"Zm9vY", "foo"},
      // Surplus pad characters shorten the last group.
      {"Zm9vYmE==", "foob"},
      {"Zm9v====", "foo"},
      // A pad followed by more data has no effect.
      {"Zm9v=Zm9v", "foofoo"},
      {"====", ""},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(Decode(text), B(plain)) << text;
}

TEST(Crc16, ArcCheckValue) {
  const char digits[] = "123456789";
  uint16_t block = 0;
  Util::Crc16Update(block, digits, 9);
  EXPECT_EQ(block, 0xBB3D);
  uint16_t single = 0;
  // The running checksum lives in the first argument, so feeding pieces must equal feeding the
  // whole.
  for (int i = 0; i < 9; ++i) Util::Crc16Update(single, static_cast<uint8_t>(digits[i]));
  EXPECT_EQ(single, block);
  uint16_t untouched = 0x1234;
  Util::Crc16Update(untouched, digits, 0);
  EXPECT_EQ(untouched, 0x1234);
}
