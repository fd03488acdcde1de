#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "controller/PersistentParam.h"
#include "dsp/element/ElementDispatcher.h"

namespace Controller {

// One DC-offset switch for a chain in which two elements can each remove DC
// offset ("DCOffset Enable"): the switch acts on whichever of them comes
// later in processing order, keeps at most one of the two on, and shows
// whether either is on. With one element it mirrors that element.
class DCOffsetController : public Trackable {
 public:
  typedef std::function<std::vector<String>()> OrderedNames;

  DCOffsetController(std::shared_ptr<DSP::ElementDispatcher> first, std::shared_ptr<DSP::ElementDispatcher> second,
                     OrderedNames orderedNames);
  virtual ~DCOffsetController();

  // The switch, or null when an element lacks "DCOffset Enable".
  PersistentBoolParam* getEnableParam() const { return enableParam_.get(); }
  // Writes the switch's current value again to the later element (after the
  // chain has been reordered).
  void reapply();

 private:
  void setAsGesture(BoolParam* param, bool value);
  void onSwitch(bool value);

  std::unique_ptr<PersistentBoolParam> enableParam_;
  OrderedNames orderedNames_;
  std::shared_ptr<DSP::ElementDispatcher> first_;
  std::shared_ptr<DSP::ElementDispatcher> second_;
  BoolParam* firstEnable_ = nullptr;
  BoolParam* secondEnable_ = nullptr;
  std::set<BoolParam*> inGesture_;
};

}  // namespace Controller
