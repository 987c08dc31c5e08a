#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "CurlTransfer.h"

namespace {

using namespace std::string_literals;

// "<userInfo>@<rest>": the URLs are put together from their parts, so that no text before an "@" stands
// where a host would. The user names and passwords are loopback names too, so that every URL here names
// only loopback, whichever part of it is read as the host.
std::string At(std::string_view userInfo, std::string_view rest) {
    return std::string(userInfo) + "@" + std::string(rest);
}

const std::string Stars = "***";

TEST(ShownURL, HidesEverythingUpToTheLastAtAndAllOfAURLThatCurlRefuses) {
    struct Case {
        std::string typed;
        std::string shown;
    } cases[] = {
        {"http://" + At("localhost:s3cret", "127.0.0.1"), "http://" + At(Stars, "127.0.0.1")},
        {"http://" + At("localhost:s3cret", "127.0.0.1:18080/api/v1.0/schedule/status"),
         "http://" + At(Stars, "127.0.0.1:18080/api/v1.0/schedule/status")},
        {"HTTPS://" + At("localhost:s3cret", "[::1]:8443/x"), "HTTPS://" + At(Stars, "[::1]:8443/x")},
        {"http://" + At("localhost", "127.0.0.1/api"), "http://" + At(Stars, "127.0.0.1/api")},
        {"http://" + At("localhost:", "127.0.0.1"), "http://" + At(Stars, "127.0.0.1")},
        // curl reads the host "localhost" and takes the rest as fragment, path, query or port.
        {"http://" + At("localhost:#s3cret", "127.0.0.1"), "http://" + At(Stars, "127.0.0.1")},
        {"http://" + At("localhost:/localhost", "127.0.0.1"), "http://" + At(Stars, "127.0.0.1")},
        {"http://" + At("localhost:?s3cret", "127.0.0.1"), "http://" + At(Stars, "127.0.0.1")},
        {"http://" + At("localhost:2024/localhost", "127.0.0.1"), "http://" + At(Stars, "127.0.0.1")},
        {"http://" + At("localhost:1234#s3cret", "127.0.0.1"), "http://" + At(Stars, "127.0.0.1")},
        // curl sends the user "localhost:s3cret".
        {"http://" + At("localhost%3As3cret", "127.0.0.1"), "http://" + At(Stars, "127.0.0.1")},
        // A user name that is the password.
        {"http://" + At("localhost:localhost", "127.0.0.1"), "http://" + At(Stars, "127.0.0.1")},
        {"http://" + At("localhost;AUTH=*:s3cret", "127.0.0.1/x/" + At("localhost:s3cret", "127.0.0.1")),
         "http://" + At(Stars, "127.0.0.1")},
        {"http://127.0.0.1/api/a:b@c?q=x:y@z#f:g@localhost", "http://" + At(Stars, "localhost")},
        // One or three slashes after the scheme are read by curl too.
        {"http:/" + At("localhost:s3cret", "127.0.0.1"), "http:/" + At(Stars, "127.0.0.1")},
        {"http:///" + At("localhost:s3cret", "127.0.0.1"), "http:///" + At(Stars, "127.0.0.1")},
        // Without a slash there is no scheme: curl reads the user "http". With "localhost:/" it reads the
        // scheme "localhost", which is no scheme of ours.
        {"http:" + At("localhost:s3cret", "127.0.0.1"), At(Stars, "127.0.0.1")},
        {At("localhost:/localhost", "127.0.0.1"), At(Stars, "127.0.0.1")},
        {At("localhost:s3cret", "127.0.0.1/x?next=http://localhost/"),
         At(Stars, "127.0.0.1/x?next=http://localhost/")},
        // Refused by curl: nothing after the scheme.
        {"http://localhost:s3cret%40127.0.0.1", "http://" + Stars},
        {"http://localhost:s3c/ret", "http://" + Stars},
        {"http://" + At("localhost:s3cret", "127.0.0.1:99999/"), "http://" + Stars},
        {"https://localhost:p@ss:w@rd@[::1]:8443/x", "https://" + Stars},
        {"http://[::1", "http://" + Stars},
        {" http://" + At("localhost:s3cret", "127.0.0.1"), Stars},
        {"http://" + At("localhost:s3cret", "127.0.0.1/\0x"s), "http://" + Stars},
        {"", Stars},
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
