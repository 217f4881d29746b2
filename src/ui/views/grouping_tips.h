// The grouping tips banner's content and its hint line, for the layouts,
// spaces and workspaces pages.
#pragma once

class QWidget;

namespace quorvale {

class Styler;

// The selection key's tag ("Ctrl": the selection click is Ctrl-click here)
// and "Click to select · name your selection to create a group", 4 px
// apart; font and colour come from the banner it is placed in.
QWidget* groupingTipsSelectionHint(Styler& styler, QWidget* parent = nullptr);

// The banner's content, lines 4 px apart: the title "Organize with groups"
// in 11 px medium, primary text; the selection hint; "Drag into a group to
// move · double-click a title to rename". Everything but the title (and the
// key tag, which keeps its own) in 11 px regular, secondary text; the
// colours follow restyles.
QWidget* groupingTipsContent(Styler& styler, QWidget* parent = nullptr);

}  // namespace quorvale
