/*
 * Two visitors let callers read a record's category, or strip its bindings, without knowing which
 * of the three record types the variant holds.
 */
#include "PluginCore/Preset/PresetData.h"

namespace Preset {
namespace {

struct CategoryOf : boost::static_visitor<const String&> {
  template <typename R>
  const String& operator()(const R& r) const {
    return r.category;
  }
};

struct Clear : boost::static_visitor<void> {
  void operator()(FloatParamRecord& r) const {
    r.sliderID.reset();
    r.secondBinding.reset();
    // The range and scale describe the slider binding, so they go with it; value, category and
    // handle stay.
    r.start = r.end = 0.0f;
    r.scale = 0;
  }
  void operator()(BoolParamRecord& r) const {
    r.firstBinding.reset();
    r.checkboxID.reset();
    r.invert = false;
  }
  void operator()(UIntParamRecord& r) const {
    r.firstBinding.reset();
    r.secondBinding.reset();
  }
};

}  // namespace

const String& GetRecordCategory(const ParamRecord& record) { return boost::apply_visitor(CategoryOf(), record); }

void ClearBindings(ParamRecord& record) { boost::apply_visitor(Clear(), record); }

}  // namespace Preset
