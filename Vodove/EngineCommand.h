#pragma once

#include "TsBase/Util/Command.h"

namespace Vodove {

// Base of the commands that change the engine at a block boundary.
class EngineCommand : public Atomic::Command {};

}  // namespace Vodove
