#pragma once

#include "ui_core/ChevronIcons.h"

namespace transfer_function_editor
{
namespace chevron_icons = ui_core::chevron_icons;
}
