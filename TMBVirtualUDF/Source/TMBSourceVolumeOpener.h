#pragma once
// Opens what a user named as a source: a folder becomes a folder volume, a disc image, a loop
// device, a mounted disc or an optical drive a UDF volume read through the matching driver.
#include <string>

#include "TMBError.h"
#include "TMBSourceVolume.h"

class TMBSourceVolumeOpener {
public:
    // The source volume of the path in the root object's tree; null with an error naming the
    // path's problem.
    static TMBRef<TMBSourceVolume> sourceVolumeWithPath(const std::string& path, const TMBTransactionObject* rootObject,
                                                        TMBErrorRef* error);
};
