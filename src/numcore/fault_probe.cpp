// The fault probe of the failure-handling tests.
#include "numcore/fault_probe.h"

namespace {
FaultProbe installed = nullptr;
}  // namespace

void SetFaultProbe(FaultProbe probe) { installed = probe; }

bool FaultProbed(FaultSite site, int a, int b) { return installed != nullptr && installed(site, a, b); }
