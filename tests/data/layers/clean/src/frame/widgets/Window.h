#pragma once

#include "page/widgets/View.h"
