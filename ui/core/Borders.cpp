#include "ui/core/Borders.h"

#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

void Borders::draw(DrawContext& dc) {
  if (m_eStyle != Outline || !m_pOwner) return;
  dc.fillRect(m_rect, 0, m_pOwner->getColor(), m_pOwner->getEffectiveAlpha());
}

}  // namespace UI
