#pragma once

#include "TsBase/Util/Command.h"

namespace Vodove {

class Engine;

// An input channel recorded into a clip channel.
struct InputRoute {
  unsigned sourceChannel = 0;
  unsigned clipChannel = 0;
};

// A change the engine makes at a block boundary. Posted on one of the
// engine's pipes; the pipe sets the engine as the command's context.
class EngineCommand : public Atomic::Command {
 protected:
  Engine& engine() const { return *static_cast<Engine*>(GetContext()); }
};

}  // namespace Vodove
