// Tab order of controls made after their window was built: Qt appends each new widget to the end of the chain.
#pragma once

#include <vector>

class QWidget;

namespace quorvale {

// The controls inside `container` (not itself) that Tab stops at, in the
// order they were made: each child before its own children, those before
// the child's later siblings; the items a long list (LazyItems) has now in
// their order in the list. Menus and popups made inside, windows of their
// own, are left out.
std::vector<QWidget*> tabStops(QWidget* container);

// Chains `controls` for Tab in the order given, skipping nulls. All of them
// must be in one window. Call it again after the window made or replaced
// some of them. Main thread only.
void chainTabOrder(const std::vector<QWidget*>& controls);

}  // namespace quorvale
