// The About window's content: the program's icon, name, version line and the links to its terms and privacy pages.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "platform/published.h"

class QLabel;
class QPushButton;

namespace quorvale {

class Styler;

// 280 × 400, fixed, on the theme's window background: the icon (120), the
// name, the version line, and "Terms" and "Privacy Policy", which hand
// "/terms" and "/privacy" to `openPage` (the site's root goes before each).
// The content keeps to the top; colours follow every restyle.
class AboutView final : public QWidget {
public:
    static constexpr int viewWidth = 280;
    static constexpr int viewHeight = 400;

    AboutView(Styler& styler, std::string versionLine, std::function<void(std::string path)> openPage,
              QWidget* parent = nullptr);

    QLabel* versionLabel() const { return version_; }
    QPushButton* termsButton() const { return terms_; }
    QPushButton* privacyButton() const { return privacy_; }

private:
    void restyle();

    Styler& styler_;
    QLabel* name_;
    QLabel* version_;
    QPushButton* terms_;
    QPushButton* privacy_;
    Subscription restyled_;
};

}  // namespace quorvale
