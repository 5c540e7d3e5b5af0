// AppState lives with the commands that share it; this header keeps the
// bridge's name for it so that the shell and the start-up code need not
// change their includes.
#pragma once

#include "commands/app_state.h"
