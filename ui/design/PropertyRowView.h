#pragma once

#include <utility>

#include "TsBase/Util/PropertyHolder.h"
#include "TsBase/Util/String.h"
#include "controller/Param.h"
#include "ui/core/Window.h"

namespace Util {
class PropertySerializer;
}

namespace UI {

class Edit;
class Text;

namespace DesignPanel {

class Style;

// One property of one window as text, written and read by the canvas's
// property serializer. The value follows the property's change signal. Once
// the window the property belongs to is destroyed, the controller forgets it:
// its value and names read empty and setting does nothing.
class PropertyController : public Controller::Param<String> {
 public:
  ~PropertyController() override = default;
  virtual String getPropertyName() const = 0;
  virtual String getPropertyTypeName() const = 0;
  // False once the property's window is gone.
  virtual bool isBound() const = 0;
};

using PropertyEntry = std::pair<const String, Util::PropertyRecord>;

// An editable controller for a property whose value was read from text and
// is not overridden by code; a read-only one for every other property.
PropertyController* createPropertyController(Util::PropertyHolder* holder, Util::PropertySerializer* serializer,
                                             const PropertyEntry& entry);

// Parses a property's text into a window: the reader stores the default, and
// a value that code set takes it too. False when the text does not parse to
// the property's type; the property is unchanged then.
bool applyPropertyText(Util::PropertySerializer& serializer, Util::PropertyHolder& holder, const String& name,
                       const String& typeName, const String& text);

// A row of the design panel's property list: "name (type)" on the left, the
// value as an edit field on the right, a grey separator and outline on top.
class PropertyRowView : public Window {
 public:
  static constexpr int getRowHeight() { return 20; }

  // The row does not own the controller; its owner adopts it into the row.
  PropertyRowView(Frame* frame, Window* parent, const String& name, const Style* style,
                  PropertyController* controller);
  ~PropertyRowView() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  void refreshValue();
  void onValueEdited();

  PropertyController* getController() const { return m_pController; }
  Text* getNameText() const { return m_pNameText; }
  Edit* getValueEdit() const { return m_pValueEdit; }

 private:
  const Style* m_pStyle;
  PropertyController* m_pController;
  Text* m_pNameText = nullptr;
  Edit* m_pValueEdit = nullptr;
};

}  // namespace DesignPanel
}  // namespace UI
