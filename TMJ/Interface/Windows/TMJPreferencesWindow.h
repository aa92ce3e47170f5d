#pragma once
// The preferences window: the authoring studio that new jobs name, checked when editing ends.
#include <QWidget>

class QLabel;
class QLineEdit;

class TMJPreferencesWindow : public QWidget {
    Q_OBJECT
public:
    explicit TMJPreferencesWindow(QWidget* parent = nullptr);
    // Takes the field's value (as when editing ends); false and the reason shown when refused.
    bool commitAuthoringStudio();
    QLineEdit* authoringStudioField() const { return studio_; }
    QString problemText() const;

private:
    QLineEdit* studio_;
    QLabel* problem_;
};
