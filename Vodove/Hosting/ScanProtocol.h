#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

#include "TsBase/Util/String.h"
#include "Vodove/Hosting/PluginID.h"

// The exchange between the scan server and a scanner process: ZeroMQ
// multipart messages [identity][empty][command][body], bodies in MessagePack.
namespace Vodove {
namespace ScanProtocol {

extern const char kWorkRequest[];   // "SCAN_WORKREQUEST", scanner to server, no body
extern const char kWorkReply[];     // "SCAN_WORKREPLY", server to scanner, a WorkItem
extern const char kWorkComplete[];  // "SCAN_WORKCOMPLETE", scanner to server, a ScanResult
extern const char kWorkRecorded[];  // "SCAN_WORKRECORDED", server to scanner, no body

// A body that could not be read: "insufficient bytes", "parse error", or a
// value of the wrong type.
struct ReadError : std::runtime_error {
  enum Kind { Insufficient, Parse, Type };
  ReadError(Kind kind, const char* what) : std::runtime_error(what), kind(kind) {}
  Kind kind;
};

struct WorkItem {
  PluginID pluginID;
  std::set<PluginID> filterPluginIDs;
  String hostVendor;
  String hostProduct;
};

struct ScanResult {
  int32_t state = 0;
  // Empty: no text.
  String text;
  PluginID pluginID;
};

// [pluginID, [ids...], vendor, product]; identifiers as one-string arrays.
std::vector<uint8_t> PackWorkItem(const WorkItem& item);
// [state, text, pluginID].
std::vector<uint8_t> PackScanResult(const ScanResult& result);
// Throw ReadError.
WorkItem ReadWorkItem(const void* data, size_t size);
ScanResult ReadScanResult(const void* data, size_t size);

// Reads an identifier's text form; false (the identifier empty) when it does not parse.
bool ParsePluginID(const String& text, PluginID& id);

// Encoders of the writer's forms, appended to `out`.
void PackArrayHeader(std::vector<uint8_t>& out, uint32_t n);
void PackString(std::vector<uint8_t>& out, const String& text);
void PackInt(std::vector<uint8_t>& out, int64_t value);
void PackPluginID(std::vector<uint8_t>& out, const PluginID& id);

}  // namespace ScanProtocol
}  // namespace Vodove
