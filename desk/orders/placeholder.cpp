// replaced by desk/orders
