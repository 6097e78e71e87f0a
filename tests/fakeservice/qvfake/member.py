"""A member's own data: watch history and positions, favourites, votes, ratings, playlists
and movie requests (with coin boosts)."""

import copy

from .catalogue import card, poster_url, title_or_404, wrapped
from .common import (body, current_user, int_arg, int_value, login_required, now_text,
                     number_value, page_reply, paged, whole_number)
from .envelope import ROUTER, fail, ok

# --- fixture data ---

FIXTURE_WATCH = [  # user id, vod id, episode, position, duration, update time
    (1001, 102, 3, 610, 2700, "2025-05-02 21:10:00"),
    (1001, 102, 2, 2650, 2700, "2025-05-01 20:00:00"),
    (1001, 103, 5, 300, 1440, "2025-05-03 19:30:00"),
    (1001, 101, 1, 4200, 7680, "2025-04-28 22:00:00"),
    (1002, 119, 51, 120, 2700, "2025-05-04 18:00:00"),
]
FIXTURE_FAVORITES = {1001: [(103, "2025-04-01 10:00:00"), (101, "2025-03-20 09:00:00")],
                     1002: [(102, "2025-04-02 11:00:00")]}
FIXTURE_VOTES = {(1001, 103): "like"}

FIXTURE_PLAYLISTS = [
    {"id": 701, "title": "周末必看科幻片", "description": "硬核科幻合集", "is_public": 1,
     "user_id": 1002, "user_name": "会员用户", "like_count": 42, "view_count": 1200,
     "vod_ids": [101, 111, 106, 126], "create_time": "2025-01-10 12:00:00"},
    {"id": 702, "title": "治愈系动画", "description": "", "is_public": 1, "user_id": 3001,
     "user_name": "影迷甲", "like_count": 8, "view_count": 230, "vod_ids": [103, 129, 123],
     "create_time": "2025-02-14 08:00:00"},
    {"id": 703, "title": "我的追剧清单", "description": "慢慢看", "is_public": 1, "user_id": 1001,
     "user_name": "测试用户", "like_count": 3, "view_count": 40, "vod_ids": [102, 115],
     "create_time": "2025-03-01 20:00:00"},
    {"id": 704, "title": "私藏片单", "description": "只给自己看", "is_public": 0, "user_id": 1001,
     "user_name": "测试用户", "like_count": 0, "view_count": 2, "vod_ids": [110],
     "create_time": "2025-03-05 20:00:00"},
    {"id": 705, "title": "空片单", "description": "", "is_public": 1, "user_id": 3002,
     "user_name": "", "like_count": 0, "view_count": 0, "vod_ids": [],
     "create_time": "2025-03-08 20:00:00"},
]

_REQUEST_TITLES = ["时间旅行者", "海上钢琴课", "北方的雪", "荒野求生记", "天空之城堡", "小镇医生",
                   "侦探笔记", "最后的武士道", "月光小巷", "星际快递", "古董店之谜", "雪山救援",
                   "城市猎人续", "夏天的风", "老街故事", "深夜食客", "银河列车", "无声的证言",
                   "长安少年", "机器人总动员续", "冬日恋歌", "远方的家", "黄金海岸", "逆光飞行"]


def _fixture_requests():
    out = []
    for i, title in enumerate(_REQUEST_TITLES):
        uid = 1001 if i % 6 == 0 else 3000 + i % 5
        status = i % 4
        rec = {"id": 801 + i, "title": title, "description": "希望能上线《%s》。" % title,
               "year": str(2010 + i % 15), "region": ("大陆", "美国", "日本", "韩国")[i % 4],
               "director": "导演%d" % i if i % 3 else "", "actors": "主演%d" % i if i % 2 else "",
               "user_id": uid, "nickname": "测试用户" if uid == 1001 else "求片用户%d" % (uid % 10),
               "username": "tester" if uid == 1001 else "asker%d" % (uid % 10),
               "create_time": "2025-%02d-%02d 10:%02d:00" % (i % 5 + 1, i % 27 + 1, i),
               "coin_cost": (5, 0, 10, 20)[i % 4], "status": status, "status_text": "",
               "admin_reply": "已安排上线" if status == 2 else ("片源暂缺" if status == 3 else ""),
               "vod_id": 0, "vod_title": "", "upvote_count": (i * 17) % 60}
        if status == 2 and i % 8 == 2:
            rec["vod_id"], rec["vod_title"] = 110, "最后一封信"
        out.append(rec)
    return out


FIXTURE_REQUESTS = _fixture_requests()
DEFAULT_MIN_COIN_COST = 3
MAX_BOOST = 10000


# --- watch history and positions ---


def _watch_record(world, key, rec):
    uid, vid, ep = key
    t = world.data.by_id.get(vid)
    out = {"vod_id": vid, "episode": ep, "position": rec["position"],
           "duration": rec["duration"], "update_time": rec["update_time"]}
    if t is not None:
        out["vod"] = wrapped(world, t)
    return out


def _latest_per_title(world, uid):
    """The newest record of each title the user watched, newest first."""
    best = {}
    for key, rec in world.data.watch.items():
        if key[0] != uid:
            continue
        old = best.get(key[1])
        if old is None or (rec["update_time"], rec["seq"]) > (old[1]["update_time"],
                                                               old[1]["seq"]):
            best[key[1]] = (key, rec)
    order = sorted(best.values(), key=lambda kr: (kr[1]["update_time"], kr[1]["seq"]),
                   reverse=True)
    return [_watch_record(world, k, r) for k, r in order]


@ROUTER.route("GET", "/watch-time/recent")
@login_required
def recent(world, call, user):
    limit = min(50, max(1, int_arg(call, "limit", 12)))
    return ok(_latest_per_title(world, user["id"])[:limit])


@ROUTER.route("GET", "/watch-time/history")
@login_required
def history(world, call, user):
    records = _latest_per_title(world, user["id"])
    items, page, size = paged(call, records)
    return ok(page_reply(items, len(records), page, size, key="records"))


@ROUTER.route("GET", "/watch-time")
@login_required
def watch_position(world, call, user):
    key = (user["id"], int_arg(call, "vod_id", 0), max(1, int_arg(call, "episode", 1)))
    rec = world.data.watch.get(key)
    if rec is None:
        return ok({"vod_id": key[1], "episode": key[2], "position": 0, "duration": 0,
                   "update_time": ""})
    return ok(_watch_record(world, key, rec))


@ROUTER.route("POST", "/watch-time/update")
@login_required
def watch_update(world, call, user):
    args = dict(call.args, **body(call))
    vid = int_value(args.get("vod_id"))
    episode = int_value(args.get("episode"), 1)
    position = number_value(args.get("position"))
    duration = number_value(args.get("duration", 0))
    if vid is None or vid not in world.data.by_id:
        return fail(404, "影片不存在")
    if position is None or position < 0:
        return fail(400, "播放位置无效")
    if duration is None or duration < 0:
        return fail(400, "时长无效")
    position, duration = int(position), int(duration)
    key = (user["id"], vid, max(1, episode or 1))
    world.data.watch[key] = {"position": position, "duration": duration,
                             "update_time": now_text(), "seq": world.data.next_seq()}
    world.data.watch_reports.append({"user_id": user["id"], "query": dict(call.args),
                                     "body": copy.deepcopy(call.body)})
    world.data.activity(user, "watch", world.data.by_id[vid])
    return ok({"vod_id": vid, "episode": key[2], "position": position})


@ROUTER.route("DELETE", "/watch-time")
@login_required
def watch_delete(world, call, user):
    vid = int_arg(call, "vod_id", 0)
    episode = max(1, int_arg(call, "episode", 1))
    if (user["id"], vid, episode) not in world.data.watch:
        return fail(404, "观看记录不存在")
    # The history shows one card per title, so removing it forgets the whole title.
    for key in [k for k in world.data.watch if k[0] == user["id"] and k[1] == vid]:
        del world.data.watch[key]
    return ok(None, "已删除")


@ROUTER.route("POST", "/watch-time/batch-progress")
@login_required
def batch_progress(world, call, user):
    ids = body(call).get("vod_ids")
    if not isinstance(ids, list):
        return fail(400, "vod_ids 必须是数组")
    out = {}
    for vid in ids[:100]:
        vid = int_value(vid)
        if vid is None:
            continue
        out[str(vid)] = {str(k[2]): {"position": r["position"], "update_time": r["update_time"]}
                         for k, r in world.data.watch.items()
                         if k[0] == user["id"] and k[1] == vid}
    return ok(out)


# --- favourites ---


@ROUTER.route("GET", "/favorites/check/([0-9]+)")
@login_required
def favorite_check(world, call, user, vid):
    mine = world.data.favorites.get(user["id"], [])
    return ok({"vod_id": int(vid), "is_favorite": any(v == int(vid) for v, _ in mine)})


@ROUTER.route("POST", "/favorites")
@login_required
def favorite_add(world, call, user):
    vid = int_value(body(call).get("vod_id"))
    t = world.data.by_id.get(vid) if vid is not None else None
    if t is None:
        return fail(404, "影片不存在")
    mine = world.data.favorites.setdefault(user["id"], [])
    if not any(v == vid for v, _ in mine):  # a second add keeps the one favourite
        mine.insert(0, (vid, now_text()))
        t["favorite"] += 1
        world.data.activity(user, "favorite", t)
    return ok({"vod_id": vid, "is_favorite": True}, "已收藏")


@ROUTER.route("DELETE", "/favorites/([0-9]+)")
@login_required
def favorite_remove(world, call, user, vid):
    vid = int(vid)
    mine = world.data.favorites.setdefault(user["id"], [])
    if any(v == vid for v, _ in mine):
        mine[:] = [(v, at) for v, at in mine if v != vid]
        t = world.data.by_id.get(vid)
        if t is not None:
            t["favorite"] = max(0, t["favorite"] - 1)
    return ok({"vod_id": vid, "is_favorite": False}, "已取消收藏")


@ROUTER.route("GET", "/favorites")
@login_required
def favorites(world, call, user):
    mine = [(world.data.by_id[v], at) for v, at in world.data.favorites.get(user["id"], [])
            if v in world.data.by_id]
    items, page, size = paged(call, mine)
    rows = [dict(card(world, t), vod_id=t["id"], favorite_time=at) for t, at in items]
    return ok(page_reply(rows, len(mine), page, size))


# --- votes on titles ---


def _vod_target(world, args):
    if args.get("target_type", "vod") != "vod":
        return None, fail(400, "不支持的投票对象")
    vid = int_value(args.get("target_id"))
    t = world.data.by_id.get(vid) if vid is not None else None
    return t, (None if t else fail(404, "影片不存在"))


def _vote_reply(t, kind):
    return {"target_type": "vod", "target_id": t["id"], "vote_type": kind, "like": t["like"],
            "dislike": t["dislike"]}


@ROUTER.route("GET", "/votes/check")
@login_required
def vote_check(world, call, user):
    t, err = _vod_target(world, call.args)
    if err:
        return err
    return ok(_vote_reply(t, world.data.votes.get((user["id"], t["id"]), "")))


@ROUTER.route("POST", "/votes")
@login_required
def vote(world, call, user):
    b = body(call)
    t, err = _vod_target(world, b)
    if err:
        return err
    kind = b.get("vote_type")
    if kind not in ("like", "dislike"):
        return fail(400, "投票类型无效")
    key = (user["id"], t["id"])
    before = world.data.votes.get(key, "")
    if before != kind:
        if before:
            t[before] = max(0, t[before] - 1)
        t[kind] += 1
        world.data.votes[key] = kind
    return ok(_vote_reply(t, kind))


@ROUTER.route("DELETE", "/votes/([0-9]+)")
@login_required
def unvote(world, call, user, vid):
    t, err = _vod_target(world, dict(call.args, target_id=vid))
    if err:
        return err
    before = world.data.votes.pop((user["id"], t["id"]), "")
    if before:
        t[before] = max(0, t[before] - 1)
    return ok(_vote_reply(t, ""))


# --- ratings ---


def _rating_view(rec):
    return {k: rec[k] for k in ("user_id", "nickname", "username", "avatar", "rating", "comment",
                                "created_at")}


@ROUTER.route("GET", "/ratings/vod/([0-9]+)")
def ratings(world, call, vid):
    t, err = title_or_404(world, vid)
    if err:
        return err
    rows = sorted(world.data.ratings.get(t["id"], []), key=lambda r: r["created_at"],
                  reverse=True)
    items, page, size = paged(call, rows, 20, "page_size")
    reply = page_reply([_rating_view(r) for r in items], len(rows), page, size)
    reply["average"] = round(sum(r["rating"] for r in rows) / len(rows), 1) if rows else 0
    return ok(reply)


@ROUTER.route("GET", "/ratings/vod/([0-9]+)/my-rating")
@login_required
def my_rating(world, call, user, vid):
    t, err = title_or_404(world, vid)
    if err:
        return err
    mine = next((r for r in world.data.ratings.get(t["id"], []) if r["user_id"] == user["id"]),
                None)
    if mine is None:
        return ok({"vod_id": t["id"], "rating": 0, "comment": ""})
    return ok(dict(_rating_view(mine), vod_id=t["id"]))


@ROUTER.route("POST", "/ratings")
@login_required
def rate(world, call, user):
    b = body(call)
    vid = int_value(b.get("vod_id"))
    t = world.data.by_id.get(vid) if vid is not None else None
    if t is None:
        return fail(404, "影片不存在")
    score = whole_number(b.get("rating"), 1, 10)
    if score is None:
        return fail(400, "评分须为 1 到 10 的整数")
    comment = b.get("comment", "")
    if not isinstance(comment, str) or len(comment) > 200:
        return fail(400, "短评不能超过 200 字")
    rows = world.data.ratings.setdefault(t["id"], [])
    rows[:] = [r for r in rows if r["user_id"] != user["id"]]
    rec = {"user_id": user["id"], "nickname": user["nickname"], "username": user["username"],
           "avatar": user["avatar"], "rating": score, "comment": comment,
           "created_at": now_text()}
    rows.append(rec)
    world.data.activity(user, "rating", t, extra=str(score))
    return ok(dict(_rating_view(rec), vod_id=t["id"]), "评分成功")


@ROUTER.route("DELETE", "/ratings/vod/([0-9]+)")
@login_required
def unrate(world, call, user, vid):
    t, err = title_or_404(world, vid)
    if err:
        return err
    rows = world.data.ratings.get(t["id"], [])
    if not any(r["user_id"] == user["id"] for r in rows):
        return fail(404, "尚未评分")
    rows[:] = [r for r in rows if r["user_id"] != user["id"]]
    return ok(None, "评分已删除")


# --- playlists ---


def _playlist_view(world, pl):
    titles = [world.data.by_id[v] for v in pl["vod_ids"] if v in world.data.by_id]
    covers = [{"id": t["id"], "title": t["title"], "cover": poster_url(world, t["id"])}
              for t in titles[:4]]
    return {"id": pl["id"], "title": pl["title"], "description": pl["description"],
            "is_public": pl["is_public"], "user_id": pl["user_id"],
            "user_name": pl["user_name"], "item_count": len(titles),
            "like_count": pl["like_count"], "view_count": pl["view_count"],
            "cover": covers[0]["cover"] if covers else "", "cover_items": covers,
            "create_time": pl["create_time"]}


def _visible_playlist(world, call, pid):
    """The playlist when it exists and the caller may see it (private ones: owner only)."""
    pl = next((p for p in world.data.playlists if p["id"] == int(pid)), None)
    if pl is None:
        return None, fail(404, "片单不存在")
    if not pl["is_public"]:
        user = current_user(world, call)
        if user is None or user["id"] != pl["user_id"]:
            return None, fail(404, "片单不存在")
    return pl, None


def _playlist_page(world, call, rows):
    rows = sorted(rows, key=lambda p: (p["create_time"], p["id"]), reverse=True)
    items, page, size = paged(call, rows)
    return ok(page_reply([_playlist_view(world, p) for p in items], len(rows), page, size))


@ROUTER.route("GET", "/playlists")
def playlists(world, call):
    return _playlist_page(world, call, [p for p in world.data.playlists if p["is_public"]])


@ROUTER.route("GET", "/playlists/my")
@login_required
def my_playlists(world, call, user):
    return _playlist_page(world, call,
                          [p for p in world.data.playlists if p["user_id"] == user["id"]])


@ROUTER.route("POST", "/playlists")
@login_required
def create_playlist(world, call, user):
    b = body(call)
    title = b.get("title")
    if not isinstance(title, str) or not title.strip():
        return fail(400, "请填写片单名称")
    if len(title.strip()) > 50:
        return fail(400, "片单名称不能超过 50 个字")
    desc = b.get("description", "")
    if not isinstance(desc, str) or len(desc) > 500:
        return fail(400, "简介不能超过 500 个字")
    public = b.get("is_public", 1)
    if public not in (0, 1, True, False):
        return fail(400, "公开设置无效")
    pl = {"id": world.data.next_playlist_id, "title": title.strip(), "description": desc.strip(),
          "is_public": int(bool(public)), "user_id": user["id"],
          "user_name": user["nickname"] or user["username"], "like_count": 0, "view_count": 0,
          "vod_ids": [], "create_time": now_text()}
    world.data.next_playlist_id += 1
    world.data.playlists.append(pl)
    return ok(_playlist_view(world, pl), "片单已创建", 201)


@ROUTER.route("GET", "/playlists/([0-9]+)/detail")
def playlist_detail(world, call, pid):
    pl, err = _visible_playlist(world, call, pid)
    if err:
        return err
    pl["view_count"] += 1
    titles = [world.data.by_id[v] for v in pl["vod_ids"] if v in world.data.by_id]
    items, page, size = paged(call, titles, 100)
    return ok({"playlist": _playlist_view(world, pl), "items": [card(world, t) for t in items],
               "total": len(titles), "page": page, "per_page": size})


@ROUTER.route("GET", "/playlists/([0-9]+)")
def playlist_info(world, call, pid):
    pl, err = _visible_playlist(world, call, pid)
    if err:
        return err
    return ok(_playlist_view(world, pl))


@ROUTER.route("POST", "/playlists/([0-9]+)/like")
@login_required
def like_playlist(world, call, user, pid):
    pl, err = _visible_playlist(world, call, pid)
    if err:
        return err
    pl["like_count"] += 1
    world.data.playlist_likes.append({"playlist_id": pl["id"], "user_id": user["id"]})
    return ok({"id": pl["id"], "like_count": pl["like_count"]}, "已点赞")


@ROUTER.route("DELETE", "/playlists/([0-9]+)")
@login_required
def delete_playlist(world, call, user, pid):
    pl, err = _visible_playlist(world, call, pid)
    if err:
        return err
    if pl["user_id"] != user["id"]:
        return fail(403, "只能删除自己的片单")
    world.data.playlists.remove(pl)
    return ok(None, "已删除")


@ROUTER.route("POST", "/playlists/([0-9]+)/vods")
@login_required
def add_to_playlist(world, call, user, pid):
    pl, err = _visible_playlist(world, call, pid)
    if err:
        return err
    if pl["user_id"] != user["id"]:
        return fail(403, "只能修改自己的片单")
    vid = int_value(body(call).get("vod_id"))
    if vid is None or vid not in world.data.by_id:
        return fail(404, "影片不存在")
    if vid in pl["vod_ids"]:
        return fail(409, "影片已在片单中")
    pl["vod_ids"].append(vid)
    return ok({"id": pl["id"], "item_count": len(pl["vod_ids"])}, "已加入片单")


# --- movie requests ---


def min_coin_cost(world):
    return world.switches.setting("min_coin_cost", DEFAULT_MIN_COIN_COST)


def _request_list(world, call, rows):
    status = int_value(call.args.get("status"))
    if status is not None and status >= 0:
        rows = [r for r in rows if r["status"] == status]
    order_by = call.args.get("order_by") or "create_time"
    if order_by not in ("create_time", "upvote_count"):
        return fail(400, "排序字段无效")
    rows = sorted(rows, key=lambda r: (r[order_by], r["id"]),
                  reverse=call.args.get("order", "desc") != "asc")
    items, page, size = paged(call, rows, 18)
    return ok(page_reply(copy.deepcopy(items), len(rows), page, size))


@ROUTER.route("GET", "/requests")
def requests(world, call):
    return _request_list(world, call, world.data.requests)


@ROUTER.route("GET", "/requests/my")
@login_required
def my_requests(world, call, user):
    return _request_list(world, call, [r for r in world.data.requests
                                       if r["user_id"] == user["id"]])


@ROUTER.route("GET", "/requests/config")
def request_config(world, call):
    return ok({"min_coin_cost": min_coin_cost(world), "max_boost": MAX_BOOST})


def _request_fields(b):
    """The checked text members of a request body, or the failure reply."""
    out = {}
    for key in ("title", "description", "year", "region", "director", "actors"):
        value = b.get(key, "")
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            value = str(value)
        if not isinstance(value, str):
            return None, fail(400, "参数 %s 无效" % key)
        out[key] = value.strip()
    if not out["title"]:
        return None, fail(400, "请填写影片名称")
    if not out["year"] or not out["region"]:
        return None, fail(400, "请填写年份和地区")
    if len(out["title"]) > 100 or len(out["description"]) > 1000:
        return None, fail(400, "内容过长")
    return out, None


def _own_request(world, call, user):
    rid = int_arg(call, "id", 0)
    req = next((r for r in world.data.requests if r["id"] == rid), None)
    if req is None:
        return None, fail(404, "求片不存在")
    if req["user_id"] != user["id"]:
        return None, fail(403, "只能修改自己的求片")
    return req, None


@ROUTER.route("POST", "/requests")
@login_required
def create_request(world, call, user):
    b = body(call)
    fields, err = _request_fields(b)
    if err:
        return err
    coins = b.get("coin_cost", 0)
    if isinstance(coins, bool) or not isinstance(coins, int):
        return fail(400, "金币数量无效")
    if coins < 0:
        return fail(400, "金币数量不能为负数")
    if coins < min_coin_cost(world):
        return fail(400, "金币不能少于 %d" % min_coin_cost(world))
    if coins > user["coin"]:
        return fail(400, "金币不足")
    user["coin"] -= coins
    req = dict(fields, id=world.data.next_request_id, user_id=user["id"],
               nickname=user["nickname"], username=user["username"], create_time=now_text(),
               coin_cost=coins, status=0, status_text="", admin_reply="", vod_id=0,
               vod_title="", upvote_count=0)
    world.data.next_request_id += 1
    world.data.requests.append(req)
    world.data.activity(user, "request", None, title_text=req["title"])
    return ok(copy.deepcopy(req), "求片已提交", 201)


@ROUTER.route("PUT", "/requests")
@login_required
def update_request(world, call, user):
    req, err = _own_request(world, call, user)
    if err:
        return err
    fields, err = _request_fields(body(call))
    if err:
        return err
    req.update(fields)  # the coins of a request are spent once, at filing
    return ok(copy.deepcopy(req), "求片已更新")


@ROUTER.route("DELETE", "/requests")
@login_required
def delete_request(world, call, user):
    req, err = _own_request(world, call, user)
    if err:
        return err
    world.data.requests.remove(req)
    return ok(None, "已删除")


@ROUTER.route("POST", "/requests/([0-9]+)/upvote")
@login_required
def boost_request(world, call, user, rid):
    req = next((r for r in world.data.requests if r["id"] == int(rid)), None)
    if req is None:
        return fail(404, "求片不存在")
    coins = body(call).get("coin")
    if isinstance(coins, bool) or not isinstance(coins, int):
        return fail(400, "金币数量无效")
    if coins < 2:
        return fail(400, "至少投入 2 金币")
    if coins > MAX_BOOST:
        return fail(400, "单次最多投入 %d 金币" % MAX_BOOST)
    if coins > user["coin"]:
        return fail(400, "金币不足")
    user["coin"] -= coins
    req["upvote_count"] += coins
    world.data.boosts.append({"request_id": req["id"], "user_id": user["id"], "coin": coins})
    return ok({"id": req["id"], "upvote_count": req["upvote_count"], "coin": user["coin"]},
              "投入成功")
