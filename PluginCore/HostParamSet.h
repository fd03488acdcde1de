#pragma once

#include <cstdint>
#include <vector>

#include <boost/variant.hpp>

#include "PluginCore/PluginDSPSet.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ElementParam.h"

namespace DSP {

// One host parameter: the name the host shows and a shared handle to one
// element parameter (which() 0 float, 1 bool, 2 enum).
struct HostParamEntry {
  String hostName;
  ElementParamHandle param;
};

// Reads the element and name a handle refers to.
ElementDispatcher* GetHandleElement(const ElementParamHandle& handle);
String GetHandleName(const ElementParamHandle& handle);

// The numbered list of parameters a host sees.
class ParamSetBase {
 public:
  virtual ~ParamSetBase() = default;
  virtual const std::vector<HostParamEntry>& GetParams() const = 0;
  virtual std::vector<HostParamEntry>& GetParams() = 0;
  // The lowest index whose handle refers to the element's parameter of that
  // name (exact comparison); invalid when none does.
  virtual checked_value<unsigned> FindParam(const ElementDispatcher* element, const String& name) const = 0;
  virtual void Clear() = 0;
};

class ParamSetImpl : public ParamSetBase {
 public:
  // One row of a parameter list.
  struct Row {
    String hostName;
    String elementName;
    String paramName;
  };

  ParamSetImpl();
  ~ParamSetImpl() override;

  const std::vector<HostParamEntry>& GetParams() const override { return *params_; }
  std::vector<HostParamEntry>& GetParams() override { return *params_; }
  checked_value<unsigned> FindParam(const ElementDispatcher* element, const String& name) const override;
  void Clear() override;

  // A full settings resource (7 fields): parses, then replaces the entries.
  void RebuildFromParamList(PluginDSPSet& set, const void* data, uint32_t size);
  // A simple list (3 fields) or a full settings resource: appends.
  void AddParamList(PluginDSPSet& set, const void* data, uint32_t size);
  // The rows of a resource; a full settings resource also sets the
  // persistence modes of the parameters it names. Throws
  // Util::Exception::TabDelimitedValuesParse for a malformed resource.
  static std::vector<Row> ParseParamList(PluginDSPSet& set, const void* data, uint32_t size);
  // A simple list of every parameter saved with state.
  static std::vector<uint8_t> MakeParamListText(const PluginDSPSet& set);
  // Diagnostics of the last AddParams, for developers.
  const std::vector<String>& GetDiagnostics() const { return diagnostics_; }

 private:
  void AddParams(PluginDSPSet& set, const std::vector<Row>& rows);

  std::vector<HostParamEntry>* params_;
  std::vector<String> diagnostics_;
};

}  // namespace DSP
