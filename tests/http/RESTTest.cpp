#include "REST.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeDevice.h"
#include "SilentListener.h"

using testing::ContainsRegex;
using testing::HasSubstr;

namespace {

// A request set up as the form's run-switch requests are.
class RESTTest : public testing::Test {
  protected:
    RESTTest() {
        client.BaseURL = device.BaseURL() + std::string(FakeDevice::StatusPath);
        request.Client = &client;
        request.Response = &response;
        request.Method = rmPOST;
        request.Params.push_back({pkREQUESTBODY, ctAPPLICATION_JSON, R"({"run" : true})"});
        request.ConnectTimeout = 1000;
        request.ReadTimeout = 2000;
        request.OnHTTPProtocolError = [this](TRESTRequest* sender) {
            EXPECT_EQ(sender, &request);
            ++protocolErrors;
        };
    }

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
    EXPECT_EQ(protocolErrors, 0);
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Content, "{}");
    EXPECT_EQ(response.ContentType, "application/json");
}

TEST_F(RESTTest, AReplyThatIsNotKeptLeavesOnlyItsStatus) {
    response.KeepContent = false;
    ScriptSwitch(201);
    request.Execute();
    EXPECT_EQ(response.StatusCode, 201);
    EXPECT_EQ(response.Content, "");
    EXPECT_EQ(response.ContentType, "application/json");
}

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

TEST_F(RESTTest, ProtocolErrorWithoutHandlerReturns) {
    request.OnHTTPProtocolError = nullptr;
    ScriptSwitch(404);
    EXPECT_NO_THROW(request.Execute());
    EXPECT_EQ(response.StatusCode, 404);
}

TEST_F(RESTTest, HandlerExceptionLeavesExecute) {
    request.OnHTTPProtocolError = [](TRESTRequest*) { throw Exception("from the handler"); };
    ScriptSwitch(400);
    EXPECT_THROW(request.Execute(), Exception);
}

TEST_F(RESTTest, ServerErrorGoesToTheHandlerWhenNotRaised) {
    client.RaiseExceptionOn500 = false;
    ScriptSwitch(500);
    EXPECT_NO_THROW(request.Execute());
    EXPECT_EQ(protocolErrors, 1);
}

TEST_F(RESTTest, TemporaryAndPermanentRedirectsKeepThePost) {
    for (int status : {307, 308}) {
        SCOPED_TRACE(status);
        device.ClearRequests();
        ScriptSwitch(status, "/api/v1.0/moved");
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

TEST_F(RESTTest, RedirectToAnotherProtocolRaises) {
    ScriptSwitch(307, "file:///etc/passwd");
    EXPECT_THROW(request.Execute(), ERESTException);
}

TEST_F(RESTTest, OnlyHttpBaseURLsAreUsed) {
    for (const char* base : {"file:///etc/passwd", "not a url", ""}) {
        SCOPED_TRACE(base);
        client.BaseURL = base;
        EXPECT_THROW(request.Execute(), ERESTException);
    }
}

TEST_F(RESTTest, RefusedConnectionRaises) {
    device.Stop();
    EXPECT_THROW(request.Execute(), ERESTException);
    EXPECT_EQ(protocolErrors, 0);
}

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

TEST_F(RESTTest, ReplyWithinTheReadTimeoutReturns) {
    device.Script(FakeResource::StatusPost, FakeReply{200, "{}", "application/json", 100, ""});
    request.ReadTimeout = 2000;
    EXPECT_NO_THROW(request.Execute());
}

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

TEST_F(RESTTest, ServerThatNeverAnswersRaisesAfterTheReadTimeout) {
    SilentListener silent;
    client.BaseURL = silent.BaseURL() + std::string(FakeDevice::StatusPath);
    request.ReadTimeout = 200;
    EXPECT_THROW(request.Execute(), ERESTException);
}

} // namespace
