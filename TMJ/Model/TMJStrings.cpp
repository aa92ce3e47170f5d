#include "TMJStrings.h"

const TMBStringTable& TMJStrings::table() {
    static const TMBStringTable table("TMJ", {
        // Disc image extraction.
        {"s.00075", "Extract \"%@\""},
        // Choosing a source.
        {"s.00085", "\"%@\" is not a disc source: name the folder that holds BDMV, the BDMV folder itself or a disc image."},
        {"s.00086", "\"%@\" cannot be opened: %@"},
        {"s.00087", "\"%@\" cannot be recorded as a job source: %@"},
        // Importing a job.
        {"s.00090", "The source cannot be imported: %@"},
        {"s.00091", "Jobs are not imported from a disc in a drive."},
        {"s.00092", "Import the disc's folder or a disc image extracted from it."},
        {"s.00093", "Import \"%@\""},
        {"s.00094", "The import cannot be started: %@"},
        {"s.00124", "The job \"%@\" at the root of the source cannot be read."},
        // Writing an image.
        {"s.00120", "The volume layout of \"%@\" cannot be created: %@"},
        {"s.00121", "The volume image cannot be prepared."},
        {"s.00122", "Volume data cannot be read: %@"},
        {"s.00123", "Volume data cannot be written to \"%@\": %@"},
        {"s.00125", "\"%@\" is a folder: name the image file to write."},
        {"s.00126", "The image file cannot be created in \"%@\": %@"},
        {"s.00127", "\"%@\" cannot be replaced by the new image: %@"},
        {"s.00128", "Writing volume data…"},
        {"s.00129", "Reading the source…"},
        {"s.00130", "Arranging the volume…"},
        // Importing a job and reopening it against its source.
        {"s.00131", "The BDMV content could not be initialized."},
        {"s.00132", "File “%@” could not be found."},
        {"s.00133", "Finishing import…"},
        {"s.00134", "The job source cannot be verified.\n\n%@"},
        {"s.00135", "Files in the job source have changed since the job was created."},
        // Job documents.
        {"s.00136", "The data model class is incorrect."},
        {"s.00137", "Job source “%@” can no longer be found."},
        {"s.00138", "The job \"%@\" cannot be read: %@"},
        {"s.00139", "The job was not saved because the data model could not be archived."},
        {"s.00140", "A new file cannot be created in \"%@\": %@"},
        {"s.00141", "\"%@\" cannot be written: %@"},
        {"s.00142", "\"%@\" cannot be replaced by the new file: %@"},
        {"s.00143", "\"%@\" is a folder: name the job file to write."},
        // Editing a job.
        {"s.00144", "The play item repeat count could not be incremented."},
        {"s.00145", "The play item repeat count could not be decremented."},
        {"s.00146", "The menu type could not be changed."},
        {"s.00147", "The movie object could not be created."},
        {"s.00148", "Only movie objects that were previously added to the original BDMV content may be removed."},
    });
    return table;
}
