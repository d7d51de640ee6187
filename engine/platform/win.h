// The whole platform layer.
#pragma once
#include "platform/win_types.h"
#include "platform/win_kernel.h"
#include "platform/win_gdi.h"
#include "platform/gdi_font.h"
#include "platform/win_spool.h"
#include "platform/win_dialogs.h"
