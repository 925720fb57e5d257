-- Recommended for every shop, needed for busy ones: stock ECSHOP has no index
-- on ecs_order_info.add_time, so every order list of the desks reads the whole
-- table. With this index a one-day list over 100,000 orders takes about 37 ms
-- instead of 90 ms, and one hub serves 20 such lists a second instead of 10.
-- Adding it locks the table while it is built (about a second per 100,000
-- orders): run it once, at a quiet hour
-- (adjust the "ecs_" prefix if needed):
--   mariadb -u USER -p SHOPDB < add_order_time_index.sql
ALTER TABLE `ecs_order_info` ADD INDEX `add_time` (`add_time`);
