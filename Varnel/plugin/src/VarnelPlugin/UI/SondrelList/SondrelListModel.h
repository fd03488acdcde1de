#pragma once

// What the tapped-source list shows, without its widgets: the sources the
// registry lists, sorted by name, and per plane the items of its source box,
// the selected item and whether its visibility and focus boxes are enabled.
// Items: 0 no source, 1 "Output" (the own signal), 2.. the sources in table
// order, and "[Missing]" last on a plane whose tapped source is not listed.
// UI thread only.

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace DSP {
namespace Meter {
class MeterDataRegistry;
}
}  // namespace DSP

namespace UI {

class SondrelListModel {
 public:
  static constexpr unsigned kPlanes = 8;

  // What the list asks of the spectrogram.
  class Planes {
   public:
    virtual ~Planes() = default;
    // 0 no source, 1 a tapped source, 2 the own signal.
    virtual unsigned getPlaneSourceType(unsigned plane) = 0;
    // The listed source carrying the plane's token; invalid when none does.
    virtual checked_value<unsigned> getPlaneSourceId(unsigned plane) = 0;
    virtual String getSourceName(unsigned id) = 0;
    virtual void setPlaneSource(unsigned plane, unsigned type, unsigned id) = 0;
  };

  struct Source {
    String name;
    unsigned id;
  };
  struct Row {
    std::vector<String> items;
    unsigned selected = 0;
    bool boxesEnabled = false;
  };

  // Neither is owned; the registry may be null (no bundle: no sources).
  SondrelListModel(DSP::Meter::MeterDataRegistry* registry, Planes& planes);

  // Rebuilds the table and every row.
  void refresh();
  // The user picked item index on the plane's box: sets the plane's source
  // and refreshes. Picking "[Missing]" does nothing (false).
  bool onSourceChosen(unsigned plane, unsigned index);

  const std::vector<Source>& getTable() const { return table_; }
  // Planes above 7 give an empty row.
  const Row& getRow(unsigned plane) const;

  // ASCII letters compared without case, byte by byte as unsigned
  // characters; a prefix comes first.
  static bool NameLess(const String& a, const String& b);

 private:
  DSP::Meter::MeterDataRegistry* registry_;
  Planes& planes_;
  std::vector<Source> table_;
  Row rows_[kPlanes];
  Row empty_;
};

}  // namespace UI
