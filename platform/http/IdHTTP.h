#pragma once
// The HTTP client that the status and sample queries use: one synchronous GET per call, over libcurl.

#include <string>

#include "Exceptions.h"

// Transport failures: connection refused, name lookup, time-out, transfer error, unusable URL.
QUORVA_DECLARE_EXCEPTION(EIdException, Exception)

// A reply whose status lies outside 200..299 (a redirect included). Message is the status line,
// ErrorMessage the reply body as text.
class EIdHTTPProtocolException : public EIdException {
  public:
    EIdHTTPProtocolException(int errorCode, std::string errorMessage, std::string message)
        : EIdException(std::move(message)), ErrorCode(errorCode), ErrorMessage(std::move(errorMessage)) {}
    const char* ClassName() const noexcept override { return "EIdHTTPProtocolException"; }

    int ErrorCode;
    std::string ErrorMessage;
};

class TIdHTTP {
  public:
    TIdHTTP();
    ~TIdHTTP();

    // One GET on the calling thread over a new connection; follows no redirect. Returns the body as
    // UTF-8, decoded by the charset that the reply declares (UTF-8 when none). Only http and https
    // URLs are used; anything else raises EIdException.
    std::string Get(const std::string& URL);

    // Bounded waits of our own; their expiry is a failed GET. 0 means no limit.
    int ConnectTimeoutMs = DefaultConnectTimeoutMs;
    int RequestTimeoutMs = DefaultRequestTimeoutMs; // the whole request, from connecting to the last byte

    // What new clients take; process-wide, so that tests can shorten the waits of the form's clients.
    static inline int DefaultConnectTimeoutMs = 3000;
    static inline int DefaultRequestTimeoutMs = 10000;
};
