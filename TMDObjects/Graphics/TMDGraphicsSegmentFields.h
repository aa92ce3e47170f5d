#pragma once
// The decoded fields of a graphics segment of any type: the alternative's index plus 1 is the
// segment type (TMDGraphicsSegment::SegmentType).
#include <cstdint>
#include <type_traits>
#include <variant>

#include "TMDGraphicsObjectDefinition.h"
#include "TMDGraphicsPaletteDefinition.h"
#include "TMDGraphicsWindowDefinition.h"
#include "TMDInteractiveComposition.h"
#include "TMDPresentationComposition.h"

// An end-of-display-set segment has no fields.
struct TMDGraphicsEndOfDisplaySet {
    bool operator==(const TMDGraphicsEndOfDisplaySet&) const = default;
};

using TMDGraphicsSegmentFields =
    std::variant<TMDGraphicsEndOfDisplaySet, TMDGraphicsPaletteDefinition, TMDGraphicsObjectDefinition,
                 TMDGraphicsWindowDefinition, TMDPresentationComposition, TMDInteractiveComposition>;

// The segment type whose fields are `Fields`.
template <class Fields, class Variant = TMDGraphicsSegmentFields>
struct TMDGraphicsSegmentTypeOf;
template <class Fields, class... Alternatives>
struct TMDGraphicsSegmentTypeOf<Fields, std::variant<Alternatives...>> {
    static constexpr uint32_t value = [] {
        uint32_t type = 1;
        for (bool same : {std::is_same_v<Fields, Alternatives>...}) {
            if (same) return type;
            ++type;
        }
        return 0u;
    }();
    static_assert(value != 0, "not the fields of a graphics segment");
};
