#pragma once

#include "page/Page.h"
#include "platform/File.h"
