#include <string>

#include <gtest/gtest.h>

#include "CurlTransfer.h"

namespace {

using namespace std::string_literals;

TEST(ShownURL, HidesThePasswordThatTheRequestWouldSend) {
    struct Case {
        std::string typed;
        std::string shown;
    } cases[] = {
        {"http://user:s3cret@127.0.0.1", "http://user:***@127.0.0.1"},
        {"http://user:s3cret@127.0.0.1:18080/api/v1.0/schedule/status",
         "http://user:***@127.0.0.1:18080/api/v1.0/schedule/status"},
        {"HTTPS://user:s3cret@[::1]:8443/x", "HTTPS://user:***@[::1]:8443/x"},
        {"http://u:p%40x@localhost/", "http://u:***@localhost/"}, // encoded, as typed
        {"http://:s3cret@localhost", "http://:***@localhost"},    // no user name
        {"http://u:s3cret@localhost/a@b", "http://u:***@localhost/a@b"},
        // curl takes one or three slashes after the scheme too, and sends the credentials.
        {"http:/user:s3cret@localhost", "http:/user:***@localhost"},
        {"http:///user:s3cret@localhost", "http:///user:***@localhost"},
        // With no slash there is no scheme: curl reads the user "http" and the password "user:s3cret".
        {"http:user:s3cret@localhost", "http:***@localhost"},
        // No scheme at all: the user information starts at once, whatever the query holds.
        {"user:s3cret@localhost/api", "user:***@localhost/api"},
        {"user:s3cret@localhost/x?next=http://a", "user:***@localhost/x?next=http://a"},
        // URLs that curl refuses: everything from the scheme up to the last '@' is hidden.
        {"http://user:s3c/ret@localhost", "http://***@localhost"},
        {"http://user:s3c#ret@localhost/", "http://***@localhost/"},
        {"http://user:s3c?ret@localhost/", "http://***@localhost/"},
        {"https://user:p@ss:w@rd@[::1]:8443/x", "https://***@[::1]:8443/x"},
        {"http://user:s3cret@localhost:99999/", "http://***@localhost:99999/"},
        {" http://user:s3cret@localhost", "***@localhost"},
        {"http://user:s3cret@localhost/\0x"s, "http://***@localhost/\0x"s},
        // Nothing to hide.
        {"http://user@127.0.0.1/api", "http://user@127.0.0.1/api"},
        {"http://user:@127.0.0.1", "http://user:@127.0.0.1"}, // an empty password
        {"http://127.0.0.1/api/a:b@c?q=x:y@z#f:g@h", "http://127.0.0.1/api/a:b@c?q=x:y@z#f:g@h"},
        {"http://localhost", "http://localhost"},
        {"http://user:s3c/ret", "http://user:s3c/ret"}, // refused, but holds no '@'
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        EXPECT_EQ(ShownURL(c.typed), c.shown);
    }
}

} // namespace
