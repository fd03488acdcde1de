#include "ui/panels/equalizer/DynamicMidSideLabel.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

struct Picture {
  const char* property;
  const char* path;
};

const Picture kMid{"Mid Label Image", "UI/png/Mid Side Section/SpectrumIndicators/mid.png"};
const Picture kSide{"Side Label Image", "UI/png/Mid Side Section/SpectrumIndicators/side.png"};
const Picture kLeft{"Left Label Image", "UI/png/Mid Side Section/SpectrumIndicators/left.png"};
const Picture kRight{"Right Label Image", "UI/png/Mid Side Section/SpectrumIndicators/right.png"};

}  // namespace

DynamicMidSideLabel::DynamicMidSideLabel(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {
  addStyleClass("DynamicMidSideLabel");
  const std::pair<const Picture*, std::shared_ptr<DIBits>*> slots[] = {
      {&kMid, &m_mid}, {&kSide, &m_side}, {&kLeft, &m_left}, {&kRight, &m_right}};
  for (const auto& s : slots) {
    const char* property = s.first->property;
    std::shared_ptr<DIBits>* slot = s.second;
    addStyledProperty<String>(property, Util::PropertyTypeName::Image(), String(s.first->path));
    // A new path takes effect from the next mode or channel call.
    getPropertyChangedSignal(property).connect(this, [this, property, slot]() { loadPicture(property, *slot); });
    loadPicture(property, *slot);
  }
  m_shown = m_mid;
  m_processingMode = 0;
  if (m_shown) {
    const Rect size = m_shown->getLogicalRect();
    setBounds(getRect().left, getRect().top, size.width(), size.height());
  }
  setDynamicLayout(LayoutCodeMadeNoGeometry);
}

DynamicMidSideLabel::~DynamicMidSideLabel() = default;

void DynamicMidSideLabel::loadPicture(const char* property, std::shared_ptr<DIBits>& slot) {
  const String path = getProperty<String>(property).value_or(String());
  slot = path.IsEmpty() ? nullptr : loadEmbeddedImage(path);
}

void DynamicMidSideLabel::setProcessingMode(unsigned int mode) {
  m_processingMode = mode;
  switch (mode) {
    case 0:
      hide();
      return;
    case 1:
      m_shown = m_firstChannelSelected ? m_mid : m_side;
      break;
    case 2:
      m_shown = m_firstChannelSelected ? m_left : m_right;
      break;
    default:
      return;
  }
  show();
  // Without a picture the label keeps its size and draws nothing.
  if (m_shown) {
    const int x = getRect().left, y = getRect().top;
    const Rect size = m_shown->getLogicalRect();
    setBounds(x, y, size.width(), getHeight());
    setBounds(x, y, getWidth(), size.height());
  }
  invalidate();
}

void DynamicMidSideLabel::showFirstChannel() {
  m_firstChannelSelected = true;
  setProcessingMode(m_processingMode);
}

void DynamicMidSideLabel::showSecondChannel() {
  m_firstChannelSelected = false;
  setProcessingMode(m_processingMode);
}

void DynamicMidSideLabel::draw(DrawContext& dc) {
  if (!m_shown || m_shown->isEmpty()) return;
  dc.drawDIBits(m_shown.get(), m_shown->getRect(), Point(0, 0), 255);
}

}  // namespace UI
