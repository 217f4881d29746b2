// A log call's message, passed unevaluated until the entry passes the filter.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvale::tallywick {

// The message of a log call, passed unevaluated: either a closure that
// builds the text, called only when the entry passes the filter, or a text
// that is already there. It only refers to its argument, so it is meant to
// be a parameter type and nothing else; the closure or text it was made from
// lives until the end of the call, which is all it needs.
//
//     logger.info([&] { return "Moved to " + rect.description(); }, serviceName);
//     logger.info("Logging enabled", serviceName);
class LogMessage {
public:
    template <class F>
        requires std::is_object_v<std::remove_reference_t<F>> && std::invocable<F&> &&
                 std::constructible_from<std::string, std::invoke_result_t<F&>>
    LogMessage(F&& build) noexcept
        : target_(const_cast<void*>(static_cast<const void*>(std::addressof(build)))),
          build_([](void* target) -> std::string {
              return std::string((*static_cast<std::remove_reference_t<F>*>(target))());
          }) {}

    LogMessage(const char* text) noexcept : text_(text ? text : "") {}
    LogMessage(std::string_view text) noexcept : text_(text) {}
    LogMessage(const std::string& text) noexcept : text_(text) {}

    // Builds the text; calls the closure once per call.
    std::string build() const { return build_ ? build_(target_) : std::string(text_); }

private:
    void* target_ = nullptr;
    std::string (*build_)(void*) = nullptr;
    std::string_view text_;
};

}  // namespace quorvale::tallywick
