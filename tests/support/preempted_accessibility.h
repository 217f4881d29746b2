// An accessibility interface that lets a test act at the moment a caller's write is on its way to the platform.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/accessibility.h"

namespace quorvale::testing {

// Passes every call on to a real accessibility interface; the next write's
// caller first runs `beforeNextWrite` (once), as a task preempted between its
// own checks and its write lets others run meanwhile.
class PreemptedAccessibility final : public Accessibility {
public:
    explicit PreemptedAccessibility(Accessibility& inner) : inner_(inner) {}

    std::function<void()> beforeNextWrite;

    bool isProcessTrusted() const override { return inner_.isProcessTrusted(); }
    AXElement applicationElement(pid_t pid) const override { return inner_.applicationElement(pid); }
    AXError pidOf(const AXElement& element, pid_t& pid) const override { return inner_.pidOf(element, pid); }
    AXError copyAttributeValue(const AXElement& element, const std::string& attribute,
                               AXAttributeValue& out) const override {
        return inner_.copyAttributeValue(element, attribute, out);
    }
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXAttributeValue& value) override {
        preempt();
        return inner_.setAttributeValue(element, attribute, value);
    }
    AXError setAttributeValueWhile(const AXElement& element, const std::string& attribute,
                                   const AXAttributeValue& value, const std::function<bool()>& stillWanted) override {
        preempt();
        return inner_.setAttributeValueWhile(element, attribute, value, stillWanted);
    }
    AXError performAction(const AXElement& element, const std::string& action) override {
        return inner_.performAction(element, action);
    }
    AXError sizeForRequestedSize(const AXElement& element, const Size& requested, Size& out) const override {
        return inner_.sizeForRequestedSize(element, requested, out);
    }
    AXError answeredFrame(const AXElement& element, Rect& out) const override {
        return inner_.answeredFrame(element, out);
    }

private:
    void preempt() {
        if (!beforeNextWrite) return;
        const std::function<void()> meanwhile = std::exchange(beforeNextWrite, nullptr);
        meanwhile();
    }

    Accessibility& inner_;
};

}  // namespace quorvale::testing
