#pragma once
// The application delegate base: watches every event before it is dispatched (modifier keys, the key
// held, the mouse location, the active and main window) and guards termination: quitting is refused
// with a beep while a progress operation runs.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class TMBAppDelegate : public QObject {
    Q_OBJECT
public:
    // Installs itself as the application's event observer.
    explicit TMBAppDelegate(QObject* parent = nullptr);
    ~TMBAppDelegate() override;

    // applicationShouldTerminate: false (and a beep) while any progress operation exists.
    virtual bool shouldTerminate();

    QWidget* mainWindow() const { return mainWindow_; }
    bool isActive() const { return isActive_; }
    bool isShiftDown() const { return isShiftDown_; }
    bool isOptionDown() const { return isOptionDown_; }
    bool isCommandDown() const { return isCommandDown_; }
    bool isControlDown() const { return isControlDown_; }
    uint16_t keyDown() const { return keyDown_; }
    QPointF mouseLocation() const { return mouseLocation_; }

signals:
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshWindows();
    void updateModifiers(Qt::KeyboardModifiers modifiers);
    template <class T>
    void update(T& field, const T& value);

    QPointer<QWidget> mainWindow_;
    bool isActive_ = false;
    bool isShiftDown_ = false;
    bool isOptionDown_ = false;
    bool isCommandDown_ = false;
    bool isControlDown_ = false;
    uint16_t keyDown_ = 0;
    QPointF mouseLocation_;
};
