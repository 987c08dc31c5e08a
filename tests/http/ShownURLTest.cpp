#include <gtest/gtest.h>

#include "CurlTransfer.h"

namespace {

TEST(ShownURL, HidesOnlyThePassword) {
    struct Case {
        const char* url;
        const char* shown;
    } cases[] = {
        {"http://user:s3cret@192.168.1.20", "http://user:***@192.168.1.20"},
        {"http://user:s3cret@127.0.0.1:18080/api/v1.0/schedule/status",
         "http://user:***@127.0.0.1:18080/api/v1.0/schedule/status"},
        {"https://user:p@ss:w@rd@[::1]:8443/x", "https://user:***@[::1]:8443/x"}, // up to the last '@'
        {"user:s3cret@10.0.0.1/api", "user:***@10.0.0.1/api"},                    // no scheme: taken as http
        {"http://user@192.168.1.20/api", "http://user@192.168.1.20/api"},         // no password
        {"http://user:@192.168.1.20", "http://user:@192.168.1.20"},               // an empty one
        {"http://192.168.1.20/api/a:b@c?q=x:y@z#f:g@h", "http://192.168.1.20/api/a:b@c?q=x:y@z#f:g@h"},
        {"http://169.254.1.1", "http://169.254.1.1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ShownURL(c.url), c.shown);
    }
}

} // namespace
