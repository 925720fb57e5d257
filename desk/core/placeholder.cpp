// replaced by desk/core
