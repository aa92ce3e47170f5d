#pragma once
// The content of a layer's content certificate (Content00L.cer): the hash unit and entry counts, the
// digests of the managed copy manifest, the disc root certificate and the CPS unit usage file; the
// per-entry digests and the signature behind them are left for the AACS authority.
#include "TMJAacsCounts.h"
#include "TMJPromiserAACS.h"

class TMBVirtualUDFFile;

class TMJPromiserContentCertificateBD : public TMJPromiserAACS {
    TMB_TRANSACTION_CLASS(TMJPromiserContentCertificateBD, TMJPromiserAACS)
public:
    static constexpr const char* fileTypeName = "ContentCertificate";
    static constexpr uint32_t headerByteLength = 88;
    static constexpr uint32_t digestByteLength = 8;
    static constexpr uint32_t signatureByteLength = 40;

    // promiserWithCounts:layerIndex:managedCopyFile:cpsUnitFile:discRootCertFile:inVirtualVolume: (inside
    // the volume's open transaction). The disc root certificate may be absent; none when a given file
    // cannot be read. A layer the counts do not have is a programming error ("Invalid layer index").
    static TMBRef<TMJPromiserContentCertificateBD> promiserWithCounts(const TMJAacsCounts& counts, uint32_t layerIndex,
                                                                      TMBVirtualUDFFile& managedCopyFile,
                                                                      TMBVirtualUDFFile& cpsUnitFile,
                                                                      TMBVirtualUDFFile* discRootCertFile,
                                                                      TMBVirtualUDFVolume& volume);
    // The file's bytes from the counts and the content of the three files (no root certificate: none).
    static TMBValue::Bytes fileDataWithCounts(const TMJAacsCounts& counts, uint32_t layerIndex,
                                              const TMBValue::Bytes& managedCopyData, const TMBValue::Bytes& cpsUnitData,
                                              const TMBValue::Bytes* discRootCertData);
    // 128 + 8 × E.
    static uint64_t byteLengthWithLayer(const TMJAacsCounts::Layer& layer);
};
