#pragma once

#include "library/Book.h"
