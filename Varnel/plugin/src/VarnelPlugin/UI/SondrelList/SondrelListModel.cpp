/*
 * Turns the registry's sources and each plane's current source into box items, and writes a pick
 * back to the planes. refresh() fills and sorts table_ before it builds the rows, so item n from 2
 * on stands for table_[n - 2]. onSourceChosen() decodes an index by that same rule, so an index is
 * only meaningful until the next refresh.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SondrelList/SondrelListModel.h"

#include <algorithm>
#include <cstring>

#include "dsp/meters/MeterDataRegistry.h"

namespace UI {

namespace {

// Bytes outside A to Z pass unchanged, so the order does not depend on the locale.
unsigned char Folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

SondrelListModel::SondrelListModel(DSP::Meter::MeterDataRegistry* registry, Planes& planes)
    : registry_(registry), planes_(planes) {}

// Null strings compare as empty. Names differing only in case are less in neither direction, which
// std::sort needs; their relative order is unspecified.
bool SondrelListModel::NameLess(const String& a, const String& b) {
  const char* x = a.CStr();
  const char* y = b.CStr();
  const size_t nx = x ? std::strlen(x) : 0, ny = y ? std::strlen(y) : 0;
  for (size_t i = 0; i < nx && i < ny; ++i) {
    const unsigned char cx = Folded(static_cast<unsigned char>(x[i]));
    const unsigned char cy = Folded(static_cast<unsigned char>(y[i]));
    if (cx != cy) return cx < cy;
  }
  return nx < ny;
}

void SondrelListModel::refresh() {
  table_.clear();
  if (registry_)
    for (uint32_t id : registry_->GetSources()) table_.push_back({planes_.getSourceName(id), id});
  std::sort(table_.begin(), table_.end(), [](const Source& a, const Source& b) { return NameLess(a.name, b.name); });

  for (unsigned plane = 0; plane < kPlanes; ++plane) {
    Row& row = rows_[plane];
    // Clears the previous items and leaves item 0 selected with the boxes disabled, which the
    // default case relies on.
    row = Row();
    row.items.push_back(String());
    row.items.push_back(String("Output"));
    for (const Source& s : table_) row.items.push_back(s.name);
    switch (planes_.getPlaneSourceType(plane)) {
      case 2:
        row.selected = 1;
        row.boxesEnabled = true;
        break;
      case 1: {
        row.boxesEnabled = true;
        const checked_value<unsigned> id = planes_.getPlaneSourceId(plane);
        auto it = table_.end();
        if (id.valid())
          it = std::find_if(table_.begin(), table_.end(), [&](const Source& s) { return s.id == id.get(); });
        if (it != table_.end()) {
          row.selected = unsigned(it - table_.begin()) + 2;
        } else {
          // With three sources this becomes item 5; onSourceChosen() then sees 5 - 2 = 3, not
          // below the table size, and refuses it.
          row.items.push_back(String("[Missing]"));
          row.selected = unsigned(row.items.size() - 1);
        }
        break;
      }
      default:
        break;
    }
  }
}

bool SondrelListModel::onSourceChosen(unsigned plane, unsigned index) {
  if (plane >= kPlanes) return false;
  if (index == 0) {
    planes_.setPlaneSource(plane, 0, 0);
  } else if (index == 1) {
    planes_.setPlaneSource(plane, 2, 0);
  } else if (index - 2 < table_.size()) {
    planes_.setPlaneSource(plane, 1, table_[index - 2].id);
  } else {
    return false;
  }
  refresh();
  return true;
}

const SondrelListModel::Row& SondrelListModel::getRow(unsigned plane) const {
  return plane < kPlanes ? rows_[plane] : empty_;
}

}  // namespace UI
