/*
 * Runs one GET per call on a fresh CurlTransfer, turning a curl failure or a text past the limit
 * into EIdException, and a status outside 200..299 (a redirect included, as none is followed) into
 * EIdHTTPProtocolException that carries the decoded body.
 */
#include "IdHTTP.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "CurlTransfer.h"

TIdHTTP::TIdHTTP() = default;
TIdHTTP::~TIdHTTP() = default;

std::string TIdHTTP::Get(const std::string& URL) {
    CurlTransfer transfer(URL);
    CURL* curl = transfer.Handle();
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Negative time-outs are clamped to 0, which libcurl takes as no limit.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(ConnectTimeoutMs, 0)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(RequestTimeoutMs, 0)));

    const CURLcode result = transfer.Perform();
    if (result != CURLE_OK)
        throw EIdException(transfer.FailureText(result, "GET"));
    // The text is taken before the status is judged, so that a protocol exception can carry the
    // body.
    std::optional<std::string> text = transfer.TakeText();
    if (!text)
        throw EIdException(transfer.TextTooLargeText("GET"));
    const CurlReply& reply = transfer.Reply();
    if (reply.StatusCode < 200 || reply.StatusCode > 299)
        throw EIdHTTPProtocolException(static_cast<int>(reply.StatusCode), std::move(*text),
                                       BoundedMessage("", reply.StatusLine, ""));
    return std::move(*text);
}
