#pragma once
#include "UDialogContext.h"

class TAppDM;

// The shared objects of the running program as the dialogs see them.
TDialogContext AppDialogContext(TAppDM& dm);
