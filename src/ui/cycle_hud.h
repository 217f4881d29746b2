// The cycle heads-up displays' shared core: the cell record, the initials rule, the strip and icon-grid arithmetic, placement under the pointer, and the controller that holds a display's panel while it is shown.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/geometry.h"

namespace quorvale {

class Screens;

// One tile of a cycle display, built afresh from the display's state at
// every redraw.
struct CycleHUDItemCell {
    // Shown verbatim under the tile while the cell is selected.
    std::string name;
    // The tile's fill.
    Color color;
    // An own icon name, drawn when the tile has neither application icons
    // nor a monogram.
    std::string icon;
    // The pending item of the cycle.
    bool isSelected = false;
    // The ids of the applications that belong to the item, in display order.
    std::vector<std::string> appBundleIDs;
    // Letters drawn on the tile when it has no application icons.
    std::optional<std::string> monogram;
    // What the strip recognises the cell by from one redraw to the next (the
    // item's id), so that a selection moving between items animates.
    std::string identity;

    friend bool operator==(const CycleHUDItemCell&, const CycleHUDItemCell&) = default;
};

// The measures of the strip and its cells, in points (one point is one
// device-independent pixel here).
namespace cycle_hud {
inline constexpr double cellWidth = 128;
inline constexpr std::size_t visibleCells = 12;
// Left and right of twelve cells together.
inline constexpr double sidePadding = 50;
inline constexpr double stripHeight = 174;
inline constexpr double rowInset = 28;
inline constexpr double stripCornerRadius = 23;

inline constexpr double haloSide = 118;
inline constexpr double haloCornerRadius = 28;
inline constexpr double haloOpacity = 0.13;
inline constexpr double tileSide = 110;
inline constexpr double tileCornerRadius = 24;

// The name label: its top lies this far below the cell's bottom edge
// less its own height, i.e. it hangs from the bottom and is moved down.
inline constexpr double labelDrop = 20;
inline constexpr double labelWidth = 120;
inline constexpr double labelFontSize = 13;
inline constexpr double labelOpacity = 0.85;

inline constexpr double singleMonogramSize = 46;
inline constexpr double doubleMonogramSize = 38;
inline constexpr double imageSize = 46;

inline constexpr double overflowTileShare = 0.82;
inline constexpr double overflowCornerShare = 0.22;
inline constexpr double overflowFillOpacity = 0.18;
inline constexpr double overflowFontSize = 15;
inline constexpr double overflowTextOpacity = 0.9;
inline constexpr double overflowMinimumScale = 0.6;
}  // namespace cycle_hud

// The initials of a name: the first whole character of each of its first
// two space-separated words, upper case; "?" when there are none.
std::string cycleHUDMonogram(std::string_view name);
// 46 for a one-character monogram, 38 for a longer one.
double cycleHUDMonogramSize(std::string_view monogram);

// The strip, which is also the panel: min(n, 12) cells of 128 and 25 on
// either side, 174 high. More than twelve cells keep their width and run
// off the ends, where the clip cuts them.
Size cycleHUDStripSize(std::size_t itemCount);
// The left edge of cell `index` in a strip of `itemCount` cells. Twelve or
// fewer: the row centred in the strip. More: the row scrolled so that the
// `selected` cell lies in the middle, as far as the row's ends allow, so
// that it shows whole with its name at every step (the first cells and the
// last stay where they start and end); with none selected, the row starts
// at its first cell.
double cycleHUDCellX(std::size_t itemCount, std::size_t index, std::optional<std::size_t> selected);

// What the fourth place of a two-row icon grid holds.
enum class CycleHUDFourthCell { none, icon, empty, overflow };

// The icon grid of a tile, from how many icons were found and how many
// application ids the item has (found or not).
struct CycleHUDIconGrid {
    // The first this many found icons are drawn: four at most, three when
    // the item has more than four applications.
    std::size_t displayedIcons = 0;
    // Side of each icon: 72 alone, 50 in a row of two, 48 in the 2 × 2 grid.
    double iconSide = 0;
    // Between icons in a row (and between the two rows).
    double spacing = 0;
    int rows = 0;
    CycleHUDFourthCell fourthCell = CycleHUDFourthCell::none;
    // The N of "+N": every application after the first three.
    std::size_t overflowCount = 0;

    friend bool operator==(const CycleHUDIconGrid&, const CycleHUDIconGrid&) = default;
};
CycleHUDIconGrid cycleHUDIconGrid(std::size_t foundIcons, std::size_t totalAppCount);
// The overflow tile's text, "+N", independent of the locale.
std::string cycleHUDOverflowText(std::size_t overflowCount);

// What a tile shows: the first that applies.
enum class CycleHUDTileContent { appIcons, monogram, image };
CycleHUDTileContent cycleHUDTileContent(const CycleHUDItemCell& cell, std::size_t foundIcons);

// Marks and letters on a tile: dark grey on a light fill, else white.
Color cycleHUDForeground(const Color& fill);

// Where a window of `size` goes so that it sits in the middle of the
// visible frame of the screen under the pointer: its frame origin (bottom
// left, screen space). None when there is no screen at all.
std::optional<Point> centerOnMouseScreen(const Screens& screens, Size size);

// A display's floating panel as the controller sees it.
class CycleHUDPanel {
public:
    virtual ~CycleHUDPanel() = default;
    // Puts the panel's frame origin (bottom left, screen space) there.
    virtual void placeAt(Point screenSpaceOrigin) = 0;
    // Lets the panel centre itself where the window system likes, for a
    // desktop that reports no screen.
    virtual void centerOnItsOwn() = 0;
    // Shows the panel with the pop-in, never taking the focus.
    virtual void popIn() = 0;
    // The pop-out; `completion` runs once when it has finished (at once
    // under reduce motion or when the panel is not visible).
    virtual void popOut(std::function<void()> completion) = 0;
    // Takes the panel off the screen.
    virtual void orderOut() = 0;
};

// The panel a display shows, built for the strip's size.
using CycleHUDPanelFactory = std::function<std::shared_ptr<CycleHUDPanel>(Size)>;

// Owns a display's panel while it is on screen; the panel's presence is the
// whole shown/hidden state. Main thread only.
class CycleHUDWindowController {
public:
    CycleHUDWindowController() = default;
    CycleHUDWindowController(const CycleHUDWindowController&) = delete;
    CycleHUDWindowController& operator=(const CycleHUDWindowController&) = delete;

    bool isShown() const { return panel_ != nullptr; }
    CycleHUDPanel* panel() const { return panel_.get(); }

    // Hidden at once: the panel pops out on its own and is ordered out and
    // released when that has finished. Nothing when hidden.
    void hide();

private:
    friend bool makeCycleHUDWindow(CycleHUDWindowController&, std::size_t, const Screens&,
                                   const CycleHUDPanelFactory&);

    std::shared_ptr<CycleHUDPanel> panel_;
};

// Shows a display of `itemCount` items: builds its panel at the strip's
// size, centres it on the screen under the pointer and pops it in without
// focus. While the display is shown, nothing happens (the panel keeps its
// size; its view follows the display's state). True when it built a panel.
bool makeCycleHUDWindow(CycleHUDWindowController& controller, std::size_t itemCount, const Screens& screens,
                        const CycleHUDPanelFactory& makePanel);

}  // namespace quorvale
