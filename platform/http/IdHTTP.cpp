#include "IdHTTP.h"

#include <algorithm>
#include <utility>

#include "CharsetDecoding.h"
#include "CurlTransfer.h"

TIdHTTP::TIdHTTP() = default;
TIdHTTP::~TIdHTTP() = default;

std::string TIdHTTP::Get(const std::string& URL) {
    CurlTransfer transfer(URL);
    CURL* curl = transfer.Handle();
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(ConnectTimeoutMs, 0)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(RequestTimeoutMs, 0)));

    const CURLcode result = transfer.Perform();
    if (result != CURLE_OK)
        throw EIdException(transfer.FailureText(result, "GET"));
    CurlReply& reply = transfer.Reply();
    if (reply.StatusCode < 200 || reply.StatusCode > 299)
        throw EIdHTTPProtocolException(static_cast<int>(reply.StatusCode),
                                       DecodeBody(std::move(reply.Body), reply.ContentType),
                                       reply.StatusLine);
    return DecodeBody(std::move(reply.Body), reply.ContentType);
}
