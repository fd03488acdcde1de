#include "ui/graphics/AGGRenderHelper.h"

namespace UI {

AGGRenderHelperRGBA::~AGGRenderHelperRGBA() = default;
AGGRenderHelperGrey8::~AGGRenderHelperGrey8() = default;

}  // namespace UI
