/*
 * Turns the values of the parameters that a tab lists in getParams into a byte stream and back,
 * and resets them to their defaults. saveSnapshot writes the bare values in list order and then
 * lets onSnapshotSaved append more; restoreSnapshot reads in the same order, so both depend on
 * getParams giving the same list each time. A stream error drops the snapshot and raises a counter
 * shared by all tabs.
 */
#include "ui/panels/dialogs/OptionTabBase.h"

#include <type_traits>

#include "TsBase/Util/ByteStream.h"
#include "controller/Param.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

Base::Base(Frame* frame, Window* parent, const String& tabName, unsigned int helpId, unsigned int numButtons,
           unsigned int numSliderGroups, unsigned int numCheckBoxes, unsigned int numComboBoxes,
           unsigned int numOtherWidgets)
    : Window(frame, parent, String("Option Tab %1").Arg(tabName)),
      tabName(tabName),
      helpId(helpId),
      buttons(numButtons, nullptr),
      sliderGroups(numSliderGroups, nullptr),
      checkBoxes(numCheckBoxes, nullptr),
      comboBoxes(numComboBoxes, nullptr),
      otherWidgets(numOtherWidgets, nullptr) {
  setDynamicLayout(LayoutOwnFile);
}

unsigned int Base::droppedSnapshots = 0;

// Defined here because deleting the snapshot needs the full ByteStream type, which the header only
// declares.
Base::~Base() { snapshot.reset(); }

void Base::dropSnapshot() {
  snapshot.reset();
  ++droppedSnapshots;
}

void Base::collectAnimatedWindows(std::vector<Window*>&) {}
void Base::onSnapshotSaved(Util::ByteStream&) {}
void Base::onSnapshotRestored(Util::ByteStream&) {}
void Base::onResetToDefaults() {}
void Base::onDialogShowStarted() {}
void Base::onDialogHideStarted() {}
void Base::onDialogHidden() {}

namespace {

// The value a snapshot holds for one parameter, in the parameter's kind.
using SavedValue = std::variant<float, bool, unsigned int>;

template <typename P, typename T>
void setInOneGesture(P* param, const T& value) {
  if (param) param->setInOneGesture(value);
}

}  // namespace

void Base::saveSnapshot() {
  snapshot.reset();
  auto stream = std::make_unique<Util::ByteStream>();
  try {
    for (const ParamRef& ref : getParams())
      std::visit(
          [&stream](auto* param) {
            if (param) stream->Write(param->get());
          },
          ref);
  } catch (const Util::Exception::DataStreamIO&) {
    // The partly written stream is still local and dies here; the member was emptied at the start,
    // so only the count needs raising.
    ++droppedSnapshots;
    return;
  }
  snapshot = std::move(stream);
  try {
    onSnapshotSaved(*snapshot);
  } catch (const Util::Exception::DataStreamIO&) {
    dropSnapshot();
  }
}

void Base::restoreSnapshot() {
  if (!snapshot) return;
  const ParamList params = getParams();
  // Every value is read before any is set, so that a snapshot that does not
  // match the list changes nothing.
  std::vector<SavedValue> values;
  values.reserve(params.size());
  try {
    snapshot->SetPosition(0);
    for (const ParamRef& ref : params)
      std::visit(
          [this, &values](auto* param) {
            using T = std::decay_t<decltype(param->get())>;
            T v{};
            // A null parameter wrote nothing, so nothing is read for it, but a placeholder keeps
            // the indexes aligned: for {0.5, null, true} the stream holds two values and this list
            // three.
            if (param) snapshot->Read(v);
            values.emplace_back(v);
          },
          ref);
  } catch (const Util::Exception::DataStreamIO&) {
    dropSnapshot();
    return;
  }
  for (size_t i = 0; i < params.size(); ++i)
    std::visit(
        [&values, i](auto* param) {
          using T = std::decay_t<decltype(param->get())>;
          setInOneGesture(param, std::get<T>(values[i]));
        },
        params[i]);
  try {
    // The stream now stands just past the parameter values, where onSnapshotSaved began writing.
    onSnapshotRestored(*snapshot);
  } catch (const Util::Exception::DataStreamIO&) {
    // The parameters set above keep their restored values; only the snapshot is lost.
    dropSnapshot();
  }
}

void Base::resetToDefaults() {
  resetParamsToDefaults(getParams());
  onResetToDefaults();
}

void Base::resetParamsToDefaults(const ParamList& params) {
  for (const ParamRef& p : params)
    std::visit(
        [](auto* param) {
          if (param) param->setInOneGesture(param->getDefault());
        },
        p);
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
