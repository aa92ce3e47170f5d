/*
 * Decides whether a fired timer still runs its action.
 */
#include "TMBTimer.h"

void TMBTimer::fire() {
    if (!isValid()) return;
    // Done before the action, so a nested fire() from inside it does nothing.
    if (!repeats_) invalidate();
    if (action_) action_(*this);
}
