#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "TsBase/Util/ByteStream.h"

using Util::ByteStream;
using Util::DataStream;
using Bytes = std::vector<uint8_t>;

namespace {

// Runs f and returns the message of the DataStreamIO it raises ("" if none).
template <typename F>
std::string StreamError(F&& f) {
  try {
    f();
  } catch (const Util::Exception::DataStreamIO& e) {
    EXPECT_EQ(e.File(), String("TsBase/Util/ByteStream"));
    return e.Message().StdString();
  }
  return "";
}

}  // namespace

TEST(ByteStreamLayout, IntegersFollowByteOrder) {
  struct Case {
    int order;
    Bytes expected;
  };
  const Case cases[] = {{0, {1, 0, 0, 0}}, {1, {1, 0, 0, 0}}, {2, {0, 0, 0, 1}}, {7, {0, 0, 0, 1}}};
  for (const Case& c : cases) {
    ByteStream s;
    s.SetByteOrder(c.order);
    s.Write(1);
    EXPECT_EQ(s.GetBuffer(), c.expected) << "order " << c.order;
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInt(), 1);
  }
}

TEST(ByteStreamLayout, EightByteTypesUseAllBytes) {
  ByteStream s;
  s.SetByteOrder(DataStream::BigEndian);
  s.Write(-2L);
  s.Write(static_cast<unsigned long>(1ull << 32));
  s.Write(-2LL);
  s.Write(static_cast<unsigned long long>(1ull << 32));
  const Bytes neg2 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
  const Bytes big = {0, 0, 0, 1, 0, 0, 0, 0};
  Bytes expected;
  for (const Bytes* b : {&neg2, &big, &neg2, &big}) expected.insert(expected.end(), b->begin(), b->end());
  EXPECT_EQ(s.GetBuffer(), expected);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadLong(), -2L);
  EXPECT_EQ(s.ReadUnsignedLong(), 1ul << 32);
  EXPECT_EQ(s.ReadLongLong(), -2LL);
  EXPECT_EQ(s.ReadUnsignedLongLong(), 1ull << 32);
  EXPECT_TRUE(s.AtEnd());
}

TEST(ByteStreamLayout, EveryTypeRoundTripsInBothOrders) {
  for (int order : {0, 2}) {
    ByteStream s;
    s.SetByteOrder(order);
    s.Write(true).Write('x').Write(static_cast<signed char>(-5)).Write(static_cast<unsigned char>(200));
    s.Write(static_cast<short>(-300)).Write(static_cast<unsigned short>(60000));
    s.Write(-70000).Write(4000000000u);
    s.Write(std::numeric_limits<long long>::min()).Write(std::numeric_limits<unsigned long long>::max());
    s.Write(0.1f).Write(-1e300);
    s.Write(String("text"));
    s.SetPosition(0);
    EXPECT_TRUE(s.ReadBool());
    EXPECT_EQ(s.ReadChar(), 'x');
    EXPECT_EQ(s.ReadSignedChar(), -5);
    EXPECT_EQ(s.ReadUnsignedChar(), 200);
    EXPECT_EQ(s.ReadShort(), -300);
    EXPECT_EQ(s.ReadUnsignedShort(), 60000);
    EXPECT_EQ(s.ReadInt(), -70000);
    EXPECT_EQ(s.ReadUnsignedInt(), 4000000000u);
    EXPECT_EQ(s.ReadLongLong(), std::numeric_limits<long long>::min());
    EXPECT_EQ(s.ReadUnsignedLongLong(), std::numeric_limits<unsigned long long>::max());
    EXPECT_EQ(s.ReadFloat(), 0.1f);
    EXPECT_EQ(s.ReadDouble(), -1e300);
    String t;
    s.Read(t);
    EXPECT_EQ(t, String("text"));
    EXPECT_TRUE(s.AtEnd());
  }
}

TEST(ByteStreamLayout, FloatIsOrderedLikeAnInteger) {
  ByteStream s;
  s.SetByteOrder(2);
  s.Write(1.0f);
  EXPECT_EQ(s.GetBuffer(), (Bytes{0x3F, 0x80, 0, 0}));
}

TEST(ByteStreamLayout, BoolReadsAnyNonZeroByteAsTrue) {
  const Bytes b = {0, 1, 0x80};
  ByteStream s(static_cast<unsigned>(b.size()), b.data());
  EXPECT_FALSE(s.ReadBool());
  EXPECT_TRUE(s.ReadBool());
  EXPECT_TRUE(s.ReadBool());
  // The template form too (a byte of 0x80 is no valid bool object).
  s.SetPosition(2);
  bool v = false;
  s.ReadValue(v);
  EXPECT_TRUE(v);
}

TEST(ByteStreamText, WritesLengthAndBytes) {
  struct Case {
    String text;
    bool prefix;
    int order;
    Bytes expected;
  };
  const Case cases[] = {
      {String("abc"), true, 0, {3, 0, 0, 0, 0x61, 0x62, 0x63}},
      {String("abc"), true, 2, {0, 0, 0, 3, 0x61, 0x62, 0x63}},
      {String("abc"), false, 0, {0x61, 0x62, 0x63}},
      {String(), true, 0, {0, 0, 0, 0}},
      {String(""), true, 0, {0, 0, 0, 0}},
      {String(), false, 0, {}},
  };
  for (const Case& c : cases) {
    ByteStream s;
    s.SetStringLengthPrefix(c.prefix);
    s.SetByteOrder(c.order);
    s.Write(c.text);
    EXPECT_EQ(s.GetBuffer(), c.expected) << c.text.CStr();
  }
}

TEST(ByteStreamText, ReadingAcceptsLimitAndStopsAtZeroByte) {
  {
    Bytes b = {3, 0, 0, 0, 0x61, 0, 0x62, 9};
    ByteStream s(std::move(b));
    String t("old");
    s.Read(t);
    EXPECT_EQ(t, String("a"));
    EXPECT_EQ(s.GetPosition(), 7u);
  }
  {
    Bytes b = {0, 0, 0, 0};
    ByteStream s(std::move(b));
    String t("old");
    s.Read(t);
    EXPECT_TRUE(t.IsNull());
  }
  {
    ByteStream s;
    s.Write(200000u);
    s.WriteBytes(200000, std::string(200000, 'z').data());
    s.SetPosition(0);
    String t;
    s.Read(t);
    EXPECT_EQ(t.Length(), 200000u);
    EXPECT_TRUE(s.AtEnd());
  }
}

// Untrusted bytes: each bad input ends in the exception with the position
// where the failed step left it, and nothing is read past the buffer.
TEST(ByteStreamBadInput, ReadsPastTheEndRaise) {
  {
    ByteStream s(Bytes(8, 0));
    s.SetPosition(6);
    int v = 42;
    EXPECT_EQ(StreamError([&] { s.Read(v); }), "Can't extract 4 bytes at position 6, total size 8");
    EXPECT_EQ(v, 42);
    EXPECT_EQ(s.GetPosition(), 6u);
  }
  {
    ByteStream s(Bytes{1, 0, 0, 0});
    s.SetPosition(0xFFFFFFFEu);  // position + size would overflow 32 bits
    EXPECT_NE(StreamError([&] { s.ReadInt(); }), "");
  }
  {
    ByteStream s;
    s.Write(200001u);
    s.SetPosition(0);
    String t("old");
    EXPECT_EQ(StreamError([&] { s.Read(t); }), "Improbable string length 200001");
    EXPECT_TRUE(t.IsNull());
    EXPECT_EQ(s.GetPosition(), 4u);
  }
  {
    ByteStream s;
    s.Write(0xFFFFFFFFu);
    s.SetPosition(0);
    String t;
    EXPECT_EQ(StreamError([&] { s.Read(t); }), "Improbable string length 4294967295");
  }
  {
    ByteStream s;
    s.Write(10u);
    s.WriteBytes(3, "abc");
    s.SetPosition(0);
    String t("old");
    EXPECT_EQ(StreamError([&] { s.Read(t); }), "Can't read string of length 10");
    EXPECT_TRUE(t.IsNull());
    EXPECT_EQ(s.GetPosition(), 4u);
    // The stream stays usable.
    s.SetPosition(4);
    char c[3];
    s.ReadBytes(3, c);
    EXPECT_EQ(std::string(c, 3), "abc");
  }
  {
    ByteStream s(Bytes{1, 2, 3, 4, 5});
    s.SetPosition(2);
    Bytes v(5, 9);
    EXPECT_EQ(StreamError([&] { s.Read(v); }), "Can't read 5 bytes");
    EXPECT_TRUE(v.empty());
    char buf[4] = {7, 7, 7, 7};
    EXPECT_EQ(StreamError([&] { s.ReadBytes(4, buf); }), "Can't read 4 bytes");
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(s.GetPosition(), 2u);
  }
  {
    ByteStream s(Bytes{1, 2});
    s.SetPosition(100);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(s.GetRemaining(), 0u);
    EXPECT_NE(StreamError([&] { s.ReadUnsignedChar(); }), "");
  }
}

TEST(ByteStreamBadInput, EveryPrefixOfAValidStreamFailsCleanly) {
  ByteStream w;
  w.Write(7).Write(String("hello")).Write(2.5).Write(String("")).Write(static_cast<short>(3));
  const Bytes all = w.GetBuffer();
  for (size_t cut = 0; cut < all.size(); ++cut) {
    ByteStream r(static_cast<unsigned>(cut), all.data());
    String a, b;
    EXPECT_NE(StreamError([&] {
                r.ReadInt();
                r.Read(a);
                r.ReadDouble();
                r.Read(b);
                r.ReadShort();
              }),
              "")
        << "cut at " << cut;
  }
}

TEST(ByteStreamDescription, NamesTheExceptionType) {
  Util::Exception::DataStreamIO e(String("m"), String("TsBase/Util/ByteStream"), 3);
  const std::string d = e.getDescription().StdString();
  EXPECT_NE(d.find("m"), std::string::npos);
  EXPECT_EQ(d.substr(d.size() - 14), "\nDataStreamIO\n");
}

TEST(ByteStreamPosition, WritesGrowAndOverwrite) {
  ByteStream s;
  s.SetPosition(10);
  s.Write(static_cast<short>(0x0102));
  ASSERT_EQ(s.GetSize(), 12u);
  EXPECT_EQ(s.GetBuffer(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1}));
  s.SetPosition(1);
  s.Write(static_cast<unsigned char>(9));
  EXPECT_EQ(s.GetSize(), 12u);
  EXPECT_EQ(s.GetBuffer()[1], 9);
  EXPECT_EQ(s.GetRemaining(), 10u);
  s.Clear();
  EXPECT_EQ(s.GetSize(), 0u);
  EXPECT_EQ(s.GetPosition(), 0u);
}

TEST(ByteStreamPosition, SkipMovesBothWays) {
  ByteStream s;
  s.Write(11).Write(22);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadInt(), 11);
  s.Skip(-4);
  EXPECT_EQ(s.ReadInt(), 11);
  s.Skip(-8);  // wraps below zero
  EXPECT_EQ(s.GetPosition(), 0xFFFFFFFCu);
  s.Skip(8);
  EXPECT_EQ(s.ReadInt(), 22);
}

TEST(ByteStreamConstruction, CopiesOrTakesTheBytes) {
  const uint8_t raw[] = {5, 0, 0, 0};
  ByteStream a(4u, raw);
  ByteStream b(array_ref<const uint8_t>(raw, 4));
  Bytes v(raw, raw + 4);
  ByteStream c(std::move(v));
  for (ByteStream* s : {&a, &b, &c}) {
    EXPECT_EQ(s->GetSize(), 4u);
    EXPECT_EQ(s->ReadInt(), 5);
  }
  ByteStream r(64u);
  EXPECT_EQ(r.GetSize(), 0u);
  EXPECT_TRUE(r.AtEnd());
}
