#include "protocol/gbk_text.h"
