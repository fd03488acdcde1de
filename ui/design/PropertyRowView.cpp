/*
 * Shows one property of a window as a row with a value field, and turns edited text back into a
 * property value. A controller reads the text through the serializer and listens to the property's
 * change signal; the row listens to the controller and refreshes its field. A committed edit runs
 * the other way, from row to controller to applyPropertyText, whose notification then reaches the
 * controller again. The row holds a plain pointer to its controller, so the controller must live
 * as long as the row uses it.
 */
#include "ui/design/PropertyRowView.h"

#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/Signal.h"
#include "ui/design/DesignPanelStyle.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Text.h"

namespace UI {
namespace DesignPanel {

bool applyPropertyText(Util::PropertySerializer& serializer, Util::PropertyHolder& holder, const String& name,
                       const String& typeName, const String& text) {
  Util::PendingPropertyNotification notification = serializer.deserializeProperty(holder, name, typeName, text);
  if (!notification.isValid()) return false;
  // The reader stores the default; a value that code set no longer follows
  // it, so it takes the new value here too.
  if (Util::PropertyRecord* record = holder.findProperty(name)) record->storeRawValue(record->defaultValue);
  // Fired last, so that listeners reading the property find the default and the raw value already
  // in step.
  notification.fire();
  return true;
}

namespace {

class PropertyControllerImplBase : public PropertyController {
 public:
  // Keeps the address of entry, not a copy: the entry must stay in place until unbind runs or the
  // controller is gone.
  PropertyControllerImplBase(Util::PropertyHolder* holder, Util::PropertySerializer* serializer,
                             const PropertyEntry& entry)
      : m_pSerializer(serializer), m_pHolder(holder), m_pEntry(&entry) {
    String text;
    write(m_name, m_typeName, text);
    const Util::PropertyRecord* record = m_pHolder->findProperty(m_name);
    // Without a record under m_name, which stays empty when write fails, the signal is taken by
    // the entry's own key.
    Signal<void>& changed = record ? const_cast<Util::PropertyRecord*>(record)->changed
                                   : m_pHolder->getPropertyChangedSignal(entry.first);
    m_connections.emplace_back(changed.connect(this, [this]() { notifyValueChanged(); }));
    // The holder and its records die with their window: forget them first.
    if (auto* window = dynamic_cast<Window*>(m_pHolder)) {
      m_connections.emplace_back(window->getDestroyingSignal().connect(this, [this]() { unbind(); }));
    }
  }

  String get() const override {
    String name, typeName, text;
    return write(name, typeName, text) ? text : String();
  }
  String getPropertyName() const override { return m_name; }
  String getPropertyTypeName() const override { return m_typeName; }
  bool isBound() const override { return m_pHolder != nullptr; }

 protected:
  void unbind() {
    m_connections.clear();
    m_pHolder = nullptr;
    m_pEntry = nullptr;
  }

  Util::PropertySerializer* m_pSerializer;
  Util::PropertyHolder* m_pHolder;

 private:
  // The property as text; false (outputs untouched) when the serializer
  // cannot write it or code has set its value.
  bool write(String& name, String& typeName, String& text) const {
    // followsDefault is read anew on each call, so once code sets the property, get returns an
    // empty text without a new controller being made.
    if (!m_pHolder || !m_pEntry || !m_pSerializer || !m_pEntry->second.followsDefault) return false;
    String n, t, v;
    m_pSerializer->serializeProperty(*m_pEntry, n, t, v);
    if (t.IsEmpty()) return false;
    name = n;
    typeName = t;
    text = v;
    return true;
  }

  const PropertyEntry* m_pEntry;
  String m_name;
  String m_typeName;
  std::vector<ScopedConnection> m_connections;
};

class SerializablePropertyController : public PropertyControllerImplBase {
 public:
  using PropertyControllerImplBase::PropertyControllerImplBase;
  void set(const String& text) override {
    // applyPropertyText takes the holder by reference, so an unbound controller has to stop here.
    if (!m_pHolder) return;
    applyPropertyText(*m_pSerializer, *m_pHolder, getPropertyName(), getPropertyTypeName(), text);
  }
};

class NonSerializablePropertyController : public PropertyControllerImplBase {
 public:
  using PropertyControllerImplBase::PropertyControllerImplBase;
  void set(const String&) override {}
};

}  // namespace

PropertyController* createPropertyController(Util::PropertyHolder* holder, Util::PropertySerializer* serializer,
                                             const PropertyEntry& entry) {
  const Util::PropertyRecord& record = entry.second;
  // Both flags are read once, when the controller is made; a later change of either does not swap
  // the controller's kind.
  if (record.persistent && record.followsDefault) return new SerializablePropertyController(holder, serializer, entry);
  return new NonSerializablePropertyController(holder, serializer, entry);
}

// ---- Row ------------------------------------------------------------------------------

PropertyRowView::PropertyRowView(Frame* frame, Window* parent, const String& name, const Style* style,
                                 PropertyController* controller)
    : Window(frame, parent, name), m_pStyle(style), m_pController(controller) {
  m_pNameText = m_pStyle->createText(frame, this, "Name");
  m_pValueEdit = m_pStyle->createEdit(frame, this, "Value");
  m_pController->valueChanged.connect(this, [this](const String&) { refreshValue(); });
  m_pValueEdit->editCommitted.connect(this, [this]() { onValueEdited(); });
  refreshValue();
  m_pNameText->setText(String("%1 (%2)").Arg(m_pController->getPropertyName()).Arg(m_pController->getPropertyTypeName()));
  setFixedHeight(getRowHeight());
}

PropertyRowView::~PropertyRowView() = default;

void PropertyRowView::refreshValue() {
  const String value = m_pController->get();
  // Setting only a differing text leaves the field alone when the change came from the field
  // itself.
  if (value != m_pValueEdit->getText()) m_pValueEdit->setText(value);
}

void PropertyRowView::onValueEdited() { m_pController->setInOneGesture(m_pValueEdit->getText()); }

void PropertyRowView::layoutChildren() {
  const int W = getWidth();
  const int H = getHeight();
  // The name gets two thirds of the row less 20: a width of 300 gives n = 200, a name 180 wide and
  // a value field 100 wide. Up to a width of 31 the name's width is held at 0.
  const int n = (2 * W) / 3;
  const int nameWidth = n - 20 > 0 ? n - 20 : 0;
  m_pNameText->setFixedWidth(nameWidth);
  m_pNameText->setBounds(10, 0, nameWidth, H);
  // The text is laid out at full height first, then the height it reports is centred: H = 20 and h
  // = 14 give y = 10 - 7 = 3.
  const int h = m_pNameText->getHeight();
  m_pNameText->setBounds(10, H / 2 - h / 2, nameWidth, h);
  m_pValueEdit->setBounds(m_pNameText->getRect().right + 1, 0, W - n, H);
}

void PropertyRowView::draw(DrawContext& dc) {
  Window::draw(dc);
  const int W = getWidth();
  const int H = getHeight();
  const unsigned char alpha = getEffectiveAlpha();
  const int x = m_pNameText->getRect().right;
  dc.drawLine(Point(x, 0), Point(x, H - 1), Style::getLineColor(), false, alpha);
  dc.fillRect(Rect(0, W - 1, 0, H - 1), 0, Style::getLineColor(), alpha);
}

}  // namespace DesignPanel
}  // namespace UI
