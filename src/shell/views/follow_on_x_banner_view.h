// The follow banner: the one invitation to follow the program, with its dismissal.
#pragma once

#include <QWidget>

#include <functional>

#include "platform/published.h"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace quorvale {

class KitCloseButton;
class Styler;

// A floating card 340 wide, as tall as its text: the program's icon, the
// title, the invitation, the buttons and the note, with a close button in
// its top-right corner. An overlay: frameless, above other windows, never
// activated and never given the focus, so that it cannot pull the focus
// from the application the user is working in. "Not now" and the close
// button call `onDismiss`. The follow button shows only with an `onFollow`:
// it needs a profile page the program owns, and carries no logo of anybody
// else's. Colours come from the styler and follow its restyles.
class FollowOnXBannerView final : public QWidget {
public:
    static constexpr int bannerWidth = 340;

    FollowOnXBannerView(Styler& styler, std::function<void()> onDismiss, std::function<void()> onFollow = {});

    QAbstractButton* followButton() const;
    QAbstractButton* notNowButton() const;
    QAbstractButton* closeButton() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();

    Styler& styler_;
    QWidget* panel_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* message_;
    QLabel* note_;
    QPushButton* follow_ = nullptr;
    QPushButton* notNow_;
    KitCloseButton* close_;
    Subscription restyled_;
};

}  // namespace quorvale
