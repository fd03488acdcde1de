#pragma once

#include <msgpack.hpp>

#include "Vodove/Hosting/ScanProtocol.h"

namespace Vodove {
namespace ScanProtocol {

// Into a growable buffer that starts at 8192 bytes and doubles when full.
void PackWorkItem(msgpack::sbuffer& out, const WorkItem& item);
void PackScanResult(msgpack::sbuffer& out, const ScanResult& result);

}  // namespace ScanProtocol
}  // namespace Vodove
