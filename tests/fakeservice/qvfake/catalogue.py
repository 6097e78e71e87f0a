"""Browse and playback endpoints: home and channel pages, filter, search, detail, comments,
play addresses, view counts and the viewer heartbeat.

Titles live in titles.py; each world works on its own copy (ServiceData.titles).
Poster addresses point at /images/<id>.png on the world's entry, which serves a
generated solid-colour PNG; play addresses point at /media/... on loopback
hosts 127.0.0.N (N = CDN node) of the entry's port.
"""

import copy
import struct
import time
import zlib
from urllib.parse import unquote

from .common import (body, current_user, int_arg, int_value, is_vip, login_required, now_text,
                     window)
from .envelope import ROUTER, Reply, fail, ok
from .titles import AREAS, CHANNELS, CLASSES, TAGS, TYPES

# Quality entries of a play reply, lowest first: (title, bitrate code, VIP only).
QUALITIES = [("720P", 720, False), ("1080P", 1080, False), ("4K", 2160, True)]
CDN_NODES = 3
VIEWER_WINDOW = 90  # seconds a viewer's heartbeat keeps it counted


def poster_url(world, vid):
    return "%s/images/%s.png" % (world.entry.url, vid)


def card(world, t):
    keys = ("id", "title", "rating", "year", "is_vip", "limit_free", "tags", "vod_total",
            "updated_episodes", "classify_id", "parent_id", "remark")
    out = {k: copy.deepcopy(t[k]) for k in keys}
    out["cover"] = poster_url(world, t["id"])
    return out


def wrapped(world, t):
    """The "vod" record that history, favourites and playlists embed (service spellings)."""
    return {"id": t["id"], "vod_id": t["id"], "vod_name": t["title"],
            "vod_pic": poster_url(world, t["id"]), "vod_score": t["rating"],
            "vod_year": t["year"], "is_vip": t["is_vip"], "limit_free": t["limit_free"],
            "vod_total": t["vod_total"], "updated_episodes": t["updated_episodes"],
            "classify_id": t["classify_id"], "parent_id": t["parent_id"]}


def detail(world, t):
    out = copy.deepcopy(t)
    out["cover"] = out["poster"] = poster_url(world, t["id"])
    # Members a test gives a title (a download address, counts out of range).
    members = world.switches.setting("title_members", {}).get(str(t["id"]))
    if isinstance(members, dict):
        out.update(copy.deepcopy(members))
    return out


def title_or_404(world, vid):
    t = world.data.by_id.get(int(vid))
    return t, (None if t else fail(404, "影片不存在"))


# --- home and channel pages ---


def _slides(world, titles):
    return [{"movie_id": t["id"], "movie_name": t["title"], "custom_bg": "",
             "cover": poster_url(world, t["id"]), "movie_pic": "",
             "promo_text": "独家首播" if "独播" in t["tags"] else "热播推荐",
             "description": "%s：%s" % (t["title"], t["class_name"]), "rating": t["rating"]}
            for t in titles]


def _ranked(titles):
    return sorted(titles, key=lambda t: (-t["hot_score"], t["id"]))


def _page(world, titles, modules_key, modules):
    ranked = _ranked(titles)
    return {
        "carousel_items": _slides(world, ranked[:5]),
        "ads": [{"image": "%s/images/ad-%s.png" % (world.entry.url, modules_key.split("_")[0]),
                 "link": "https://www.example.com/promo/%s" % modules_key.split("_")[0]}],
        "ranking_items": [dict(card(world, t), poster=poster_url(world, t["id"]))
                          for t in ranked[:12]],
        modules_key: [{"module_name": name, "sub_name": sub,
                       "vods": [card(world, t) for t in chosen]}
                      for name, sub, chosen in modules if chosen],
    }


@ROUTER.route("GET", "/home")
def home(world, call):
    titles = world.data.titles
    modules = [("热门推荐", "大家都在看", _ranked(titles)[:12]),
               ("最新上线", "", sorted(titles, key=lambda t: (-t["year"], t["id"]))[:12])]
    for parent, (_, name) in sorted(CHANNELS.items()):
        modules.append((name, "精选" + name, [t for t in titles if t["parent_id"] == parent][:6]))
    return ok(_page(world, titles, "home_modules", modules))


@ROUTER.route("GET", "/(movie|tv|anime|variety)-page")
def channel(world, call, name):
    parent = next(p for p, (key, _) in CHANNELS.items() if key == name)
    titles = [t for t in world.data.titles if t["parent_id"] == parent]
    modules = [("热门" + CHANNELS[parent][1], "", _ranked(titles)[:12])]
    for cid, (p, cname) in sorted(CLASSES.items()):
        if p == parent:
            modules.append((cname, "", [t for t in titles if t["classify_id"] == cid]))
    return ok(_page(world, titles, "%s_modules" % name, modules))


# --- filter and search ---


def _matches(t, key, value):
    if key == "classify":
        return str(t["parent_id"]) == value
    if key == "tvclasses":
        return str(t["classify_id"]) == value
    if key == "areas":
        return value in t["areas"]
    if key == "types":
        return value in t["types"]
    if key == "tags":
        return value in t["tags"]
    if key == "years":
        return str(t["year"]) == value
    return True


@ROUTER.route("GET", "/filter")
def filter_list(world, call):
    titles = world.data.titles
    for key in ("classify", "tvclasses", "areas", "types", "tags", "years"):
        value = str(call.args.get(key, "") or "")
        if value:
            titles = [t for t in titles if _matches(t, key, value)]
    sort_by = call.args.get("sort_by") or "update_time"
    if sort_by == "score":
        order = sorted(titles, key=lambda t: (-float(t["rating"]), t["id"]))
    elif sort_by == "hits":
        order = sorted(titles, key=lambda t: (-t["play"], t["id"]))
    else:
        order = sorted(titles, key=lambda t: (t["update_time"], t["id"]), reverse=True)
    if call.args.get("order") == "asc":
        order.reverse()
    return ok({"list": [card(world, t) for t in window(call, order, 24)],
               "total": len(order)})


@ROUTER.route("GET", "/filter/options")
def filter_options(world, call):
    return ok({
        "classifys": [{"id": p, "name": name} for p, (_, name) in sorted(CHANNELS.items())],
        "tvclasses": [{"id": cid, "name": name} for cid, (p, name) in sorted(CLASSES.items())
                      if p in (2, 3)],
        "areas": [{"name": a} for a in AREAS],
        "types": [{"name": a} for a in TYPES],
        "years": [{"name": str(y)} for y in range(2025, 2017, -1)],
        "tags": [{"name": a} for a in TAGS],
    })


def _query(raw):
    return unquote(raw, errors="replace")


def _search(world, query):
    q = query.strip().lower()
    if not q:
        return []
    return [t for t in world.data.titles
            if q in t["title"].lower() or (t["title_en"] and q in t["title_en"].lower())
            or q in t["actor"].lower() or q in t["director"].lower()]


@ROUTER.route("GET", "/search/([^/]+)")
def search(world, call, raw_query):
    query = _query(raw_query)
    found = _search(world, query)
    world.data.searches.append(query)
    return ok({"results": [card(world, t) for t in window(call, found, 20)],
               "total": len(found), "query": query})


@ROUTER.route("GET", "/search-hot")
def search_hot(world, call):
    return ok([{"keyword": t["title"]} for t in _ranked(world.data.titles)[:10]])


@ROUTER.route("GET", "/search-related/([^/]+)")
def search_related(world, call, raw_query):
    query = _query(raw_query).strip()
    related = [t["title"] for t in world.data.titles if query and query[0] in t["title"]]
    corrected = []
    if query and not _search(world, query):
        # A typo-like query: offer the titles sharing its last character.
        corrected = [t["title"] for t in world.data.titles if query[-1] in t["title"]][:2]
    return ok({"related": related[:8], "corrected": corrected})


# --- detail and comments ---


@ROUTER.route("GET", "/movie/([0-9]+)")
def movie(world, call, vid):
    t, err = title_or_404(world, vid)
    if err:
        return err
    related = [card(world, o) for o in world.data.titles
               if o["parent_id"] == t["parent_id"] and o is not t][:12]
    return ok({"vod_info": detail(world, t), "related_vods": related,
               "ads": [{"image": "%s/images/ad-detail.png" % world.entry.url,
                        "link": "https://www.example.com/promo/detail"}]})


@ROUTER.route("GET", "/movie/([0-9]+)/comments")
def comments(world, call, vid):
    t, err = title_or_404(world, vid)
    if err:
        return err
    page = max(1, int_arg(call, "page", 1))
    size = min(100, max(1, int_arg(call, "pagesize", 20)))
    items = world.data.comments.get(t["id"], [])
    return ok({"comments": copy.deepcopy(items[(page - 1) * size:page * size]),
               "total": len(items), "page": page, "pagesize": size})


@ROUTER.route("POST", "/movie/([0-9]+)/comments")
@login_required
def post_comment(world, call, user, vid):
    t, err = title_or_404(world, vid)
    if err:
        return err
    b = body(call)
    content = b.get("content")
    if not isinstance(content, str) or not content.strip():
        return fail(400, "评论内容不能为空")
    if len(content) > 1000:
        return fail(400, "评论内容不能超过 1000 字")
    parent_id = int_value(b.get("parent"), 0) or 0
    parent = None
    if parent_id:
        parent = world.data.comment_index.get(parent_id)
        if parent is None:
            return fail(404, "回复的评论不存在")
    cid = world.data.next_comment_id
    world.data.next_comment_id += 1
    # The author comes from the login, never from the body's "author" or "user_id".
    item = {"comment_id": cid, "id": cid, "content": content.strip(),
            "author": user["nickname"] or user["username"], "nickname": user["nickname"],
            "username": user["username"], "author_avatar": user["avatar"],
            "is_vip": is_vip(user), "source": "windows", "country": "",
            "user_id": user["id"], "create_time": now_text(), "like_count": 0,
            "dislike_count": 0, "parent_id": parent_id, "replies": []}
    if parent is not None:
        parent["replies"].append(item)
    else:
        world.data.comments.setdefault(t["id"], []).insert(0, item)
    world.data.comment_index[cid] = item
    world.data.activity(user, "comment", t)
    return ok(copy.deepcopy(item), "评论成功", 201)


def _comment_counts(c, vote):
    return {"comment_id": c["comment_id"], "like_count": c["like_count"],
            "dislike_count": c["dislike_count"], "vote": vote}


@ROUTER.route("POST", "/comments/([0-9]+)/(like|dislike)")
@login_required
def vote_comment(world, call, user, cid, kind):
    c = world.data.comment_index.get(int(cid))
    if c is None:
        return fail(404, "评论不存在")
    key = (user["id"], c["comment_id"])
    before = world.data.comment_votes.get(key, "")
    if before != kind:  # voting the same way again changes nothing
        if before:
            c[before + "_count"] = max(0, c[before + "_count"] - 1)
        c[kind + "_count"] += 1
        world.data.comment_votes[key] = kind
    return ok(_comment_counts(c, kind))


@ROUTER.route("DELETE", "/comments/([0-9]+)/(like|dislike)")
@login_required
def unvote_comment(world, call, user, cid, kind):
    c = world.data.comment_index.get(int(cid))
    if c is None:
        return fail(404, "评论不存在")
    key = (user["id"], c["comment_id"])
    if world.data.comment_votes.get(key, "") != kind:
        return fail(404, "尚未投票")
    c[kind + "_count"] = max(0, c[kind + "_count"] - 1)
    del world.data.comment_votes[key]
    return ok(_comment_counts(c, ""))


# --- counts and the viewer heartbeat ---


@ROUTER.route("POST", "/vods/([0-9]+)/(hits|play)")
def count_view(world, call, vid, what):
    t, err = title_or_404(world, vid)
    if err:
        return err
    counts = world.data.view_counts.setdefault(t["id"], {"hits": 0, "play": 0})
    counts[what] += 1
    if what == "play":
        t["play"] += 1
    return ok({"vod_id": t["id"], what: counts[what]})


@ROUTER.route("POST", "/vods/([0-9]+)/viewer")
def viewer(world, call, vid):
    t, err = title_or_404(world, vid)
    if err:
        return err
    sid = body(call).get("sid")
    if not isinstance(sid, str) or not sid.strip() or len(sid) > 128:
        return fail(400, "观看标识无效")
    now = time.monotonic()
    seen = world.data.viewers.setdefault(t["id"], {})
    seen[sid] = now
    for other in [s for s, at in seen.items() if now - at > VIEWER_WINDOW]:
        del seen[other]
    world.data.heartbeats.append({"vod_id": t["id"], "sid": sid})
    others = int(world.switches.setting("other_viewers", 0))
    return ok({"vod_id": t["id"], "count": len(seen) + others})


# --- play addresses ---


def _find_episode(world, pid):
    for t in world.data.titles:
        for line in t["play_urls"]:
            for ep in line["episodes"]:
                if ep["pid"] == pid:
                    return t, line, ep
    return None, None, None


def _node_host(n):
    return "127.0.0.%d" % n


def _avoided_node(ts):
    """The node index whose host name the client asks to avoid (hex of the host), or 0."""
    try:
        host = bytes.fromhex(ts).decode("ascii")
    except (ValueError, UnicodeDecodeError):
        return 0
    for n in range(1, CDN_NODES + 1):
        if host == _node_host(n):
            return n
    return 0


def _wanted_quality(value):
    text = str(value or "").strip().lower()
    if text in ("4k", "2160", "2160000", "2160p"):
        return 2160
    digits = text.rstrip("p")
    return int(digits) if digits.isdigit() else 1080


@ROUTER.route("GET", "/play/([0-9]+)")
def play(world, call, pid):
    t, line, ep = _find_episode(world, int(pid))
    if t is None:
        return fail(404, "剧集不存在")
    user = current_user(world, call)
    vip = bool(user and is_vip(user))
    # The service enforces the same gate as the client: a VIP title plays only its free
    # episodes for others, unless it is limited free.
    free = int_value(t["play_rule"].get("free_episodes"), 0) or 0
    gated = t["is_vip"] and not t["limit_free"] and not vip and ep["num"] > free
    node = 1
    avoid = _avoided_node(str(call.args.get("ts", "")))
    if avoid:
        node = avoid % CDN_NODES + 1
    port = world.entry.port
    entries = []
    for title, bitrate, vip_only in QUALITIES:
        locked = gated or (vip_only and not vip)
        url = "" if locked else "http://%s:%d/media/%d/%d/%d/%d.m3u8" % (
            _node_host(node), port, t["id"], line["line"], ep["num"], bitrate)
        entries.append({"title": title, "bitrate": bitrate, "url": url, "locked": locked,
                        "mtype": "hls"})
    wanted = _wanted_quality(call.args.get("q"))
    current = next((i for i, e in enumerate(entries) if e["bitrate"] == wanted), 1)
    world.data.play_requests.append({"pid": ep["pid"], "vod_id": t["id"], "q": wanted,
                                     "node": node, "user_id": user["id"] if user else 0})
    return ok({"quality_urls": entries, "current_quality": current, "vod_id": t["id"],
               "episode": ep["num"], "node": _node_host(node)})


def media_playlist():
    """A small HLS playlist for /media/<vod>/<line>/<episode>/<quality>.m3u8 addresses; its
    segments are named relative to it (the fake serves no segments)."""
    lines = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:10",
             "#EXT-X-MEDIA-SEQUENCE:0"]
    for n in range(3):
        lines += ["#EXTINF:10.0,", "seg%d.ts" % n]
    lines.append("#EXT-X-ENDLIST")
    return Reply(200, ("\n".join(lines) + "\n").encode(), "application/vnd.apple.mpegurl")


# --- generated images ---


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
