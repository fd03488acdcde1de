#include "ui/cocoa/PlatformSupport.h"

namespace UI {
namespace Native {

PlatformSupportFactoryImpl* createX11PlatformSupport() { return nullptr; }

}  // namespace Native
}  // namespace UI
