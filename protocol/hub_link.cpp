#include "protocol/hub_link.h"
