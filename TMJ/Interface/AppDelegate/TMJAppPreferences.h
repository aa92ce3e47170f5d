#pragma once
// The application preferences in the user's settings: the authoring studio written into new jobs
// (default "Authoring Studio"), handed to the job model whenever it is read or changed.
#include <QString>

class TMJAppPreferences {
public:
    static constexpr const char* authoringStudioKey = "TMJAuthoringStudio";

    // Reads the settings and hands the studio to the job model.
    static void apply();
    static QString authoringStudio();
    // Stores the studio (validated) and hands it to the model; false with the reason.
    static bool setAuthoringStudio(const QString& studio, QString* problem);
    // Trims white space and line ends; empty → "An authoring studio is required.", 256 characters or
    // more → the too-long text. The trimmed value replaces the value on success.
    static bool validateAuthoringStudio(QString* value, QString* problem);
};
