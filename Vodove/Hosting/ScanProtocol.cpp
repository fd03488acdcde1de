/*
 * Turns work items and scan results into MessagePack bodies and back. Packing runs through
 * templates, so byte vectors and msgpack buffers receive the same layout. Reading unpacks one
 * object and checks types and array lengths before touching the elements. Fields are known by
 * position alone, so the packing and reading functions must keep the same order.
 */
#include "Vodove/Hosting/ScanProtocol.h"

#include "Vodove/Hosting/MessagePackLimits.h"
#include "Vodove/Hosting/ScanProtocolPack.h"

#include <cstring>
#include <limits>
#include <new>

namespace Vodove {
namespace ScanProtocol {

// ScanClient compares these names exactly, so a change must reach the scanner and the server
// together.
const char kWorkRequest[] = "SCAN_WORKREQUEST";
const char kWorkReply[] = "SCAN_WORKREPLY";
const char kWorkComplete[] = "SCAN_WORKCOMPLETE";
const char kWorkRecorded[] = "SCAN_WORKRECORDED";

namespace {

// Appends to a byte vector, for msgpack's packer.
struct VectorSink {
  std::vector<uint8_t>& out;
  void write(const char* data, size_t size) {
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (size == 0) return;
    const size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
  }
};

template <typename Stream>
void packString(msgpack::packer<Stream>& pk, const String& text) {
  // The header's length must equal the number of bytes that follow. A 31-byte text gets the single
  // header byte 0xbf, a 32-byte one 0xda 0x00 0x20.
  const std::string bytes = text.StdString();
  // The raw-string family (0xa0, 0xda, 0xdb): never the one-byte-length 0xd9.
  pk.pack_v4raw(static_cast<uint32_t>(bytes.size()));
  pk.pack_v4raw_body(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

template <typename Stream>
void packID(msgpack::packer<Stream>& pk, const PluginID& id) {
  pk.pack_array(1);
  packString(pk, id.ToString());
}

template <typename Stream>
void packWorkItem(msgpack::packer<Stream>& pk, const WorkItem& item) {
  pk.pack_array(4);
  packID(pk, item.pluginID);
  pk.pack_array(static_cast<uint32_t>(item.filterPluginIDs.size()));
  for (const PluginID& id : item.filterPluginIDs) packID(pk, id);
  packString(pk, item.hostVendor);
  packString(pk, item.hostProduct);
}

template <typename Stream>
void packScanResult(msgpack::packer<Stream>& pk, const ScanResult& result) {
  // The state comes first because ReadScanResult requires it, while it accepts a body without the
  // two later fields.
  pk.pack_array(3);
  pk.pack_int32(result.state);
  packString(pk, result.text);
  packID(pk, result.pluginID);
}

// Being noreturn, it lets readInt32 end in a call to it without returning a value.
[[noreturn]] void typeError() { throw ReadError(ReadError::Type, "type error"); }

// How deep the bodies' containers nest: a result holds its identifier's
// array, a work item its list of identifiers' arrays.
constexpr size_t kResultDepth = 2;
// The outer array counts too: the work item is level 1, its list level 2 and each identifier in
// the list level 3.
constexpr size_t kWorkItemDepth = 3;

// The handlers go from specific to general: depth_size_overflow is a size_overflow, and that is an
// unpack_error, so another order would hide the more precise answers.
msgpack::object_handle unpackOne(const void* data, size_t size, size_t depth) {
  try {
    // The zone of one body; bytes after the first object are ignored.
    return UnpackFromPeer(static_cast<const char*>(data), size, depth);
  } catch (const msgpack::insufficient_bytes&) {
    throw ReadError(ReadError::Insufficient, "insufficient bytes");
  } catch (const msgpack::depth_size_overflow&) {
    throw ReadError(ReadError::Parse, "nested too deep");
  } catch (const msgpack::size_overflow&) {
    // More elements or bytes announced than the body holds.
    throw ReadError(ReadError::Insufficient, "insufficient bytes");
  } catch (const msgpack::parse_error&) {
    throw ReadError(ReadError::Parse, "parse error");
  } catch (const msgpack::unpack_error&) {
    throw ReadError(ReadError::Parse, "parse error");
  } catch (const std::bad_alloc&) {
    throw ReadError(ReadError::Parse, "out of memory");
  }
}

String readString(const msgpack::object& o) {
  if (o.type != msgpack::type::STR) typeError();
  // As every text of the system, it ends at a zero byte if it holds one: a
  // text with a zero inside would not be written the way it compares.
  return String(o.via.str.ptr, o.via.str.size);
}

// An identifier: an array of exactly one string; a text that does not parse
// leaves the identifier empty.
PluginID readID(const msgpack::object& o) {
  if (o.type != msgpack::type::ARRAY || o.via.array.size != 1) typeError();
  PluginID id;
  // Unlike a wrong type, a text that doesn't parse is no error and doesn't fail the whole body.
  if (!ParsePluginID(readString(o.via.array.ptr[0]), id)) id = PluginID();
  return id;
}

int32_t readInt32(const msgpack::object& o) {
  // MessagePack keeps non-negative values in u64 and negative ones in i64, so each needs its own
  // range test. 2147483648 is rejected, -2147483648 is accepted.
  if (o.type == msgpack::type::POSITIVE_INTEGER) {
    if (o.via.u64 > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) typeError();
    return static_cast<int32_t>(o.via.u64);
  }
  if (o.type == msgpack::type::NEGATIVE_INTEGER) {
    if (o.via.i64 < std::numeric_limits<int32_t>::min()) typeError();
    return static_cast<int32_t>(o.via.i64);
  }
  typeError();
}

}  // namespace

bool ParsePluginID(const String& text, PluginID& id) {
  id = PluginID();
  if (PluginID::FromString(id, text)) return true;
  // Cleared again so that nothing FromString may have written survives a failed parse.
  id = PluginID();
  return false;
}

std::vector<uint8_t> PackWorkItem(const WorkItem& item) {
  std::vector<uint8_t> out;
  VectorSink sink{out};
  msgpack::packer<VectorSink> pk(sink);
  packWorkItem(pk, item);
  return out;
}

std::vector<uint8_t> PackScanResult(const ScanResult& result) {
  std::vector<uint8_t> out;
  VectorSink sink{out};
  msgpack::packer<VectorSink> pk(sink);
  packScanResult(pk, result);
  return out;
}

// Appends to what the buffer already holds.
void PackWorkItem(msgpack::sbuffer& out, const WorkItem& item) {
  msgpack::packer<msgpack::sbuffer> pk(out);
  packWorkItem(pk, item);
}

void PackScanResult(msgpack::sbuffer& out, const ScanResult& result) {
  msgpack::packer<msgpack::sbuffer> pk(out);
  packScanResult(pk, result);
}

// Writes the header only; the caller must follow it with exactly n objects.
void PackArrayHeader(std::vector<uint8_t>& out, uint32_t n) {
  VectorSink sink{out};
  msgpack::packer<VectorSink>(sink).pack_array(n);
}

void PackString(std::vector<uint8_t>& out, const String& text) {
  VectorSink sink{out};
  msgpack::packer<VectorSink> pk(sink);
  packString(pk, text);
}

void PackInt(std::vector<uint8_t>& out, int64_t value) {
  VectorSink sink{out};
  // The packer picks the shortest encoding: 5 takes one byte, 300 takes three.
  msgpack::packer<VectorSink>(sink).pack_int64(value);
}

void PackPluginID(std::vector<uint8_t>& out, const PluginID& id) {
  VectorSink sink{out};
  msgpack::packer<VectorSink> pk(sink);
  packID(pk, id);
}

ScanResult ReadScanResult(const void* data, size_t size) {
  // The handle owns the memory that the objects and their string pointers refer to, so it must
  // live until the last field is read.
  msgpack::object_handle handle = unpackOne(data, size, kResultDepth);
  const msgpack::object& o = handle.get();
  if (o.type != msgpack::type::ARRAY || o.via.array.size < 1) typeError();
  ScanResult result;
  result.state = readInt32(o.via.array.ptr[0]);
  // Missing later fields keep their defaults, and elements after the third are ignored.
  if (o.via.array.size >= 2) result.text = readString(o.via.array.ptr[1]);
  if (o.via.array.size >= 3) result.pluginID = readID(o.via.array.ptr[2]);
  return result;
}

WorkItem ReadWorkItem(const void* data, size_t size) {
  msgpack::object_handle handle = unpackOne(data, size, kWorkItemDepth);
  const msgpack::object& o = handle.get();
  // All four fields are required here; further elements are ignored.
  if (o.type != msgpack::type::ARRAY || o.via.array.size < 4) typeError();
  WorkItem item;
  item.pluginID = readID(o.via.array.ptr[0]);
  const msgpack::object& ids = o.via.array.ptr[1];
  if (ids.type != msgpack::type::ARRAY) typeError();
  // An entry whose text doesn't parse goes in as an empty identifier.
  for (uint32_t i = 0; i < ids.via.array.size; ++i) item.filterPluginIDs.insert(readID(ids.via.array.ptr[i]));
  item.hostVendor = readString(o.via.array.ptr[2]);
  item.hostProduct = readString(o.via.array.ptr[3]);
  return item;
}

}  // namespace ScanProtocol
}  // namespace Vodove
