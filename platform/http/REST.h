#pragma once
// The REST client components that carry the run-switch POST, over libcurl.

#include <functional>
#include <string>
#include <vector>

#include "Exceptions.h"

enum TRESTRequestMethod { rmGET, rmPOST, rmPUT, rmDELETE };
enum TRESTRequestParameterKind { pkREQUESTBODY };
enum TRESTContentType { ctAPPLICATION_JSON };

// A status of 500 or more (while RaiseExceptionOn500), a failed connection, a time-out, any other
// failure of the transfer.
QUORVA_DECLARE_EXCEPTION(ERESTException, Exception)

class TRESTClient {
  public:
    std::string BaseURL;
    bool RaiseExceptionOn500 = true;
};

class TRESTResponse {
  public:
    int StatusCode = 0;
    std::string StatusText;  // the reason phrase of the final status line
    std::string Content;     // the body as UTF-8, decoded by the reply's charset
    std::string ContentType; // the media type without parameters
    // Off: the body is received whole (and counted against the reply limit) but not kept; Content stays "".
    bool KeepContent = true;
};

struct TRESTRequestParameter {
    TRESTRequestParameterKind Kind;
    TRESTContentType ContentType;
    std::string Value;
};

class TRESTRequest {
  public:
    TRESTClient* Client = nullptr;
    TRESTResponse* Response = nullptr;
    TRESTRequestMethod Method = rmGET;
    std::string Resource; // empty: the request goes to Client->BaseURL unchanged; else joined by one "/"
    // A pkREQUESTBODY parameter is the body, sent byte for byte with Content-Type "application/json".
    std::vector<TRESTRequestParameter> Params;
    int ConnectTimeout = 30000; // ms, up to the established connection
    // ms: the longest time without a byte sent or received once the connection is up.
    int ReadTimeout = 30000;
    std::function<void(TRESTRequest* Sender)> OnHTTPProtocolError;

    // Synchronous; follows redirects (307 and 308 keep the method and body). The whole request waits at
    // most ConnectTimeout + ReadTimeout (no bound when either is 0). Returns for 200..299.
    // Any other final status below 500 (and 500 or more when RaiseExceptionOn500 is off) first calls
    // OnHTTPProtocolError when it is bound; what the handler throws leaves Execute. Raises
    // ERESTException for 500 or more and for any failure of the transfer, a reply body past MaxReplyBytes
    // included.
    void Execute();
};
