#pragma once
// The content of the managed copy manifest (mcmf.xml): the content ID made from the volume ISAN and,
// when the job names one, the managed copy server's URI for the whole BDMV directory.
#include "TMJPromiserAACS.h"

class TMJPromiserManagedCopyBD : public TMJPromiserAACS {
    TMB_TRANSACTION_CLASS(TMJPromiserManagedCopyBD, TMJPromiserAACS)
public:
    static constexpr const char* fileTypeName = "ManagedCopyManifest";
    static constexpr const char* manifestNamespace = "http://www.aacsla.com/2006/02/mcmf";

    // promiserWithCounts:volumeISAN:managedCopyURI:inVirtualVolume: (inside the volume's open transaction).
    static TMBRef<TMJPromiserManagedCopyBD> promiserWithVolumeISAN(const std::string& volumeISAN,
                                                                   const std::string& managedCopyURI,
                                                                   TMBVirtualUDFVolume& volume);
    // fileDataWithVolumeISAN:managedCopyURI: the manifest as UTF-8 XML with its declaration.
    static TMBValue::Bytes fileDataWithVolumeISAN(const std::string& volumeISAN, const std::string& managedCopyURI);
    // "0x80000000" followed by the ISAN's first 16 characters and the 8 from index 17 (dashes removed;
    // zeros for a part the ISAN is too short to hold).
    static std::string contentIdWithVolumeISAN(const std::string& volumeISAN);
};
