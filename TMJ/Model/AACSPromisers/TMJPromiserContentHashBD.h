#pragma once
// The content of a layer's content hash table (ContentHash00L.tbl): one entry per stream file segment
// on the layer (running hash unit number, clip number, first hash unit within the clip); the hash
// values behind the entries are left for the AACS authority.
#include "TMJAacsCounts.h"
#include "TMJPromiserAACS.h"

class TMJPromiserContentHashBD : public TMJPromiserAACS {
    TMB_TRANSACTION_CLASS(TMJPromiserContentHashBD, TMJPromiserAACS)
public:
    static constexpr const char* fileTypeName = "ContentHashTable";
    static constexpr uint32_t entryByteLength = 12;
    static constexpr uint32_t hashValueByteLength = 8;

    // promiserWithCounts:layerIndex:inVirtualVolume: (inside the volume's open transaction). A layer the
    // counts do not have is a programming error ("Invalid layer index").
    static TMBRef<TMJPromiserContentHashBD> promiserWithCounts(const TMJAacsCounts& counts, uint32_t layerIndex,
                                                               TMBVirtualUDFVolume& volume);
    // The file's bytes for a layer of the counts.
    static TMBValue::Bytes fileDataWithLayer(const TMJAacsCounts::Layer& layer);
    // 12 × E + 8 × H.
    static uint64_t byteLengthWithLayer(const TMJAacsCounts::Layer& layer);
};
