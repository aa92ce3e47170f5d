/*
 * Supplies the definitions behind the class macro in the header.
 */
#include "TMBVirtualUDFTestRoot.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFTestRoot)

