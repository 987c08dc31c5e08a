#pragma once
// One request over a fresh libcurl easy handle, with the options that every request of ours shares:
// http and https only, no proxy from the environment, no signals, no connection kept for reuse,
// the path sent as given. Collects the final response (status line, Content-Type, body).

#include <chrono>
#include <string>
#include <string_view>

#include <curl/curl.h>

struct CurlReply {
    long StatusCode = 0;
    std::string StatusLine; // "HTTP/1.1 404 Not Found", without the line break
    std::string StatusText; // "Not Found"
    std::string ContentType;
    std::string Body; // the raw bytes
};

class CurlTransfer {
  public:
    explicit CurlTransfer(const std::string& url);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* Handle() const { return curl_; }

    // The whole transfer on the calling thread.
    CURLcode Perform();
    // As Perform, but gives up once no byte has moved for idleLimitMs after the connection was made
    // (0: no limit); idleExpired then tells that this is why it ended.
    CURLcode PerformWithIdleLimit(int idleLimitMs, bool& idleExpired);

    const CurlReply& Reply() const { return reply_; }
    // curl's own words for a failure, naming the method and URL.
    std::string FailureText(CURLcode code, std::string_view method) const;

  private:
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static int OnConnected(void* self, char*, char*, int, int);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
    void TakeFinalStatus();
    void Touch() { lastActivity_ = std::chrono::steady_clock::now(); }

    CURL* curl_ = nullptr;
    std::string url_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    CurlReply reply_;
    bool connected_ = false;
    curl_off_t uploaded_ = 0;
    std::chrono::steady_clock::time_point lastActivity_;
};
