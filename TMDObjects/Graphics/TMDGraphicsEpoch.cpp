/*
 * Holds just the class definition macro; the epoch's members are in its header.
 */
#include "TMDGraphicsEpoch.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsEpoch)

