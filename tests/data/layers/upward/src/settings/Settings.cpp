#include "platform/File.h"
#include "settings/widgets/Dialog.h"
