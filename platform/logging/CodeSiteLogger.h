#pragma once
// The logging pack: a logger sends a message only while it and the pack's global switch are on.

#include <string>
#include <string_view>

struct TCodeSiteManager {
    bool Enabled = true; // the pack's global switch
};
extern TCodeSiteManager CodeSiteManager;

class TCodeSiteLogger {
public:
    // A new logger takes its Enabled from the global switch and has an empty Category.
    explicit TCodeSiteLogger(void* AOwner = nullptr);
    virtual ~TCodeSiteLogger() = default;
    TCodeSiteLogger(const TCodeSiteLogger&) = delete;
    TCodeSiteLogger& operator=(const TCodeSiteLogger&) = delete;

    std::string Category;
    bool Enabled;

    // Delivered to standard error as "<Category>: <Msg>" when Enabled and the global switch are on.
    virtual void Send(std::string_view Msg);
};
