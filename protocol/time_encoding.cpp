#include "protocol/time_encoding.h"
