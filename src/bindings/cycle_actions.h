// What the shortcut service asks of cycling: a press of either cycle shortcut, and the end of a cycle.
#pragma once

namespace quorvale {

class CycleActions {
public:
    virtual ~CycleActions() = default;
    virtual void cycleWorkspaces() = 0;
    virtual void cycleSpaces() = 0;
    virtual void endCycle() = 0;
};

}  // namespace quorvale
