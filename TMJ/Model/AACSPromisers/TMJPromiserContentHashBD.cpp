/*
 * Writes a layer's entries and reserves zeroed room for the hash values behind them. The
 * promiser's offset is the end of the entries, so builder, length and offset must agree on entry
 * size and count.
 */
#include "TMJPromiserContentHashBD.h"

#include "TMBByteWriter.h"
#include "TMBFailure.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJPromiserContentHashBD)

uint64_t TMJPromiserContentHashBD::byteLengthWithLayer(const TMJAacsCounts::Layer& layer) {
    // Two entries with ten hash units in total take 24 + 80 = 104 bytes.
    return static_cast<uint64_t>(entryByteLength) * layer.entryCount() +
           static_cast<uint64_t>(hashValueByteLength) * layer.hashUnitCount;
}

TMBRef<TMJPromiserContentHashBD> TMJPromiserContentHashBD::promiserWithCounts(const TMJAacsCounts& counts,
                                                                              uint32_t layerIndex,
                                                                              TMBVirtualUDFVolume& volume) {
    if (layerIndex >= counts.layerCount())
        TMB_FAIL("TMJPromiserContentHashBD", "promiserWithCounts:layerIndex:inVirtualVolume:", "Invalid layer index");
    const TMJAacsCounts::Layer& layer = counts.layer(layerIndex);
    return promiserInVolume<TMJPromiserContentHashBD>(volume, fileTypeName, layerIndex, fileDataWithLayer(layer),
                                                      entryByteLength * layer.entryCount());
}

TMBValue::Bytes TMJPromiserContentHashBD::fileDataWithLayer(const TMJAacsCounts::Layer& layer) {
    TMBByteWriter writer;
    uint32_t runningHashUnit = 0;
    for (const TMJAacsCounts::Entry& entry : layer.entries) {
        // Written before this entry's own units are added: entries of 5 and 7 units get 0 and 5,
        // and every layer starts again at 0.
        writer.u32be(runningHashUnit);
        writer.u32be(entry.clipNumber);
        writer.u32be(entry.firstHashUnit);
        runningHashUnit += entry.hashUnitCount;
    }
    writer.zeros(byteLengthWithLayer(layer) - writer.size());
    return writer.take();
}
