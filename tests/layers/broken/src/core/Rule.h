#pragma once
// A rule that reaches up into the model: the check must refuse it.
#include "model/Store.h"
