"""The fixture catalogue: titles with lines and episodes, comments, ratings and danmaku.

Thirty-six titles over the four channels (films 1, series 2, anime 3, variety
4). Ids 101 to 106 keep the facts other tests rely on (101 one episode with
danmaku on 101.1, 102 a VIP series with 2 free episodes, 105 VIP but limited
free); 104's first two episodes have danmaku of every kind; 114 has no play line at all, 119 has 60 episodes (two episode ranges).
"""

import copy

# parent id -> (channel key, display name)
CHANNELS = {1: ("movie", "电影"), 2: ("tv", "电视剧"), 3: ("anime", "动漫"), 4: ("variety", "综艺")}
# classify id -> (parent id, display name). The anime classes carry the labels the
# filter bar groups under anime ("日番", "国漫", "美漫").
CLASSES = {
    6: (1, "动作片"), 7: (1, "爱情片"), 8: (1, "科幻片"), 9: (1, "剧情片"),
    13: (2, "国产剧"), 14: (2, "港台剧"), 15: (2, "日韩剧"), 16: (2, "欧美剧"),
    31: (3, "日番"), 32: (3, "国漫"), 33: (3, "美漫"),
    41: (4, "真人秀"), 42: (4, "脱口秀"), 43: (4, "音乐"),
}
AREAS = ("大陆", "香港", "台湾", "日本", "韩国", "美国", "英国")
TYPES = ("剧情", "喜剧", "动作", "爱情", "科幻", "悬疑", "冒险", "奇幻", "惊悚", "美食", "真人秀",
         "音乐", "热血", "治愈")
TAGS = ("独播", "高分", "热播", "经典", "新片", "口碑")

# id, title, English title, classify, year, areas, types, tags, rating, episodes, extra
_ROWS = [
    (101, "星河远航", "Voyage of Stars", 6, 2024, ["大陆"], ["科幻", "冒险"], ["高分"], "8.6", 1,
     {"duration": "128分钟"}),
    (102, "长夜将明", "", 13, 2023, ["大陆"], ["剧情", "悬疑"], ["独播", "热播"], "8.1", 12,
     {"is_vip": True, "updated_episodes": 8,
      "play_rule": {"free_episodes": 2, "vip_quality": []}}),
    (103, "风之旅人", "Wind Traveller", 31, 2022, ["日本"], ["冒险", "奇幻"], ["经典"], "9.0", 24, {}),
    (104, "欢乐厨房", "", 41, 2025, ["大陆"], ["美食", "真人秀"], ["热播"], "7.2", 6, {}),
    (105, "雨后的城市", "City After Rain", 7, 2021, ["香港"], ["爱情"], ["口碑"], "7.8", 1,
     {"is_vip": True, "limit_free": True}),
    (106, "深海迷踪", "Deep Sea", 6, 2020, ["美国"], ["科幻", "惊悚"], [], "0", 1, {}),
    (107, "破晓行动", "Operation Dawn", 6, 2025, ["大陆"], ["动作"], ["新片", "热播"], "7.6", 1,
     {"duration": "116分钟"}),
    (108, "午夜列车", "Midnight Train", 9, 2019, ["韩国"], ["悬疑", "惊悚"], ["口碑"], "8.3", 1,
     {"is_vip": True}),
    (109, "山海之约", "", 7, 2023, ["台湾"], ["爱情", "剧情"], [], "6.9", 1, {}),
    (110, "最后一封信", "The Last Letter", 9, 2018, ["英国"], ["剧情"], ["经典", "高分"], "8.8", 1,
     {"download_url": "https://downloads.example.com/vod/110.mp4"}),
    (111, "机械黎明", "Mechanical Dawn", 8, 2024, ["美国"], ["科幻", "动作"], ["新片"], "7.1", 1,
     {"is_vip": True, "play_rule": {"free_episodes": 0, "vip_quality": ["4K", "1080P"]}}),
    (112, "夏日回声", "", 7, 2022, ["日本"], ["爱情", "治愈"], [], "7.4", 1, {}),
    (113, "迷雾侦探", "Fog Detective", 9, 2021, ["香港"], ["悬疑"], ["口碑"], "7.9", 1, {}),
    (114, "归途万里", "", 9, 2025, ["大陆"], ["剧情"], ["新片"], "0", 0,
     {"remark": "即将上线"}),
    (115, "锦绣长街", "", 13, 2024, ["大陆"], ["剧情", "爱情"], ["热播", "独播"], "8.0", 36,
     {"updated_episodes": 30}),
    (116, "港湾往事", "Harbour Days", 14, 2020, ["香港"], ["剧情"], ["经典"], "8.4", 20, {}),
    (117, "首尔恋曲", "Seoul Serenade", 15, 2023, ["韩国"], ["爱情", "喜剧"], [], "7.7", 16,
     {"is_vip": True, "play_rule": {"free_episodes": 4, "vip_quality": ["4K"]}}),
    (118, "黑石镇", "Blackstone", 16, 2022, ["美国"], ["悬疑", "惊悚"], ["高分"], "8.9", 10,
     {"title_sub": "黑石镇疑案"}),
    (119, "大宅门后", "", 13, 2019, ["大陆"], ["剧情"], ["经典"], "8.2", 60, {}),
    (120, "刑警本色", "", 14, 2021, ["台湾"], ["动作", "悬疑"], [], "7.3", 24,
     {"limit_free": True}),
    (121, "医者仁心录", "", 13, 2025, ["大陆"], ["剧情"], ["新片"], "7.0", 40,
     {"updated_episodes": 12, "remark": "更新至12集"}),
    (122, "纽约地下", "Underground NY", 16, 2024, ["美国"], ["动作", "惊悚"], ["热播"], "8.5", 8,
     {"is_vip": True, "play_rule": {"free_episodes": 1, "vip_quality": ["4K"]}}),
    (123, "春日便当", "Spring Bento", 15, 2020, ["日本"], ["治愈", "美食"], [], "8.0", 12, {}),
    (124, "灵剑少年", "", 32, 2023, ["大陆"], ["热血", "奇幻"], ["热播"], "7.5", 26, {}),
    (125, "星之守护者", "Star Guardians", 31, 2021, ["日本"], ["奇幻", "冒险"], ["高分"], "8.7", 13,
     {}),
    (126, "机甲战线", "Mecha Front", 31, 2024, ["日本"], ["科幻", "热血"], ["新片"], "7.8", 12,
     {"is_vip": True, "play_rule": {"free_episodes": 3, "vip_quality": ["4K"]}}),
    (127, "山海妖录", "", 32, 2022, ["大陆"], ["奇幻"], ["独播"], "7.9", 20, {}),
    (128, "太空猫", "Space Cat", 33, 2019, ["美国"], ["喜剧", "冒险"], [], "7.2", 10, {}),
    (129, "魔法学院物语", "", 31, 2020, ["日本"], ["奇幻", "治愈"], ["经典"], "8.1", 24, {}),
    (130, "龙城传说", "", 32, 2025, ["大陆"], ["热血", "动作"], ["新片"], "6.8", 16,
     {"updated_episodes": 6}),
    (131, "周末去哪儿", "", 41, 2024, ["大陆"], ["真人秀"], ["热播"], "7.0", 10, {}),
    (132, "笑谈今夜", "", 42, 2023, ["大陆"], ["喜剧"], ["口碑"], "8.2", 12, {}),
    (133, "歌手之夜", "", 43, 2022, ["大陆"], ["音乐"], ["经典"], "8.6", 8,
     {"is_vip": True, "play_rule": {"free_episodes": 2, "vip_quality": []}}),
    (134, "极限挑战营", "", 41, 2021, ["大陆"], ["真人秀", "冒险"], [], "7.4", 12, {}),
    (135, "说吧朋友", "", 42, 2025, ["台湾"], ["喜剧"], ["新片"], "6.5", 6, {}),
    (136, "音乐旅行家", "Music Traveller", 43, 2020, ["韩国"], ["音乐", "治愈"], [], "7.7", 8, {}),
]

# 101 and 102 keep their old seeds of the page statistics.
_STATS = {101: (12000, 356, 20, 88, 3), 102: (98000, 1520, 310, 640, 21)}


def _episodes(vid, line, count):
    out = []
    for n in range(1, count + 1):
        pid = vid * 100 + line * 10 + n if count < 10 else vid * 1000 + line * 100 + n
        out.append({"pid": pid, "name": "第%02d集" % n if count > 1 else "正片", "num": n})
    return out


def _lines(vid, count):
    if count == 0:
        return []
    lines = [{"line": 1, "line_name": "主线路", "episodes": _episodes(vid, 1, count)},
             {"line": 2, "line_name": "", "episodes": _episodes(vid, 2, count)}]
    if vid % 5 == 0:  # some titles have a single line
        lines = lines[:1]
    return lines


def _title(row):
    vid, title, title_en, classify, year, areas, types, tags, rating, episodes, extra = row
    parent = CLASSES[classify][0]
    play, hot, fav, like, dislike = _STATS.get(
        vid, (vid * 731 % 90000 + 500, vid * 37 % 2000 + 50, vid * 13 % 400, vid * 7 % 900,
              vid % 40))
    rec = {
        "id": vid, "title": title, "title_en": title_en, "title_sub": "", "year": year,
        "areas": list(areas), "types": list(types), "tags": list(types) + list(tags),
        "rating": rating, "is_vip": False, "limit_free": False, "vod_total": episodes,
        "updated_episodes": episodes, "classify_id": classify, "parent_id": parent,
        "class_name": CLASSES[classify][1], "duration": "", "remark": "",
        "director": "导演%s" % "甲乙丙丁戊"[vid % 5], "actor": "演员%s 演员%s" % (
            "子丑寅卯辰巳"[vid % 6], "午未申酉戌亥"[vid % 6]),
        "writer": "编剧%s" % "东南西北"[vid % 4], "langs": "国语" if areas[0] in (
            "大陆", "台湾") else ("粤语" if areas[0] == "香港" else "原声"),
        "pubdate": "%d-0%d-1%d" % (year, vid % 9 + 1, vid % 10),
        "description": "<p>%s：一个用于测试的简介。</p><p>第二段介绍剧情的走向与人物。</p>" % title,
        "play": play, "hot_score": hot, "favorite": fav, "like": like, "dislike": dislike,
        "play_rule": {"free_episodes": 0, "vip_quality": ["4K"]},
        "play_urls": _lines(vid, episodes),
        "update_time": "%d-%02d-%02d 20:00:00" % (year, vid % 12 + 1, vid % 27 + 1),
    }
    rec.update({k: copy.deepcopy(v) for k, v in extra.items()})
    return rec


TITLES = [_title(r) for r in _ROWS]
# 101 keeps the plain description older checks read.
TITLES[0]["description"] = "星河远航：一个用于测试的简介。"

# Comment trees. Ids are unique over the whole catalogue.
_AUTHORS = [("观众甲", False, "web", "中国"), ("观众乙", True, "windows", "中国"),
            ("影迷丙", False, "android", "美国"), ("路人丁", False, "ios", ""),
            ("会员戊", True, "tv", "日本")]


def _comment(cid, text, n, replies=(), likes=0, dislikes=0):
    name, vip, source, country = _AUTHORS[n % len(_AUTHORS)]
    return {"comment_id": cid, "id": cid, "content": text, "author": name, "nickname": name,
            "username": "user%d" % (n % len(_AUTHORS) + 1), "author_avatar": "",
            "is_vip": vip, "source": source, "country": country, "user_id": 3000 + n % 5,
            "create_time": "2025-03-%02d %02d:%02d:00" % (n % 28 + 1, n % 24, n % 60),
            "like_count": likes, "dislike_count": dislikes, "parent_id": 0,
            "replies": list(replies)}


def _comments():
    out = {
        101: [_comment(5001, "特效很棒！", 0, likes=5),
              _comment(5002, "结局有点仓促。", 1,
                       [_comment(5003, "我倒觉得刚好。", 2, likes=1),
                        _comment(5004, "同意楼上。", 3,
                                 [_comment(5005, "三楼的也对。", 4)])],
                       likes=2, dislikes=1)],
    }
    # 102: 45 comments, three pages of 20.
    out[102] = [_comment(5100 + i, "第%d条评论" % (i + 1), i, likes=i % 7, dislikes=i % 3)
                for i in range(45)]
    # 103: a reply chain twelve deep under one comment.
    chain = _comment(5212, "第12层回复", 12)
    for depth in range(11, 0, -1):
        chain = _comment(5200 + depth, "第%d层回复" % depth, depth, [chain])
    out[103] = [_comment(5200, "这部动画值得一看。", 0, [chain], likes=9)]
    for parent_list in out.values():
        for c in parent_list:
            _mark_parents(c)
    return out


def _mark_parents(comment):
    for r in comment["replies"]:
        r["parent_id"] = comment["comment_id"]
        _mark_parents(r)


FIXTURE_COMMENTS = _comments()

_SCROLLING = ("前方高能", "哈哈哈哈哈", "这集太好看了", "good game", "弹幕护体", "名场面打卡",
              "第一次看，好激动", "BGM 是什么？", "泪目了", "233333", "太真实了", "火钳刘明")
# Marker colours the smoke flow finds on screen: none of them is a colour
# of the fake mpv's test picture.
MARK_SCROLL, MARK_TOP, MARK_BOTTOM = "#FF8000", "#80C0FF", "#FF80C0"


def _danmaku_104_1():
    """Episode 1 of 104: a comment every 0.9 s, fixed ones at the top and
    bottom, gradients, a long one and, at 40 s, a burst of 600 in one second."""
    out = [{"text": _SCROLLING[n % len(_SCROLLING)], "time": round(0.5 + 0.9 * n, 2), "mode": 0,
            "color": ("#FFFFFF", "#FFE066", 16777215, "rgb(120, 220, 255)")[n % 4]}
           for n in range(140)]
    out += [
        {"text": "橙色标记", "time": 4.0, "mode": 0, "color": MARK_SCROLL},
        {"text": "顶部固定弹幕", "time": 3.0, "mode": 1, "color": MARK_TOP},
        {"text": "底部固定弹幕", "time": 3.5, "mode": 2, "color": MARK_BOTTOM},
        {"text": "渐变色弹幕", "time": 6.2, "mode": 0,
         "color": "linear-gradient(90deg, #ff0000, #ff7f00)"},
        {"content": "另一种渐变", "time": 7.4, "type": 0,
         "color": "linear-gradient(to right, rgb(168,237,234), #fed6e3)"},
        {"text": "很长的弹幕" + "一二三四五六七八九十" * 15, "time": 8.5, "mode": 0,
         "color": "#FFFFFF"},
        {"text": "顶部第二条", "time": 12, "mode": 1, "color": "#FFFFFF"},
        {"text": "底部第二条", "time": 12.5, "mode": 2, "color": "0x66FF66"},
    ]
    out += [{"text": "刷屏%03d" % n, "time": 40 + n / 600.0, "mode": n % 3, "color": "#FFFFFF"}
            for n in range(600)]
    return out


FIXTURE_DANMAKU = {
    "101.1": [{"text": "前方高能", "time": 1.5, "mode": 0, "color": "#FFFFFF"},
              {"text": "顶部弹幕", "time": 3, "mode": 1, "color": 16711680},
              {"content": "底部弹幕", "time": "4.5", "type": 2, "color": "rgb(0,255,0)"}],
    "104.1": _danmaku_104_1(),
    "104.2": [{"text": "第二集开始", "time": 1, "mode": 1, "color": "#FFFFFF"},
              {"text": "继续追", "time": 2, "mode": 0, "color": "#FFE066"}],
}

# Ratings by other members: vod id -> list of {user_id, nickname, ...}.
FIXTURE_RATINGS = {
    101: [{"user_id": 3001, "nickname": "影迷甲", "username": "fan1", "avatar": "", "rating": 9,
           "comment": "画面震撼", "created_at": "2025-02-01 10:00:00"},
          {"user_id": 3002, "nickname": "", "username": "", "avatar": "", "rating": 7,
           "comment": "", "created_at": "2025-02-03 21:15:00"}],
    102: [{"user_id": 3000 + i, "nickname": "评分用户%d" % i, "username": "rater%d" % i,
           "avatar": "", "rating": 6 + i % 5, "comment": "第%d条短评" % i,
           "created_at": "2025-01-%02d 12:00:00" % (i + 1)} for i in range(25)],
}
