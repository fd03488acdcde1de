/*
 * Fills a rectangle with its own or the palette's divider colour, chosen anew at each draw; a
 * handler copies a named palette colour into "Color".
 */
#include "ui/widgets/saffron/SaffronDivider.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

SaffronDivider::SaffronDivider(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  addStyleClass("SaffronDivider");
  // Each call changes one dimension and keeps the other: first the width, then the height.
  setBounds(m_rect.left, m_rect.top, 1, getHeight());
  setBounds(m_rect.left, m_rect.top, getWidth(), 10);
  addStyledProperty<String>("Color ID", Util::PropertyTypeName::StringType(), String(""));
  getPropertyChangedSignal("Color ID").connect(this, [this]() {
    const checked_value<String> id = getProperty<String>("Color ID");
    // An unset id or a name the palette lacks leaves the present "Color" as it is.
    if (!id.valid()) return;
    const checked_value<unsigned int> color = getPaletteColor(id.get());
    if (!color.valid()) return;
    setProperty<unsigned int>("Color", color.get());
    invalidate();
  });
}

SaffronDivider::~SaffronDivider() = default;

void SaffronDivider::draw(DrawContext& dc) {
  const checked_value<unsigned int> own = getProperty<unsigned int>("Color");
  unsigned int color = own.value_or(0u);
  unsigned char alpha = static_cast<unsigned char>(color >> 24);
  // Only a valid 0 selects the palette; a missing "Color" stays at colour 0 with alpha 0.
  if (own.valid() && own.get() == 0u) {
    color = getPaletteColor(String("PanelDividerColor")).value_or(0u);
    alpha = getPaletteAlpha(String("PanelDividerAlpha")).value_or(0);
  }
  dc.fillRect(getLocalRect(), 1, color, alpha);
}

}  // namespace UI
