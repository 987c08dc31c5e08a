#pragma once
// One request over a fresh libcurl easy handle, with the options that every request of ours shares:
// http and https only, no proxy from the environment, no signals, no connection kept for reuse,
// the path sent as given. Collects the final response (status line, Content-Type, body).
// Messages show the URL without its user information: they reach the error dialog and the bug report.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

// The most that a reply's body may hold. A samples answer of 10,000 rows is far below it; a device that
// sends more (or never stops) fails the transfer instead of filling the memory.
constexpr std::size_t MaxReplyBytes = 16 * 1024 * 1024;
// The most text that a reply may decode to: three bytes for each byte it may hold, as much as UTF-8 with
// every byte invalid becomes. A charset that makes more of a reply fails it as a reply past the limit.
constexpr std::size_t MaxReplyTextBytes = 3 * MaxReplyBytes;

// The URL as a message shows it: everything from the end of its http or https scheme (or the start) up to
// its last "@" as "***", the user name included; a URL that curl refuses, nothing after the scheme
// ("http://***"); any other URL as typed.
std::string ShownURL(std::string_view url);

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

    // The body is still received and counted against MaxReplyBytes, but not kept: Reply().Body stays empty.
    void DiscardBody() { keepBody_ = false; }

    const CurlReply& Reply() const { return reply_; }
    // So that the caller can take the body over instead of copying it.
    CurlReply& Reply() { return reply_; }
    // curl's own words for a failure (or that the reply passed MaxReplyBytes), naming the method and URL.
    // When the URL shows masked, curl's generic words for the code: its own may name what was typed
    // before the "@" (a user name read as a host).
    std::string FailureText(CURLcode code, std::string_view method) const;
    // The reply's body as text, decoded by its Content-Type; no text when it would pass MaxReplyTextBytes.
    std::optional<std::string> TakeText();
    // That the reply's text passed MaxReplyTextBytes, naming the method and URL.
    std::string TextTooLargeText(std::string_view method) const;
    // "(METHOD url)" for a message, the URL as ShownURL gives it.
    std::string RequestText(std::string_view method) const;

  private:
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static int OnConnected(void* self, char*, char*, int, int);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
    void TakeFinalStatus();
    void Keep(std::string_view bytes);
    void Touch() { lastActivity_ = std::chrono::steady_clock::now(); }

    CURL* curl_ = nullptr;
    std::string url_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    CurlReply reply_;
    std::size_t bodyBytes_ = 0; // of the current response, kept or not
    bool keepBody_ = true;
    bool tooLarge_ = false;
    bool connected_ = false;
    curl_off_t uploaded_ = 0;
    std::chrono::steady_clock::time_point lastActivity_;
};
