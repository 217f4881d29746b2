// The "Manage Workspaces" window's content: the active space's workspaces as cards, Import and Export, the delete question and the window's own notice.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "manager/workspace_manager.h"
#include "platform/published.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace quorvale {

class LazyItems;

class KitSpinner;
class QtBackupFileDialogs;
class Styler;
class WorkspaceCardView;

// Escape starts Import and Return (or the keypad's Enter) starts Export while
// workspaces are listed and no question is open, unless a button has the
// focus: Return presses that one. The file dialogs open over
// this window unless the caller hands in its own.
class WorkspaceManagerView final : public QWidget {
public:
    static constexpr const char* exportDialogTitle = "Export Workspaces";
    static constexpr const char* importDialogTitle = "Import Workspaces";

    WorkspaceManagerView(Styler& styler, WorkspaceManagerParts parts,
                         std::optional<WorkspaceFileDialogs> dialogs = std::nullopt, QWidget* parent = nullptr);
    ~WorkspaceManagerView() override;

    WorkspaceManager& presenter() { return *presenter_; }
    // The cards that have widgets now (those near the visible part of the
    // list), in the list's order.
    std::vector<WorkspaceCardView*> cards() const;
    QPushButton* importButton() const { return import_; }
    QPushButton* exportButton() const { return export_; }
    // The empty state's hint; null while workspaces are listed.
    QLabel* emptyHint() const;
    bool showsEmptyState() const;
    // The notice shown now; null when none.
    QLabel* notice() const;
    QMessageBox* deleteQuestion() const { return question_; }
    // The question an import with commands asks; null when none is open.
    QMessageBox* commandQuestion() const { return commandQuestion_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Asks for the cards to be built again on the next turn of the event
    // loop; any number of asks in one turn build them once.
    void rebuild();
    void rebuildOnce();
    void showNotice();
    void askAboutDeletion(bool asking);
    void askAboutCommands(const std::optional<WorkspaceImportCommandQuestion>& question);
    void placeOverlays();

    Styler& styler_;
    std::unique_ptr<QtBackupFileDialogs> qtDialogs_;
    std::unique_ptr<WorkspaceManager> presenter_;
    QStackedLayout* pages_;
    QWidget* emptyPage_;
    QWidget* listPage_;
    QWidget* emptyState_ = nullptr;
    QVBoxLayout* column_;
    QPushButton* import_;
    QPushButton* export_;
    QLabel* notice_;
    KitSpinner* progress_;
    LazyItems* cards_ = nullptr;
    bool rebuildQueued_ = false;
    QPointer<QMessageBox> question_;
    QPointer<QMessageBox> commandQuestion_;
    Subscription listChanged_;
    Subscription contentChanged_;
    Subscription noticeChanged_;
    Subscription progressChanged_;
    Subscription alertChanged_;
    Subscription commandQuestionChanged_;
    Subscription restyled_;
};

}  // namespace quorvale
