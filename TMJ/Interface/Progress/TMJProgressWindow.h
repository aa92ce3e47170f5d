#pragma once
// The progress window: one row per running operation (its name, action, progress bar and Cancel
// button), an operation's error in place of its row until dismissed. It is the display of every
// progress operation of the desktop program and shows itself while it has rows.
#include <QWidget>
#include <map>

#include "TMBProgressDisplay.h"

class QVBoxLayout;
class TMJProgressRow;

class TMJProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit TMJProgressWindow(QWidget* parent = nullptr);
    ~TMJProgressWindow() override;

    // Installs the window as the display of every operation, for as long as it lives.
    void installAsDisplay();
    int rowCount() const { return static_cast<int>(rows_.size()); }

    void addOperation(TMBProgressOperation& operation);
    void operationChanged(TMBProgressOperation& operation, const std::string& key);
    void showError(TMBProgressOperation& operation);
    void removeOperation(TMBProgressOperation& operation);

private:
    QVBoxLayout* rowsLayout_;
    std::map<TMBProgressOperation*, TMJProgressRow*> rows_;
    TMBProgressDisplayRef display_;
};
