#include "CodeSiteLogger.h"

#include <cstdio>

TCodeSiteManager CodeSiteManager;

TCodeSiteLogger::TCodeSiteLogger(void* /*AOwner*/) : Enabled(CodeSiteManager.Enabled) {}

void TCodeSiteLogger::Send(std::string_view Msg) {
    if (!Enabled || !CodeSiteManager.Enabled)
        return;
    // One write, so that a message is never interleaved with other output.
    std::string line = Category;
    line += ": ";
    line += Msg;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}
