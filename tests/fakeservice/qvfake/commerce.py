"""Account pages and commerce: profile statistics, recent activity, VIP groups and purchase,
orders, recharge orders with a payment page, payment query, the rich list, site and about.

Money is kept in cents inside the fake so repeated payments never drift; replies give
yuan as numbers with two decimals.
"""

import datetime
import time

from .common import (body, int_arg, int_value, is_vip, login_required, now_text, page_reply,
                     paged, whole_number)
from .envelope import ROUTER, fail, ok

VIP_FOREVER = "2099-12-31 23:59:59"
TIME_FORMAT = "%Y-%m-%d %H:%M:%S"
DEFAULT_PAY_LINK = "https://pay.example.com/cashier?order_id={order_id}&amount={amount}" \
    "&type={pay_type}"
PAY_TYPES = ("alipay", "wxpay")
MAX_RECHARGE = 50000
RECHARGE_AMOUNTS = (10, 30, 50, 100, 200, 500)

# (duration key, price keys tried in order, days granted)
DURATIONS = [("month", ("priceMonth", "price_month"), 30),
             ("quarter", ("priceQuarter", "price_quarter"), 90),
             ("halfyear", ("priceHalfYear", "price_half_year"), 180),
             ("year", ("priceYear", "price_year"), 365),
             ("forever", ("priceForever", "price_forever"), 36500)]
DURATION_NAMES = {"month": "月付", "quarter": "季付", "halfyear": "半年付", "year": "年付",
                  "forever": "永久"}

# The first group speaks camelCase, the second the snake_case spellings; the second has no
# half-year price (empty text) and the first no lifetime plan.
VIP_GROUPS = [
    {"id": 1, "name": "黄金会员", "description": "畅享全站 VIP 影片", "priceMonth": 30,
     "priceQuarter": 80, "priceHalfYear": 150, "priceYear": 300, "priceForever": 0},
    {"id": 2, "name": "钻石会员", "description": "VIP 影片与 4K 画质", "price_month": 50,
     "price_quarter": 135, "price_half_year": "", "price_year": 480, "price_forever": 1288},
]

FIXTURE_ORDERS = [  # user id, order id, kind, amount in cents, status, created, title
    (1001, "R202504010001", "recharge", 5000, 1, "2025-04-01 10:00:00", "余额充值"),
    (1001, "R202504150002", "recharge", 3000, 0, "2025-04-15 12:30:00", "余额充值"),
    (1002, "V202503010003", "vip", 30000, 1, "2025-03-01 09:00:00", "黄金会员 · 年付"),
]

FIXTURE_ACTIVITIES = {
    1001: [{"type": "watch", "title": "长夜将明", "vod_id": 102, "extra": "",
            "time": "2025-05-02 21:10:00"},
           {"type": "favorite", "title": "风之旅人", "vod_id": 103, "extra": "",
            "time": "2025-04-01 10:00:00"},
           {"type": "rating", "title": "星河远航", "vod_id": 101, "extra": "8",
            "time": "2025-03-28 18:00:00"},
           {"type": "request", "title": "时间旅行者", "vod_id": 0, "extra": "",
            "time": "2025-01-01 10:00:00"}],
}

# Members of the rich list besides the world's own users.
FIXTURE_RICH = [
    {"user_id": 3101, "username": "goldking", "nickname": "金币大王", "display_name": "",
     "is_vip": True, "coin": 1234567, "register_time": "2023-01-05 10:00:00"},
    {"user_id": 3102, "username": "silver", "nickname": "", "display_name": "银色月光",
     "is_vip": False, "coin": 88000, "register_time": "2023-06-18 10:00:00"},
    {"user_id": 3103, "username": "bronze", "nickname": "铜锣湾", "display_name": "",
     "is_vip": True, "coin": 45210, "register_time": ""},
    {"user_id": 3104, "username": "saver", "nickname": "攒币达人", "display_name": "",
     "is_vip": False, "coin": 1000, "register_time": "2024-02-29 10:00:00"},
]


def yuan(cents):
    return round(cents / 100.0, 2)


def cents(value):
    return int(round(float(value) * 100))


# --- VIP plans ---


def group_price(group, keys):
    """The price of one duration: the first key present and not empty, as a number."""
    for key in keys:
        value = group.get(key)
        if value is None or value == "":
            continue
        try:
            return float(value)
        except (TypeError, ValueError):
            return 0.0
    return 0.0


def find_plan(group_id, duration):
    """(group, days, price in cents) of a purchasable plan, or None."""
    group = next((g for g in VIP_GROUPS if g["id"] == group_id), None)
    row = next((d for d in DURATIONS if d[0] == duration), None)
    if group is None or row is None:
        return None
    price = group_price(group, row[1])
    if price <= 0:
        return None
    return group, row[2], cents(price)


def extend_vip(user, days, duration):
    if duration == "forever":
        user["vip_expire_time"] = VIP_FOREVER
        return
    now = datetime.datetime.now().replace(microsecond=0)
    start = now
    current = user.get("vip_expire_time") or ""
    try:
        start = max(now, datetime.datetime.strptime(current, TIME_FORMAT))
    except ValueError:
        pass
    end = start + datetime.timedelta(days=days)
    user["vip_expire_time"] = min(end.strftime(TIME_FORMAT), VIP_FOREVER)


def buy_vip(world, user, group, days, price_cents, duration):
    """Spends the balance on a plan and records the paid order; False when it is short."""
    if user["balance_cents"] < price_cents:
        return False
    user["balance_cents"] -= price_cents
    extend_vip(user, days, duration)
    user["group_name"] = group["name"]
    world.data.add_order(user, "V", "vip", price_cents, 1,
                         "%s · %s" % (group["name"], DURATION_NAMES[duration]),
                         group_id=group["id"], vip_duration=duration)
    return True


@ROUTER.route("GET", "/user-groups")
def user_groups(world, call):
    return ok([dict(g) for g in VIP_GROUPS])


@ROUTER.route("POST", "/users/purchase-vip")
@login_required
def purchase_vip(world, call, user):
    b = body(call)
    group_id = int_value(b.get("groupId"))
    plan = find_plan(group_id, b.get("duration")) if group_id is not None else None
    if plan is None:
        return fail(400, "套餐不存在或已下架")
    group, days, price = plan
    if not buy_vip(world, user, group, days, price, b.get("duration")):
        return fail(400, "余额不足，请先充值")
    world.data.purchases.append({"user_id": user["id"], "groupId": group_id,
                                 "duration": b.get("duration"), "price": yuan(price)})
    return ok({"vipDays": days, "vip_expire_time": user["vip_expire_time"],
               "balance": yuan(user["balance_cents"]), "group_name": group["name"]}, "开通成功")


# --- orders, recharge and payment ---


def order_view(order):
    return {"order_id": order["order_id"], "type": order["type"], "title": order["title"],
            "amount": yuan(order["amount_cents"]), "status": order["status"],
            "pay_type": order["pay_type"], "create_time": order["create_time"],
            "pay_time": order["pay_time"]}


@ROUTER.route("GET", "/orders/my")
@login_required
def my_orders(world, call, user):
    mine = [o for o in reversed(world.data.orders) if o["user_id"] == user["id"]]
    items, page, size = paged(call, mine, 10)
    return ok(page_reply([order_view(o) for o in items], len(mine), page, size))


@ROUTER.route("GET", "/site/info")
def site_info(world, call):
    return ok({"site_name": "测试影视站", "site_settings": {
        "vip_recharge_list": [{"amount": a} for a in RECHARGE_AMOUNTS],
        "recharge_tips": "充值后余额可用于开通会员。"}})


def pay_link(world, order):
    template = world.switches.setting("pay_link", DEFAULT_PAY_LINK)
    if not isinstance(template, str):
        return ""
    return (template.replace("{order_id}", order["order_id"])
            .replace("{amount}", str(order["amount_cents"] // 100))
            .replace("{pay_type}", order["pay_type"]))


@ROUTER.route("POST", "/payment/recharge")
@login_required
def recharge(world, call, user):
    b = body(call)
    amount = whole_number(b.get("amount"), 1, MAX_RECHARGE)
    if amount is None:
        return fail(400, "充值金额须为 1 到 %d 的整数" % MAX_RECHARGE)
    pay_type = b.get("payType")
    if pay_type not in PAY_TYPES:
        return fail(400, "不支持的支付方式")
    extra = {}
    if "groupId" in b or "vipDuration" in b:
        group_id = int_value(b.get("groupId"))
        if group_id is None or find_plan(group_id, b.get("vipDuration")) is None:
            return fail(400, "套餐不存在或已下架")
        extra = {"group_id": group_id, "vip_duration": b.get("vipDuration")}
    order = world.data.add_order(user, "R", "recharge", amount * 100, 0, "余额充值",
                                 pay_type=pay_type, **extra)
    return ok({"orderId": order["order_id"], "payLink": pay_link(world, order),
               "amount": amount, "payType": pay_type}, "订单已创建")


def mark_paid(world, order):
    """Pays a pending recharge order: credits the balance and, for a pay-short order, buys
    the VIP plan it carries when the balance now covers it. True when it changed."""
    if order["status"] == 1 or order["type"] != "recharge":
        return False
    order["status"] = 1
    order["pay_time"] = now_text()
    user = world.data.users.get(order["user_id"])
    if user is None:
        return True
    user["balance_cents"] += order["amount_cents"]
    if order.get("group_id"):
        plan = find_plan(order["group_id"], order["vip_duration"])
        if plan is not None:
            buy_vip(world, user, plan[0], plan[1], plan[2], order["vip_duration"])
    return True


@ROUTER.route("POST", "/payment/query")
@login_required
def payment_query(world, call, user):
    order_id = body(call).get("order_id")
    order = next((o for o in world.data.orders if o["order_id"] == order_id), None)
    if not isinstance(order_id, str) or order is None or order["user_id"] != user["id"]:
        return fail(404, "订单不存在")
    world.data.payment_queries.append(order_id)
    paid = order["status"] == 1
    return ok({"order_id": order_id, "status": "paid" if paid else "pending",
               "trade_status": "TRADE_SUCCESS" if paid else "WAIT_BUYER_PAY",
               "amount": yuan(order["amount_cents"]), "balance": yuan(user["balance_cents"])})


# --- account page ---


@ROUTER.route("GET", "/users/me/profile-stats")
@login_required
def profile_stats(world, call, user):
    uid = user["id"]
    seconds = sum(r["position"] for k, r in world.data.watch.items() if k[0] == uid)
    return ok({"watch_hours": seconds // 3600, "watch_seconds": seconds,
               "favorite_count": len(world.data.favorites.get(uid, [])),
               "rating_count": sum(1 for rows in world.data.ratings.values() for r in rows
                                   if r["user_id"] == uid),
               "request_count": sum(1 for r in world.data.requests if r["user_id"] == uid),
               "comment_count": sum(1 for c in world.data.comment_index.values()
                                    if c["user_id"] == uid)})


@ROUTER.route("GET", "/users/me/recent-activities")
@login_required
def recent_activities(world, call, user):
    limit = min(50, max(1, int_arg(call, "limit", 10)))
    return ok(list(world.data.activities.get(user["id"], []))[:limit])


# --- rich list, about ---


@ROUTER.route("GET", "/richlist")
def richlist(world, call):
    rows = [{"user_id": u["id"], "username": u["username"], "nickname": u["nickname"],
             "display_name": "", "avatar": u["avatar"], "is_vip": is_vip(u), "coin": u["coin"],
             "register_time": u["register_time"]} for u in world.data.users.values()]
    rows += [dict(r, avatar="%s/images/avatar-%d.png" % (world.entry.url, r["user_id"]))
             for r in FIXTURE_RICH]
    rows.sort(key=lambda r: (-r["coin"], r["user_id"]))
    return ok([dict(r, rank=i + 1) for i, r in enumerate(rows[:50])])


@ROUTER.route("GET", "/about")
def about(world, call):
    return ok({"title": "关于我们", "content": "<h2>关于我们</h2><p>海量影视，随时随地观看。</p>"
               "<p>客服邮箱：support@example.com</p>",
               "updated": time.strftime("%Y-%m-%d", time.localtime())})
