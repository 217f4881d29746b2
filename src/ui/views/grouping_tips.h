// The grouping tips banner's content and its hint line, for the layouts,
// spaces and workspaces pages.
#pragma once

#include <string>
#include <vector>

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

// A tip banner's content in the same type: the title, the selection hint
// when `selectionHint`, then each line, `spacing` px apart.
QWidget* tipBannerContent(Styler& styler, const std::string& title, bool selectionHint,
                          const std::vector<std::string>& lines, int spacing, QWidget* parent = nullptr);

}  // namespace quorvale
