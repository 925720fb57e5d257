#include "protocol/payload_cipher.h"
