// replaced by the hub core
