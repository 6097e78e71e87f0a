"""Helpers shared by the endpoint modules: arguments, paging, login, clock."""

import math
import time

from .envelope import fail


def body(call):
    return call.body if isinstance(call.body, dict) else {}


def int_value(value, default=None):
    """An integer from a JSON number or a decimal text; default for anything else."""
    if isinstance(value, bool):
        return default
    if isinstance(value, int):
        return value
    if isinstance(value, float) and math.isfinite(value) and value == int(value):
        return int(value)
    if isinstance(value, str):
        text = value.strip()
        if text[:1] in "+-":
            sign, text = text[0], text[1:]
        else:
            sign = ""
        if text.isdigit():
            return int(sign + text)
    return default


def number_value(value, default=None):
    if isinstance(value, bool):
        return default
    if isinstance(value, int):
        return value
    if isinstance(value, float):
        return value if math.isfinite(value) else default
    if isinstance(value, str):
        try:
            number = float(value.strip())
        except ValueError:
            return default
        return number if math.isfinite(number) else default
    return default


def whole_number(value, low, high):
    """value when it is a JSON number with no fraction from low to high, else None."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return None
    if not low <= value <= high or value != int(value):  # the range test also drops NaN
        return None
    return int(value)


def int_arg(call, name, default):
    value = int_value(call.args.get(name), None)
    return default if value is None else value


def paged(call, items, default_size=24, size_key="per_page"):
    """The page of items that "page" and the page size ask for, and the page number."""
    page = max(1, int_arg(call, "page", 1))
    size = int_arg(call, size_key, default_size)
    size = min(100, max(1, size))
    return items[(page - 1) * size:page * size], page, size


def window(call, items, default_limit):
    limit = min(100, max(1, int_arg(call, "limit", default_limit)))
    offset = max(0, int_arg(call, "offset", 0))
    return items[offset:offset + limit]


def page_reply(items, total, page, size, key="list"):
    return {key: items, "total": total, "page": page, "per_page": size,
            "total_pages": (total + size - 1) // size if total else 0}


def need_login():
    return fail(401, "登录已过期，请重新登录", "auth_required")


def current_user(world, call):
    uid = world.data.tokens.get(call.bearer())
    return world.data.users.get(uid) if uid is not None else None


def now_text():
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime())


def is_vip(user):
    """VIP while the expiry lies in the future: local "YYYY-MM-DD HH:MM:SS" (a "T" also
    serves as the separator) or decimal Unix seconds (milliseconds above 10^12)."""
    expiry = str(user.get("vip_expire_time") or "").strip()
    if not expiry:
        return False
    if expiry.isdigit():
        seconds = int(expiry)
        return (seconds / 1000.0 if seconds > 10 ** 12 else seconds) > time.time()
    return expiry[:19].replace("T", " ") > now_text()


def login_required(func):
    """Endpoint decorator: 401 without a valid token, else func(world, call, user, *groups)."""

    def wrapper(world, call, *groups):
        user = current_user(world, call)
        if user is None:
            return need_login()
        return func(world, call, user, *groups)

    wrapper.__name__ = func.__name__
    return wrapper
