// The one watch of the process behind the exported qv_cdn_ functions, and
// the monotonic clock they read once per call. Zero until the first load.
#pragma once

#include "internal/cdn/watch.h"

namespace qv::cdn {

Watch& processWatch();

// Now on the process's monotonic clock (or the clock a test installed).
Time processNow();

// Tests replace the clock; nullptr restores the steady clock.
using NowFunction = Time (*)();
void setProcessClock(NowFunction now);

}  // namespace qv::cdn
