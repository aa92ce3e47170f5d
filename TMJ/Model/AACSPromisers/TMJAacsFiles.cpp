/*
 * Turns the counts and the job's inputs into a list of names, lengths and groups, then creates
 * each listed file with its mirror. The lengths come from the promiser classes, so the
 * placeholders have the sizes those classes give for the same inputs. All counting is finished
 * before the first file is added to the volume.
 */
#include "TMJAacsFiles.h"

#include "TMJPromiserCPSUnitBD.h"
#include "TMJPromiserCPSUnitKeyBD.h"
#include "TMJPromiserContentCertificateBD.h"
#include "TMJPromiserContentHashBD.h"
#include "TMJPromiserManagedCopyBD.h"
#include "TMJPromiserZeroAACS.h"

std::vector<TMJAacsFiles::File> TMJAacsFiles::filesWithCounts(const TMJAacsCounts& counts, const TMJAacsInputs& inputs) {
    using Group = TMJPromiserAACS::GroupIndex;
    const Group first = TMJPromiserAACS::groupFirst;
    const Group last = TMJPromiserAACS::groupLast;
    // Each line gives name, length, main group and backup group. Three files have their mirror in
    // the same first group, the others in the last. The order matters, because files are appended
    // to their groups in this order.
    std::vector<File> files = {
        {"ContentRevocation.lst", TMJPromiserZeroAACS::zeroFileByteLength, first, last},
        {"MKB_RO.inf", TMJPromiserZeroAACS::zeroFileByteLength, first, last},
        {"MKB_RW.inf", TMJPromiserZeroAACS::zeroFileByteLength, first, last},
        {"Content000.cer", TMJPromiserContentCertificateBD::byteLengthWithLayer(counts.layer(0)), first, first},
        {"ContentHash000.tbl", TMJPromiserContentHashBD::byteLengthWithLayer(counts.layer(0)), first, first},
        {"Unit_Key_RO.inf", TMJPromiserCPSUnitKeyBD::byteLengthWithTitleCount(inputs.titleCount), first, first},
        {"CPSUnit00001.cci", TMJPromiserCPSUnitBD::usageFileByteLength, first, last},
        {"mcmf.xml", TMJPromiserManagedCopyBD::fileDataWithVolumeISAN(inputs.volumeISAN, inputs.managedCopyURI).size(),
         first, last},
    };
    // A dual-layer disc adds two files, making ten instead of eight. Their main copies go in the
    // group behind the layer break and are sized from layer 1's own counts.
    if (counts.layerCount() > 1) {
        const Group behindLayerBreak = TMJPromiserAACS::groupBehindLayerBreak;
        files.push_back({"Content001.cer", TMJPromiserContentCertificateBD::byteLengthWithLayer(counts.layer(1)),
                         behindLayerBreak, last});
        files.push_back({"ContentHash001.tbl", TMJPromiserContentHashBD::byteLengthWithLayer(counts.layer(1)),
                         behindLayerBreak, last});
    }
    return files;
}

bool TMJAacsFiles::makeInVolume(TMBVirtualUDFVolume& volume, const TMJAacsInputs& inputs, std::string* errorText) {
    std::optional<TMJAacsCounts> counts = TMJAacsCounts::countsForVolume(volume, inputs.layerCount, errorText);
    // countsForVolume has already set the text, and the volume is still unchanged.
    if (!counts) return false;
    // Stops at the first file that cannot be made; those made before it stay in the volume.
    for (const File& file : filesWithCounts(*counts, inputs))
        if (!TMJPromiserAACS::makeFilesWithPromisedByteLength(file.byteLength, file.fileName, file.group, file.backupGroup,
                                                              volume, errorText))
            return false;
    return true;
}
