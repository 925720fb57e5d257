#include "protocol/order_rows.h"
