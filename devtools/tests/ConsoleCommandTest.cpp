#include "devtools/ConsoleCommand.h"
