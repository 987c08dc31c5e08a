#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CurlTransfer.h"

namespace {

using namespace std::string_literals;

// The user names are loopback names as well, so that every URL here names only loopback, whichever part of
// it is read as the host.
TEST(ShownURL, HidesEverythingUpToTheLastAtAndAllOfAURLThatCurlRefuses) {
    struct Case {
        std::string typed;
        std::string shown;
    } cases[] = {
        {"http://localhost:s3cret@127.0.0.1", "http://***@127.0.0.1"},
        {"http://localhost:s3cret@127.0.0.1:18080/api/v1.0/schedule/status",
         "http://***@127.0.0.1:18080/api/v1.0/schedule/status"},
        {"HTTPS://localhost:s3cret@[::1]:8443/x", "HTTPS://***@[::1]:8443/x"},
        {"http://localhost@127.0.0.1/api", "http://***@127.0.0.1/api"},
        {"http://localhost:@127.0.0.1", "http://***@127.0.0.1"},
        // curl reads the host "localhost" and takes the rest as fragment, path, query or port.
        {"http://localhost:#s3cret@127.0.0.1", "http://***@127.0.0.1"},
        {"http://localhost:/s3cret@127.0.0.1", "http://***@127.0.0.1"},
        {"http://localhost:?s3cret@127.0.0.1", "http://***@127.0.0.1"},
        {"http://localhost:2024/s3cret@127.0.0.1", "http://***@127.0.0.1"},
        {"http://localhost:1234#s3cret@127.0.0.1", "http://***@127.0.0.1"},
        // curl sends the user "localhost:s3cret".
        {"http://localhost%3As3cret@127.0.0.1", "http://***@127.0.0.1"},
        {"http://s3cret:s3cret@127.0.0.1", "http://***@127.0.0.1"},
        {"http://localhost;AUTH=*:s3cret@127.0.0.1/x/localhost:s3cret@127.0.0.1", "http://***@127.0.0.1"},
        {"http://127.0.0.1/api/a:b@c?q=x:y@z#f:g@localhost", "http://***@localhost"},
        // One or three slashes after the scheme are read by curl too.
        {"http:/localhost:s3cret@127.0.0.1", "http:/***@127.0.0.1"},
        {"http:///localhost:s3cret@127.0.0.1", "http:///***@127.0.0.1"},
        // Without a slash there is no scheme: curl reads the user "http". With "localhost:/" it reads the
        // scheme "localhost", which is no scheme of ours.
        {"http:localhost:s3cret@127.0.0.1", "***@127.0.0.1"},
        {"localhost:/s3cret@127.0.0.1", "***@127.0.0.1"},
        {"localhost:s3cret@127.0.0.1/x?next=http://localhost/", "***@127.0.0.1/x?next=http://localhost/"},
        // Refused by curl: nothing after the scheme.
        {"http://localhost:s3cret%40127.0.0.1", "http://***"},
        {"http://localhost:s3c/ret", "http://***"},
        {"http://localhost:s3cret@127.0.0.1:99999/", "http://***"},
        {"https://localhost:p@ss:w@rd@[::1]:8443/x", "https://***"},
        {"http://[::1", "http://***"},
        {" http://localhost:s3cret@127.0.0.1", "***"},
        {"http://localhost:s3cret@127.0.0.1/\0x"s, "http://***"},
        {"", "***"},
        // Nothing to hide: accepted, and no '@'.
        {"http://localhost", "http://localhost"},
        {"http://127.0.0.1:18080/api/v1.0/schedule/status",
         "http://127.0.0.1:18080/api/v1.0/schedule/status"},
        {"https://[::1]:8443/x?q=a:b#f:g", "https://[::1]:8443/x?q=a:b#f:g"},
        {"HTTP://LOCALHOST/a:b;c", "HTTP://LOCALHOST/a:b;c"},
        {"http:/127.0.0.1/x", "http:/127.0.0.1/x"},
        {"127.0.0.1:18080/api", "127.0.0.1:18080/api"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        EXPECT_EQ(ShownURL(c.typed), c.shown);
    }
}

// Passwords of the characters that move the boundaries of a URL's parts, in every form a user might type
// them: whichever part curl reads them as, the shown URL never holds one.
TEST(ShownURL, NeverShowsAPasswordWhateverItHolds) {
    std::mt19937 random(20261216);
    const std::vector<std::string> pieces = {"/",   "#", "?", "@", ":", "%", ";", "%3A",
                                             "%40", "a", "Z", "q", "x", "7", "0", "k"};
    const auto password = [&] {
        std::string text;
        while (text.size() < 10)
            text += pieces[random() % pieces.size()];
        return text + "Pw" + std::to_string(random() % 1000); // never a piece of the fixed text
    };
    const char* const schemes[] = {"http://", "https://", "http:/", "http:", ""};
    const char* const tails[] = {"",
                                 ":18080",
                                 "/api/v1.0/schedule/status",
                                 "?next=localhost",
                                 ":18080/api/v1.0/schedule/status",
                                 ":18080?next=localhost",
                                 "/api?next=localhost",
                                 ":18080/api?next=localhost"};
    for (int round = 0; round < 60; ++round) {
        const std::string pass = password();
        const std::string userInfos[] = {"localhost:" + pass + "@", "localhost%3A" + pass + "@",
                                         pass + ":" + pass + "@"};
        for (const char* scheme : schemes)
            for (const std::string& userInfo : userInfos)
                for (const char* tail : tails) {
                    const std::string typed = scheme + userInfo + "127.0.0.1" + tail;
                    const std::string shown = ShownURL(typed);
                    EXPECT_EQ(shown.find(pass), std::string::npos) << typed << " -> " << shown;
                }
    }
}

} // namespace
