"""A small fixture catalogue: home and channel pages, filter, search, detail, comments, play.

Sections: the titles, helpers that shape them as the pages read them, and the
endpoints. Poster addresses point at /images/<id>.png on the world's entry,
which serves a generated solid-colour PNG.
"""

import copy
import struct
import zlib

from .envelope import ROUTER, fail, ok

LAVFI = "av://lavfi:testsrc=duration=120:size=640x360:rate=25"


def _episodes(vid, line, count):
    return [{"pid": vid * 100 + line * 10 + n if count < 10 else vid * 1000 + line * 100 + n,
             "name": "第%02d集" % n if count > 1 else "正片", "num": n}
            for n in range(1, count + 1)]


def _title(vid, title, parent, classify, year, areas, tags, rating, episodes, **extra):
    rec = {
        "id": vid, "title": title, "year": year, "areas": areas, "tags": tags,
        "rating": rating, "is_vip": False, "limit_free": False, "vod_total": episodes,
        "updated_episodes": episodes, "classify_id": classify, "parent_id": parent,
        "title_en": "", "duration": "", "remark": "", "director": "导演甲", "actor": "演员乙 演员丙",
        "description": title + "：一个用于测试的简介。", "play": 12000, "hot_score": 356,
        "favorite": 20, "like": 88, "dislike": 3,
        "play_rule": {"free_episodes": 0, "vip_quality": ["4K"]},
        "play_urls": [
            {"line": 1, "line_name": "主线路", "episodes": _episodes(vid, 1, episodes)},
            {"line": 2, "line_name": "", "episodes": _episodes(vid, 2, episodes)},
        ],
    }
    rec.update(extra)
    return rec


TITLES = [
    _title(101, "星河远航", 1, 6, 2024, ["大陆"], ["科幻", "冒险"], "8.6", 1,
           title_en="Voyage of Stars", duration="128分钟"),
    _title(102, "长夜将明", 2, 13, 2023, ["大陆"], ["剧情", "悬疑"], "8.1", 12,
           is_vip=True, updated_episodes=8, play_rule={"free_episodes": 2, "vip_quality": []}),
    _title(103, "风之旅人", 3, 31, 2022, ["日本"], ["冒险", "奇幻"], "9.0", 24),
    _title(104, "欢乐厨房", 4, 41, 2025, ["大陆"], ["美食", "真人秀"], "7.2", 6),
    _title(105, "雨后的城市", 1, 7, 2021, ["香港"], ["爱情"], "7.8", 1, is_vip=True,
           limit_free=True),
    _title(106, "深海迷踪", 1, 6, 2020, ["美国"], ["科幻", "惊悚"], "0", 1),
]
BY_ID = {t["id"]: t for t in TITLES}

FIXTURE_COMMENTS = {
    101: [{"comment_id": 5001, "content": "特效很棒！", "author": "观众甲", "author_avatar": "",
           "is_vip": False, "source": "web", "create_time": "2025-03-01 12:00:00",
           "like_count": 5, "dislike_count": 0, "replies": []},
          {"comment_id": 5002, "content": "结局有点仓促。", "author": "观众乙", "author_avatar": "",
           "is_vip": True, "source": "windows", "create_time": "2025-03-02 08:30:00",
           "like_count": 2, "dislike_count": 1, "replies": []}],
}
FIXTURE_DANMAKU = {
    "101.1": [{"text": "前方高能", "time": 1.5, "mode": 0, "color": "#FFFFFF"},
              {"text": "顶部弹幕", "time": 3, "mode": 1, "color": 16711680},
              {"content": "底部弹幕", "time": "4.5", "type": 2, "color": "rgb(0,255,0)"}],
}

CHANNELS = {"/movie-page": (1, "movie"), "/tv-page": (2, "tv"), "/anime-page": (3, "anime"),
            "/variety-page": (4, "variety")}
CLASSIFYS = [{"id": 1, "name": "电影"}, {"id": 2, "name": "电视剧"}, {"id": 3, "name": "动漫"},
             {"id": 4, "name": "综艺"}]
TVCLASSES = [{"id": 13, "name": "国产剧"}, {"id": 14, "name": "港台剧"}, {"id": 31, "name": "日番"},
             {"id": 32, "name": "国漫"}]


def poster_url(world, vid):
    return "%s/images/%d.png" % (world.entry.url, vid)


def card(world, t):
    keys = ("id", "title", "rating", "year", "is_vip", "limit_free", "tags", "vod_total",
            "updated_episodes", "classify_id", "parent_id")
    out = {k: copy.deepcopy(t[k]) for k in keys}
    out["cover"] = poster_url(world, t["id"])
    return out


def detail(world, t):
    out = copy.deepcopy(t)
    out["cover"] = out["poster"] = poster_url(world, t["id"])
    return out


def _slides(world, titles):
    return [{"movie_id": t["id"], "movie_name": t["title"], "custom_bg": "",
             "cover": poster_url(world, t["id"]), "promo_text": "独家首播",
             "description": t["description"], "rating": t["rating"]} for t in titles]


def _page(world, titles, modules_key):
    return {
        "carousel_items": _slides(world, titles[:3]),
        "ads": [{"image": "%s/images/ad.png" % world.entry.url, "link": "https://example.com/"}],
        "ranking_items": [dict(card(world, t), poster=poster_url(world, t["id"]))
                          for t in titles],
        modules_key: [{"module_name": "热门推荐", "sub_name": "大家都在看",
                       "vods": [card(world, t) for t in titles]},
                      {"module_name": "最新上线", "sub_name": "",
                       "vods": [card(world, t) for t in reversed(titles)]}],
    }


def _int_arg(call, name, default):
    try:
        return int(str(call.args.get(name, default)))
    except ValueError:
        return default


def _window(call, items, default_limit):
    limit = max(1, _int_arg(call, "limit", default_limit))
    offset = max(0, _int_arg(call, "offset", 0))
    return items[offset:offset + limit]


@ROUTER.route("GET", "/home")
def home(world, call):
    return ok(_page(world, TITLES, "home_modules"))


@ROUTER.route("GET", "/(movie|tv|anime|variety)-page")
def channel(world, call, name):
    parent = CHANNELS["/%s-page" % name][0]
    titles = [t for t in TITLES if t["parent_id"] == parent]
    return ok(_page(world, titles, "%s_modules" % name))


@ROUTER.route("GET", "/filter")
def filter_list(world, call):
    titles = TITLES
    checks = {"classify": lambda t, v: str(t["parent_id"]) == v,
              "tvclasses": lambda t, v: str(t["classify_id"]) == v,
              "areas": lambda t, v: v in t["areas"],
              "types": lambda t, v: v in t["tags"],
              "tags": lambda t, v: v in t["tags"],
              "years": lambda t, v: str(t["year"]) == v}
    for key, check in checks.items():
        value = str(call.args.get(key, ""))
        if value:
            titles = [t for t in titles if check(t, value)]
    sort_by = call.args.get("sort_by", "update_time")
    if sort_by == "score":
        titles = sorted(titles, key=lambda t: float(t["rating"]), reverse=True)
    elif sort_by == "hits":
        titles = sorted(titles, key=lambda t: t["play"], reverse=True)
    else:
        titles = sorted(titles, key=lambda t: t["year"], reverse=True)
    return ok({"list": [card(world, t) for t in _window(call, titles, 24)],
               "total": len(titles)})


@ROUTER.route("GET", "/filter/options")
def filter_options(world, call):
    return ok({
        "classifys": CLASSIFYS, "tvclasses": TVCLASSES,
        "areas": [{"name": a} for a in ("大陆", "香港", "日本", "美国")],
        "types": [{"name": a} for a in ("科幻", "剧情", "爱情", "冒险")],
        "years": [{"name": str(y)} for y in range(2025, 2019, -1)],
        "tags": [{"name": a} for a in ("悬疑", "奇幻", "美食")],
    })


@ROUTER.route("GET", "/search/(.+)")
def search(world, call, raw_query):
    from urllib.parse import unquote
    query = unquote(raw_query)
    titles = [t for t in TITLES if query.lower() in t["title"].lower()
              or query.lower() in t["title_en"].lower()]
    return ok({"results": [card(world, t) for t in _window(call, titles, 20)],
               "total": len(titles), "query": query})


@ROUTER.route("GET", "/search-hot")
def search_hot(world, call):
    return ok([{"keyword": t["title"]} for t in TITLES[:5]])


@ROUTER.route("GET", "/search-related/(.+)")
def search_related(world, call, raw_query):
    from urllib.parse import unquote
    query = unquote(raw_query)
    related = [t["title"] for t in TITLES if query and query[0] in t["title"]]
    return ok({"related": related[:8], "corrected": []})


def _title_or_404(vid):
    t = BY_ID.get(int(vid))
    return t, (None if t else fail(404, "影片不存在"))


@ROUTER.route("GET", "/movie/([0-9]+)")
def movie(world, call, vid):
    t, err = _title_or_404(vid)
    if err:
        return err
    related = [card(world, o) for o in TITLES if o["parent_id"] == t["parent_id"] and o is not t]
    return ok({"vod_info": detail(world, t), "related": related})


@ROUTER.route("GET", "/movie/([0-9]+)/comments")
def comments(world, call, vid):
    t, err = _title_or_404(vid)
    if err:
        return err
    page = max(1, _int_arg(call, "page", 1))
    size = max(1, _int_arg(call, "pagesize", 20))
    items = world.data.comments.get(t["id"], [])
    return ok({"comments": copy.deepcopy(items[(page - 1) * size:page * size]),
               "total": len(items), "page": page})


@ROUTER.route("POST", "/movie/([0-9]+)/comments")
def post_comment(world, call, vid):
    from .accounts import current_user, is_vip, need_login
    t, err = _title_or_404(vid)
    if err:
        return err
    user = current_user(world, call)
    if user is None:
        return need_login()
    body = call.body if isinstance(call.body, dict) else {}
    content = body.get("content")
    if not isinstance(content, str) or not content.strip():
        return fail(400, "评论内容不能为空")
    cid = world.data.next_comment_id
    world.data.next_comment_id += 1
    item = {"comment_id": cid, "content": content, "author": user["nickname"],
            "author_avatar": user["avatar"], "is_vip": is_vip(user), "source": "windows",
            "create_time": "2025-06-01 10:00:00", "like_count": 0, "dislike_count": 0,
            "replies": []}
    world.data.comments.setdefault(t["id"], []).insert(0, item)
    return ok(item, "评论成功", 201)


@ROUTER.route("POST", "/vods/([0-9]+)/(hits|play)")
def count_view(world, call, vid, what):
    return ok(None)


@ROUTER.route("GET", "/play/([0-9]+)")
def play(world, call, pid):
    from .accounts import current_user, is_vip
    pid = int(pid)
    owner = next((t for t in TITLES for line in t["play_urls"] for ep in line["episodes"]
                  if ep["pid"] == pid), None)
    if owner is None:
        return fail(404, "剧集不存在")
    user = current_user(world, call)
    vip = bool(user and is_vip(user))
    entries = [{"title": "720P", "bitrate": 720, "url": LAVFI, "locked": False, "mtype": "mp4"},
               {"title": "1080P", "bitrate": 1080, "url": LAVFI, "locked": False, "mtype": "mp4"},
               {"title": "4K", "bitrate": 2160, "url": LAVFI if vip else "", "locked": not vip,
                "mtype": "mp4"}]
    wanted = str(call.args.get("q", "1080"))
    current = next((i for i, e in enumerate(entries) if str(e["bitrate"]) == wanted
                    or e["title"].lower() == wanted.lower()), 1)
    return ok({"quality_urls": entries, "current_quality": current, "vod_id": owner["id"]})


@ROUTER.route("GET", "/watch-time/recent")
def recent(world, call):
    from .accounts import current_user, need_login
    user = current_user(world, call)
    if user is None:
        return need_login()
    seen = [(k[1], k[2]) for k in world.data.watch if k[0] == user["id"]]
    return ok([dict(card(world, BY_ID[v]), episode=e) for v, e in seen if v in BY_ID][:12])


@ROUTER.route("GET", "/watch-time")
def watch_position(world, call):
    from .accounts import current_user, need_login
    user = current_user(world, call)
    if user is None:
        return need_login()
    key = (user["id"], _int_arg(call, "vod_id", 0), _int_arg(call, "episode", 1))
    rec = world.data.watch.get(key, {"position": 0, "duration": 0, "update_time": ""})
    return ok(dict(rec))


@ROUTER.route("POST", "/watch-time/update")
def watch_update(world, call):
    from .accounts import current_user, need_login
    user = current_user(world, call)
    if user is None:
        return need_login()
    body = call.body if isinstance(call.body, dict) else {}
    args = dict(call.args, **body)
    try:
        key = (user["id"], int(args.get("vod_id", 0)), max(1, int(args.get("episode", 1))))
        position = int(float(args.get("position", 0)))
        duration = int(float(args.get("duration", 0) or 0))
    except (TypeError, ValueError):
        return fail(400, "参数无效")
    world.data.watch[key] = {"position": position, "duration": duration,
                             "update_time": "2025-06-01 10:00:00"}
    return ok(None)


@ROUTER.route("POST", "/watch-time/batch-progress")
def batch_progress(world, call):
    from .accounts import current_user
    user = current_user(world, call)
    body = call.body if isinstance(call.body, dict) else {}
    out = {}
    for vid in body.get("vod_ids") or []:
        eps = {str(k[2]): {"position": r["position"], "update_time": r["update_time"]}
               for k, r in world.data.watch.items()
               if user and k[0] == user["id"] and k[1] == vid}
        out[str(vid)] = eps
    return ok(out)


@ROUTER.route("GET", "/favorites/check/([0-9]+)")
def favorite_check(world, call, vid):
    return ok({"is_favorite": False})


@ROUTER.route("GET", "/votes/check")
def vote_check(world, call):
    return ok({"vote_type": ""})


@ROUTER.route("GET", "/ratings/vod/([0-9]+)/my-rating")
def my_rating(world, call, vid):
    return ok({"rating": 0})


def poster_png(name, width=120, height=168):
    """A solid-colour PNG whose colour depends on the name."""
    seed = zlib.crc32(name.encode())
    rgb = bytes([64 + seed % 160, 64 + (seed >> 8) % 160, 64 + (seed >> 16) % 160])
    raw = b"".join(b"\x00" + rgb * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                               0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
