#pragma once

#include "virtualdeckconfig.h"

// Fills in the vendor id, product id and key grid of the configured model from
// the program's model catalogue; values given on the command line win.
// False with a reason when the model is unknown and no override fills the gap.
bool resolveVirtualDeckModel(VirtualDeckConfig& config, QString* error);
