// The cards of the ghost overlay and of the divider drag's previews: one click-through overlay window per card.
#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "layouts/ghost_card.h"
#include "platform/published.h"

namespace quorvale {

class Screens;
class Styler;

// One card: a rounded panel under a light accent tint with the window's
// application icon in the middle. Translucent with a compositing manager,
// else opaque with its corners cut. Never takes the focus or the mouse.
class GhostCardWindow final : public QWidget {
public:
    GhostCardWindow(Styler& styler, std::optional<QIcon> icon);
    void setIconSize(double points);
    bool translucent() const { return translucent_; }
    bool hasIcon() const { return icon_.has_value(); }
    static constexpr double cornerRadius = 10.0;
    static constexpr double tintAlpha = 0.12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Styler& styler_;
    const bool translucent_;
    std::optional<QIcon> icon_;
    double iconSize_ = 32;
};

// Follows a list of cards: a window per card's window, made at its first
// appearance, moved while it stays, closed when it goes. Frames come in
// accessibility space and are flipped with the primary display's height.
class GhostCardsView {
public:
    using IconLookup = std::function<std::optional<QIcon>(const AXWindowRef&)>;
    GhostCardsView(Published<std::vector<GhostCard>>& cards, std::function<double()> primaryHeight,
                   const Screens& screens, Styler& styler, IconLookup icons);
    ~GhostCardsView();
    GhostCardsView(const GhostCardsView&) = delete;
    GhostCardsView& operator=(const GhostCardsView&) = delete;

    // The card windows on screen, for tests.
    std::vector<GhostCardWindow*> windows() const;

private:
    void follow(const std::vector<GhostCard>& cards);

    std::function<double()> primaryHeight_;
    const Screens& screens_;
    Styler& styler_;
    IconLookup icons_;
    std::map<AXWindowRef, std::unique_ptr<GhostCardWindow>> windows_;
    Subscription subscription_;
};

}  // namespace quorvale
