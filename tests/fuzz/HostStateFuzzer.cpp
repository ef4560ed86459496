// Feeds any bytes to setStateInformation, as a host restoring a project does. After every
// input: it returned, every parameter is finite and in range, and get, set, get gives the same
// bytes.

#include "FuzzRig.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static qvfuzz::Rig rig;

    rig.processor.setStateInformation (data, (int) std::min (size, (std::size_t) INT_MAX));
    rig.requireParametersInRange();

    const auto first = rig.hostState();
    rig.processor.setStateInformation (first.getData(), (int) first.getSize());
    rig.requireParametersInRange();
    qvfuzz::require (rig.hostState() == first, "get, set, get gave other bytes");
    rig.reset();
    return 0;
}
