// Descriptions and hashes of the geometry and range value types.
#include "TMBFormat.h"
#include "TMBPoint.h"
#include "TMBRange.h"
#include "TMBRange64.h"
#include "TMBRect.h"

// "%g" drops trailing zeros: 1.5 and 2.0 give "x=1.5, y=2".
std::string TMBPoint::description() const { return TMBFormat("x=%g, y=%g", x, y); }
std::string TMBSize::description() const { return TMBFormat("w=%g, h=%g", width, height); }
std::string TMBRect::description() const {
    return TMBFormat("x=%g, y=%g, w=%g, h=%g", origin.x, origin.y, size.width, size.height);
}
std::size_t TMBRect::hash() const {
    // The shifts keep equal origin and size hashes from cancelling each other under XOR. The y and
    // height parts are cut to whole numbers first, so a y of 3.7 mixes in 3 << 8, which is 768.
    return origin.hash() ^ (std::size_t(static_cast<unsigned long>(origin.y)) << 8) ^ (size.hash() << 16) ^
           (std::size_t(static_cast<unsigned long>(size.height)) << 24);
}
std::string TMBRange::description() const { return TMBFormat("start=%ld, length=%ld", location, length); }
std::string TMBRange64::description() const { return TMBFormat("start=%qd, length=%qd", location, length); }
