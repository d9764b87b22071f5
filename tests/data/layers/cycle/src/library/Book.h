#pragma once

#include "frame/Shelf.h"
