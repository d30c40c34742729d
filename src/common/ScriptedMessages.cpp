#include "common/ScriptedMessages.h"
