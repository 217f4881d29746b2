// An accessibility interface that counts attribute reads, to show how often a service asks.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/accessibility.h"

namespace quorvale::testing {

// Passes every call on to a real accessibility interface and counts the
// attribute reads, to show how often a service asks.
class CountingAccessibility final : public Accessibility {
public:
    explicit CountingAccessibility(Accessibility& inner) : inner_(inner) {}

    bool isProcessTrusted() const override { return inner_.isProcessTrusted(); }
    AXElement applicationElement(pid_t pid) const override { return inner_.applicationElement(pid); }
    AXError pidOf(const AXElement& element, pid_t& pid) const override { return inner_.pidOf(element, pid); }
    AXError copyAttributeValue(const AXElement& element, const std::string& attribute,
                               AXAttributeValue& out) const override {
        {
            std::lock_guard lock(mutex_);
            ++reads_;
            ++readsByProcess_[element.pid][attribute];
        }
        return inner_.copyAttributeValue(element, attribute, out);
    }
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXAttributeValue& value) override {
        return inner_.setAttributeValue(element, attribute, value);
    }
    AXError setAttributeValueWhile(const AXElement& element, const std::string& attribute,
                                   const AXAttributeValue& value, const std::function<bool()>& stillWanted) override {
        return inner_.setAttributeValueWhile(element, attribute, value, stillWanted);
    }
    AXError performAction(const AXElement& element, const std::string& action) override {
        return inner_.performAction(element, action);
    }

    // Every attribute read so far.
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    // Reads of `attribute` on the elements of process `pid`.
    int reads(pid_t pid, const std::string& attribute) const {
        std::lock_guard lock(mutex_);
        auto process = readsByProcess_.find(pid);
        if (process == readsByProcess_.end()) return 0;
        auto count = process->second.find(attribute);
        return count == process->second.end() ? 0 : count->second;
    }

private:
    Accessibility& inner_;
    mutable std::mutex mutex_;
    mutable int reads_ = 0;
    mutable std::map<pid_t, std::map<std::string, int>> readsByProcess_;
};

}  // namespace quorvale::testing
