#pragma once
#include "measure/ImageList.h"
