// The workspace preview widget and the services every preview is made from.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "manager/workspace_preview.h"
#include "platform/published.h"

namespace quorvale {

class ApplicationIcons;
class Styler;
class WindowPreviewItemView;
struct Workspace;

// Everything a preview needs, made once by the program and handed down by
// reference: one value builds any number of previews.
struct WorkspacePreviewServices {
    // The display cache, display model, scheduler, notification centre,
    // logger and application catalogue.
    WorkspacePreviewParts parts;
    ApplicationIcons& icons;
    Styler& styler;

    // The settings card's preview of a workspace: 500 × 220, padding 28, no
    // labels, no close buttons. The services must outlive what it makes.
    std::function<QWidget*(const Workspace&, QWidget* parent)> cardPreviewFactory() const;
};

// A fixed-size preview (input.previewSize) of a workspace's windows over the
// displays connected now: each display a rounded card with its reserved
// panel space drawn as strips, the windows over them front-most on top, and
// the display labels over everything when asked for. Redraws when the scene
// or the theme changes; its presenter, and the presenter's pending screen
// change work, go with it.
class WorkspacePreviewView final : public QWidget {
public:
    WorkspacePreviewView(const WorkspacePreviewServices& services, WorkspacePreviewInput input,
                         QWidget* parent = nullptr);
    ~WorkspacePreviewView() override;

    WorkspacePreview& presenter() { return *presenter_; }
    // Back to front.
    const std::vector<WindowPreviewItemView*>& windowItems() const { return items_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildItems();

    Styler& styler_;
    ApplicationIcons& icons_;
    std::unique_ptr<WorkspacePreview> presenter_;
    std::vector<WindowPreviewItemView*> items_;
    QWidget* labels_ = nullptr;
    Subscription sceneChanged_;
    Subscription restyled_;
};

}  // namespace quorvale
