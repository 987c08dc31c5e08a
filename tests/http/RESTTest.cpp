/*
 * Exercises TRESTRequest as the form's run switch uses it: a POST of a JSON body through a
 * TRESTClient whose BaseURL points at a FakeDevice, with the reply read into a TRESTResponse. The
 * fixture wires request, client and response together and counts calls of OnHTTPProtocolError.
 * Tests script the device's status POST and then check the recorded request, the response fields,
 * the handler count or the ERESTException raised. RawReply, a one-shot peer sending arbitrary
 * bytes, drives the test of how a huge status line is quoted through both TRESTRequest and
 * TIdHTTP.
 */
#include "REST.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeDevice.h"
#include "IdHTTP.h"
#include "SilentListener.h"

using testing::ContainsRegex;
using testing::HasSubstr;

namespace {

// A request set up as the form's run-switch requests are.
class RESTTest : public testing::Test {
  protected:
    // The request holds plain pointers to the client and the response, so all three live in the
    // fixture for the whole test.
    RESTTest() {
        client.BaseURL = device.BaseURL() + std::string(FakeDevice::StatusPath);
        request.Client = &client;
        request.Response = &response;
        request.Method = rmPOST;
        request.Params.push_back({pkREQUESTBODY, ctAPPLICATION_JSON, R"({"run" : true})"});
        request.ConnectTimeout = 1000;
        request.ReadTimeout = 2000;
        // The handler also checks that the sender it gets is this very request.
        request.OnHTTPProtocolError = [this](TRESTRequest* sender) {
            EXPECT_EQ(sender, &request);
            ++protocolErrors;
        };
    }

    // Answers the status POST with the given status and a fixed JSON body, adding a Location
    // header when one is given, for the redirect cases.
    void ScriptSwitch(int status, std::string location = "") {
        device.Script(FakeResource::StatusPost,
                      FakeReply{status, R"({"result": "x"})", "application/json", 0, std::move(location)});
    }

    FakeDevice device;
    TRESTClient client;
    TRESTResponse response;
    TRESTRequest request;
    int protocolErrors = 0;
};

TEST_F(RESTTest, PostsTheBodyBytesAsJson) {
    // The third body holds a two-byte UTF-8 sequence and a trailing newline, to show that the
    // bytes are sent unchanged.
    const std::string bodies[] = {R"({"run" : true})", R"({"run" : false})",
                                  "{\"name\" : \"caf\xC3\xA9\"}\n"};
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        device.ClearRequests();
        request.Params[0].Value = body;
        request.Execute();
        const auto requests = device.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Method, "POST");
        EXPECT_EQ(requests[0].Path, FakeDevice::StatusPath);
        EXPECT_EQ(requests[0].Body, body);
        EXPECT_EQ(requests[0].ContentType, "application/json");
    }
    // Nothing is scripted here, so the response is the device's default POST reply: 200 and "{}"
    // as JSON, from the last Execute.
    EXPECT_EQ(protocolErrors, 0);
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Content, "{}");
    EXPECT_EQ(response.ContentType, "application/json");
}

// With KeepContent false the status and the content type are still filled, but the body is
// dropped.
TEST_F(RESTTest, AReplyThatIsNotKeptLeavesOnlyItsStatus) {
    response.KeepContent = false;
    ScriptSwitch(201);
    request.Execute();
    EXPECT_EQ(response.StatusCode, 201);
    EXPECT_EQ(response.Content, "");
    EXPECT_EQ(response.ContentType, "application/json");
}

// An empty Resource leaves the BaseURL path untouched, doubled slash included. A non-empty one is
// joined with exactly one slash, so "/api/v1.0/" and "/schedule/status" give
// "/api/v1.0/schedule/status".
TEST_F(RESTTest, GoesToTheBaseURLUnchangedOrJoinsTheResource) {
    struct Case {
        std::string base, resource, path;
    } cases[] = {
        {"/api/v1.0/schedule/status", "", "/api/v1.0/schedule/status"},
        {"//api/v1.0/schedule/status", "", "//api/v1.0/schedule/status"},
        {"/api/v1.0", "schedule/status", "/api/v1.0/schedule/status"},
        {"/api/v1.0/", "/schedule/status", "/api/v1.0/schedule/status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        device.ClearRequests();
        client.BaseURL = device.BaseURL() + c.base;
        request.Resource = c.resource;
        request.Execute();
        const auto requests = device.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Path, c.path);
    }
}

// Statuses 200 to 299 return quietly, and 300 to 499 return after one handler call. 500 and above
// raise ERESTException without calling the handler. StatusCode holds the final status in every
// case.
TEST_F(RESTTest, FinalStatusDecidesBetweenReturnHandlerAndError) {
    struct Case {
        int status;
        int handlerCalls;
        bool raises;
    } cases[] = {
        {200, 0, false}, {201, 0, false}, {204, 0, false}, {299, 0, false}, {300, 1, false}, {304, 1, false},
        {399, 1, false}, {400, 1, false}, {404, 1, false}, {499, 1, false}, {500, 0, true},  {503, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Reset for each case, so that each count belongs to that case alone.
        protocolErrors = 0;
        ScriptSwitch(c.status);
        if (c.raises)
            EXPECT_THROW(request.Execute(), ERESTException);
        else
            EXPECT_NO_THROW(request.Execute());
        EXPECT_EQ(protocolErrors, c.handlerCalls);
        EXPECT_EQ(response.StatusCode, c.status);
    }
}

// With no handler, a 404 just returns with its status set.
TEST_F(RESTTest, ProtocolErrorWithoutHandlerReturns) {
    request.OnHTTPProtocolError = nullptr;
    ScriptSwitch(404);
    EXPECT_NO_THROW(request.Execute());
    EXPECT_EQ(response.StatusCode, 404);
}

// An exception thrown inside the handler propagates out of Execute.
TEST_F(RESTTest, HandlerExceptionLeavesExecute) {
    request.OnHTTPProtocolError = [](TRESTRequest*) { throw Exception("from the handler"); };
    ScriptSwitch(400);
    EXPECT_THROW(request.Execute(), Exception);
}

// With RaiseExceptionOn500 off, a 500 is handled like a 4xx: no exception and one handler call.
TEST_F(RESTTest, ServerErrorGoesToTheHandlerWhenNotRaised) {
    client.RaiseExceptionOn500 = false;
    ScriptSwitch(500);
    EXPECT_NO_THROW(request.Execute());
    EXPECT_EQ(protocolErrors, 1);
}

// A 307 or 308 is followed by sending the same POST, body and content type to the Location. The
// final 200 is what the response shows, and the handler never runs.
TEST_F(RESTTest, TemporaryAndPermanentRedirectsKeepThePost) {
    for (int status : {307, 308}) {
        SCOPED_TRACE(status);
        device.ClearRequests();
        ScriptSwitch(status, "/api/v1.0/moved");
        // The moved path has to be scripted, since the device answers unscripted paths with 404.
        device.ScriptPath("POST", "/api/v1.0/moved", [](const RecordedRequest&) {
            return FakeReply{200, "{}", "application/json", 0, ""};
        });
        request.Execute();
        const auto requests = device.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].Method, "POST");
        EXPECT_EQ(requests[1].Path, "/api/v1.0/moved");
        EXPECT_EQ(requests[1].Body, R"({"run" : true})");
        EXPECT_EQ(requests[1].ContentType, "application/json");
        EXPECT_EQ(response.StatusCode, 200);
        EXPECT_EQ(protocolErrors, 0);
    }
}

// A Location with a non-HTTP scheme makes Execute raise instead of following it.
TEST_F(RESTTest, RedirectToAnotherProtocolRaises) {
    ScriptSwitch(307, "file:///etc/passwd");
    EXPECT_THROW(request.Execute(), ERESTException);
}

// Non-HTTP, unparsable and empty base URLs must all raise.
TEST_F(RESTTest, OnlyHttpBaseURLsAreUsed) {
    for (const char* base : {"file:///etc/passwd", "not a url", ""}) {
        SCOPED_TRACE(base);
        client.BaseURL = base;
        EXPECT_THROW(request.Execute(), ERESTException);
    }
}

// A refused connection is a transport failure: it raises and never reaches the handler.
TEST_F(RESTTest, RefusedConnectionRaises) {
    device.Stop();
    EXPECT_THROW(request.Execute(), ERESTException);
    EXPECT_EQ(protocolErrors, 0);
}

// A reply delayed 5000 ms meets a 200 ms read limit, and the message states the limit in
// milliseconds.
TEST_F(RESTTest, ReplyLaterThanTheReadTimeoutRaises) {
    device.Script(FakeResource::StatusPost, FakeReply{200, "{}", "application/json", 5000, ""});
    request.ReadTimeout = 200;
    try {
        request.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const ERESTException& e) {
        EXPECT_THAT(e.Message, HasSubstr("No data received for 200 ms"));
    }
}

// A 100 ms delay fits well inside the 2000 ms limit.
TEST_F(RESTTest, ReplyWithinTheReadTimeoutReturns) {
    device.Script(FakeResource::StatusPost, FakeReply{200, "{}", "application/json", 100, ""});
    request.ReadTimeout = 2000;
    EXPECT_NO_THROW(request.Execute());
}

// As with TIdHTTP, the full backlog-0 queue leaves the connect unanswered, so the 300 ms connect
// time-out ends it. ReadTimeout 0 sets no other limit.
TEST_F(RESTTest, UnansweredConnectRaisesAfterTheConnectTimeout) {
    SilentListener full(0);
    full.FillQueue();
    client.BaseURL = full.BaseURL() + std::string(FakeDevice::StatusPath);
    request.ConnectTimeout = 300;
    request.ReadTimeout = 0;
    try {
        request.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const ERESTException& e) {
        EXPECT_THAT(e.Message, ContainsRegex("[Tt]ime ?out|timed out"));
    }
}

// The connect lands in the queue but no reply ever comes, so the 200 ms read limit ends the
// request.
TEST_F(RESTTest, ServerThatNeverAnswersRaisesAfterTheReadTimeout) {
    SilentListener silent;
    client.BaseURL = silent.BaseURL() + std::string(FakeDevice::StatusPath);
    request.ReadTimeout = 200;
    EXPECT_THROW(request.Execute(), ERESTException);
}

// A peer on 127.0.0.1 that answers the first request it gets with the bytes given, whatever they are
// (a status line of any length), then closes.
class RawReply {
  public:
    // Binding port 0 lets the kernel pick a free port, which getsockname reads back. If any step
    // fails, port_ stays 0.
    explicit RawReply(std::string reply) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 1) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        server_ = std::thread([this, reply = std::move(reply)] {
            pollfd waiting{listener_, POLLIN, 0};
            // If no client connects within 10 s the thread returns without sending anything, so
            // the destructor's join cannot wait forever.
            if (::poll(&waiting, 1, 10000) != 1)
                return;
            const int peer = ::accept(listener_, nullptr, nullptr);
            std::string request;
            char buffer[4096];
            // The request's head and its short body, then the reply.
            pollfd reading{peer, POLLIN, 0};
            // Drains the request until 200 ms pass with no data or the client closes. The request
            // is only read, never parsed, before the reply goes out.
            while (::poll(&reading, 1, 200) == 1) {
                const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            // send may write only part of the reply, so it loops until every byte is out.
            // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE.
            for (std::size_t sent = 0; sent < reply.size();) {
                const ssize_t put = ::send(peer, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += static_cast<std::size_t>(put);
            }
            ::close(peer);
        });
    }
    // Joins the thread before closing the listener, because the thread may still be polling and
    // accepting on it.
    ~RawReply() {
        server_.join();
        ::close(listener_);
    }
    RawReply(const RawReply&) = delete;
    RawReply& operator=(const RawReply&) = delete;

    std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::thread server_;
};

// A status line is the peer's own text: a message quotes its start only.
TEST_F(RESTTest, AHugeStatusLineIsQuotedByItsStart) {
    // A 90 KiB reason phrase, far above MaxMessageBytes, so the message has to be cut.
    const std::string reason(90 * 1024, 'r');
    const std::string reply = "HTTP/1.1 500 " + reason + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    {
        RawReply peer(reply);
        client.BaseURL = peer.BaseURL() + std::string(FakeDevice::StatusPath);
        try {
            request.Execute();
            ADD_FAILURE() << "no exception";
        } catch (const ERESTException& e) {
            EXPECT_LE(e.Message.size(), MaxMessageBytes);
            EXPECT_THAT(e.Message, testing::StartsWith("HTTP/1.1 500 rrrr"));
            // The REST message ends with the cut marker followed by the method and the URL in
            // parentheses. The TIdHTTP message below ends with the marker only.
            EXPECT_THAT(e.Message, testing::EndsWith("rrr\xE2\x80\xA6 (POST " + client.BaseURL + ")"));
        }
    }
    // A second peer is needed, since each RawReply answers one connection only.
    RawReply peer(reply);
    try {
        TIdHTTP().Get(peer.BaseURL());
        ADD_FAILURE() << "no exception";
    } catch (const EIdHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode, 500);
        EXPECT_LE(e.Message.size(), MaxMessageBytes);
        EXPECT_THAT(e.Message, testing::StartsWith("HTTP/1.1 500 rrrr"));
        EXPECT_THAT(e.Message, testing::EndsWith("rrr\xE2\x80\xA6"));
    }
}

} // namespace
