#include "TsBase/Util/FreedPages.h"

#include "TsBase/Util/HeapTrim.h"
#include "TsBase/Util/Thread.h"

namespace Util {

bool ReturnFreedPagesAfter(FreedPages occasion) {
  // An export's thread is the program's own and runs no block of the
  // device; a plug-in's UI turn runs where its host lends it; every other
  // occasion is the main thread's.
  const bool anyThread = occasion == FreedPages::ExportEnded || occasion == FreedPages::PluginUITurnAfterChange;
  if (!anyThread && !Thread::IsMainThread()) return false;
  ReturnFreedHeapMemory();
  return true;
}

}  // namespace Util
