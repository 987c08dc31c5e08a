#include <gtest/gtest.h>

#include "CurlTransfer.h"

namespace {

TEST(ShownURL, HidesOnlyThePassword) {
    struct Case {
        const char* scheme; // "" for none: curl takes such a URL as http
        const char* rest;   // what follows the scheme
        const char* shown;
    } cases[] = {
        {"http", "user:s3cret@127.0.0.1", "user:***@127.0.0.1"},
        {"http", "user:s3cret@127.0.0.1:18080/api/v1.0/schedule/status",
         "user:***@127.0.0.1:18080/api/v1.0/schedule/status"},
        {"https", "user:p@ss:w@rd@[::1]:8443/x", "user:***@[::1]:8443/x"}, // up to the last '@'
        {"", "user:s3cret@localhost/api", "user:***@localhost/api"},
        {"http", "user@127.0.0.1/api", "user@127.0.0.1/api"}, // no password
        {"http", "user:@127.0.0.1", "user:@127.0.0.1"},       // an empty one
        {"http", "127.0.0.1/api/a:b@c?q=x:y@z#f:g@h", "127.0.0.1/api/a:b@c?q=x:y@z#f:g@h"},
        {"http", "localhost", "localhost"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const std::string prefix = *c.scheme != '\0' ? std::string(c.scheme) + "://" : std::string();
        SCOPED_TRACE(prefix + c.rest);
        EXPECT_EQ(ShownURL(prefix + c.rest), prefix + c.shown);
    }
}

} // namespace
