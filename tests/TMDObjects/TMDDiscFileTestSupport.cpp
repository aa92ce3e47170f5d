/*
 * Supplies the one definition that goes with the test root class declared in the header.
 */
#include "TMDDiscFileTestSupport.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDDiscFileTestRoot)
