// Initials, strip and icon-grid arithmetic, placement under the pointer, and showing and hiding a cycle display's panel.
#include "ui/cycle_hud.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/screens.h"
#include "platform/text.h"
#include "themes/color_arithmetic.h"

namespace quorvale {

// Works out what a cycle display draws and where, and shows and hides its panel. The text, size
// and grid functions keep no state. makeCycleHUDWindow has the factory build a panel at the size
// from cycleHUDStripSize, places it, pops it in and hands it to the controller, whose hide takes
// it out again. cycleHUDCellX starts from the same strip size, so cell positions match the panel's
// width.
std::string cycleHUDMonogram(std::string_view name) {
    std::string initials;
    int words = 0;
    std::size_t start = 0;
    while (start <= name.size() && words < 2) {
        const std::size_t end = std::min(name.find(' ', start), name.size());
        // Leading or doubled spaces give an empty stretch, which is skipped without counting as a
        // word: "  big  red" still gives "BR".
        if (end > start) {
            initials += text::firstCharacter(name.substr(start, end - start));
            ++words;
        }
        start = end + 1;
    }
    initials = text::uppercased(initials);
    return initials.empty() ? std::string("?") : initials;
}

double cycleHUDMonogramSize(std::string_view monogram) {
    return text::characterCount(monogram) <= 1 ? cycle_hud::singleMonogramSize : cycle_hud::doubleMonogramSize;
}

Size cycleHUDStripSize(std::size_t itemCount) {
    const double cells = static_cast<double>(std::min(itemCount, cycle_hud::visibleCells));
    return {cells * cycle_hud::cellWidth + cycle_hud::sidePadding, cycle_hud::stripHeight};
}

double cycleHUDCellX(std::size_t itemCount, std::size_t index, std::optional<std::size_t> selected) {
    const double width = cycleHUDStripSize(itemCount).width;
    const double row = static_cast<double>(itemCount) * cycle_hud::cellWidth;
    const double cell = static_cast<double>(index) * cycle_hud::cellWidth;
    // The width exceeds the row by the side padding here, so the first cell starts at 25.
    if (itemCount <= cycle_hud::visibleCells) return (width - row) / 2 + cell;
    const double start = cycle_hud::sidePadding / 2;
    const double overhang = row - (width - cycle_hud::sidePadding);
    double scroll = 0;
    if (selected && *selected < itemCount) {
        const double centre = start + static_cast<double>(*selected) * cycle_hud::cellWidth + cycle_hud::cellWidth / 2;
        // With 20 cells the width is 1586 and the overhang 2560 - 1536 = 1024. Selecting index 10
        // puts its centre at 25 + 1280 + 64 = 1369, so the scroll is 1369 - 793 = 576 and the
        // cell's left edge lands at 729, centred. The clamp stops the row at either end.
        scroll = std::clamp(centre - width / 2, 0.0, overhang);
    }
    return start - scroll + cell;
}

CycleHUDIconGrid cycleHUDIconGrid(std::size_t foundIcons, std::size_t totalAppCount) {
    CycleHUDIconGrid grid;
    const bool overflows = totalAppCount > 4;
    // Above four applications one place is kept for the count: 5 applications with 4 icons found
    // draw 3. With fewer than three icons found, the switch returns early and no count appears.
    grid.displayedIcons = std::min(foundIcons, overflows ? std::size_t{3} : std::size_t{4});
    switch (grid.displayedIcons) {
        case 0:
            return grid;
        case 1:
            grid.iconSide = 72;
            grid.rows = 1;
            return grid;
        case 2:
            grid.iconSide = 50;
            grid.spacing = 4;
            grid.rows = 1;
            return grid;
        default:
            grid.iconSide = 48;
            grid.spacing = 2;
            grid.rows = 2;
            break;
    }
    if (grid.displayedIcons == 4) {
        grid.fourthCell = CycleHUDFourthCell::icon;
    } else if (!overflows) {
        grid.fourthCell = CycleHUDFourthCell::empty;
    } else {
        grid.fourthCell = CycleHUDFourthCell::overflow;
        // The total is at least 5 here, so the unsigned subtraction cannot wrap; 5 gives "+2".
        grid.overflowCount = totalAppCount - 3;
    }
    return grid;
}

std::string cycleHUDOverflowText(std::size_t overflowCount) {
    // Room for the 20 digits of the largest 64-bit count. to_chars adds no terminator, so the
    // string is built from the end pointer.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, overflowCount);
    return "+" + std::string(digits, written.ptr);
}

CycleHUDTileContent cycleHUDTileContent(const CycleHUDItemCell& cell, std::size_t foundIcons) {
    if (foundIcons > 0) return CycleHUDTileContent::appIcons;
    if (cell.monogram) return CycleHUDTileContent::monogram;
    return CycleHUDTileContent::image;
}

Color cycleHUDForeground(const Color& fill) { return foregroundOnFill(fill); }

std::optional<Point> centerOnMouseScreen(const Screens& screens, Size size) {
    const auto screen = screenUnderMouse(screens);
    if (!screen) return std::nullopt;
    const Rect& visible = screen->visibleFrame;
    return Point{visible.midX() - size.width * 0.5, visible.midY() - size.height * 0.5};
}

void CycleHUDWindowController::hide() {
    if (!panel_) return;
    // Emptying panel_ first makes isShown false before the pop-out starts, so a second hide does
    // nothing.
    const std::shared_ptr<CycleHUDPanel> panel = std::exchange(panel_, nullptr);
    // The completion keeps the panel alive until its pop-out has finished,
    // then lets it go; a show in between builds a new one. A completion that
    // runs at once (reduce motion) must not end the panel inside its own
    // popOut: the copy here outlives the call.
    panel->popOut([keep = panel]() mutable {
        if (!keep) return;
        keep->orderOut();
        keep.reset();
    });
}

bool makeCycleHUDWindow(CycleHUDWindowController& controller, std::size_t itemCount, const Screens& screens,
                        const CycleHUDPanelFactory& makePanel) {
    if (controller.isShown()) return false;
    const Size size = cycleHUDStripSize(itemCount);
    std::shared_ptr<CycleHUDPanel> panel = makePanel(size);
    // Without a panel the controller stays hidden, so a later call can try again.
    if (!panel) return false;
    if (const auto origin = centerOnMouseScreen(screens, size)) {
        panel->placeAt(*origin);
    } else {
        panel->centerOnItsOwn();
    }
    // The panel is placed before it pops in, so it appears in its final position.
    panel->popIn();
    controller.panel_ = std::move(panel);
    return true;
}

}  // namespace quorvale
