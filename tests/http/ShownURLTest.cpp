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
        // The user names are loopback names as well, so that every URL here names only loopback, whichever
        // part of it is read as the host.
        {"http://localhost:s3cret@127.0.0.1", "http://localhost:***@127.0.0.1"},
        {"http://localhost:s3cret@127.0.0.1:18080/api/v1.0/schedule/status",
         "http://localhost:***@127.0.0.1:18080/api/v1.0/schedule/status"},
        {"HTTPS://localhost:s3cret@[::1]:8443/x", "HTTPS://localhost:***@[::1]:8443/x"},
        {"http://localhost:p%40x@127.0.0.1/", "http://localhost:***@127.0.0.1/"}, // encoded, as typed
        {"http://:s3cret@localhost", "http://:***@localhost"},                     // no user name
        {"http://localhost:s3cret@127.0.0.1/a@b", "http://localhost:***@127.0.0.1/a@b"},
        // curl takes one or three slashes after the scheme too, and sends the credentials.
        {"http:/localhost:s3cret@127.0.0.1", "http:/localhost:***@127.0.0.1"},
        {"http:///localhost:s3cret@127.0.0.1", "http:///localhost:***@127.0.0.1"},
        // With no slash there is no scheme: curl reads the user "http" and the password "localhost:s3cret".
        {"http:localhost:s3cret@127.0.0.1", "http:***@127.0.0.1"},
        // No scheme at all: the user information starts at once, whatever the query holds.
        {"localhost:s3cret@127.0.0.1/api", "localhost:***@127.0.0.1/api"},
        {"localhost:s3cret@127.0.0.1/x?next=http://localhost/",
         "localhost:***@127.0.0.1/x?next=http://localhost/"},
        // URLs that curl refuses: everything from the scheme up to the last '@' is hidden.
        {"http://localhost:s3c/ret@127.0.0.1", "http://***@127.0.0.1"},
        {"http://localhost:s3c#ret@127.0.0.1/", "http://***@127.0.0.1/"},
        {"http://localhost:s3c?ret@127.0.0.1/", "http://***@127.0.0.1/"},
        {"https://localhost:p@ss:w@rd@[::1]:8443/x", "https://***@[::1]:8443/x"},
        {"http://localhost:s3cret@127.0.0.1:99999/", "http://***@127.0.0.1:99999/"},
        {" http://localhost:s3cret@127.0.0.1", "***@127.0.0.1"},
        {"http://localhost:s3cret@127.0.0.1/\0x"s, "http://***@127.0.0.1/\0x"s},
        // Nothing to hide.
        {"http://localhost@127.0.0.1/api", "http://localhost@127.0.0.1/api"},
        {"http://localhost:@127.0.0.1", "http://localhost:@127.0.0.1"}, // an empty password
        {"http://127.0.0.1/api/a:b@c?q=x:y@z#f:g@h", "http://127.0.0.1/api/a:b@c?q=x:y@z#f:g@h"},
        {"http://localhost", "http://localhost"},
        {"http://localhost:s3c/ret", "http://localhost:s3c/ret"}, // refused, but holds no '@'
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        EXPECT_EQ(ShownURL(c.typed), c.shown);
    }
}

} // namespace
