// libFuzzer target for the devservice's HTTP request reader: whatever a client sends is
// refused with a status, waits for more, or gives a request that lies within the bytes read;
// what remains after a request is read the same way, as a pipelined next request.
#include "devservice/http_connection.h"
#include "devservice/http_request_parser.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

using kes::dev::RequestParse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (int request = 0; request < 8; ++request) {
        const RequestParse parse = kes::dev::parseRequest(buffer, kes::dev::HttpConnection::maxHeaderBytes,
                                                          kes::dev::HttpConnection::maxBodyBytes);
        switch (parse.kind) {
        case RequestParse::Kind::Incomplete:
            KES_FUZZ_REQUIRE(buffer.size() <= kes::dev::HttpConnection::maxHeaderBytes ||
                             buffer.contains("\r\n\r\n"));
            return 0;
        case RequestParse::Kind::Refused:
            KES_FUZZ_REQUIRE(parse.status >= 400 && parse.status < 500 && !parse.text.isEmpty());
            return 0;
        case RequestParse::Kind::Request:
            KES_FUZZ_REQUIRE(parse.consumed > 0 && parse.consumed <= buffer.size());
            KES_FUZZ_REQUIRE(parse.request.target.startsWith('/'));
            KES_FUZZ_REQUIRE(parse.request.body.size() <= kes::dev::HttpConnection::maxBodyBytes);
            (void)parse.request.header("host");
            buffer.remove(0, parse.consumed);
            break;
        }
    }
    return 0;
}
