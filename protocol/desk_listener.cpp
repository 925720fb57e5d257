#include "protocol/desk_listener.h"
