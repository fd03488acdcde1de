#pragma once

// The eleven deliverables, run in this process through the plug-in core's
// entry (the same dispatch a deliverable's PluginCoreCallback runs).

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginCore.h"
#include "controller/KeyValueCoding.h"
#include "dsp/element/ElementStateDictionary.h"
#include "plugin-shell/ProductTransform.h"
#include "tests/support/PluginDriver.h"

namespace ShellTest {

struct Deliverable {
  std::string file;           // the module's file name
  PluginFactory* (*factory)();
  std::string moduleElement;  // empty for the suite
  std::string moduleList;     // the module's parameter list; empty for the suite
};

// Every deliverable, the suite last.
const std::vector<Deliverable>& Deliverables();
const Deliverable& Find(const std::string& file);

// One instance, created, configured and started through the entry.
class Instance : public TestSupport::PluginDriver {
 public:
  explicit Instance(const Deliverable& d, float rate = 48000.0f, int32_t channelConfig = 1);
  ~Instance() override { Destroy(); }

  int32_t Entry(uint32_t op, uint32_t slot, PluginCore* instance, void* block) override;
  // The whole audio in one block, without a transport record.
  void Process(std::vector<std::vector<float>>& audio) { PluginDriver::Process(audio, 0); }
  Plugin& plugin() const { return *static_cast<Plugin*>(core); }
  DSP::OstrelTransform& transform() const { return *dynamic_cast<DSP::OstrelTransform*>(plugin().GetTransform()); }
  DSP::TavroDSPSet& set() const { return *transform().getProductDSPSet(); }

  const Deliverable& deliverable;
};

using TestSupport::Noise;

// The element records of an encoded state: a 4-byte length, then the
// compressed dictionary text.
std::vector<DSP::ElementParamData> Records(const std::vector<uint8_t>& state);

// What the set published under `key` in its controller map, or null.
Controller::KeyValueCoding* Published(DSP::TavroDSPSet& set, const char* key);

// A retained object held as a shared pointer of type T, or null.
template <class T>
std::shared_ptr<T> As(const boost::any& a) {
  const auto* p = boost::any_cast<std::shared_ptr<T>>(&a);
  return p ? *p : nullptr;
}

// Sets XDG_DATA_HOME (and XDG_CONFIG_HOME) to a fresh folder of this test
// process for its life, so that support folders and preset files of one test
// meet no other's.
class PrivateUserFolders {
 public:
  PrivateUserFolders();
  ~PrivateUserFolders();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previousData_, previousConfig_;
};

}  // namespace ShellTest
