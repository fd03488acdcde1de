#pragma once

#include <memory>
#include <vector>

#include "math/PolygonBag.h"

namespace Vodove {

// A region's shapes scanned one column (a time) at a time on the audio side.
// Made on the UI side: the scan's lists and the column's spans have their
// room reserved, so scanning does not allocate. It refers to the bag it was
// made from, which must outlive it unchanged.
struct BandRegionScan {
  std::unique_ptr<PolygonBag::ScanState> state;
  std::vector<PolygonBag::ScanLine> column;
};

std::shared_ptr<BandRegionScan> MakeBandRegionScan(const PolygonBag& bag);

}  // namespace Vodove
