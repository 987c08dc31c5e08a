/*
 * Builds and runs one libcurl request per Execute: the URL joined from the client's base and the
 * resource, the method with an optional JSON body, and a header list owned for the length of the
 * call. Response, when bound, receives the status, reason phrase, decoded text and media type
 * before the status decides between returning, raising and calling OnHTTPProtocolError.
 */
#include "REST.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "CharsetDecoding.h"
#include "CurlTransfer.h"

namespace {

// rmGET and any value not listed fall through to "GET".
const char* MethodName(TRESTRequestMethod method) {
    switch (method) {
    case rmPOST:
        return "POST";
    case rmPUT:
        return "PUT";
    case rmDELETE:
        return "DELETE";
    case rmGET:
        break;
    }
    return "GET";
}

std::string RequestURL(const std::string& baseURL, const std::string& resource) {
    if (resource.empty())
        return baseURL;
    const bool baseSlash = !baseURL.empty() && baseURL.back() == '/';
    const bool resourceSlash = resource.front() == '/';
    if (baseSlash && resourceSlash)
        return baseURL + resource.substr(1);
    if (baseSlash || resourceSlash)
        return baseURL + resource;
    return baseURL + "/" + resource;
}

// Only the first body parameter counts; the pointer is into Params, so Params must not change
// while it is in use.
const TRESTRequestParameter* BodyParameter(const std::vector<TRESTRequestParameter>& params) {
    const auto found = std::find_if(params.begin(), params.end(),
                                    [](const TRESTRequestParameter& p) { return p.Kind == pkREQUESTBODY; });
    return found == params.end() ? nullptr : &*found;
}

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

void TRESTRequest::Execute() {
    if (Client == nullptr)
        throw ERESTException("The request has no client");
    const std::string url = RequestURL(Client->BaseURL, Resource);
    const std::string method = MethodName(Method);
    CurlTransfer transfer(url);
    CURL* curl = transfer.Handle();

    std::unique_ptr<curl_slist, HeaderListFree> headers;
    const auto addHeader = [&](const char* header) {
        // The append can return the pointer already held, and reset to that same pointer would
        // free the list still in use, so ownership is let go first; on failure the old list stays
        // owned and is freed.
        curl_slist* list = curl_slist_append(headers.get(), header);
        if (list == nullptr)
            throw std::bad_alloc();
        (void)headers.release();
        headers.reset(list);
    };
    // No "Expect: 100-continue" round trip before the body.
    addHeader("Expect:");
    const TRESTRequestParameter* body = BodyParameter(Params);
    // Without a body parameter curl would label an empty POST as a form.
    addHeader(body != nullptr ? "Content-Type: application/json" : "Content-Type:");
    if (Method == rmGET && body == nullptr) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        const std::string_view bytes = body != nullptr ? std::string_view(body->Value) : std::string_view("");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
        // libcurl does not copy POSTFIELDS: the bytes stay in body->Value (or the literal) and
        // must last until Perform ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bytes.data());
        // PUT, DELETE and a GET with a body keep the POST body setup but send their own method
        // name, read from method, which outlives the transfer.
        if (Method != rmPOST)
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(ConnectTimeout, 0)));
    // The read time-out alone is idle time: a device that drips a byte now and then would hold the caller
    // for ever.
    if (ConnectTimeout > 0 && ReadTimeout > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(ConnectTimeout) + ReadTimeout);
    if (Response == nullptr || !Response->KeepContent)
        transfer.DiscardBody();

    bool readTimedOut = false;
    const CURLcode result = transfer.PerformWithIdleLimit(std::max(ReadTimeout, 0), readTimedOut);
    // Checked before result, so that an idle end reads as the read time-out rather than as curl's
    // words for the code.
    if (readTimedOut)
        throw ERESTException("No data received for " + std::to_string(ReadTimeout) + " ms " +
                             transfer.RequestText(method));
    if (result != CURLE_OK)
        throw ERESTException(transfer.FailureText(result, method));

    const CurlReply& reply = transfer.Reply();
    // Response is filled before the status is judged, so both the exception and the handler find
    // it set.
    if (Response != nullptr) {
        std::optional<std::string> text = transfer.TakeText();
        if (!text)
            throw ERESTException(transfer.TextTooLargeText(method));
        Response->StatusCode = static_cast<int>(reply.StatusCode);
        Response->StatusText = reply.StatusText;
        Response->Content = std::move(*text);
        Response->ContentType = MediaTypeOf(reply.ContentType);
    }
    if (reply.StatusCode >= 200 && reply.StatusCode <= 299)
        return;
    if (reply.StatusCode >= 500 && Client->RaiseExceptionOn500)
        throw ERESTException(BoundedMessage("", reply.StatusLine, " " + transfer.RequestText(method)));
    // With no handler bound, a status that raises nothing returns quietly.
    if (OnHTTPProtocolError)
        OnHTTPProtocolError(this);
}
