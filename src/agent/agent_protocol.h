// The agent bridge's line protocol: requests, replies, the bridge's error kinds and typed parameter reads.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/json_codec.h"

namespace quorvale {

// The bridge's own errors; what() is the message the error reply carries.
class MCPError : public std::exception {
public:
    enum class Kind { unknownMethod, missingParam, invalidParam, notFound, noFrontmostWindow };

    static MCPError unknownMethod(const std::string& name) { return {Kind::unknownMethod, "Unknown method: " + name}; }
    static MCPError missingParam(const std::string& name) {
        return {Kind::missingParam, "Missing required param: " + name};
    }
    static MCPError invalidParam(std::string text) { return {Kind::invalidParam, std::move(text)}; }
    static MCPError notFound(const std::string& what) { return {Kind::notFound, "Not found: " + what}; }
    static MCPError noFrontmostWindow() { return {Kind::noFrontmostWindow, "No frontmost window"}; }

    Kind kind() const { return kind_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    MCPError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

namespace agent_protocol {

inline constexpr const char* invalidRequestMessage = "Invalid JSON-RPC request";

// One line that reads as a request: an object with a string "id" and a
// string "method"; "params" is its object, or an empty one.
struct Request {
    std::string id;
    std::string method;
    Json params = Json::object();
};

// None for anything that is not a request (not JSON, nested too deep, not an
// object, "id" or "method" missing or not a string).
std::optional<Request> parseRequest(std::string_view line);

// Compact one-line replies; an empty text when the value cannot be written
// (a number that is not finite).
std::string successResponse(const std::string& id, const Json& result);
// The text of a result as successResponse writes it, empty when it cannot
// be written; for a result that is sent again as it is.
std::string resultText(const Json& result);
// The reply around a result text made by resultText; empty for an empty one.
std::string successResponseAround(const std::string& id, std::string_view resultText);
std::string errorResponse(const std::string& id, const std::string& message);

// The message an error reply carries for any exception: the bridge's own
// text, a program error's description followed by its kind and case
// ("(Quorvale.WindowSnappingError error 0.)"), or the exception's text.
std::string messageOf(const std::exception& error);

// Typed reads of one parameter. Required ones throw MCPError::missingParam
// when absent or of another type; optional ones give nothing then.
std::string requireString(const Json& params, const char* key);
std::int64_t requireInteger(const Json& params, const char* key);
std::optional<std::string> optionalString(const Json& params, const char* key);
std::optional<std::int64_t> optionalInteger(const Json& params, const char* key);
std::optional<std::vector<std::string>> optionalStringList(const Json& params, const char* key);

Json frame(const Rect& rect);
Json size(const Size& size);
Json point(const Point& point);

}  // namespace agent_protocol
}  // namespace quorvale
