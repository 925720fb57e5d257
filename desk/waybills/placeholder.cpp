// replaced by desk/waybills
