#include "devtools/ConsoleCommand.h"

namespace ConsoleCommand {

void Manager::consoleCommandParam(const String& /*line*/) {}

}  // namespace ConsoleCommand
