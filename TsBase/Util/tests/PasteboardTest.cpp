/*
 * Checks the pasteboard calls against a recording backend and, in the last test, against the store
 * used when no backend is set. A call to SetPasteboardData replaces typed bytes and text together,
 * and the tests read both back through the public calls. The backend is shared by the whole
 * process, so the fixture installs its own for each test and takes it out afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TsBase/Util/Pasteboard.h"

using namespace Util;
using Bytes = std::vector<uint8_t>;

namespace {

// Counts changes and keeps the contents, standing in for a system clipboard.
class RecordingBackend : public PasteboardBackend {
 public:
  // The new contents replace the old ones whole, so an entry missing from a write is gone
  // afterwards.
  void Write(const PasteboardContents& c) override {
    ++writes;
    contents = c;
  }
  PasteboardContents Read() const override { return contents; }
  int writes = 0;
  PasteboardContents contents;
};

class PasteboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = std::make_shared<RecordingBackend>();
    SetPasteboardBackend(backend_);
  }
  void TearDown() override { SetPasteboardBackend(nullptr); }
  std::shared_ptr<RecordingBackend> backend_;
};

// Four characters packed with the first in the highest byte, which gives 0x5476616C.
const unsigned kCode = ('T' << 24) | ('v' << 16) | ('a' << 8) | 'l';

}  // namespace

TEST_F(PasteboardTest, TypedDataAndTextInOneChange) {
  EXPECT_EQ(RegisterPasteboardType(String("Value"), kCode), kCode);
  // The name stays with the code for a system clipboard to offer.
  EXPECT_EQ(PasteboardTypeName(kCode), String("Value"));
  EXPECT_TRUE(PasteboardTypeName(kCode + 1).IsEmpty());
  SetPasteboardData(nullptr, kCode, Bytes{1, 2, 3, 4}, String("0.5 dB"));
  EXPECT_EQ(backend_->writes, 1);
  // The contents key typed entries by the code written as decimal text.
  EXPECT_EQ(backend_->contents.typed.count(std::to_string(kCode)), 1u);
  EXPECT_TRUE(PasteboardHasData(kCode));
  EXPECT_FALSE(PasteboardHasData(kCode + 1));
  EXPECT_EQ(GetPasteboardString(nullptr, 1000), String("0.5 dB"));
  Bytes out;
  GetPasteboardData(nullptr, kCode, out, 10000);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4}));
}

TEST_F(PasteboardTest, WhatEachCallReplaces) {
  SetPasteboardData(nullptr, kCode, Bytes{1}, String("one"));
  // A code with empty data puts only the text, clearing the typed entry.
  SetPasteboardData(nullptr, kCode, Bytes(), String("two"));
  EXPECT_FALSE(PasteboardHasData(kCode));
  EXPECT_EQ(GetPasteboardString(nullptr, 1000), String("two"));
  // Typed data without text clears the text.
  SetPasteboardData(nullptr, kCode, Bytes{7}, String());
  EXPECT_TRUE(GetPasteboardString(nullptr, 1000).IsNull());
  EXPECT_TRUE(PasteboardHasData(kCode));
  // Neither data nor text changes nothing.
  const int before = backend_->writes;
  // Without a valid code the bytes cannot be stored, and the text is empty, so nothing is left to
  // write and the earlier contents stay.
  SetPasteboardData(nullptr, checked_value<unsigned>(), Bytes{9}, String(""));
  SetPasteboardData(nullptr, kCode, Bytes(), String());
  EXPECT_EQ(backend_->writes, before);
  EXPECT_TRUE(PasteboardHasData(kCode));
  // Text that is not UTF-8 is set as the empty text.
  SetPasteboardData(nullptr, checked_value<unsigned>(), Bytes(), String("\xFF\xFE"));
  const String t = GetPasteboardString(nullptr, 1000);
  // Empty but not null: a reader can tell this from the case above where no text was set at all.
  EXPECT_FALSE(t.IsNull());
  EXPECT_TRUE(t.IsEmpty());
}

TEST_F(PasteboardTest, OversizedOrEmptyTypedDataCountsAsAbsent) {
  SetPasteboardData(nullptr, kCode, Bytes(20000, 5), String());
  Bytes out = {42};
  GetPasteboardData(nullptr, kCode, out, 10000);
  // 20000 bytes exceed the limit of 10000 passed in, so the caller's buffer keeps its 42.
  // PasteboardHasData takes no limit and still reports the entry.
  EXPECT_EQ(out, (Bytes{42}));
  EXPECT_TRUE(PasteboardHasData(kCode));

  // Placed in the backend directly, because SetPasteboardData with empty bytes would not leave a
  // typed entry.
  backend_->contents.typed[std::to_string(kCode)] = Bytes();
  EXPECT_FALSE(PasteboardHasData(kCode));
  GetPasteboardData(nullptr, kCode, out, 10000);
  EXPECT_EQ(out, (Bytes{42}));
}

TEST(PasteboardProcessStore, KeepsContentsBetweenCalls) {
  // With a null backend the contents must still last from one call to the next.
  SetPasteboardBackend(nullptr);
  EXPECT_TRUE(GetPasteboardString(nullptr, 1000).IsNull());
  SetPasteboardData(nullptr, 1234u, Bytes{1, 2}, String("text"));
  Bytes out;
  GetPasteboardData(nullptr, 1234u, out, 10000);
  EXPECT_EQ(out, (Bytes{1, 2}));
  EXPECT_EQ(GetPasteboardString(nullptr, 1000), String("text"));
  SetPasteboardBackend(nullptr);
}
