#pragma once

#include <memory>

#include "ui/widgets/controls/Menu.h"

namespace UI {

// The styled in-canvas menu: the framed menu with its colours from the
// palette (no built-in fallbacks) and two submenu arrows, each a copy of
// its mask tinted with the matching text colour.
class SaffronProperMenu : public Menu {
 public:
  SaffronProperMenu(Frame* frame, Window* parent, const String& name);
  ~SaffronProperMenu() override;

  void onPaletteChanged() override;

 private:
  std::shared_ptr<DIBits> m_selectedSource, m_unselectedSource;
};

}  // namespace UI
