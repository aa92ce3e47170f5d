/*
 * Keeps the studio name in QSettings and pushes it into a static preference of TMJAuthoringInfo. A
 * new name is validated, then stored, then applied by reading it back, so the model gets what the
 * settings hold.
 */
#include "TMJAppPreferences.h"

#include <QSettings>

#include "TMJAuthoringInfo.h"
#include "TMJStrings.h"

void TMJAppPreferences::apply() { TMJAuthoringInfo::setAuthoringStudioPreference(authoringStudio().toStdString()); }

QString TMJAppPreferences::authoringStudio() {
    return QSettings().value(authoringStudioKey, QString(TMJAuthoringInfo::defaultAuthoringStudio)).toString();
}

bool TMJAppPreferences::setAuthoringStudio(const QString& studio, QString* problem) {
    QString value = studio;
    if (!validateAuthoringStudio(&value, problem)) return false;
    QSettings().setValue(authoringStudioKey, value);
    apply();
    return true;
}

bool TMJAppPreferences::validateAuthoringStudio(QString* value, QString* problem) {
    const QString trimmed = value->trimmed();
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    if (trimmed.isEmpty()) {
        *problem = QString::fromStdString(strings.text(TMJMessage::authoringStudioRequired));
        return false;
    }
    // The size counts UTF-16 units after trimming: 255 pass, 256 fail.
    if (trimmed.size() >= 256) {
        *problem = QString::fromStdString(strings.text(TMJMessage::authoringStudioTooLong));
        return false;
    }
    *value = trimmed;
    // On failure the caller's value stays as it was, untrimmed.
    return true;
}
