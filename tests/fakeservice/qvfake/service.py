"""Mutable state behind the business endpoints of one world."""

import copy
import itertools
import threading

from . import accounts  # noqa: F401  (registers its routes)
from . import catalogue  # noqa: F401  (registers its routes)
from . import commerce  # noqa: F401  (registers its routes)
from . import member  # noqa: F401  (registers its routes)
from .common import now_text
from .titles import FIXTURE_COMMENTS, FIXTURE_DANMAKU, FIXTURE_RATINGS, TITLES

MAX_ACTIVITIES = 50


class ServiceData:
    """Guarded by `lock`; every endpoint runs with it held."""

    def __init__(self):
        self.lock = threading.RLock()
        self.seq = itertools.count(1)
        self.users = copy.deepcopy(accounts.FIXTURE_USERS)
        self.tokens = dict(accounts.FIXTURE_TOKENS)
        self.email_codes_sent = []
        self.next_user_id = 2001
        self.titles = copy.deepcopy(TITLES)
        self.by_id = {t["id"]: t for t in self.titles}
        self.comments = copy.deepcopy(FIXTURE_COMMENTS)
        self.comment_index = {}
        for items in self.comments.values():
            self._index(items)
        self.next_comment_id = 9001
        self.comment_votes = {}  # (user id, comment id) -> "like" | "dislike"
        self.danmaku = copy.deepcopy(FIXTURE_DANMAKU)
        self.watch = {}  # (user id, vod id, episode) -> {"position", "duration", ...}
        for uid, vid, ep, pos, dur, at in member.FIXTURE_WATCH:
            self.watch[(uid, vid, ep)] = {"position": pos, "duration": dur, "update_time": at,
                                          "seq": self.next_seq()}
        self.favorites = {uid: list(rows) for uid, rows in member.FIXTURE_FAVORITES.items()}
        self.votes = dict(member.FIXTURE_VOTES)
        self.ratings = copy.deepcopy(FIXTURE_RATINGS)
        self.playlists = copy.deepcopy(member.FIXTURE_PLAYLISTS)
        self.next_playlist_id = 901
        self.requests = copy.deepcopy(member.FIXTURE_REQUESTS)
        self.next_request_id = 1001
        self.orders = []
        for uid, oid, kind, amount, status, at, title in commerce.FIXTURE_ORDERS:
            self.orders.append({"order_id": oid, "user_id": uid, "type": kind, "title": title,
                                "amount_cents": amount, "status": status, "create_time": at,
                                "pay_time": at if status else "", "pay_type": "alipay"})
        self.order_seq = itertools.count(1)
        self.activities = copy.deepcopy(commerce.FIXTURE_ACTIVITIES)
        self.view_counts = {}  # vod id -> {"hits", "play"}
        self.viewers = {}  # vod id -> {sid: monotonic time of its last heartbeat}
        # Records of calls, in arrival order, for tests.
        self.reports = []
        self.watch_reports = []
        self.heartbeats = []
        self.play_requests = []
        self.searches = []
        self.playlist_likes = []
        self.boosts = []
        self.purchases = []
        self.payment_queries = []
        self.profile_edits = []
        self.password_changes = []

    def next_seq(self):
        return next(self.seq)

    def _index(self, items):
        for c in items:
            self.comment_index[c["comment_id"]] = c
            self._index(c["replies"])

    def activity(self, user, kind, title, extra="", title_text=None):
        rows = self.activities.setdefault(user["id"], [])
        rows.insert(0, {"type": kind, "title": title["title"] if title else (title_text or ""),
                        "vod_id": title["id"] if title else 0, "extra": extra,
                        "time": now_text()})
        del rows[MAX_ACTIVITIES:]

    def add_order(self, user, prefix, kind, amount_cents, status, title, pay_type="balance",
                  **extra):
        order = {"order_id": "%s%s%04d" % (prefix, now_text()[:10].replace("-", ""),
                                           next(self.order_seq)),
                 "user_id": user["id"], "type": kind, "title": title,
                 "amount_cents": amount_cents, "status": status, "create_time": now_text(),
                 "pay_time": now_text() if status else "", "pay_type": pay_type}
        order.update(extra)
        self.orders.append(order)
        return order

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

    def snapshot(self):
        """What GET .../state shows: the service-side data tests assert on."""
        users = {str(uid): accounts.profile_data(u) for uid, u in self.users.items()}
        return copy.deepcopy({
            "reports": self.reports,
            "email_codes_sent": self.email_codes_sent,
            "danmaku": self.danmaku,
            "tokens": sorted(self.tokens),
            "users": users,
            "watch": [{"user_id": k[0], "vod_id": k[1], "episode": k[2],
                       "position": r["position"], "duration": r["duration"],
                       "update_time": r["update_time"]}
                      for k, r in sorted(self.watch.items(), key=lambda kr: kr[1]["seq"])],
            "watch_reports": self.watch_reports,
            "favorites": {str(uid): [v for v, _ in rows] for uid, rows in self.favorites.items()},
            "votes": [{"user_id": k[0], "vod_id": k[1], "vote_type": v}
                      for k, v in self.votes.items()],
            "comment_votes": [{"user_id": k[0], "comment_id": k[1], "vote": v}
                              for k, v in self.comment_votes.items()],
            "comments_posted": [c for c in self.comment_index.values()
                                if c["comment_id"] >= 9001],
            "ratings": {str(v): rows for v, rows in self.ratings.items()},
            "playlists": self.playlists,
            "playlist_likes": self.playlist_likes,
            "requests": self.requests,
            "boosts": self.boosts,
            "orders": [dict({k: v for k, v in o.items() if k != "amount_cents"},
                            amount=commerce.yuan(o["amount_cents"])) for o in self.orders],
            "purchases": self.purchases,
            "payment_queries": self.payment_queries,
            "view_counts": {str(v): c for v, c in self.view_counts.items()},
            "heartbeats": self.heartbeats,
            "play_requests": self.play_requests,
            "searches": self.searches,
            "profile_edits": self.profile_edits,
            "password_changes": self.password_changes,
        })
