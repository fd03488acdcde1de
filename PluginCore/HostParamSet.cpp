/*
 * Turns tab-separated parameter lists into the vector of entries a host sees, and writes such a
 * list from a DSP set. ParseParamList first makes plain rows of names, then AddParams looks those
 * names up in the set and appends the ones it finds, so an entry's position in params_ is its
 * number. A row that cannot be resolved takes no position, and the rows after it move up. Parsing
 * a seven-column resource also writes persistence modes into the set's parameters, so it changes
 * the set even before an entry is added.
 */
#include "PluginCore/HostParamSet.h"

#include <map>

#include "TsBase/Util/TabDelimitedValues.h"

namespace DSP {

namespace {

struct ElementOf : boost::static_visitor<ElementDispatcher*> {
  template <typename P>
  ElementDispatcher* operator()(const P& p) const {
    return p.GetElement();
  }
};
struct NameOf : boost::static_visitor<String> {
  template <typename P>
  String operator()(const P& p) const {
    return p.GetName();
  }
};

}  // namespace

ElementDispatcher* GetHandleElement(const ElementParamHandle& handle) {
  return boost::apply_visitor(ElementOf(), handle);
}
String GetHandleName(const ElementParamHandle& handle) { return boost::apply_visitor(NameOf(), handle); }

ParamSetImpl::ParamSetImpl() : params_(new std::vector<HostParamEntry>()) {}

ParamSetImpl::~ParamSetImpl() {
  Clear();
  delete params_;
}

checked_value<unsigned> ParamSetImpl::FindParam(const ElementDispatcher* element, const String& name) const {
  for (unsigned i = 0; i < params_->size(); ++i) {
    const ElementParamHandle& h = (*params_)[i].param;
    // Only alternatives 0 to 2 (float, bool, enum) can match; other handles are passed over before
    // their element is read.
    if (h.which() > 2) continue;
    // With a null element the name is not compared: the first entry whose handle has no element is
    // the answer.
    if (GetHandleElement(h) == element && (!element || GetHandleName(h) == name)) return checked_value<unsigned>(i);
  }
  return checked_value<unsigned>();
}

void ParamSetImpl::Clear() {
  while (!params_->empty()) params_->pop_back();
}

std::vector<ParamSetImpl::Row> ParamSetImpl::ParseParamList(PluginDSPSet& set, const void* data, uint32_t size) {
  std::vector<Row> rows;
  if (!data || size == 0) return rows;
  const Util::TabDelimitedValues values(data, size);
  const unsigned records = values.GetRecordCount();
  // Three columns are the simple list: host name, element, parameter, kept in file order and not
  // yet checked against the set.
  if (values.GetColumnCount() == 3) {
    for (unsigned r = 0; r < records; ++r) {
      const auto rec = values.GetRecord(r);
      rows.push_back(Row{rec[0], rec[1], rec[2]});
    }
    return rows;
  }
  // Other widths give an empty list, not an exception.
  if (values.GetColumnCount() != 7) return rows;
  // Keyed by host index, so the rows come out sorted whatever their order in the file. Indexes 7
  // and 2 yield the row of 2, then that of 7, without a gap between them; a repeated index keeps
  // the later row.
  std::map<int, Row> noted;
  for (unsigned r = 0; r < records; ++r) {
    const auto rec = values.GetRecord(r);
    const String& elementName = rec[0];
    const String& paramName = rec[1];
    const String& kind = rec[2];
    const String& hostIndex = rec[4];
    const String& hostName = rec[5];
    const String& category = rec[6];
    (void)category;
    const bool extraBytes = kind == "ExtraBytes";
    // A row without a host name or index gives no host parameter but still goes on to set its
    // persistence mode below.
    if (!extraBytes && !hostName.IsEmpty() && !hostIndex.IsEmpty()) {
      const checked_value<int> index = hostIndex.ToInt(10);
      if (!index.valid()) continue;
      noted[index.get()] = Row{hostName, elementName, paramName};
    }
    ElementDispatcher* element = set.GetElement(elementName);
    if (!element || extraBytes) continue;
    const ElementParamMap& map = element->GetParamMap();
    // The name is checked first, so GetParamInfo is asked only for parameters the element has.
    if (map.find(paramName) == map.end()) continue;
    const checked_value<int> mode = rec[3].ToInt(10);
    element->GetParamInfo(paramName).SetSerializeMode(mode.valid() ? mode.get() : 0);
  }
  for (const auto& entry : noted) rows.push_back(entry.second);
  return rows;
}

void ParamSetImpl::AddParams(PluginDSPSet& set, const std::vector<Row>& rows) {
  diagnostics_.clear();
  for (const Row& row : rows) {
    // Rows naming neither element nor parameter are skipped without a diagnostic, as are those
    // without a host name.
    if (row.elementName.IsEmpty() && row.paramName.IsEmpty()) continue;
    if (row.hostName.IsEmpty()) continue;
    ElementDispatcher* element = set.GetElement(row.elementName);
    if (!element) {
      diagnostics_.push_back(
          String("Could not find element \"%1\" while building param set, skipping this entry. %2")
              .Arg(row.elementName)
              .Arg(row.elementName.EndsWith(String(" ")) ? String(" (Hint - trailing space after element name)")
                                                         : String("")));
      continue;
    }
    const ElementParamMap& map = element->GetParamMap();
    auto it = map.find(row.paramName);
    if (it == map.end()) {
      diagnostics_.push_back(
          String("Could not find parameter \"%1\" for element \"%2\" while building param set, skipping this entry. %3")
              .Arg(row.paramName)
              .Arg(row.elementName)
              .Arg(row.paramName.EndsWith(String(" ")) ? String(" (Hint - trailing space after param name)")
                                                       : String("")));
      continue;
    }
    params_->push_back(HostParamEntry{row.hostName, it->second});
  }
}

void ParamSetImpl::RebuildFromParamList(PluginDSPSet& set, const void* data, uint32_t size) {
  const std::vector<Row> rows = ParseParamList(set, data, size);
  // Clearing waits until parsing has succeeded: a malformed resource throws above and leaves the
  // present entries in place.
  Clear();
  AddParams(set, rows);
}

void ParamSetImpl::AddParamList(PluginDSPSet& set, const void* data, uint32_t size) {
  const std::vector<Row> rows = ParseParamList(set, data, size);
  AddParams(set, rows);
}

std::vector<uint8_t> ParamSetImpl::MakeParamListText(const PluginDSPSet& set) {
  String text;
  for (const auto& element : set.GetElements()) {
    for (const auto& param : element.second->GetParamMap()) {
      if (GetHandleAttributes(param.second).GetSerializeMode() != ParamAttributes::kSaveWithState) continue;
      // The host name is built from both names, so element A with parameter B gives the columns
      // "A: B", "A" and "B", the three-column form that ParseParamList reads.
      text += String("%1: %2").Arg(element.first).Arg(param.first);
      text += "\t";
      text += element.first;
      text += "\t";
      text += param.first;
      text += "\n";
    }
  }
  return std::vector<uint8_t>(text.CStr(), text.CStr() + text.Length());
}

}  // namespace DSP
