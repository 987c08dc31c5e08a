// libFuzzer entry for the sample-row reading (clang builds only).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSampleRow(data, size);
    return 0;
}
