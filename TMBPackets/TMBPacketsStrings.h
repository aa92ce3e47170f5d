#pragma once
// The packets library's table of user-visible texts ("s.00000"...).
#include "TMBStringTable.h"

const TMBStringTable& TMBPacketsStrings();
