/*
 * Shows running operations as rows, driven by calls from the core's progress controller. Once
 * installed, a small display object receives those calls and forwards them to the window, which
 * finds the row by the operation's address. The row reads its values from the operation itself,
 * and its button sends cancel or dismiss back to it. An operation must be added before its changes
 * or errors have an effect, and must outlive its row's use of it.
 */
#include "TMJProgressWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "TMBProgressController.h"
#include "TMBProgressOperation.h"

// One operation's row.
class TMJProgressRow : public QWidget {
public:
    // Keeps a plain pointer to the operation and owns nothing of it; the child widgets belong to
    // the row through Qt's parent links.
    explicit TMJProgressRow(TMBProgressOperation& operation) : operation_(&operation) {
        auto* layout = new QVBoxLayout(this);
        name_ = new QLabel(this);
        action_ = new QLabel(this);
        auto* line = new QHBoxLayout;
        bar_ = new QProgressBar(this);
        button_ = new QPushButton("Cancel", this);
        line->addWidget(bar_, 1);
        line->addWidget(button_);
        layout->addWidget(name_);
        layout->addLayout(line);
        layout->addWidget(action_);
        // One button serves two states: it asks for cancellation while the operation runs and
        // dismisses the error once showError() has run.
        connect(button_, &QPushButton::clicked, this, [this] {
            if (showsError_) operation_->dismissError();
            else operation_->setProgressShouldCancel(true);
        });
        refresh();
    }

    void refresh() {
        name_->setText(QString::fromStdString(operation_->operationName()));
        action_->setText(QString::fromStdString(operation_->actionName()));
        constexpr int steps = 10000;
        const double span = operation_->progressMaximum() - operation_->progressMinimum();
        // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a share.
        bar_->setRange(0, operation_->progressIsIndeterminate() ? 0 : steps);
        // Scales the operation's own range to whole steps: minimum 0, maximum 200 and current 50
        // give 50 / 200 * 10000 = 2500. The test on span avoids dividing by zero when the range is
        // empty.
        if (span > 0) bar_->setValue(static_cast<int>((operation_->progressCurrent() - operation_->progressMinimum()) / span * steps));
        // Goes grey as soon as cancellation is requested, so the request is made only once.
        button_->setEnabled(operation_->progressIsCancellable() && !operation_->progressShouldCancel());
    }

    // Turns the row into an error message. The button is enabled explicitly because refresh() may
    // have disabled it for an operation that cannot be cancelled or is already being cancelled.
    void showError() {
        showsError_ = true;
        bar_->hide();
        action_->setText(QString::fromStdString(operation_->progressError() ? operation_->progressError()->localizedDescription() : ""));
        action_->setWordWrap(true);
        button_->setText("OK");
        button_->setEnabled(true);
    }

private:
    TMBProgressOperation* operation_;
    QLabel* name_;
    QLabel* action_;
    QProgressBar* bar_;
    QPushButton* button_;
    bool showsError_ = false;
};

namespace {
// Passes the core's display calls to the window.
class TMJProgressWindowDisplay : public TMBProgressDisplay {
public:
    explicit TMJProgressWindowDisplay(TMJProgressWindow& window) : window_(window) {}
    void addProgressOperation(TMBProgressOperation& operation) override { window_.addOperation(operation); }
    void progressOperationDidChange(TMBProgressOperation& operation, const std::string& key) override { window_.operationChanged(operation, key); }
    void showProgressError(TMBProgressOperation& operation) override { window_.showError(operation); }
    void removeProgressOperation(TMBProgressOperation& operation) override { window_.removeOperation(operation); }

private:
    TMJProgressWindow& window_;
};
}  // namespace

TMJProgressWindow::TMJProgressWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Progress");
    rowsLayout_ = new QVBoxLayout(this);
    rowsLayout_->addStretch(1);
    resize(420, 120);
}

TMJProgressWindow::~TMJProgressWindow() {
    // The installed factory holds the display, which refers to this window, so it must be removed
    // before the window goes. A window that was never installed leaves the factory alone.
    if (display_) TMBProgressController::setDisplayFactory(nullptr);
}

void TMJProgressWindow::installAsDisplay() {
    display_ = TMBMake<TMJProgressWindowDisplay>(*this);
    // The lambda shares ownership of the one display and ignores the owner, so every owner gets
    // this same window.
    TMBProgressController::setDisplayFactory([display = display_](const TMBProgressOwner&) { return std::vector<TMBProgressDisplayRef>{display}; });
}

void TMJProgressWindow::addOperation(TMBProgressOperation& operation) {
    auto* row = new TMJProgressRow(operation);
    // The last layout item is the stretch that keeps rows at the top, so a new row goes just
    // before it: with two rows the count is 3 and the index 2.
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
    rows_[&operation] = row;
    show();
}

// The key of the changed value is ignored because refresh() rereads them all. Operations without a
// row are skipped.
void TMJProgressWindow::operationChanged(TMBProgressOperation& operation, const std::string&) {
    auto found = rows_.find(&operation);
    if (found != rows_.end()) found->second->refresh();
}

void TMJProgressWindow::showError(TMBProgressOperation& operation) {
    auto found = rows_.find(&operation);
    if (found != rows_.end()) found->second->showError();
}

void TMJProgressWindow::removeOperation(TMBProgressOperation& operation) {
    auto found = rows_.find(&operation);
    if (found == rows_.end()) return;
    // Deletion waits for the event loop, since the removal can arrive while the row's own button
    // is still handling its click.
    found->second->deleteLater();
    rows_.erase(found);
    if (rows_.empty()) hide();
}
