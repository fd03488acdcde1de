#include "ui/views/curves/ThresholdGroup.h"

#include "controller/OrderingConstraint.h"
#include "controller/Param.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/views/curves/ThresholdSlider.h"
#include "ui/views/curves/ThresholdOrder.h"
#include "ui/views/curves/ThresholdSliderGroup.h"

namespace UI {

ThresholdGroup::ThresholdGroup(Frame* frame, Window* parent, String name, ThresholdGroupConfig config)
    : Window(frame, parent, name), m_bCompact(config.compact), m_config(config) {
  addStyleClass("ThresholdGroup");
  setDynamicLayout(LayoutOwnFile);
  if (config.createSliders) {
    m_pLeftGroup = new ThresholdSliderGroup(frame, this, String("%1 Left Slider").Arg(name), config.leftParam, true,
                                            true, config.handleWidth, true);
    m_pRightGroup = new ThresholdSliderGroup(frame, this, String("%1 Right Slider").Arg(name), config.rightParam,
                                             config.compact, true, config.handleWidth, true);
    m_pSecondLeftGroup = new ThresholdSliderGroup(frame, this, String("%1 Second Left Slider").Arg(name),
                                                  config.secondLeftParam, true, true, config.handleWidth, true);
  }
  m_pMeter = new ThresholdMeter(frame, this, String("%1 Meter").Arg(name), config.levelDelegate,
                                config.gainReductionDelegate, config.readoutDelegate, config.compact);
  if (Controller::FloatParam* first = config.leftParam ? config.leftParam : config.rightParam)
    m_pMeter->levelRange = first->getRange();
  m_pMeter->lower();
  forgetWhenGone(&m_pLeftGroup);
  forgetWhenGone(&m_pRightGroup);
  forgetWhenGone(&m_pSecondLeftGroup);
  forgetWhenGone(&m_pMeter);
  layoutChildren();
}

ThresholdGroup::~ThresholdGroup() {
  // The slider groups may be bound to the constraint's proxies: they go first.
  for (ThresholdSliderGroup** group : {&m_pLeftGroup, &m_pRightGroup, &m_pSecondLeftGroup}) {
    delete *group;
    *group = nullptr;
  }
  m_constraint.reset();
}

void ThresholdGroup::appendSliderGroups(std::vector<Window*>& groups) {
  for (Window* group : {static_cast<Window*>(m_pLeftGroup), static_cast<Window*>(m_pRightGroup),
                        static_cast<Window*>(m_pSecondLeftGroup)})
    if (group) groups.push_back(group);
}

void ThresholdGroup::constrainSliders() {
  if (!m_pLeftGroup || !m_pRightGroup) return;
  // The left group shows the compressor's threshold, the right one the
  // limiter's, the second left one a threshold below both. A group still on
  // a proxy of the current constraint stands for the parameter it was bound
  // to before; a group on its own stand-alone value is left out, since
  // rebinding it would free that value under the constraint.
  ThresholdSliderGroup* const byRole[ThresholdRoles] = {m_pSecondLeftGroup, m_pLeftGroup, m_pRightGroup};
  Controller::FloatParam* bound[ThresholdRoles] = {nullptr, nullptr, nullptr};
  for (unsigned role = 0; role < ThresholdRoles; ++role) {
    ThresholdSliderGroup* group = byRole[role];
    if (!group || group->hasDefaultController()) continue;
    bound[role] = group->getParam();
    for (const auto& previous : m_constrained)
      if (previous.first == group && m_constraint && previous.second.second == bound[role])
        bound[role] = previous.second.first;
  }
  OrderedThresholds next = orderThresholds(bound[ThresholdBelow], bound[ThresholdCompressor], bound[ThresholdLimiter]);
  if (!next.constraint) return;
  std::vector<std::pair<ThresholdSliderGroup*, std::pair<Controller::FloatParam*, Controller::FloatParam*>>> taken;
  for (unsigned role = 0; role < ThresholdRoles; ++role) {
    if (!bound[role]) continue;
    byRole[role]->setParam(next.proxies[role]);
    taken.push_back({byRole[role], {bound[role], next.proxies[role]}});
  }
  // The groups have let go of the old proxies; now they may go.
  m_constraint = std::move(next.constraint);
  m_constrained = taken;
}

void ThresholdGroup::resetMeter() {
  if (m_pMeter) m_pMeter->resetMeters();
}

void ThresholdGroup::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  if (!m_pMeter) return;
  // A meter that fixes its own width keeps it; the placement and the slider
  // groups follow the width it has.
  m_pMeter->setBounds(0, 0, m_bCompact ? 26 : 40, H);
  const int mw = m_pMeter->getWidth();
  int mx = 0;
  if (m_bCompact || !m_pRightGroup)
    mx = W - mw;
  else if (m_pLeftGroup)
    mx = W / 2 - mw / 2;
  if (mx != 0) m_pMeter->setPosition(mx, 0);
  const int d = m_pRightGroup ? W - (W - mw) / 2 : W;
  for (ThresholdSliderGroup* g : {m_pLeftGroup, m_pSecondLeftGroup})
    if (g) g->setBounds(0, 0, d, H - 5);
  if (m_pRightGroup) {
    if (m_bCompact)
      m_pRightGroup->setBounds(0, 0, d, H - 5);
    else {
      const int dr = m_pLeftGroup ? d : W;
      m_pRightGroup->setBounds(W - dr, 0, dr, H - 5);
    }
  }
}

bool ThresholdGroup::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  if (m_pLeftGroup && m_pMeter) {
    const Rect g = m_pLeftGroup->getRect();
    if (pt.x > g.left && pt.x < m_pMeter->getRect().left && pt.y < g.top) {
      Slider* slider = m_pLeftGroup->getSlider();
      return slider ? slider->onMouseLeftPress(pt, modifiers) : false;
    }
  }
  if (m_pRightGroup) {
    const Rect g = m_pRightGroup->getRect();
    if (pt.x > g.left && pt.x < g.right && pt.y < g.top) {
      Slider* slider = m_pRightGroup->getSlider();
      return slider ? slider->onMouseLeftPress(pt, modifiers) : false;
    }
  }
  return false;
}

}  // namespace UI
