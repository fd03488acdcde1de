#pragma once

// An edit on an options dialog as a user makes one: the first tab's first
// parameter moved to the other end of its range.

#include <optional>
#include <variant>

#include "controller/Param.h"
#include "ui/panels/dialogs/OptionBase.h"

namespace TestSupport {

inline double optionParamValue(const UI::Dialog::OptionTab::ParamRef& ref) {
  return std::visit([](auto* p) { return static_cast<double>(p->get()); }, ref);
}

// The parameter edited; none when the dialog has no tab or its first tab
// no parameter.
inline std::optional<UI::Dialog::OptionTab::ParamRef> editFirstOptionParam(UI::Dialog::OptionBase& dialog) {
  UI::Dialog::OptionTab::Base* tab = dialog.getTab(0);
  if (!tab) return std::nullopt;
  const UI::Dialog::OptionTab::ParamList params = tab->getParams();
  if (params.empty()) return std::nullopt;
  std::visit(
      [](auto* p) {
        const auto r = p->getRange();
        p->setInOneGesture(p->get() == r.max ? r.min : r.max);
      },
      params.front());
  return params.front();
}

}  // namespace TestSupport
