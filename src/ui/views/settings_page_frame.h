// The frame every settings page is built in: its background and text colours from the styler, its scrolling column and its header.
#pragma once

#include <QObject>

#include "platform/published.h"
#include "ui/views/settings_footers.h"

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace quorvale {

class Styler;

// What a page is built in. `outer` is the page's own layout: the scrolling
// column first, stretched, then whatever the page adds below it (its
// footer). `column` is the column of sections inside the scroll area, whose
// widget `content` is the parent of what goes into it; the page ends it with
// a stretch after its last section. A titled page's column starts with its
// `header` (see makeSettingsPageHeader).
struct SettingsPageFrame {
    QVBoxLayout* outer;
    QScrollArea* scroll;
    QWidget* content;
    QVBoxLayout* column;
    SettingsPageHeader header;
};

// Gives `page` the styler's palette now, whenever it is shown and at every
// restyle, so that it fills itself with the window background and shows text
// in the window's text colours. A page is built after its window showed (at
// every page switch), and the style sheet's polish as it shows hands what is
// in it the desktop's palette instead of its window's. Main thread.
void paintAsSettingsPage(Styler& styler, QWidget* page);

// Lays `page` out as a settings page, painted as one (see
// paintAsSettingsPage), headed by `title` when there is one. Main thread;
// `page` has no layout yet.
SettingsPageFrame makeSettingsPageFrame(Styler& styler, QWidget* page, const char* title = nullptr);

}  // namespace quorvale
