#pragma once
// The record now sits beside the updaters that show it.
#include "measure/MainTexts.h"
