#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/DestructorObserver.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"

namespace UI {
class DIBits;
}

namespace Controller {

class BoolParam;
class EnumParam;
class EnumParamMemory;

// The shape groups of one band: which group a shape belongs to, which shapes
// a group offers, the pictures of both and the band's colour, with a group
// parameter kept in step with the band's shape.
class TavroBandShapeGroupController {
 public:
  virtual ~TavroBandShapeGroupController() {}

  // The shape's group; 0 for an unknown shape.
  virtual unsigned int getGroupForShape(unsigned int shape) = 0;
  // The group's shapes in display order; empty for an unknown group.
  virtual std::vector<unsigned int> getShapesInGroup(unsigned int group) = 0;
  virtual EnumParam* getGroupParam() = 0;
  virtual EnumParam* getShapeParam() = 0;
  virtual void setGroup(unsigned int group) = 0;
  virtual void setShape(unsigned int shape) = 0;
  virtual unsigned int getGroup() = 0;
  virtual unsigned int getShape() = 0;
  // The curve of the shape last chosen in the group; empty for an unknown group.
  virtual std::shared_ptr<UI::DIBits> getGroupImage(unsigned int group) = 0;
  // The picture naming the shape's variant; empty for an unknown shape.
  virtual std::shared_ptr<UI::DIBits> getShapeImage(unsigned int shape) = 0;
  // 0xAARRGGBB; 0 for an unknown band.
  virtual uint32_t getBandColor() = 0;
};

// The shape groups of one equalizer band. Choosing a group switches the band
// to the shape last chosen in that group; a shape chosen anywhere selects its
// group and becomes that group's remembered shape. Surgical mode forgets the
// remembered shapes. Announces its destruction (views built on it outlive
// it in a panel's teardown). UI thread only; the parameters are not owned.
class TavroEqualizerBandShapeGroupController : public TavroBandShapeGroupController,
                                               public Trackable,
                                               public DestructorObserver {
 public:
  static constexpr unsigned int kShapeCount = 17;
  static constexpr unsigned int kGroupCount = 5;

  TavroEqualizerBandShapeGroupController(EnumParam* shapeParam, BoolParam* surgicalParam, EnumParam* eqModeParam,
                                         unsigned int band);
  ~TavroEqualizerBandShapeGroupController() override;

  unsigned int getGroupForShape(unsigned int shape) override;
  std::vector<unsigned int> getShapesInGroup(unsigned int group) override;
  EnumParam* getGroupParam() override;
  EnumParam* getShapeParam() override;
  void setGroup(unsigned int group) override;
  void setShape(unsigned int shape) override;
  unsigned int getGroup() override;
  unsigned int getShape() override;
  std::shared_ptr<UI::DIBits> getGroupImage(unsigned int group) override;
  std::shared_ptr<UI::DIBits> getShapeImage(unsigned int shape) override;
  uint32_t getBandColor() override;

  bool isSurgicalEnabled() const;
  // The shape each group brings back when it is chosen.
  const std::array<uint32_t, kGroupCount>& getLastShapeOfGroup() const { return lastShapeOfGroup; }

  // The surgical state of the band's shapes may have changed; true when the
  // remembered shapes were just reset.
  Signal<bool> surgicalStateChanged;

 private:
  void onShapeChanged(unsigned int shape);
  void onGroupChanged(unsigned int group);
  void onSurgicalChanged(bool on);
  void onEqModeChanged(unsigned int mode);
  void resetRememberedShapes();

  EnumParam* shapeParam;
  BoolParam* surgicalParam;
  EnumParam* eqModeParam;
  std::unique_ptr<EnumParamMemory> groupParam;
  // Stands in for a missing shape parameter.
  std::unique_ptr<EnumParamMemory> fallbackShapeParam;
  std::array<std::shared_ptr<UI::DIBits>, kShapeCount> shapeImages;
  std::array<std::shared_ptr<UI::DIBits>, kShapeCount> shapeTextImages;
  uint32_t bandIndex;
  std::array<uint32_t, kGroupCount> lastShapeOfGroup;
};

}  // namespace Controller
