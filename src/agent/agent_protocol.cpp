// Parsing request lines, writing reply lines and reading typed parameters.
#include "agent/agent_protocol.h"

#include <cmath>
#include <limits>

#include "platform/error.h"

namespace quorvale::agent_protocol {

std::optional<Request> parseRequest(std::string_view line) {
    Json document;
    try {
        // Whatever the parser throws ends as "not a request", so a bad line from a client raises
        // nothing in the caller.
        document = jsoncodec::parseDocument(line);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!document.is_object()) return std::nullopt;
    const auto id = document.find("id");
    const auto method = document.find("method");
    // The id must be a string because replies repeat it as one: {"id":7,"method":"x"} is refused,
    // {"id":"7","method":"x"} is taken.
    if (id == document.end() || !id->is_string() || method == document.end() || !method->is_string()) {
        return std::nullopt;
    }
    Request request;
    request.id = id->get<std::string>();
    request.method = method->get<std::string>();
    // Params of another type, such as [1], do not refuse the request; they leave the default empty
    // object, in which each typed read finds nothing.
    if (const auto params = document.find("params"); params != document.end() && params->is_object()) {
        request.params = std::move(*params);
    }
    return request;
}

namespace {

std::string dump(const Json& reply) {
    try {
        return jsoncodec::encodeDocument(reply);
    } catch (const std::exception&) {
        return {};
    }
}

// Every number a reply carries must be finite; the writer would print null.
bool allFinite(const Json& value) {
    // Only floats can be infinite or NaN; integers, strings, booleans and null pass. Arrays and
    // objects are searched to their full depth, and one bad number fails the whole value.
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& item : value) {
            if (!allFinite(item)) return false;
        }
    }
    return true;
}

}  // namespace

std::string successResponse(const std::string& id, const Json& result) {
    return successResponseAround(id, resultText(result));
}

// Empty can stand for "cannot be written" because no JSON value has an empty text: null is written
// as null and an empty string as two quotes.
std::string resultText(const Json& result) { return allFinite(result) ? dump(result) : std::string(); }

std::string successResponseAround(const std::string& id, std::string_view resultText) {
    // Written around the result instead of copying it into a reply object
    // first; the same text, as an object writes its keys sorted.
    const std::string idText = dump(Json(id));
    if (idText.empty() || resultText.empty()) return {};
    std::string reply;
    reply.reserve(idText.size() + resultText.size() + 16);
    // The result text goes in unescaped and unchecked, so it must be whole JSON as resultText
    // makes it. Id 7 and the text {"ok":true} give {"id":"7","result":{"ok":true}}.
    reply += R"({"id":)";
    reply += idText;
    reply += R"(,"result":)";
    reply += resultText;
    reply += '}';
    return reply;
}

std::string errorResponse(const std::string& id, const std::string& message) {
    return dump(Json{{"id", id}, {"error", Json{{"message", message}}}});
}

std::string messageOf(const std::exception& error) {
    // Casting pointers gives null on a mismatch, where casting references would throw, so each
    // kind can be tried in turn down to the plain what().
    if (const auto* own = dynamic_cast<const MCPError*>(&error)) return own->what();
    if (const auto* program = dynamic_cast<const QuorvaleError*>(&error)) {
        // What happened, then the domain and code a client may go by.
        return program->description() + " (" + program->errorDomain() + " error " +
               std::to_string(program->errorCode()) + ".)";
    }
    return error.what();
}

std::string requireString(const Json& params, const char* key) {
    // The optional read gives nothing both for an absent key and for a wrong type, so a client
    // that sends a number here is told the parameter is missing.
    if (auto value = optionalString(params, key)) return std::move(*value);
    throw MCPError::missingParam(key);
}

std::int64_t requireInteger(const Json& params, const char* key) {
    if (const auto value = optionalInteger(params, key)) return *value;
    throw MCPError::missingParam(key);
}

std::optional<std::string> optionalString(const Json& params, const char* key) {
    const auto it = params.find(key);
    if (it == params.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const Json& params, const char* key) {
    const auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    if (it->is_number_integer()) {
        // Integers above the signed maximum are held as unsigned, and reading 9223372036854775808
        // as signed would turn it negative; it is refused instead.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return it->get<std::int64_t>();
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // 2.0 is the integer 2; 2.5 and values past 64 bits are not integers.
        if (!std::isfinite(value) || std::trunc(value) != value || value < -9.2e18 || value > 9.2e18) {
            return std::nullopt;
        }
        // The cast is defined only for values that fit. The 9.2e18 bound lies a little below 2^63,
        // about 9.223e18, so the few whole floats between the two are refused as well.
        return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> optionalStringList(const Json& params, const char* key) {
    const auto it = params.find(key);
    if (it == params.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const auto& item : *it) {
        // One item of another type drops the whole list: ["a",1] gives nothing, while [] gives an
        // empty list, which callers can tell from an absent one.
        if (!item.is_string()) return std::nullopt;
        list.push_back(item.get<std::string>());
    }
    return list;
}

// Coordinates are not checked here; a NaN or infinite one is caught when resultText writes the
// reply, which then comes out empty.
Json frame(const Rect& rect) {
    return Json{{"x", rect.minX()}, {"y", rect.minY()}, {"width", rect.width()}, {"height", rect.height()}};
}
Json size(const Size& value) { return Json{{"width", value.width}, {"height", value.height}}; }
Json point(const Point& value) { return Json{{"x", value.x}, {"y", value.y}}; }

}  // namespace quorvale::agent_protocol
