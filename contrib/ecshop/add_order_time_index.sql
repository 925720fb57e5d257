-- Optional, recommended for shops with many orders: stock ECSHOP has no index
-- on ecs_order_info.add_time, so every order list of the desks reads the whole
-- table. With this index a one-day list over 100,000 orders takes about 50 ms
-- instead of 120 ms. Run once (adjust the "ecs_" prefix if needed):
--   mariadb -u USER -p SHOPDB < add_order_time_index.sql
ALTER TABLE `ecs_order_info` ADD INDEX `add_time` (`add_time`);
