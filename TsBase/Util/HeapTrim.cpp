#include "TsBase/Util/HeapTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Util {

void ReturnFreedHeapMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace Util
