// Two small labels: a key cap for a key or short token, and the "global"
// badge of items that belong to the global space.
#pragma once

#include <QWidget>

#include <string>

#include "platform/published.h"

namespace quorvale {

class Styler;

class KeyTag final : public QWidget {
public:
    KeyTag(Styler& styler, const std::string& label, QWidget* parent = nullptr);
    ~KeyTag() override;
    const QString& label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    QString label_;
    Subscription restyled_;
};

// Shows only while a named space is active; takes no space otherwise.
class GlobalBadge final : public QWidget {
public:
    GlobalBadge(Styler& styler, bool highlighted, int pixelSize, bool isOnNamedSpace, QWidget* parent = nullptr);
    ~GlobalBadge() override;
    void setOnNamedSpace(bool onNamedSpace);
    void setHighlighted(bool highlighted);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    bool highlighted_;
    int pixelSize_;
    QString text_;
    Subscription restyled_;
};

}  // namespace quorvale
