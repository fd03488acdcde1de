#pragma once

#include "TsBase/Util/CommandRing.h"

namespace Atomic {

class Command;

// One direction of a command pipe: a ring of command pointers whose owner
// end grows it (see CommandRing).
using CommandQueue = CommandRing<Command>;

}  // namespace Atomic
