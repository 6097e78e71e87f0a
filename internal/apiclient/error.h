// Error values of the service client. The pipeline's retry and recovery rules
// look at an error's kind (network layer, 5xx reply, cut stream) and at its
// text, so both travel together, also when one error wraps another.
#pragma once

#include <string>

namespace qv::apiclient {

enum class ErrorKind {
    None,
    Network,        // resolve, connect, send, receive failures and every time-out
    Api,            // a 502, 503 or 504 reply (APIError)
    UnexpectedEof,  // the reply stream ended early
    Other,
};

struct Error {
    ErrorKind kind = ErrorKind::None;
    std::string text;    // user-facing or diagnostic text; wrapping prefixes it
    int code = 0;        // Api: the envelope's code
    int httpStatus = 0;  // Api: the reply's status

    explicit operator bool() const { return kind != ErrorKind::None; }

    static Error none() { return {}; }
    static Error other(std::string t) { return {ErrorKind::Other, std::move(t)}; }
    static Error network(std::string t) { return {ErrorKind::Network, std::move(t)}; }

    // "prefix: text", keeping the kind so checks still see through the wrap.
    Error wrapped(const std::string& prefix) const {
        Error e = *this;
        e.text = prefix + text;
        return e;
    }
};

}  // namespace qv::apiclient
