/*
 * Builds one layer's certificate from the counts and SHA-1 digests of up to three files, followed
 * by zeros. The factory reads the complete files at the time of the call and passes their bytes to
 * the builder, so a later change to one of them does not reach the digest already taken.
 */
#include "TMJPromiserContentCertificateBD.h"

#include <openssl/evp.h>

#include "TMBByteWriter.h"
#include "TMBFailure.h"
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJPromiserContentCertificateBD)

namespace {
constexpr std::size_t sha1Length = 20;

void appendSha1(TMBByteWriter& writer, const TMBValue::Bytes& data) {
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // OpenSSL may be set up without SHA-1, so the result is checked before any digest byte is
    // used.
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr) != 1 || length != sha1Length)
        TMB_FAIL_FUNCTION("TMJPromiserContentCertificateBD", "SHA-1 digest unavailable");
    writer.append(std::span<const uint8_t>(digest, sha1Length));
}
}  // namespace

uint64_t TMJPromiserContentCertificateBD::byteLengthWithLayer(const TMJAacsCounts::Layer& layer) {
    // Three entries give 88 + 24 + 40 = 152 bytes.
    return headerByteLength + static_cast<uint64_t>(digestByteLength) * layer.entryCount() + signatureByteLength;
}

TMBRef<TMJPromiserContentCertificateBD> TMJPromiserContentCertificateBD::promiserWithCounts(
    const TMJAacsCounts& counts, uint32_t layerIndex, TMBVirtualUDFFile& managedCopyFile, TMBVirtualUDFFile& cpsUnitFile,
    TMBVirtualUDFFile* discRootCertFile, TMBVirtualUDFVolume& volume) {
    // Checked ahead of the file reads and of the builder's access to the layer.
    if (layerIndex >= counts.layerCount())
        TMB_FAIL("TMJPromiserContentCertificateBD",
                 "promiserWithCounts:layerIndex:managedCopyFile:cpsUnitFile:discRootCertFile:inVirtualVolume:",
                 "Invalid layer index");
    std::optional<TMBValue::Bytes> managedCopy = TMBVirtualUDFVolume::allDataFromVirtualFile(&managedCopyFile);
    std::optional<TMBValue::Bytes> cpsUnit = TMBVirtualUDFVolume::allDataFromVirtualFile(&cpsUnitFile);
    std::optional<TMBValue::Bytes> rootCertificate;
    if (discRootCertFile) rootCertificate = TMBVirtualUDFVolume::allDataFromVirtualFile(discRootCertFile);
    // No root certificate at all is accepted, but one that was given and cannot be read ends the
    // call just like a required file, before a promiser is created.
    if (!managedCopy || !cpsUnit || (discRootCertFile && !rootCertificate)) return nullptr;
    return promiserInVolume<TMJPromiserContentCertificateBD>(
        volume, fileTypeName, layerIndex,
        fileDataWithCounts(counts, layerIndex, *managedCopy, *cpsUnit, rootCertificate ? &*rootCertificate : nullptr),
        headerByteLength);
}

TMBValue::Bytes TMJPromiserContentCertificateBD::fileDataWithCounts(const TMJAacsCounts& counts, uint32_t layerIndex,
                                                                    const TMBValue::Bytes& managedCopyData,
                                                                    const TMBValue::Bytes& cpsUnitData,
                                                                    const TMBValue::Bytes* discRootCertData) {
    const TMJAacsCounts::Layer& layer = counts.layer(layerIndex);
    // The order of the writes is the layout. 26 bytes of counts and constants, two digests of 20
    // bytes, a 2-byte value and a third digest add up to headerByteLength, 88.
    TMBByteWriter writer;
    writer.zeros(2);
    writer.u32be(counts.totalHashUnitCount());
    writer.u8(static_cast<uint8_t>(counts.layerCount()));
    writer.u8(static_cast<uint8_t>(layerIndex));
    writer.u32be(layer.hashUnitCount);
    writer.u16be(static_cast<uint16_t>(layer.entryCount()));
    writer.zeros(10);
    writer.u16be(0x003E);
    appendSha1(writer, managedCopyData);
    // Without a certificate the slot keeps its 20 bytes, so the fields behind it do not move.
    if (discRootCertData) appendSha1(writer, *discRootCertData);
    else writer.zeros(sha1Length);
    writer.u16be(0x0001);
    appendSha1(writer, cpsUnitData);
    // With the header complete, 8 × E + 40 bytes remain, 64 for three entries.
    writer.zeros(byteLengthWithLayer(layer) - writer.size());
    return writer.take();
}
