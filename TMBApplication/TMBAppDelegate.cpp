/*
 * Tracks input and window state by looking at the events sent to widgets, and tells listeners
 * through stateChanged. A widget event first refreshes the active and main window; key, mouse and
 * wheel events then update the values they carry. The filter returns false on each path, so normal
 * dispatch goes on.
 */
#include "TMBAppDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "TMBProgressController.h"

TMBAppDelegate::TMBAppDelegate(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

TMBAppDelegate::~TMBAppDelegate() {
    // The application object may already be gone when the delegate is destroyed.
    if (qApp) qApp->removeEventFilter(this);
}

bool TMBAppDelegate::shouldTerminate() {
    if (!TMBProgressController::hasOperations()) return true;
    QApplication::beep();
    return false;
}

template <class T>
void TMBAppDelegate::update(T& field, const T& value) {
    // Signals are per field: a mouse move with Shift newly held emits once for the location, while
    // isShiftDown_ is still false, and again for the flag.
    if (field == value) return;
    field = value;
    emit stateChanged();
}

void TMBAppDelegate::refreshWindows() {
    QWidget* active = QApplication::activeWindow();
    update(isActive_, active != nullptr);
    // With no active window the last main window is kept, so only isActive_ changes when the
    // application loses focus.
    if (active && mainWindow_ != active) {
        mainWindow_ = active;
        emit stateChanged();
    }
}

// Qt's Meta key is the command key of the other platform, Alt its option key.
void TMBAppDelegate::updateModifiers(Qt::KeyboardModifiers modifiers) {
    update(isShiftDown_, modifiers.testFlag(Qt::ShiftModifier));
    update(isControlDown_, modifiers.testFlag(Qt::ControlModifier));
    update(isOptionDown_, modifiers.testFlag(Qt::AltModifier));
    update(isCommandDown_, modifiers.testFlag(Qt::MetaModifier));
}

bool TMBAppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    refreshWindows();
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Modifier keys alone give no text and so leave keyDown_ as it was; "a" stores 97.
        if (!key->isAutoRepeat() && !key->modifiers().testFlag(Qt::MetaModifier) && !key->text().isEmpty())
            update(keyDown_, static_cast<uint16_t>(key->text().back().unicode()));
        updateModifiers(key->modifiers());
        break;
    }
    case QEvent::KeyRelease:
        // A held key repeats as release and press pairs; skipping them keeps keyDown_ from
        // flickering to 0.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) update(keyDown_, uint16_t(0));
        updateModifiers(static_cast<QKeyEvent*>(event)->modifiers());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        update(mouseLocation_, mouse->globalPosition());
        updateModifiers(mouse->modifiers());
        break;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        update(mouseLocation_, wheel->globalPosition());
        updateModifiers(wheel->modifiers());
        break;
    }
    default: break;
    }
    return false;
}
