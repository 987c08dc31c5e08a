// The fake device's defaults and records, which the window tests rely on.

#include "FakeDevice.h"

#include <gtest/gtest.h>

#include "IdHTTP.h"

namespace {

// Checks the defaults: the status reads stopped until SetScheduleRunning(true), samples from index
// 0 are an empty body, and an unscripted path answers 404 as a protocol exception.
TEST(FakeDevice, AnswersWithItsDefaults) {
    FakeDevice device;
    EXPECT_EQ(TIdHTTP().Get(device.BaseURL() + std::string(FakeDevice::StatusPath)),
              R"({"status": "stopped"})");
    EXPECT_EQ(TIdHTTP().Get(device.BaseURL() + FakeDevice::SamplesPath(0)), "");
    device.SetScheduleRunning(true);
    EXPECT_EQ(TIdHTTP().Get(device.BaseURL() + std::string(FakeDevice::StatusPath)),
              R"({"status": "running"})");
    try {
        TIdHTTP().Get(device.BaseURL() + "/unscripted");
        ADD_FAILURE() << "no exception";
    } catch (const EIdHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode, 404);
    }
    // Two status reads, one samples read and the 404 make four; a request that fails is recorded
    // like any other.
    EXPECT_EQ(device.Requests().size(), 4u); // the unscripted one too
}

TEST(FakeDevice, RecordsTheSampleStart) {
    FakeDevice device;
    device.SetSampleRows({{7, -0.5, 0.0083, 10000}, {8, 0.25, -1e-6, 9876.5}});
    // Rows come back as comma-separated lines, each ended by CR LF; -1e-6 is written as -1e-06.
    EXPECT_EQ(TIdHTTP().Get(device.BaseURL() + FakeDevice::SamplesPath(17)),
              "7,-0.5,0.0083,10000\r\n8,0.25,-1e-06,9876.5\r\n");
    EXPECT_NO_THROW(TIdHTTP().Get(device.BaseURL() + "/api/v1.0/schedule/jobs/QUORVA/samples/-1/10000/csv"));
    const auto requests = device.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // SamplesPath(17) carries 17 as the start segment, which is recorded. A start of -1 is
    // recorded as no start at all.
    EXPECT_EQ(requests[0].SampleStart, 17u);
    EXPECT_EQ(requests[1].SampleStart, std::nullopt);
    device.ClearRequests();
    EXPECT_TRUE(device.Requests().empty());
}

} // namespace
