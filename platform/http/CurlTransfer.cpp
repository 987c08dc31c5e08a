#include "CurlTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "CharsetDecoding.h"
#include "Exceptions.h"

namespace {

// What a body without a declared length first gets room for: an answer of some hundred rows.
constexpr std::size_t FirstBodyBytes = 64 * 1024;

void InitCurlOnce() {
    // Thread-safe: a function-local static is initialised exactly once.
    static const CURLcode initResult = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initResult != CURLE_OK)
        throw Exception(std::string("libcurl initialisation failed: ") + curl_easy_strerror(initResult));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string_view TrimLine(std::string_view line) {
    while (!line.empty() &&
           (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return line;
}

// The flags with which libcurl parses CURLOPT_URL for a request of ours (we set CURLOPT_PATH_AS_IS).
constexpr unsigned int RequestURLFlags = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS;

struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

bool AcceptedByCurl(const std::string& url) {
    // A NUL would cut the URL short for curl; the request refuses such a URL.
    if (url.find('\0') != std::string::npos)
        return false;
    const std::unique_ptr<CURLU, CurlUrlFree> parsed(curl_url());
    return parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), RequestURLFlags) == CURLUE_OK;
}

// Where "http:" or "https:" and the slashes after it end; 0 when the URL starts with neither. Only the
// schemes that our requests speak count: in "user:/pass@host" curl reads the scheme "user", which is the
// user name. As for curl, a scheme is followed by at least one slash.
std::size_t SchemeEnd(std::string_view url) {
    for (const std::string_view scheme : {"http:/", "https:/"})
        if (StartsWithNoCase(url, scheme))
            return std::min(url.find_first_not_of('/', scheme.size()), url.size());
    return 0;
}

} // namespace

std::string ShownURL(std::string_view url) {
    const std::string typed(url);
    // Which part of a URL curl reads as the password depends on forms that are easy to type by mistake
    // ("user:#pass@", "user%3Apass@"), so no part before the last '@' is shown, the user name included.
    const std::size_t schemeEnd = SchemeEnd(typed);
    if (!AcceptedByCurl(typed))
        return typed.substr(0, schemeEnd) + "***";
    const std::size_t at = typed.rfind('@');
    if (at == std::string::npos)
        return typed;
    return typed.substr(0, std::min(schemeEnd, at)) + "***" + typed.substr(at);
}

CurlTransfer::CurlTransfer(const std::string& url) : url_(url) {
    InitCurlOnce();
    curl_ = curl_easy_init();
    if (curl_ == nullptr)
        throw std::bad_alloc();
    curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
    // A base URL typed by the user must not reach local files or other protocols.
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");
    curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl_, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_PREREQFUNCTION, &CurlTransfer::OnConnected);
    curl_easy_setopt(curl_, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
}

CurlTransfer::~CurlTransfer() {
    curl_easy_cleanup(curl_);
}

CURLcode CurlTransfer::Perform() {
    // A NUL inside the URL would silently cut it short.
    if (url_.find('\0') != std::string::npos)
        return CURLE_URL_MALFORMAT;
    const CURLcode result = curl_easy_perform(curl_);
    TakeFinalStatus();
    return result;
}

void CurlTransfer::TakeFinalStatus() {
    long code = 0;
    if (curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code != 0)
        reply_.StatusCode = code;
}

CURLcode CurlTransfer::PerformWithIdleLimit(int idleLimitMs, bool& idleExpired) {
    idleExpired = false;
    if (url_.find('\0') != std::string::npos)
        return CURLE_URL_MALFORMAT;
    // The multi interface lets us wake up often enough to measure the gap between bytes; the easy
    // interface's own low-speed check works in whole seconds.
    CURLM* multi = curl_multi_init();
    if (multi == nullptr)
        throw std::bad_alloc();
    curl_multi_add_handle(multi, curl_);
    const auto limit = std::chrono::milliseconds(idleLimitMs);
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running > 0) {
        const CURLMcode multiResult = curl_multi_perform(multi, &running);
        if (multiResult != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            snprintf(errorBuffer_, sizeof errorBuffer_, "%s", curl_multi_strerror(multiResult));
            break;
        }
        if (running == 0)
            break;
        auto wait = std::chrono::milliseconds(1000);
        if (idleLimitMs > 0 && connected_) {
            const auto idle = std::chrono::steady_clock::now() - lastActivity_;
            if (idle >= limit) {
                idleExpired = true;
                break;
            }
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(limit - idle));
        }
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
    if (running == 0) {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl_)
                result = message->data.result;
    }
    curl_multi_remove_handle(multi, curl_);
    curl_multi_cleanup(multi);
    TakeFinalStatus();
    return result;
}

std::string CurlTransfer::FailureText(CURLcode code, std::string_view method) const {
    if (tooLarge_)
        return "The reply is larger than " + std::to_string(MaxReplyBytes / (1024 * 1024)) + " MiB " +
               RequestText(method);
    const bool masked = ShownURL(url_) != url_;
    const std::string text = errorBuffer_[0] != '\0' && !masked ? errorBuffer_ : curl_easy_strerror(code);
    return text + " " + RequestText(method);
}

std::optional<std::string> CurlTransfer::TakeText() {
    return DecodeBody(std::move(reply_.Body), reply_.ContentType, MaxReplyTextBytes);
}

std::string CurlTransfer::TextTooLargeText(std::string_view method) const {
    return "The reply's text is larger than " + std::to_string(MaxReplyTextBytes / (1024 * 1024)) + " MiB " +
           RequestText(method);
}

std::string CurlTransfer::RequestText(std::string_view method) const {
    return "(" + std::string(method) + " " + ShownURL(url_) + ")";
}

std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    transfer.Touch();
    CurlReply& reply = transfer.reply_;
    if (StartsWithNoCase(line, "HTTP/")) {
        // A new response begins (after a 1xx or a redirect): only the final one is kept.
        reply = CurlReply{};
        transfer.bodyBytes_ = 0;
        reply.StatusLine = std::string(TrimLine(line));
        const std::size_t codeStart = reply.StatusLine.find(' ');
        if (codeStart != std::string::npos) {
            reply.StatusCode = std::strtol(reply.StatusLine.c_str() + codeStart + 1, nullptr, 10);
            const std::size_t textStart = reply.StatusLine.find(' ', codeStart + 1);
            if (textStart != std::string::npos)
                reply.StatusText = reply.StatusLine.substr(textStart + 1);
        }
    } else if (StartsWithNoCase(line, "content-type:")) {
        reply.ContentType = std::string(TrimLine(line.substr(13)));
    }
    return length;
}

std::size_t CurlTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    transfer.Touch();
    if (length > MaxReplyBytes - transfer.bodyBytes_) {
        transfer.tooLarge_ = true;
        return 0; // anything but length ends the transfer with a write error
    }
    transfer.bodyBytes_ += length;
    if (transfer.keepBody_)
        transfer.Keep(std::string_view(data, length));
    return length;
}

void CurlTransfer::Keep(std::string_view bytes) {
    std::string& body = reply_.Body;
    if (body.capacity() - body.size() < bytes.size()) {
        // The body grows at most twice: into what the reply declares (else a small first buffer), then at
        // once to the limit, whose pages are only touched as they fill. Doubled piece by piece, a large body
        // would leave every smaller copy of itself behind in the heap.
        curl_off_t declared = -1;
        if (body.empty() &&
            curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) != CURLE_OK)
            declared = -1;
        const std::size_t needed = body.size() + bytes.size();
        const std::size_t room = declared > 0
                                     ? static_cast<std::size_t>(std::min<curl_off_t>(declared, MaxReplyBytes))
                                 : needed <= FirstBodyBytes ? FirstBodyBytes
                                                            : MaxReplyBytes;
        body.reserve(std::max(room, needed));
    }
    body.append(bytes);
}

int CurlTransfer::OnConnected(void* self, char*, char*, int, int) {
    auto& transfer = *static_cast<CurlTransfer*>(self);
    transfer.connected_ = true;
    transfer.Touch();
    return CURL_PREREQFUNC_OK;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& transfer = *static_cast<CurlTransfer*>(self);
    if (uploaded != transfer.uploaded_) {
        transfer.uploaded_ = uploaded;
        transfer.Touch();
    }
    return 0;
}
