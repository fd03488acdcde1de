#include "ui/core/Borders.h"

#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

Borders::Borders(Window* owner, const checked_value<BorderStyle>& style, const Rect& rect)
    : m_pOwner(owner), m_eStyle(style.value_or(None)), m_rect(rect) {
  Canvas* canvas = owner ? owner->getCanvas() : nullptr;
  if (canvas) EnsureNamedEnumType<BorderStyle>(canvas->getPropertySerializer(), String("Border Style"));
}

void Borders::draw(DrawContext& dc) {
  if (m_eStyle != Outline || !m_pOwner) return;
  dc.fillRect(m_rect, 0, m_pOwner->getColor(), m_pOwner->getEffectiveAlpha());
}

}  // namespace UI
