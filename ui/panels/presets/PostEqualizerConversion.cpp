/*
 * Turns an equalizer settings record into a post-equalizer one, in place. Lookups and kind checks
 * come first and return a reason on failure; after them values are copied parameter by parameter,
 * then the state block, then the category flags change over. One visitor serves parameters the
 * post equalizer already has, the other builds records for those it lacks.
 */
#include "ui/panels/presets/PostEqualizerConversion.h"

namespace UI {
namespace {

const String kEqualizer("Equalizer");
const String kPostEqualizer("Post Equalizer");
const String kEQ("EQ");
const String kEQ2("EQ2");

// The record's value written over target's, keeping target's own bindings.
struct ValueCopy : boost::static_visitor<void> {
  void operator()(const Preset::FloatParamRecord& from, Preset::FloatParamRecord& to) const { to.value = from.value; }
  void operator()(const Preset::BoolParamRecord& from, Preset::BoolParamRecord& to) const { to.value = from.value; }
  void operator()(const Preset::UIntParamRecord& from, Preset::UIntParamRecord& to) const { to.value = from.value; }
  // Takes the pairs that the overloads above do not match. Visiting two variants must compile for
  // each pairing of kinds, even though mismatched kinds are refused before any copying.
  template <typename A, typename B>
  void operator()(const A&, B&) const {}
};

// A record for the post equalizer made from the equalizer's: its value and
// category, without the equalizer's parameter handle or bindings.
struct FreshRecord : boost::static_visitor<Preset::ParamRecord> {
  template <typename R>
  Preset::ParamRecord operator()(const R& from) const {
    R to;
    to.value = from.value;
    to.changed = from.changed;
    to.category = kEQ2;
    return to;
  }
};

}  // namespace

PostEqualizerConversion convertToPostEqualizer(Preset::PresetData& data) {
  auto flag = data.categories.find(kEQ);
  if (flag == data.categories.end() || !flag->second) return PostEqualizerConversion::NotAnEqualizerPreset;

  auto eqBytes = data.extraBytes.find(kEqualizer);
  if (eqBytes == data.extraBytes.end()) return PostEqualizerConversion::MissingEntry;
  auto postBytes = data.extraBytes.find(kPostEqualizer);
  // An empty equalizer block needs no target, since nothing is copied from it below. A filled one
  // does, because postBytes is dereferenced there.
  if (!eqBytes->second.bytes.empty() && postBytes == data.extraBytes.end())
    return PostEqualizerConversion::MissingEntry;

  // Every check before the first write, so that a refused record stays as
  // it came.
  for (const auto& entry : data.params) {
    if (entry.first.first != kEqualizer) continue;
    auto target = data.params.find(Preset::ParamKey(kPostEqualizer, entry.first.second));
    // which() is the index of the held kind, so a float facing a bool ends the conversion here
    // rather than being skipped silently by ValueCopy.
    if (target != data.params.end() && target->second.which() != entry.second.which())
      return PostEqualizerConversion::KindMismatch;
  }

  // New records wait here until the loop is done, so the map does not grow while it is being
  // walked.
  std::vector<std::pair<Preset::ParamKey, Preset::ParamRecord>> made;
  for (const auto& entry : data.params) {
    if (entry.first.first != kEqualizer) continue;
    const Preset::ParamKey key(kPostEqualizer, entry.first.second);
    auto target = data.params.find(key);
    if (target != data.params.end())
      boost::apply_visitor(ValueCopy(), entry.second, target->second);
    else
      made.emplace_back(key, boost::apply_visitor(FreshRecord(), entry.second));
  }
  for (auto& m : made) data.params.emplace(std::move(m.first), std::move(m.second));

  // A copy: the equalizer's own values and block stay in the record.
  if (!eqBytes->second.bytes.empty()) postBytes->second.bytes = eqBytes->second.bytes;

  data.categories.erase(kEQ);
  data.categories.erase(kEQ2);
  // With "EQ" now false, a second call on the same record returns NotAnEqualizerPreset.
  data.categories[kEQ] = false;
  data.categories[kEQ2] = true;
  return PostEqualizerConversion::Converted;
}

}  // namespace UI
