#pragma once

#include "platform/File.h"
