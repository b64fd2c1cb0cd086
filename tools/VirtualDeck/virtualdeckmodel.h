#pragma once

#include "virtualdeckconfig.h"

// Fills in the vendor id and product id of the configured model from the
// program's model catalogue (the edition's first model with a USB id when
// none is named); values given on the command line win. False with a reason when the
// model is unknown and no override fills the gap.
bool resolveVirtualDeckModel(VirtualDeckConfig& config, QString* error);

// True when an attached (or virtual) deck of a catalogue model is present.
bool isAnyDeckAttached();
