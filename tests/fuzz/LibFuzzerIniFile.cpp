// libFuzzer entry for the settings-file reader and writer (clang builds only).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzIniFile(data, size);
    return 0;
}
