"""Mutable state behind the business endpoints of one world (users, tokens, comments, danmaku)."""

import copy
import threading

from . import accounts  # noqa: F401  (registers its routes)
from . import catalogue  # noqa: F401  (registers its routes)


class ServiceData:
    """Guarded by `lock`; every endpoint runs with it held."""

    def __init__(self):
        self.lock = threading.RLock()
        self.users = copy.deepcopy(accounts.FIXTURE_USERS)
        self.tokens = dict(accounts.FIXTURE_TOKENS)
        self.email_codes_sent = []
        self.next_user_id = 2001
        self.comments = copy.deepcopy(catalogue.FIXTURE_COMMENTS)
        self.next_comment_id = 9001
        self.danmaku = copy.deepcopy(catalogue.FIXTURE_DANMAKU)
        self.watch = {}  # (user id, vod id, episode) -> {"position", "duration", "update_time"}
        self.reports = []

    def danmaku_list(self, key):
        return copy.deepcopy(self.danmaku.get(key, []))

    def add_danmaku(self, body):
        content = body.get("content")
        if not isinstance(content, str) or not content.strip():
            return {"code": 400, "msg": "弹幕内容不能为空"}
        key = "%s.%s" % (body.get("video_id"), body.get("episode"))
        self.danmaku.setdefault(key, []).append({
            "text": content,
            "time": body.get("time", 0),
            "mode": body.get("type", 0),
            "color": body.get("color", "#FFFFFF"),
        })
        return {"code": 0, "msg": "发送成功"}
