#pragma once

// The WHERE builder lives with the report statements; the data module offers it to windows.
#include "reports/where_strings.h"
