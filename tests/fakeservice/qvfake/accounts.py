"""Account endpoints: login, registration, logout, profile, e-mail codes, online reports."""

import re
import secrets

from .commerce import VIP_FOREVER, yuan
from .common import current_user, is_vip, need_login, now_text
from .envelope import ROUTER, fail, ok

FIXTURE_USERS = {
    1001: {"id": 1001, "username": "tester", "password": "secret123",
           "email": "tester@example.com", "nickname": "测试用户", "avatar": "", "qq": "",
           "vip_expire_time": "", "balance_cents": 2550, "coin": 120, "group_name": "普通用户",
           "register_time": "2024-01-15 09:30:00"},
    1002: {"id": 1002, "username": "vipuser", "password": "secret123",
           "email": "vip@example.com", "nickname": "会员用户", "avatar": "", "qq": "",
           "vip_expire_time": VIP_FOREVER, "balance_cents": 30000, "coin": 999,
           "group_name": "VIP会员", "register_time": "2023-08-01 20:00:00"},
}
# Tokens valid from the start, so a test can begin logged in without a login call.
FIXTURE_TOKENS = {"qv-test-token-1001": 1001, "qv-test-token-1002": 1002}

EMAIL_RE = re.compile(r"^[^\s@]+@[^\s@]+\.[^\s@]+$")
USERNAME_RE = re.compile(r"^[A-Za-z0-9]{4,30}$")
DEFAULT_EMAIL_CODE = "123456"


def login_data(token, user):
    return {"token": token, "user_id": user["id"], "username": user["username"],
            "nickname": user["nickname"], "is_vip": is_vip(user),
            "vip_expire_time": user["vip_expire_time"]}


PROFILE_KEYS = ("id", "username", "email", "nickname", "avatar", "qq", "vip_expire_time")


def profile_data(user):
    """The profile as /users/me sends it: the password never, money in yuan."""
    out = {k: user[k] for k in PROFILE_KEYS}
    out["balance"] = yuan(user["balance_cents"])
    for key, value in user.items():
        if key not in out and key not in ("password", "balance_cents"):
            out[key] = value
    out["is_vip"] = is_vip(user)
    return out


def _body(call):
    return call.body if isinstance(call.body, dict) else {}


def _issue_token(world, user):
    token = "tok-" + secrets.token_hex(16)
    world.data.tokens[token] = user["id"]
    return token


def _find_user(world, identifier):
    for user in world.data.users.values():
        if identifier in (user["username"], user["email"]):
            return user
    return None


def _code_ok(world, code):
    return isinstance(code, str) and code == world.switches.setting("email_code",
                                                                   DEFAULT_EMAIL_CODE)


@ROUTER.route("POST", "/users/login")
def login(world, call):
    body = _body(call)
    name, password = body.get("username"), body.get("password")
    if not isinstance(name, str) or not isinstance(password, str) or not name or not password:
        return fail(400, "请输入用户名和密码")
    user = _find_user(world, name)
    if user is None or user["password"] != password:
        return fail(400, "用户名或密码错误")
    return ok(login_data(_issue_token(world, user), user), "登录成功")


@ROUTER.route("POST", "/users/register")
def register(world, call):
    body = _body(call)
    name, email = body.get("username"), body.get("email")
    password, code = body.get("password"), body.get("code")
    if not isinstance(name, str) or not USERNAME_RE.match(name):
        return fail(400, "用户名须为 4–30 位英文字母或数字")
    if not isinstance(email, str) or not EMAIL_RE.match(email):
        return fail(400, "请输入正确的邮箱地址")
    if not isinstance(password, str) or len(password) < 6:
        return fail(400, "密码至少 6 个字符")
    if not _code_ok(world, code):
        return fail(400, "验证码错误或已过期")
    for user in world.data.users.values():
        if user["username"] == name:
            return fail(409, "用户名已被占用")
        if user["email"] == email:
            return fail(409, "邮箱已被注册")
    uid = world.data.next_user_id
    world.data.next_user_id += 1
    user = {"id": uid, "username": name, "password": password, "email": email, "nickname": name,
            "avatar": "", "qq": "", "vip_expire_time": "", "balance_cents": 0, "coin": 0,
            "group_name": "普通用户", "register_time": now_text(),
            "register_source": body.get("register_source", "")}
    world.data.users[uid] = user
    return ok(login_data(_issue_token(world, user), user), "注册成功")


@ROUTER.route("POST", "/users/logout")
def logout(world, call):
    world.data.tokens.pop(call.bearer(), None)
    return ok(None, "已退出登录")


@ROUTER.route("GET", "/users/me")
def me(world, call):
    user = current_user(world, call)
    if user is None:
        return need_login()
    return ok(profile_data(user))


@ROUTER.route("GET", "/users/check-username")
def check_username(world, call):
    name = str(call.args.get("username", ""))
    if not USERNAME_RE.match(name):
        return fail(400, "用户名须为 4–30 位英文字母或数字")
    taken = any(u["username"] == name for u in world.data.users.values())
    return ok({"username": name, "available": not taken})


@ROUTER.route("POST", "/email-verify/send")
def send_email_code(world, call):
    body = _body(call)
    email, purpose = body.get("email"), body.get("purpose")
    if not isinstance(email, str) or not EMAIL_RE.match(email):
        return fail(400, "请输入正确的邮箱地址")
    if purpose not in ("register", "reset_password"):
        return fail(400, "验证码用途无效")
    if purpose == "reset_password" and _find_user(world, email) is None:
        return fail(404, "该邮箱未注册")
    # The code goes with the record: a test reads it as a user reads the mail.
    world.data.email_codes_sent.append({
        "email": email, "purpose": purpose,
        "code": world.switches.setting("email_code", DEFAULT_EMAIL_CODE)})
    return ok(None, "验证码已发送")


@ROUTER.route("POST", "/users/reset-password")
def reset_password(world, call):
    body = _body(call)
    email, code, new = body.get("email"), body.get("code"), body.get("new_password")
    user = _find_user(world, email) if isinstance(email, str) else None
    if user is None:
        return fail(404, "该邮箱未注册")
    if not _code_ok(world, code):
        return fail(400, "验证码错误或已过期")
    if not isinstance(new, str) or len(new) < 6:
        return fail(400, "密码至少 6 个字符")
    user["password"] = new
    return ok(None, "密码已重置")


@ROUTER.route("POST", "/client/report")
def client_report(world, call):
    body = _body(call)
    if body.get("event") not in ("launch", "heartbeat"):
        return fail(400, "未知的上报事件")
    duration = body.get("duration")
    if not isinstance(duration, int) or isinstance(duration, bool) or duration < 0:
        return fail(400, "时长无效")
    world.data.reports.append(dict(body))
    return ok(None, "ok")


@ROUTER.route("PUT", "/users/me")
def update_profile(world, call):
    user = current_user(world, call)
    if user is None:
        return need_login()
    body = _body(call)
    changes = {}
    for key in ("nickname", "email", "qq", "avatar"):
        value = body.get(key)
        if value is not None and not isinstance(value, str):
            return fail(400, "参数 %s 无效" % key)
        if isinstance(value, str):
            changes[key] = value.strip()
    if "nickname" in changes and not changes["nickname"]:
        return fail(400, "昵称不能为空")
    if len(changes.get("nickname", "")) > 30:
        return fail(400, "昵称不能超过 30 个字")
    email = changes.get("email")
    if email == "":
        del changes["email"]  # an empty e-mail keeps the stored one
    elif email is not None:
        if not EMAIL_RE.match(email):
            return fail(400, "请输入正确的邮箱地址")
        if any(u["email"] == email and u is not user for u in world.data.users.values()):
            return fail(409, "该邮箱已被其他账号使用")
    if changes.get("qq") and not changes["qq"].isdigit():
        return fail(400, "QQ 号只能包含数字")
    avatar = changes.get("avatar")
    if avatar and not re.match(r"^https?://[^\s/]+", avatar):
        return fail(400, "头像地址须为 http 或 https 地址")
    user.update(changes)
    world.data.profile_edits.append(dict(changes, user_id=user["id"]))
    return ok(profile_data(user), "资料已更新")


@ROUTER.route("PUT", "/users/me/change-password")
def change_password(world, call):
    user = current_user(world, call)
    if user is None:
        return need_login()
    body = _body(call)
    old, new = body.get("old_password"), body.get("new_password")
    if old != user["password"]:
        return fail(400, "当前密码不正确")
    if not isinstance(new, str) or len(new.encode("utf-8")) < 6:
        return fail(400, "新密码至少 6 位")
    user["password"] = new
    world.data.password_changes.append(user["id"])
    return ok(None, "密码已修改")
