// Builds the checklist of host/host_obligations.h on every host, so that a declaration that
// changes without it fails the build.
#include "host/host_obligations.h"
