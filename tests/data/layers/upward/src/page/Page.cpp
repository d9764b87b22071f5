#include "platform/File.h"

#include "frame/Commands.h"
