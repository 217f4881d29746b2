// A window record's JSON.
#include "window/window_info.h"

#include <utility>

namespace quorvale {

// Converts a window record to and from a JSON object. Both directions fill a local value and move
// it into the argument as the last step, so a throw midway leaves the caller's object as it was.
// The two functions must agree on the key strings, which are spelled out in each.
void to_json(Json& target, const WindowInfo& w) {
    // Built aside and moved in only when complete: this JSON library never
    // frees what a to_json had put into its target before throwing (a
    // non-finite number).
    Json j = Json::object();
    j["frame"] = jsoncodec::encodeRect(w.frame);
    jsoncodec::putOptional(j, "monitorID", w.monitorID);
    jsoncodec::putOptional(j, "appBundleIdentifier", w.appBundleIdentifier);
    j["isFullscreen"] = w.isFullscreen;
    j["zOrder"] = w.zOrder;
    jsoncodec::putOptional(j, "windowTitle", w.windowTitle);
    j["windowIndex"] = w.windowIndex;
    jsoncodec::putOptional(j, "newWindowMenuName", w.newWindowMenuName);
    jsoncodec::putOptional(j, "newWindowItemTitle", w.newWindowItemTitle);
    target = std::move(j);
}

void from_json(const Json& j, WindowInfo& w) {
    WindowInfo out;
    const Json& frame = jsoncodec::requireRef(j, "frame");
    // A frame that is present but null is reported as a missing value, before the rectangle
    // decoder sees it.
    if (frame.is_null()) throw DecodingError::valueNotFound("CGRect", {"frame"});
    try {
        out.frame = jsoncodec::decodeRect(frame);
    } catch (const DecodingError& error) {
        // The decoder is given only the inner value and cannot know its key, so the key is
        // supplied here.
        jsoncodec::detail::rethrowUnderKey(error, "frame");
    }
    out.monitorID = jsoncodec::optional<Uuid>(j, "monitorID");
    out.appBundleIdentifier = jsoncodec::optional<std::string>(j, "appBundleIdentifier");
    out.isFullscreen = jsoncodec::require<bool>(j, "isFullscreen");
    // The fallback equals the field's default, which also means frontmost: records without a
    // stacking place all tie at 0.
    out.zOrder = jsoncodec::optional<std::int64_t>(j, "zOrder").value_or(0);
    out.windowTitle = jsoncodec::optional<std::string>(j, "windowTitle");
    out.windowIndex = jsoncodec::optional<std::int64_t>(j, "windowIndex").value_or(0);
    out.newWindowMenuName = jsoncodec::optional<std::string>(j, "newWindowMenuName");
    out.newWindowItemTitle = jsoncodec::optional<std::string>(j, "newWindowItemTitle");
    w = std::move(out);
}

}  // namespace quorvale
