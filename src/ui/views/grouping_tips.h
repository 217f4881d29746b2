// The hint line of the grouping tips banners of the layouts, spaces and workspaces pages.
#pragma once

class QWidget;

namespace quorvale {

class Styler;

// The selection key's tag ("Ctrl": the selection click is Ctrl-click here)
// and "Click to select · name your selection to create a group", 4 px
// apart; font and colour come from the banner it is placed in.
QWidget* groupingTipsSelectionHint(Styler& styler, QWidget* parent = nullptr);

}  // namespace quorvale
