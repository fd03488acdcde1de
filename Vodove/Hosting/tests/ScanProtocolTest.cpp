#include <gtest/gtest.h>

#include <msgpack.hpp>
#include <string>
#include <vector>

#include "Vodove/Hosting/ScanProtocol.h"
#include "tests/support/HeapCounter.h"

using Vodove::PluginID;
using namespace Vodove::ScanProtocol;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TEST(ScanProtocol, WritesTheSmallestFormOfEachValueAndNeverTheOneByteStringLength) {
  struct Case {
    int64_t value;
    std::vector<uint8_t> expected;
  };
  const Case ints[] = {{0, bytes({0x00})},
                       {127, bytes({0x7f})},
                       {128, bytes({0xcc, 0x80})},
                       {200, bytes({0xcc, 0xc8})},
                       {65535, bytes({0xcd, 0xff, 0xff})},
                       {65536, bytes({0xce, 0x00, 0x01, 0x00, 0x00})},
                       {-1, bytes({0xff})},
                       {-32, bytes({0xe0})},
                       {-33, bytes({0xd0, 0xdf})},
                       {-129, bytes({0xd1, 0xff, 0x7f})}};
  for (const Case& c : ints) {
    std::vector<uint8_t> out;
    PackInt(out, c.value);
    EXPECT_EQ(out, c.expected) << c.value;
  }
  for (size_t n : {size_t(0), size_t(31), size_t(32), size_t(40), size_t(255), size_t(65535), size_t(65536)}) {
    std::vector<uint8_t> out;
    PackString(out, String(std::string(n, 'x')));
    SCOPED_TRACE(n);
    if (n <= 31) {
      EXPECT_EQ(out[0], 0xa0 + n);
      EXPECT_EQ(out.size(), 1 + n);
    } else if (n <= 65535) {
      ASSERT_EQ(out.size(), 3 + n);
      EXPECT_EQ(out[0], 0xda);
      EXPECT_EQ((out[1] << 8) | out[2], static_cast<int>(n));
    } else {
      ASSERT_EQ(out.size(), 5 + n);
      EXPECT_EQ(out[0], 0xdb);
    }
  }
  std::vector<uint8_t> arrays;
  PackArrayHeader(arrays, 15);
  PackArrayHeader(arrays, 16);
  PackArrayHeader(arrays, 65536);
  EXPECT_EQ(arrays, bytes({0x9f, 0xdc, 0x00, 0x10, 0xdd, 0x00, 0x01, 0x00, 0x00}));
}

TEST(ScanProtocol, AnIdentifierIsAOneStringArrayOfItsTextForm) {
  // 40 bytes of text form: "TDSP: 1," and a 32-byte path.
  const PluginID id = PluginID::makeTDSP(String("/" + std::string(31, 'p')), 1);
  ASSERT_EQ(id.ToString().StdString().size(), 40u);
  std::vector<uint8_t> out;
  PackPluginID(out, id);
  ASSERT_EQ(out.size(), 1u + 3u + 40u);
  EXPECT_EQ(out[0], 0x91);
  EXPECT_EQ(out[1], 0xda);
  EXPECT_EQ(out[2], 0x00);
  EXPECT_EQ(out[3], 0x28);
  EXPECT_EQ(std::string(out.begin() + 4, out.end()), id.ToString().StdString());

  std::vector<uint8_t> none;
  PackPluginID(none, PluginID());
  EXPECT_EQ(none, bytes({0x91, 0xa4, 'N', 'o', 'n', 'e'}));
}

TEST(ScanProtocol, AWorkItemReadsBackThroughTheLibraryAsFourElements) {
  WorkItem item;
  item.pluginID = PluginID::makeTDSP(String("/b/x.bundle"), 3);
  item.hostVendor = String("Vendor");
  item.hostProduct = String("Product");
  const std::vector<uint8_t> empty = PackWorkItem(item);
  // [id, [], vendor, product]: the empty filter list is 0x90.
  std::vector<uint8_t> head;
  PackArrayHeader(head, 4);
  PackPluginID(head, item.pluginID);
  ASSERT_GT(empty.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), empty.begin()));
  EXPECT_EQ(empty[head.size()], 0x90);

  item.filterPluginIDs = {PluginID::makeTDSP(String("/z"), 1), PluginID::makeTDSP(String("/a"), 2)};
  const std::vector<uint8_t> body = PackWorkItem(item);
  // An outside reader sees the layout.
  msgpack::object_handle handle = msgpack::unpack(reinterpret_cast<const char*>(body.data()), body.size());
  const msgpack::object& o = handle.get();
  ASSERT_EQ(o.type, msgpack::type::ARRAY);
  ASSERT_EQ(o.via.array.size, 4u);
  ASSERT_EQ(o.via.array.ptr[1].via.array.size, 2u);
  EXPECT_EQ(o.via.array.ptr[1].via.array.ptr[0].via.array.ptr[0].as<std::string>(), "TDSP: 2,/a");
  EXPECT_EQ(o.via.array.ptr[2].as<std::string>(), "Vendor");
  EXPECT_EQ(o.via.array.ptr[3].as<std::string>(), "Product");

  const WorkItem back = ReadWorkItem(body.data(), body.size());
  EXPECT_EQ(back.pluginID, item.pluginID);
  EXPECT_EQ(back.filterPluginIDs, item.filterPluginIDs);
  EXPECT_EQ(back.hostVendor, item.hostVendor);
  EXPECT_EQ(back.hostProduct, item.hostProduct);
}

std::vector<uint8_t> packed(const std::function<void(msgpack::packer<msgpack::sbuffer>&)>& write) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  write(pk);
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

TEST(ScanProtocol, ReadsScanResultsOfEveryLengthAndRejectsBadBodies) {
  const PluginID id = PluginID::makeTDSP(String("/b/y"), 4);
  ScanResult full{-5, String("text"), id};
  const std::vector<uint8_t> body = PackScanResult(full);
  ScanResult back = ReadScanResult(body.data(), body.size());
  EXPECT_EQ(back.state, -5);
  EXPECT_EQ(back.text, String("text"));
  EXPECT_EQ(back.pluginID, id);
  // Identities whose text holds commas beyond its separators come back whole.
  for (const PluginID& comma : {PluginID::makeVST(String("/vst/a,b.so"), 0x41424344),
                                PluginID::makeVST(String("/vst/x.so"), 0x41422C43)}) {
    SCOPED_TRACE(comma.ToString().CStr());
    const std::vector<uint8_t> result = PackScanResult(ScanResult{2, String(), comma});
    back = ReadScanResult(result.data(), result.size());
    EXPECT_EQ(back.pluginID, comma);
    EXPECT_EQ(back.pluginID.vstUniqueID, comma.vstUniqueID);
  }

  // Texts end at a zero byte: what reads is what the system writes back.
  const auto zero = packed([](auto& pk) {
    pk.pack_array(3);
    pk.pack_int(2);
    pk.pack(std::string("ok\0junk", 7));
    pk.pack_array(1);
    pk.pack(std::string("LV2:\0 urn:x", 11));
  });
  back = ReadScanResult(zero.data(), zero.size());
  EXPECT_EQ(back.text.StdString(), "ok");
  // "LV2:" names no plug-in (the rest would be written as nothing).
  EXPECT_EQ(back.pluginID.kind, PluginID::None) << back.pluginID.ToString().CStr();

  // Two elements: state and text, the identifier stays empty.
  const auto two = packed([](auto& pk) {
    pk.pack_array(2);
    pk.pack_int(8);
    pk.pack(std::string("t"));
  });
  back = ReadScanResult(two.data(), two.size());
  EXPECT_EQ(back.state, 8);
  EXPECT_EQ(back.text, String("t"));
  EXPECT_EQ(back.pluginID.kind, PluginID::None);

  // A fourth element is ignored; a text that does not parse leaves the identifier empty.
  const auto four = packed([](auto& pk) {
    pk.pack_array(4);
    pk.pack_int(2);
    pk.pack(std::string(""));
    pk.pack_array(1);
    pk.pack(std::string("no identifier"));
    pk.pack_int(99);
  });
  back = ReadScanResult(four.data(), four.size());
  EXPECT_EQ(back.state, 2);
  EXPECT_TRUE(back.text.IsEmpty());
  EXPECT_EQ(back.pluginID.kind, PluginID::None);

  struct Bad {
    const char* what;
    std::vector<uint8_t> body;
    ReadError::Kind kind;
  };
  const Bad bad[] = {
      {"cut short", std::vector<uint8_t>(body.begin(), body.end() - 2), ReadError::Insufficient},
      {"empty", {}, ReadError::Insufficient},
      {"reserved byte", bytes({0xc1}), ReadError::Parse},
      {"not an array", packed([](auto& pk) { pk.pack_int(2); }), ReadError::Type},
      {"state beyond 32 bits", packed([](auto& pk) {
         pk.pack_array(1);
         pk.pack_uint64(1ull << 31);
       }),
       ReadError::Type},
      {"text not a string", packed([](auto& pk) {
         pk.pack_array(2);
         pk.pack_int(2);
         pk.pack_int(3);
       }),
       ReadError::Type},
      {"identifier of two strings", packed([](auto& pk) {
         pk.pack_array(3);
         pk.pack_int(2);
         pk.pack(std::string(""));
         pk.pack_array(2);
         pk.pack(std::string("None"));
         pk.pack(std::string("None"));
       }),
       ReadError::Type},
  };
  for (const Bad& b : bad) {
    try {
      ReadScanResult(b.body.data(), b.body.size());
      ADD_FAILURE() << b.what << " was read";
    } catch (const ReadError& e) {
      EXPECT_EQ(e.kind, b.kind) << b.what << ": " << e.what();
    }
  }
}

// A body's headers alone announce what it holds: one that announces more
// elements than it has bytes is refused before anything is reserved for
// them, and so is one nested deeper than the protocol's values.
TEST(ScanProtocol, HeadersAnnouncingMoreThanTheBodyHoldsAreRefusedUnreserved) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    ReadError::Kind kind;
  };
  std::vector<uint8_t> nested;
  for (int k = 0; k < 8; ++k) nested.insert(nested.end(), {0xdd, 0x00, 0x10, 0x00, 0x00});
  std::vector<uint8_t> deep(6, 0x91);
  deep.push_back(0x00);
  const Case cases[] = {
      {"an array of 2^32 - 1 elements", bytes({0xdd, 0xff, 0xff, 0xff, 0xff}), ReadError::Insufficient},
      {"a map of 2^32 - 1 pairs", bytes({0xdf, 0xff, 0xff, 0xff, 0xff}), ReadError::Insufficient},
      {"an array of 65535 elements", bytes({0xdc, 0xff, 0xff}), ReadError::Insufficient},
      {"a string of 2^32 - 1 bytes", bytes({0xdb, 0xff, 0xff, 0xff, 0xff}), ReadError::Insufficient},
      {"a binary of 2^32 - 1 bytes", bytes({0xc6, 0xff, 0xff, 0xff, 0xff}), ReadError::Insufficient},
      {"an extension of 2^32 - 1 bytes", bytes({0xc9, 0xff, 0xff, 0xff, 0xff, 0x01}), ReadError::Insufficient},
      {"eight arrays in each other of 2^20 elements each", nested, ReadError::Insufficient},
      {"arrays six deep", deep, ReadError::Parse},
  };
  for (const Case& c : cases) {
    for (bool work : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (work ? " as a work item" : " as a result"));
      TestSupport::HeapCounter::Begin();
      try {
        if (work)
          ReadWorkItem(c.body.data(), c.body.size());
        else
          ReadScanResult(c.body.data(), c.body.size());
        ADD_FAILURE() << "was read";
      } catch (const ReadError& e) {
        EXPECT_EQ(e.kind, c.kind) << e.what();
      }
      TestSupport::HeapCounter::End();
      EXPECT_LE(TestSupport::HeapCounter::Largest(), size_t(64 * 1024));
    }
  }
  // The protocol's own nesting still reads: a work item's identifier lists.
  WorkItem item;
  item.pluginID = PluginID::makeTDSP(String("/b/x.bundle"), 3);
  item.filterPluginIDs = {PluginID::makeTDSP(String("/z"), 1)};
  const std::vector<uint8_t> body = PackWorkItem(item);
  EXPECT_EQ(ReadWorkItem(body.data(), body.size()).filterPluginIDs, item.filterPluginIDs);
}

}  // namespace
