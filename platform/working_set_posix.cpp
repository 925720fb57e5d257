#include "platform/working_set.h"

#include <malloc.h>

namespace platform {

void trimWorkingSet() { ::malloc_trim(0); }

}  // namespace platform
