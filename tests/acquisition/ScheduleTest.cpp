// Start/Stop and closing against a scripted device: status queries, the run switch, log lines, state.

#include <QPushButton>

#include "FormFixture.h"
#include "IdHTTP.h"
#include "Memo.h"
#include "REST.h"

namespace {

// Bodies with exactly one blank after the colon, the only spacing the running check accepts (see
// TheRunningTextMustStandExactly).
const std::string RunningBody = "{\"status\": \"running\"}";
const std::string StoppedBody = "{\"status\": \"stopped\"}";

// Builds a scripted reply; the body defaults to an empty JSON object.
FakeReply Reply(int status, std::string body = "{}") {
    FakeReply reply;
    reply.Status = status;
    reply.Body = std::move(body);
    return reply;
}

// The status answers of one click, in order: a status code and body each, "fail" for a failed query.
struct StatusAnswer {
    // A status other than 200, such as 404, 500 or 302, makes the query count as failed and log
    // "Connection failed.".
    int status;
    std::string body;
};

} // namespace

class ScheduleTest : public FormFixture {
protected:
    // Status GETs get the answers in order, and once they run out the last one repeats because the
    // index is clamped: with two answers, the third and later queries get the second. Shared
    // pointers let the copied lambda keep its place between calls.
    void AnswerStatus(std::vector<StatusAnswer> answers) {
        auto queue = std::make_shared<std::vector<StatusAnswer>>(std::move(answers));
        auto next = std::make_shared<std::size_t>(0);
        device.Script(FakeResource::StatusGet, [queue, next](const RecordedRequest&) {
            const StatusAnswer& a = (*queue)[std::min(*next, queue->size() - 1)];
            ++*next;
            return Reply(a.status, a.body);
        });
    }
    // The run switch is the only POST; status queries are GETs and are filtered out.
    std::vector<RecordedRequest> Posts() const {
        std::vector<RecordedRequest> posts;
        for (const RecordedRequest& r : device.Requests())
            if (r.Method == "POST")
                posts.push_back(r);
        return posts;
    }
    void Click() { form->Button1->click(); }
};

// Each row sets the starting state, scripts the status answers and the switch reply, clicks once,
// and checks state, caption, log, sample index, reported error, message box and sent switch
// requests.
TEST_F(ScheduleTest, EachRowOfTheClickTable) {
    const std::string stopped = "Schedule currently stopped", running = "Schedule currently running";
    struct Case {
        const char* name;
        bool runningBefore;
        std::vector<StatusAnswer> status;
        int switchStatus;       // 0: no switch request expected
        const char* switchBody; // the body of the last switch request
        bool runningAfter;
        const char* caption;
        std::vector<std::string> lines;
        std::uint64_t indexAfter; // LastSampleIndex starts at 42
        const char* errorClass;   // "" : no error reaches the handler
        bool messageBox;
    };
    // A 400 on start makes the click query the status again and, finding the schedule running,
    // send a stop, which resets the index to 0 and shows the message box. A 500 on either switch
    // reaches the handler as ERESTException and keeps index 42.
    const Case cases[] = {
        {"start, schedule already running", false, {{200, RunningBody}}, 0, "", true, "Stop", {running}, 42, "",
         false},
        {"start, schedule stopped", false, {{200, StoppedBody}}, 200, "{\"run\" : true}", true, "Stop",
         {stopped, "Starting schedule"}, 42, "", false},
        {"start, status query failed", false, {{404, ""}}, 200, "{\"run\" : true}", true, "Stop",
         {"Connection failed.", stopped, "Starting schedule"}, 42, "", false},
        {"start refused with 400, then found running", false, {{200, StoppedBody}, {200, RunningBody}}, 400,
         "{\"run\" : false}", false, "Stop", {stopped, "Starting schedule", running, "Stopping schedule"}, 0, "",
         true},
        {"start refused with 404, then found stopped", false, {{200, StoppedBody}}, 404, "{\"run\" : true}", false,
         "Stop", {stopped, "Starting schedule", stopped}, 42, "", true},
        {"start answered 500", false, {{200, StoppedBody}}, 500, "{\"run\" : true}", true, "Stop", {stopped}, 42,
         "ERESTException", false},
        {"stop, schedule running", true, {{200, RunningBody}}, 200, "{\"run\" : false}", false, "Start",
         {running, "Stopping schedule"}, 0, "", false},
        {"stop answered 404 is passed over", true, {{200, RunningBody}}, 404, "{\"run\" : false}", false, "Start",
         {running, "Stopping schedule"}, 0, "", false},
        {"stop answered 500", true, {{200, RunningBody}}, 500, "{\"run\" : false}", false, "Start", {running}, 42,
         "ERESTException", false},
        {"stop, schedule already stopped", true, {{200, StoppedBody}}, 0, "", false, "Start", {stopped}, 42, "",
         false},
        {"stop, status query failed", true, {{500, ""}}, 0, "", false, "Start", {"Connection failed.", stopped}, 42,
         "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        messageBoxes.clear();
        CreateForm();
        AnswerStatus(c.status);
        // Rows expecting no switch still get a 200 scripted, so a stray POST succeeds and is
        // caught by the posts.empty() check instead of failing elsewhere.
        device.Script(FakeResource::StatusPost, Reply(c.switchStatus == 0 ? 200 : c.switchStatus));
        // Drops requests made while the form was created, so only the click's requests are
        // checked.
        device.ClearRequests();
        Running = c.runningBefore;
        LastSampleIndex = 42;

        Click();

        EXPECT_EQ(Running, c.runningAfter);
        EXPECT_EQ(form->Button1->text().toStdString(), c.caption);
        EXPECT_EQ(LogLines(), c.lines);
        EXPECT_EQ(LastSampleIndex, c.indexAfter);
        ASSERT_EQ(errors.size(), *c.errorClass ? 1u : 0u);
        if (*c.errorClass) {
            EXPECT_EQ(errors[0].ClassName, c.errorClass);
        }
        EXPECT_EQ(messageBoxes, c.messageBox ? std::vector<std::string>{"Resquest error"}
                                             : std::vector<std::string>{});
        const std::vector<RecordedRequest> posts = Posts();
        if (c.switchStatus == 0) {
            EXPECT_TRUE(posts.empty());
        } else {
            ASSERT_FALSE(posts.empty());
            // Only the last POST is compared, since the 400 row sends a start followed by a stop.
            EXPECT_EQ(posts.back().Body, c.switchBody);
            for (const RecordedRequest& post : posts) {
                // The run switch goes to the device the user entered.
                EXPECT_EQ(post.Path, "/api/v1.0/schedule/status");
                EXPECT_EQ(post.ContentType.substr(0, 16), "application/json");
            }
        }
        // The click saved the settings first.
        EXPECT_NE(ReadSettings().find("IP=" + device.BaseURL()), std::string::npos);
    }
}

// With the device down the status query fails and is logged, then the start request fails with
// ERESTException, yet the flag and caption still switch to running, as in the 500 row.
TEST_F(ScheduleTest, StartAgainstAnUnreachableDeviceReportsTheFailedStartRequest) {
    CreateForm();
    device.Stop();
    Click();
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Connection failed.", "Schedule currently stopped"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ClassName, "ERESTException");
    EXPECT_TRUE(Running);
    EXPECT_EQ(form->Button1->text(), "Stop");
    // Brings the device back so it serves requests again after this test.
    device.Restart();
}

// The cases show a literal substring search for the running text: spacing and letter case must
// match exactly, nesting and earlier members do not matter, text after an embedded NUL is never
// reached, and a 302 counts as a failed query rather than being followed.
TEST_F(ScheduleTest, TheRunningTextMustStandExactly) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool running;
        bool failed;
    };
    const Case cases[] = {
        {"exact", 200, RunningBody, true, false},
        {"nested and after other members", 200, "{\"a\": 1, \"job\": {\"status\": \"running\"}}", true, false},
        {"no blank after the colon", 200, "{\"status\":\"running\"}", false, false},
        {"two blanks", 200, "{\"status\":  \"running\"}", false, false},
        {"blank before the colon", 200, "{\"status\" : \"running\"}", false, false},
        {"line break between key and value", 200, "{\"status\":\n\"running\"}", false, false},
        {"other letter case of the key", 200, "{\"Status\": \"running\"}", false, false},
        {"other letter case of the value", 200, "{\"status\": \"Running\"}", false, false},
        {"stopped", 200, StoppedBody, false, false},
        {"empty body", 200, "", false, false},
        {"after a NUL", 200, std::string("{\"x\": 1}\0", 9) + RunningBody, false, false},
        {"404", 404, RunningBody, false, true},
        {"redirect", 302, RunningBody, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateForm();
        device.Script(FakeResource::StatusGet, Reply(c.status, c.body));
        // ScheduleRunning both returns the result and logs it, after "Connection failed." when the
        // query failed.
        EXPECT_EQ(form->ScheduleRunning(), c.running);
        std::vector<std::string> lines;
        if (c.failed)
            lines.push_back("Connection failed.");
        // A failed query is logged as stopped even though the scripted body says running.
        lines.push_back(c.running ? "Schedule currently running" : "Schedule currently stopped");
        EXPECT_EQ(LogLines(), lines);
    }
}

// Pins the switch requests: start waits up to 30 s to connect, stop only 0.5 s, both clients raise
// on 500, each request carries its JSON body as its only parameter, and stop has no protocol-error
// handler.
TEST_F(ScheduleTest, TheRunSwitchRequestsAsDefined) {
    TForm1& f = CreateForm();
    EXPECT_EQ(f.RESTRequestStart->Method, rmPOST);
    EXPECT_EQ(f.RESTRequestStart->ConnectTimeout, 30000);
    EXPECT_EQ(f.RESTRequestStart->ReadTimeout, 30000);
    EXPECT_EQ(f.RESTRequestStop->ConnectTimeout, 500);
    EXPECT_EQ(f.RESTRequestStop->ReadTimeout, 30000);
    // What the queries' clients take: a device that drops packets freezes the window 3 s per tick, not more.
    const TIdHTTP query;
    EXPECT_EQ(query.ConnectTimeoutMs, 3000);
    EXPECT_EQ(query.RequestTimeoutMs, 10000);
    EXPECT_TRUE(f.RESTClientStart->RaiseExceptionOn500);
    EXPECT_TRUE(f.RESTClientStop->RaiseExceptionOn500);
    ASSERT_EQ(f.RESTRequestStart->Params.size(), 1u);
    EXPECT_EQ(f.RESTRequestStart->Params[0].Value, "{\"run\" : true}");
    ASSERT_EQ(f.RESTRequestStop->Params.size(), 1u);
    EXPECT_EQ(f.RESTRequestStop->Params[0].Value, "{\"run\" : false}");
    EXPECT_FALSE(static_cast<bool>(f.RESTRequestStop->OnHTTPProtocolError));
}

// Closing a running window queries the status and sends a stop only when it finds the schedule
// running; the close is accepted and no error reaches the handler, even when the stop is answered
// 500 or the device is down.
TEST_F(ScheduleTest, ClosingTheWindow) {
    struct Case {
        const char* name;
        std::vector<StatusAnswer> status;
        int stopStatus;
        bool reachable;
        std::vector<std::string> lines;
        bool stopSent;
    };
    const Case cases[] = {
        {"schedule running", {{200, RunningBody}}, 200, true,
         {"Schedule currently running", "Stopping schedule"}, true},
        {"stop request fails with 500", {{200, RunningBody}}, 500, true,
         {"Schedule currently running", "Stopping schedule"}, true},
        {"schedule stopped", {{200, StoppedBody}}, 200, true, {"Schedule currently stopped"}, false},
        {"device unreachable", {{200, StoppedBody}}, 200, false,
         {"Connection failed.", "Schedule currently stopped"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        CreateForm();
        AnswerStatus(c.status);
        device.Script(FakeResource::StatusPost, Reply(c.stopStatus));
        device.ClearRequests();
        Running = true;
        LastSampleIndex = 9;
        // The window is shown so close() closes a visible window as the user would.
        form->show();
        // The device is down only while closing, so the status query fails, and it is back before
        // the checks.
        if (!c.reachable)
            device.Stop();
        EXPECT_TRUE(form->close());
        if (!c.reachable)
            device.Restart();
        EXPECT_EQ(LogLines(), c.lines);
        EXPECT_TRUE(errors.empty());
        const std::vector<RecordedRequest> posts = Posts();
        ASSERT_EQ(posts.size(), c.stopSent ? 1u : 0u);
        if (c.stopSent) {
            EXPECT_EQ(posts[0].Body, "{\"run\" : false}");
        }
        // Closing changes neither the flag nor the index.
        EXPECT_TRUE(Running);
        EXPECT_EQ(LastSampleIndex, 9u);
    }
}
