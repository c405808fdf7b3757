#pragma once
#include "core/Rule.h"
