// The four halves, which the repeat mode may send to the next screen or resize.
#pragma once

#include <string>

#include "window/window_calculation.h"

namespace quorvale {

class LoggingService;
class UserDefaults;

// The halves. They take their place from the fraction table of the fixed
// positions, but the repeat mode ("subsequentExecutionSpace", read at every
// call) may place them on the next screen instead, or substitute another
// action; those two paths place the window in the screen's adjusted visible
// frame (without a stage strip), the standard path in the plain one.
//
// Repeat modes: 1 next screen; 2 next screen, resized when there is only one
// screen; 3 resized; 0, 4, absent and anything else standard.
class HalfCalculation : public WindowCalculation {
public:
    static constexpr const char* subsequentExecutionKey = "subsequentExecutionSpace";

    HalfCalculation(const UserDefaults& defaults, const LoggingService& logger) : defaults_(defaults), logger_(logger) {}

    std::optional<WindowCalculationResult> calculate(const WindowCalculationParameters& parameters) const override;

    virtual std::string serviceName() const { return "HalfCalculation"; }
    // The action a resized half becomes.
    virtual WindowDirection resizedAction(const WindowDirection& action) const { return action; }
    // The piece of the area the action names; the null rectangle here and,
    // in the halves, for actions without a fraction.
    virtual RectResult calculateHalfRect(const RectCalculationParameters& parameters) const;

    WindowCalculationResult calculateOnNextScreen(const WindowCalculationParameters& parameters) const;
    WindowCalculationResult calculateResized(const WindowCalculationParameters& parameters) const;

protected:
    // The body both halves share: the piece of the fraction table.
    static RectResult fractionRect(const RectCalculationParameters& parameters);

private:
    const UserDefaults& defaults_;
    const LoggingService& logger_;
};

class LeftRightHalfCalculation final : public HalfCalculation {
public:
    using HalfCalculation::HalfCalculation;
    std::string serviceName() const override { return "LeftRightHalfCalculation"; }
    // Half → two-thirds → third → half, on each side.
    WindowDirection resizedAction(const WindowDirection& action) const override;
    RectResult calculateHalfRect(const RectCalculationParameters& parameters) const override {
        return fractionRect(parameters);
    }
};

class TopBottomHalfCalculation final : public HalfCalculation {
public:
    using HalfCalculation::HalfCalculation;
    std::string serviceName() const override { return "TopBottomHalfCalculation"; }
    RectResult calculateHalfRect(const RectCalculationParameters& parameters) const override {
        return fractionRect(parameters);
    }
};

}  // namespace quorvale
