"""The service's reply envelope and the route table of the business endpoints."""

import itertools
import re
import time

_request_ids = itertools.count(1)

DEFAULT_MESSAGES = {
    200: "ok",
    201: "created",
    400: "请求参数错误",
    401: "登录已过期，请重新登录",
    403: "拒绝访问",
    404: "接口不存在",
    409: "资源冲突",
    429: "请求过于频繁，请稍后再试",
    500: "服务器内部错误",
    502: "网关错误",
    503: "服务暂不可用",
    504: "网关超时",
}


def envelope(code, message=None, data=None, error_type=None, has_data=True):
    env = {"code": code, "message": DEFAULT_MESSAGES.get(code, "") if message is None else message}
    if has_data:
        env["data"] = data
    if error_type:
        env["error"] = {"type": error_type, "detail": env["message"]}
    env["request_id"] = "req-%06d" % next(_request_ids)
    env["timestamp"] = int(time.time())
    return env


class Reply:
    """What a route answers: an HTTP status and the envelope to send."""

    def __init__(self, status, body, content_type=None):
        self.status = status
        self.body = body  # JSON value, or bytes sent as they are with content_type
        self.content_type = content_type


def ok(data=None, message="ok", status=200):
    return Reply(status, envelope(status, message, data))


def fail(status, message=None, error_type=None, code=None):
    return Reply(status, envelope(status if code is None else code, message, None,
                                  error_type, has_data=False))


class Router:
    # Paths seen often enough to be worth remembering; ids in paths make the set open.
    CACHE_LIMIT = 4096

    def __init__(self):
        self.routes = []
        self._by_path = {}  # path -> ((method, func, groups), ...) in route order

    def route(self, method, pattern):
        regex = re.compile("^" + pattern + "$")

        def register(func):
            self.routes.append((method, regex, func))
            self._by_path = {}
            return func

        return register

    def _matches(self, path):
        """The routes matching a path, in order. Trying every pattern per call cost
        more than the rest of the routing; the answer per path never changes."""
        found = self._by_path.get(path)
        if found is None:
            found = tuple((method, func, m.groups()) for method, regex, func in self.routes
                          for m in (regex.match(path),) if m)
            if len(self._by_path) >= self.CACHE_LIMIT:
                self._by_path = {}
            self._by_path[path] = found
        return found

    def dispatch(self, world, call):
        found = self._matches(call.path)
        for method, func, groups in found:
            if method == call.method or (method == "GET" and call.method == "HEAD"):
                return func(world, call, *groups)
        if found:
            return fail(405, "方法不允许")
        return fail(404)


ROUTER = Router()
