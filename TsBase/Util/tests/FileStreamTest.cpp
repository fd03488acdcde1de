#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TsBase/Util/FileStream.h"

namespace fs = std::filesystem;
using Util::DataStream;
using Util::File;
using Util::FileStream;
using Bytes = std::vector<uint8_t>;

namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    folder_ = fs::temp_directory_path() /
              ("tavro-filestream-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  Util::FilePath Path(const char* name = "data.bin") const { return Util::FilePath(String((folder_ / name).string())); }
  void Put(const Bytes& b, const char* name = "data.bin") const {
    std::ofstream out(folder_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  Bytes Get(const char* name = "data.bin") const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path folder_;
};

template <typename F>
std::string StreamError(F&& f) {
  try {
    f();
  } catch (const Util::Exception::DataStreamIO& e) {
    EXPECT_EQ(e.File(), String("TsBase/Util/FileStream"));
    return e.Message().StdString();
  }
  return "";
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

TEST_F(FileStreamTest, OpeningAMissingFileRaises) {
  const std::string m = StreamError([&] { FileStream s(Path("missing.bin"), File::OpenFlags::Read); });
  EXPECT_TRUE(StartsWith(m, "Can't open file: ")) << m;
  EXPECT_NE(m.find("FileIO"), std::string::npos) << m;
}

TEST_F(FileStreamTest, WritesTheMemoryStreamLayout) {
  struct Case {
    int order;
    Bytes expected;
  };
  const Case cases[] = {{0, {0x5D, 0x60, 0x3B, 0x00, 2, 0, 0, 0, 'h', 'i', 1}},
                        {2, {0x00, 0x3B, 0x60, 0x5D, 0, 0, 0, 2, 'h', 'i', 1}}};
  for (const Case& c : cases) {
    {
      FileStream s(Path(), static_cast<int>(File::OpenFlags::Write | File::OpenFlags::Truncate));
      s.SetByteOrder(c.order);
      s.Write(3891293u).Write(String("hi")).Write(true);
      s.Close();
    }
    EXPECT_EQ(Get(), c.expected) << c.order;
  }
}

TEST_F(FileStreamTest, RoundTripsEveryType) {
  {
    FileStream w(Path(), File::OpenFlags::Write);
    w.SetByteOrder(DataStream::BigEndian);
    w.Write('c').Write(static_cast<short>(-2)).Write(-3).Write(-4LL).Write(5UL).Write(1.5f).Write(-2.5);
    w.Write(String("text")).Write(String()).Write(Bytes{9, 8});
    w.WriteBytes(2, "xy");
    w.WriteValue<unsigned int>(77);
  }
  FileStream r(Path(), File::OpenFlags::Read);
  r.SetByteOrder(DataStream::BigEndian);
  EXPECT_EQ(r.ReadChar(), 'c');
  EXPECT_EQ(r.ReadShort(), -2);
  EXPECT_EQ(r.ReadInt(), -3);
  EXPECT_EQ(r.ReadLongLong(), -4LL);
  EXPECT_EQ(r.ReadUnsignedLong(), 5UL);
  EXPECT_EQ(r.ReadFloat(), 1.5f);
  EXPECT_EQ(r.ReadDouble(), -2.5);
  String a("x"), b("x");
  r.Read(a).Read(b);
  EXPECT_EQ(a, String("text"));
  EXPECT_TRUE(b.IsNull());
  Bytes v(2);
  r.Read(v);
  EXPECT_EQ(v, (Bytes{9, 8}));
  char xy[2];
  r.ReadBytes(2, xy);
  EXPECT_EQ(std::string(xy, 2), "xy");
  unsigned tag = 0;
  r.ReadValue(tag);
  EXPECT_EQ(tag, 77u);
  EXPECT_EQ(r.GetRemaining(), 0u);
}

TEST_F(FileStreamTest, ShortReadsRaiseAndSetEndOfFile) {
  Put({1, 2, 3});
  FileStream s(Path(), File::OpenFlags::Read);
  EXPECT_EQ(s.ReadUnsignedShort(), 513);
  EXPECT_FALSE(s.AtEnd());
  const std::string m = StreamError([&] { s.ReadUnsignedShort(); });
  EXPECT_TRUE(StartsWith(m, "Can't extract ")) << m;
  EXPECT_NE(m.find("Attempt to read 2 bytes, only read 1 bytes"), std::string::npos) << m;
  EXPECT_TRUE(s.AtEnd());
  // A successful seek clears the end indicator; the stream stays usable.
  s.SetPosition(0);
  EXPECT_FALSE(s.AtEnd());
  EXPECT_EQ(s.ReadUnsignedChar(), 1);
}

TEST_F(FileStreamTest, AtEndIsTheFilesIndicatorNotAPositionTest) {
  Put({1, 2, 3, 4});
  FileStream s(Path(), File::OpenFlags::Read);
  s.ReadInt();
  EXPECT_FALSE(s.AtEnd());
  EXPECT_EQ(s.GetRemaining(), 0u);
  EXPECT_EQ(s.GetSize(), 4u);
  s.Skip(-4);
  EXPECT_EQ(s.ReadInt(), 0x04030201);
  s.SetPosition(100);
  EXPECT_EQ(s.GetRemaining(), 0u);
  EXPECT_TRUE(StartsWith(StreamError([&] { s.ReadInt(); }), "Can't extract "));
}

// Untrusted files: bad lengths and truncation end in the exception with the
// destination unchanged.
TEST_F(FileStreamTest, BadTextLengthsRaise) {
  struct Case {
    Bytes file;
    std::string prefix;
  };
  const Case cases[] = {
      {{0x41, 0x0D, 0x03, 0x00}, "Improbable string length 200001"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "Improbable string length 4294967295"},
      {{0x05, 0, 0, 0, 'a', 'b'}, "Can't extract string: "},
      {{0x05, 0}, "Can't extract "},
  };
  for (const Case& c : cases) {
    Put(c.file);
    FileStream s(Path(), File::OpenFlags::Read);
    String t("kept");
    const std::string m = StreamError([&] { s.Read(t); });
    EXPECT_TRUE(StartsWith(m, c.prefix)) << m;
    EXPECT_EQ(t, String("kept"));
  }
}

TEST_F(FileStreamTest, ByteReadsPastTheEndRaise) {
  Put({1, 2, 3});
  FileStream s(Path(), File::OpenFlags::Read);
  Bytes v(5, 0);
  EXPECT_TRUE(StartsWith(StreamError([&] { s.Read(v); }), "Can't extract 5 bytes: "));
  EXPECT_EQ(v[0], 1);  // the bytes that were there stay
  s.SetPosition(1);
  char buf[8];
  EXPECT_TRUE(StartsWith(StreamError([&] { s.ReadBytes(8, buf); }), "Can't read 8 bytes: "));
}

TEST_F(FileStreamTest, PrefixOffTextsReadBackAsBytes) {
  {
    FileStream w(Path(), File::OpenFlags::Write);
    w.SetStringLengthPrefix(false);
    w.Write(String("abcdef"));
  }
  EXPECT_EQ(Get(), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
  FileStream r(Path(), File::OpenFlags::Read);
  char text[6];
  r.ReadBytes(6, text);
  EXPECT_EQ(std::string(text, 6), "abcdef");
}

TEST_F(FileStreamTest, OperationsAfterCloseRaise) {
  Put({1, 2, 3, 4});
  FileStream s(Path(), File::OpenFlags::Read);
  s.Close();
  const std::string m = StreamError([&] { s.ReadInt(); });
  EXPECT_NE(m.find("Attempt to read 4 bytes when not open"), std::string::npos) << m;
  EXPECT_TRUE(StartsWith(StreamError([&] { s.Write(1); }), "Can't insert 1: "));
  EXPECT_TRUE(StartsWith(StreamError([&] { s.WriteBytes(2, "ab"); }), "Can't write 2 bytes: "));
  EXPECT_TRUE(StartsWith(StreamError([&] { s.SetPosition(0); }), "Can't seek to 0: "));
  EXPECT_EQ(s.GetPosition(), 0u);
}

TEST_F(FileStreamTest, SizeCountsBufferedWrites) {
  FileStream w(Path(), File::OpenFlags::Write);
  w.Write(1).Write(2);
  EXPECT_EQ(w.GetSize(), 8u);
  EXPECT_EQ(w.GetPosition(), 8u);
}
