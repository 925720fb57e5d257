#pragma once
// What the waybill forms and the delivery note take of an order in the
// store: the detail window and the batches fill them alike.
#include <QString>
#include <vector>

#include "desk/orderlist/desk_order.h"
#include "desk/orderlist/goods_list_rows.h"
#include "desk/orders/delivery_note.h"
#include "desk/waybills/waybill_order.h"

namespace desk {

// 总金额: shipping fee + payment fee + goods amount.
QString orderTotalText(const DeskOrder& order);

WaybillOrder waybillOrderOf(const DeskOrder& order);

// The goods lines as the note writes them.
std::vector<DeliveryNoteLine> deliveryNoteLines(const std::vector<GoodsListRow>& rows);

DeliveryNote deliveryNoteOf(const DeskOrder& order, const std::vector<GoodsListRow>& goods);

}  // namespace desk
