// One recorded log line, immutable once made.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "logging/tallywick/log_category.h"
#include "logging/tallywick/log_level.h"
#include "platform/date.h"

namespace quorvale::tallywick {

// One recorded log line, immutable once made.
class Entry {
public:
    Entry(Date timestamp, LogLevel level, std::string service, LogCategory category, std::string message)
        : timestamp_(timestamp),
          level_(level),
          service_(std::move(service)),
          category_(std::move(category)),
          message_(std::move(message)) {}

    // Taken after the message was built and before the line was printed.
    const Date& timestamp() const noexcept { return timestamp_; }
    LogLevel level() const noexcept { return level_; }
    const std::string& service() const noexcept { return service_; }
    const LogCategory& category() const noexcept { return category_; }
    const std::string& message() const noexcept { return message_; }

    // "<emoji> [<time>] [<service>] [<category>] <message>". Nothing is
    // escaped: line breaks and brackets in the message go in as they are.
    // The caller picks the time text (time of day on the console, the full
    // UTC timestamp in queries).
    std::string line(std::string_view timeText) const {
        const std::string_view emoji = level_.emoji();
        std::string out;
        out.reserve(emoji.size() + timeText.size() + service_.size() + category_.rawValue().size() +
                    message_.size() + 10);
        out.append(emoji);
        out.append(" [");
        out.append(timeText);
        out.append("] [");
        out.append(service_);
        out.append("] [");
        out.append(category_.rawValue());
        out.append("] ");
        out.append(message_);
        return out;
    }

private:
    Date timestamp_;
    LogLevel level_;
    std::string service_;
    LogCategory category_;
    std::string message_;
};

}  // namespace quorvale::tallywick
