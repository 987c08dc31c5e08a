/*
 * Exercises TIdHTTP's Get against a FakeDevice on loopback and against a SilentListener that never
 * serves. Each test sets the fixture's time-outs or scripts a reply, makes a Get, and checks the
 * returned text, the requests the device recorded, or which exception class Get raised and with
 * what message. A reply status outside 2xx comes back as EIdHTTPProtocolException carrying the
 * code and the body. A failure with no reply at all (a refused connection, a time-out or an
 * unusable URL) comes back as a plain EIdException.
 */
#include "IdHTTP.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeDevice.h"
#include "SilentListener.h"

using namespace std::string_literals;
using testing::ContainsRegex;
using testing::HasSubstr;

namespace {

// curl words its time-outs in several ways.
const std::string kTimedOut = "[Tt]ime ?out|timed out";

class IdHTTPTest : public testing::Test {
  protected:
    // Short limits keep the failing cases quick; single tests lower them further before their
    // call.
    IdHTTPTest() {
        http.ConnectTimeoutMs = 1000;
        http.RequestTimeoutMs = 2000;
    }
    std::string StatusURL() const { return device.BaseURL() + std::string(FakeDevice::StatusPath); }

    FakeDevice device;
    TIdHTTP http;
};

TEST_F(IdHTTPTest, ReturnsTheBodyAsText) {
    struct Case {
        const char* name;
        std::string body;
        std::string contentType;
        std::string text;
    } cases[] = {
        {"JSON", R"({"status": "running"})", "application/json", R"({"status": "running"})"},
        {"empty body", "", "application/json", ""},
        {"NUL bytes kept", "{\"a\0b\"}\0tail"s, "application/json", "{\"a\0b\"}\0tail"s},
        {"latin1 body",
         "25 \xB0"
         "C",
         "text/plain; charset=ISO-8859-1",
         "25 \xC2\xB0"
         "C"},
        {"UTF-8 body",
         "25 \xC2\xB0"
         "C",
         "text/plain; charset=utf-8",
         "25 \xC2\xB0"
         "C"},
    };
    // Each case rescripts the status resource, so the newest script is the one answered. The
    // latin1 case expects the body converted to UTF-8 following its charset, and NUL bytes must
    // survive inside the returned std::string.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.Script(FakeResource::StatusGet, FakeReply{200, c.body, c.contentType, 0, ""});
        EXPECT_EQ(http.Get(StatusURL()), c.text);
    }
}

// The path reaches the device byte for byte, so a doubled slash or "." and ".." segments are
// recorded exactly as typed.
TEST_F(IdHTTPTest, SendsAPlainGetToThePathAsGiven) {
    // A base URL with a trailing slash gives two slashes; dot segments are not resolved either.
    const std::string paths[] = {"//api/v1.0/schedule/status", "/api/./v1.0/../status"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        device.ClearRequests();
        device.ScriptPath("GET", path, [](const RecordedRequest&) {
            return FakeReply{200, "ok", "text/plain", 0, ""};
        });
        EXPECT_EQ(http.Get(device.BaseURL() + path), "ok");
        const auto requests = device.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Method, "GET");
        EXPECT_EQ(requests[0].Path, path);
        EXPECT_EQ(requests[0].Body, "");
    }
}

TEST_F(IdHTTPTest, StatusOutsideSuccessRaisesProtocolException) {
    struct Case {
        int status;
        std::string location;
    } cases[] = {{404, ""}, {302, "/api/v1.0/elsewhere"}, {301, "/api/v1.0/elsewhere"}, {304, ""}, {500, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        device.ClearRequests();
        device.Script(FakeResource::StatusGet,
                      FakeReply{c.status, "reply body", "text/plain", 0, c.location});
        try {
            http.Get(StatusURL());
            ADD_FAILURE() << "no exception";
        } catch (const EIdHTTPProtocolException& e) {
            EXPECT_EQ(e.ErrorCode, c.status);
            EXPECT_STREQ(e.ClassName(), "EIdHTTPProtocolException");
            EXPECT_THAT(e.Message, HasSubstr(std::to_string(c.status)));
            // By HTTP's rules a 304 reply carries no body, so there is nothing to compare.
            if (c.status != 304) {
                EXPECT_EQ(e.ErrorMessage, "reply body");
            }
        }
        // A redirect is not followed.
        EXPECT_EQ(device.Requests().size(), 1u);
    }
}

// 204 and 299 sit at and near the edges of the success range: both return their body, which is
// empty for 204.
TEST_F(IdHTTPTest, SuccessStatusesOtherThan200AreSuccess) {
    device.Script(FakeResource::StatusGet, FakeReply{204, "", "text/plain", 0, ""});
    EXPECT_EQ(http.Get(StatusURL()), "");
    device.Script(FakeResource::StatusGet, FakeReply{299, "edge", "text/plain", 0, ""});
    EXPECT_EQ(http.Get(StatusURL()), "edge");
}

// Passes only when Get raises exactly EIdException. The protocol exception is caught first so that
// a reply status fails the check instead of reaching the broader catch. An empty pattern matches
// any message.
void ExpectTransportFailure(TIdHTTP& http, const std::string& url, const std::string& messagePattern) {
    SCOPED_TRACE(url);
    try {
        http.Get(url);
        ADD_FAILURE() << "no exception";
    } catch (const EIdHTTPProtocolException& e) {
        ADD_FAILURE() << "protocol exception " << e.Message;
    } catch (const EIdException& e) {
        EXPECT_STREQ(e.ClassName(), "EIdException");
        EXPECT_THAT(e.Message, ContainsRegex(messagePattern));
    }
}

TEST_F(IdHTTPTest, RefusedConnectionRaises) {
    const std::string url = StatusURL();
    device.Stop();
    // The URL itself is the pattern: the message must name the URL that was refused.
    ExpectTransportFailure(http, url, url);
    // After Restart the same URL answers again with the default status.
    device.Restart();
    EXPECT_EQ(http.Get(url), R"({"status": "stopped"})");
}

// The listener accepts into its queue but never replies, so only the 300 ms request time-out can
// end the Get.
TEST_F(IdHTTPTest, ServerThatNeverAnswersFailsWithinTheRequestTimeout) {
    SilentListener silent;
    http.RequestTimeoutMs = 300;
    ExpectTransportFailure(http, silent.BaseURL() + "/api/v1.0/schedule/status", kTimedOut);
}

TEST_F(IdHTTPTest, SlowReplyFailsWithinTheRequestTimeout) {
    // The reply is held back 5000 ms, far beyond the 300 ms limit.
    device.Script(FakeResource::StatusGet, FakeReply{200, "{}", "application/json", 5000, ""});
    http.RequestTimeoutMs = 300;
    ExpectTransportFailure(http, StatusURL(), kTimedOut);
}

// With backlog 0 and a full queue the connect itself is never answered. RequestTimeoutMs 0 leaves
// the connect time-out as the only limit.
TEST_F(IdHTTPTest, UnansweredConnectFailsWithinTheConnectTimeout) {
    SilentListener full(0);
    full.FillQueue();
    http.ConnectTimeoutMs = 300;
    http.RequestTimeoutMs = 0;
    ExpectTransportFailure(http, full.BaseURL() + "/", kTimedOut);
}

// Every URL must fail before anything is sent, including one with a NUL inside its path, so the
// device records no request.
TEST_F(IdHTTPTest, UnusableURLsRaiseWithoutNetworkAccess) {
    const std::string urls[] = {"not a url",        "",        "file:///etc/passwd",
                                "ftp://127.0.0.1/", "http://", device.BaseURL() + "/api\0/x"s};
    for (const std::string& url : urls)
        ExpectTransportFailure(http, url, "");
    EXPECT_TRUE(device.Requests().empty());
}

} // namespace
