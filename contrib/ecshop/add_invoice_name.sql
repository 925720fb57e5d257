-- The order desk records the courier of a shipment in ecs_order_info.invoice_name,
-- a column stock ECSHOP does not have. Run this once on the shop database
-- (adjust the "ecs_" table prefix if the shop uses another):
--   mariadb -u USER -p SHOPDB < add_invoice_name.sql
ALTER TABLE `ecs_order_info` ADD `invoice_name` varchar(255) NOT NULL default '';
