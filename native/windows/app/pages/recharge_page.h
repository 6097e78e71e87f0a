// The recharge page's region ids (recharge_page.cpp).
#pragma once

#include "native/windows/app/canvas/toolkit/region_ids.h"

namespace qv::regions {

// The way back, the payment methods and buttons, the amounts.
// clang-format off
#define QV_RECHARGE_PAGE_REGIONS(ID, RANGE) \
    ID(kRechargeBack, 9299) \
    ID(kPayAlipay, 9310) \
    ID(kPayWxpay, 9311) \
    ID(kPay, 9320) \
    ID(kQueryPayment, 9321) \
    RANGE(kRechargeAmounts, 39400, 100)
// clang-format on
QV_REGION_IDS(QV_RECHARGE_PAGE_REGIONS, kRechargePageRegions)

}  // namespace qv::regions
