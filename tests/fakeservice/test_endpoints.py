"""The business endpoints through the real sealed protocol: each one's main path and its main
refusal, as the client's pages, actions and player call them."""

import unittest
from urllib.parse import quote, urlsplit

from test_fakeservice import WorldTestCase, http_call

TESTER = "qv-test-token-1001"
VIP = "qv-test-token-1002"


class EndpointCase(WorldTestCase):
    def setUp(self):
        super().setUp()
        self.client.exchange()

    def call(self, method, path, token=None, query=None, body=None):
        """The envelope of one sealed call; token None sends none."""
        self.client.token = token or ""
        status, env, _ = self.client.call(method, path, query=query, body=body)
        self.assertEqual(status, env["code"] if env["code"] >= 200 else status, env)
        return env

    def data(self, method, path, token=None, query=None, body=None, code=200):
        env = self.call(method, path, token, query, body)
        self.assertEqual(env["code"], code, env)
        return env.get("data")

    def refused(self, method, path, token=None, query=None, body=None, code=400, word=""):
        env = self.call(method, path, token, query, body)
        self.assertEqual(env["code"], code, env)
        self.assertIn(word, env["message"])
        return env

    def service_state(self):
        return self.control.call("GET", "/__control/worlds/%s/state" % self.wid)[1]

    def needs_login(self, method, path, query=None, body=None):
        env = self.refused(method, path, None, query, body, code=401)
        self.assertEqual(env["error"]["type"], "auth_required")


class BrowseTest(EndpointCase):
    def test_home_and_channel_pages(self):
        home = self.data("GET", "/home")
        self.assertTrue(all(s["movie_id"] > 0 and s["movie_name"] for s in home["carousel_items"]))
        self.assertTrue(home["ads"][0]["image"] and home["ads"][0]["link"].startswith("https://"))
        self.assertGreaterEqual(len(home["ranking_items"]), 10)
        self.assertTrue(all(m["vods"] for m in home["home_modules"]))
        for name, parent in (("movie", 1), ("tv", 2), ("anime", 3), ("variety", 4)):
            with self.subTest(name):
                page = self.data("GET", "/%s-page" % name)
                cards = [v for m in page["%s_modules" % name] for v in m["vods"]]
                cards += page["ranking_items"]
                self.assertTrue(cards)
                self.assertEqual({c["parent_id"] for c in cards}, {parent})

    def test_card_fields_and_poster_served(self):
        card = self.data("GET", "/home")["home_modules"][0]["vods"][0]
        for key in ("id", "title", "cover", "rating", "year", "is_vip", "limit_free", "tags",
                    "vod_total", "updated_episodes", "classify_id", "parent_id"):
            self.assertIn(key, card)
        status, headers, png = http_call(card["cover"], "GET", urlsplit(card["cover"]).path)
        self.assertEqual((status, headers["content-type"]), (200, "image/png"))
        self.assertTrue(png.startswith(b"\x89PNG"))

    def test_filter_narrows_sorts_and_pages(self):
        cases = [
            ("films", {"classify": "1"}, 11, lambda c: c["parent_id"] == 1),
            ("series type", {"classify": "2", "tvclasses": "13"}, 4,
             lambda c: c["classify_id"] == 13),
            ("area", {"areas": "日本"}, 6, lambda c: True),
            ("year", {"years": "2024"}, 6, lambda c: c["year"] == 2024),
            ("type", {"types": "音乐"}, 2, lambda c: True),
            ("tag", {"tags": "独播"}, 3, lambda c: "独播" in c["tags"]),
            ("nothing", {"classify": "4", "areas": "英国"}, 0, lambda c: True),
        ]
        for name, params, total, check in cases:
            with self.subTest(name):
                got = self.data("GET", "/filter", query=dict(params, limit="24", offset="0"))
                self.assertEqual(got["total"], total)
                self.assertTrue(all(check(c) for c in got["list"]))
        first = self.data("GET", "/filter", query={"limit": "24", "offset": "0"})
        second = self.data("GET", "/filter", query={"limit": "24", "offset": "24"})
        self.assertEqual((first["total"], len(first["list"]), len(second["list"])), (36, 24, 12))
        self.assertFalse({c["id"] for c in first["list"]} & {c["id"] for c in second["list"]})
        scored = self.data("GET", "/filter", query={"sort_by": "score", "order": "desc"})["list"]
        self.assertEqual([float(c["rating"]) for c in scored],
                         sorted((float(c["rating"]) for c in scored), reverse=True))

    def test_filter_options(self):
        opts = self.data("GET", "/filter/options")
        self.assertEqual([c["name"] for c in opts["classifys"]], ["电影", "电视剧", "动漫", "综艺"])
        labels = [c["name"] for c in opts["tvclasses"]]
        self.assertIn("国产剧", labels)
        self.assertIn("日番", labels)
        self.assertNotIn("动作片", labels)
        for key in ("areas", "types", "years", "tags"):
            self.assertTrue(opts[key] and all(o["name"] for o in opts[key]), key)

    def test_search_query_is_one_segment(self):
        cases = [
            ("title", "星河", [101]),
            ("english, any case", "voyage", [101]),
            ("dot segment stays a query", "..", []),
            ("slash stays a query", "a/b", []),
        ]
        for name, text, ids in cases:
            with self.subTest(name):
                got = self.data("GET", "/search/" + quote(text, safe=""),
                                query={"limit": "20", "offset": "0"})
                self.assertEqual(([c["id"] for c in got["results"]], got["query"]), (ids, text))
        # A literal dot segment is not normalised away either: still the search endpoint.
        self.assertEqual(self.data("GET", "/search/..")["query"], "..")
        self.assertEqual(self.service_state()["searches"], ["星河", "voyage", "..", "a/b", ".."])

    def test_hot_searches_and_suggestions(self):
        hot = self.data("GET", "/search-hot")
        self.assertTrue(all(h["keyword"] for h in hot))
        related = self.data("GET", "/search-related/" + quote("星"))
        self.assertIn("星河远航", related["related"])
        self.assertLessEqual(len(related["related"]), 8)
        self.assertEqual(related["corrected"], [])
        typo = self.data("GET", "/search-related/" + quote("星x航"))
        self.assertIn("星河远航", typo["corrected"])

    def test_detail_lines_and_episodes(self):
        got = self.data("GET", "/movie/102")
        vod = got["vod_info"]
        self.assertEqual((vod["id"], vod["is_vip"], vod["play_rule"]["free_episodes"]),
                         (102, True, 2))
        self.assertEqual([l["line_name"] for l in vod["play_urls"]], ["主线路", ""])
        self.assertEqual([e["num"] for e in vod["play_urls"][0]["episodes"]], list(range(1, 13)))
        for key in ("title", "cover", "poster", "areas", "tags", "director", "actor",
                    "description", "play", "hot_score", "favorite", "like", "dislike"):
            self.assertIn(key, vod)
        self.assertTrue(got["related_vods"])
        self.assertNotIn(102, [c["id"] for c in got["related_vods"]])
        self.assertTrue(got["ads"][0]["image"])
        self.assertEqual(self.data("GET", "/movie/114")["vod_info"]["play_urls"], [])
        self.assertEqual(len(self.data("GET", "/movie/119")["vod_info"]["play_urls"][0]
                             ["episodes"]), 60)
        self.refused("GET", "/movie/999", code=404, word="影片不存在")


class CommentTest(EndpointCase):
    def test_pages_and_reply_tree(self):
        cases = [(1, 20, 5100), (3, 5, 5140)]
        for page, count, first in cases:
            with self.subTest(page=page):
                got = self.data("GET", "/movie/102/comments",
                                query={"page": str(page), "pagesize": "20"})
                self.assertEqual((got["total"], got["page"], len(got["comments"])),
                                 (45, page, count))
                self.assertEqual(got["comments"][0]["comment_id"], first)
        tree = self.data("GET", "/movie/101/comments", query={"page": "1"})["comments"]
        self.assertEqual([r["comment_id"] for r in tree[1]["replies"]], [5003, 5004])
        self.assertEqual(tree[1]["replies"][1]["replies"][0]["content"], "三楼的也对。")
        depth, node = 0, self.data("GET", "/movie/103/comments")["comments"][0]
        while node["replies"]:
            depth, node = depth + 1, node["replies"][0]
        self.assertEqual(depth, 12)
        self.assertEqual(self.data("GET", "/movie/106/comments")["total"], 0)

    def test_post_comment_and_reply(self):
        body = {"vod_id": 106, "content": "  好看  ", "parent": 0, "author": "冒名",
                "avatar": "", "user_id": 1002}
        self.needs_login("POST", "/movie/106/comments", body=body)
        self.refused("POST", "/movie/106/comments", TESTER, body=dict(body, content="  "),
                     word="不能为空")
        posted = self.data("POST", "/movie/106/comments", TESTER, body=body, code=201)
        self.assertEqual((posted["content"], posted["author"], posted["user_id"]),
                         ("好看", "测试用户", 1001))
        reply = self.data("POST", "/movie/106/comments", VIP,
                          body=dict(body, content="同感", parent=posted["comment_id"]), code=201)
        page = self.data("GET", "/movie/106/comments", query={"page": "1", "pagesize": "20"})
        self.assertEqual(page["total"], 1)
        self.assertEqual(page["comments"][0]["replies"][0]["comment_id"], reply["comment_id"])
        self.refused("POST", "/movie/106/comments", TESTER, body=dict(body, parent=123456),
                     code=404)

    def test_comment_votes(self):
        steps = [
            ("POST", "like", 6, 0),
            ("POST", "like", 6, 0),  # the same vote again changes nothing
            ("POST", "dislike", 5, 1),
            ("DELETE", "dislike", 5, 0),
        ]
        for method, kind, likes, dislikes in steps:
            with self.subTest(method=method, kind=kind):
                got = self.data(method, "/comments/5001/" + kind, TESTER,
                                body={} if method == "POST" else None)
                self.assertEqual((got["like_count"], got["dislike_count"]), (likes, dislikes))
        self.refused("DELETE", "/comments/5001/like", TESTER, code=404)
        self.refused("POST", "/comments/424242/like", TESTER, body={}, code=404)
        self.needs_login("POST", "/comments/5001/like", body={})


class PlaybackTest(EndpointCase):
    def play(self, pid, token=None, **query):
        q = {"vid": "0", "nid": "1", "ep": "1", "q": "1080", "user_id": "0"}
        q.update(query)
        return self.data("GET", "/play/%d" % pid, token, query=q)

    def test_play_addresses_per_quality(self):
        port = urlsplit(self.world["entry"]).port
        got = self.play(10111)
        self.assertEqual([e["title"] for e in got["quality_urls"]], ["720P", "1080P", "4K"])
        self.assertEqual([e["bitrate"] for e in got["quality_urls"]], [720, 1080, 2160])
        self.assertEqual(got["current_quality"], 1)
        self.assertEqual(got["quality_urls"][1]["url"],
                         "http://127.0.0.1:%d/media/101/1/1/1080.m3u8" % port)
        cases = [  # name, pid, token, q, current, locked per entry
            ("4K locked without VIP", 10111, TESTER, "4k", 2, [False, False, True]),
            ("4K for VIP", 10111, VIP, "4k", 2, [False, False, False]),
            ("free episode of a VIP series", 102101, None, "1080", 1, [False, False, True]),
            ("paid episode of a VIP series", 102103, TESTER, "1080", 1, [True, True, True]),
            ("paid episode for VIP", 102103, VIP, "720", 0, [False, False, False]),
            ("limited free VIP title", 10511, None, "1080", 1, [False, False, True]),
            ("second line", 102201, None, "2160", 2, [False, False, True]),
        ]
        for name, pid, token, q, current, locked in cases:
            with self.subTest(name):
                got = self.play(pid, token, q=q)
                self.assertEqual(got["current_quality"], current)
                self.assertEqual([e["locked"] for e in got["quality_urls"]], locked)
                self.assertEqual([bool(e["url"]) for e in got["quality_urls"]],
                                 [not x for x in locked])
        self.refused("GET", "/play/1", query={}, code=404)

    def test_node_switch_moves_to_another_host(self):
        first = self.play(10111)["quality_urls"][1]["url"]
        host = urlsplit(first).hostname
        again = self.play(10111, ts=host.encode().hex())["quality_urls"][1]["url"]
        self.assertEqual(urlsplit(again).hostname, "127.0.0.2")
        self.assertEqual(urlsplit(again).path, urlsplit(first).path)
        status, headers, text = http_call(self.world["entry"], "GET", urlsplit(first).path)
        self.assertEqual(status, 200)
        self.assertTrue(text.startswith(b"#EXTM3U"))

    def test_watch_time_cycle(self):
        self.needs_login("GET", "/watch-time", query={"vod_id": "106", "episode": "1"})
        self.assertEqual(self.data("GET", "/watch-time", TESTER,
                                   query={"vod_id": "106", "episode": "1"})["position"], 0)
        self.client.token = TESTER
        status, env, _ = self.client.call("POST", "/watch-time/update?last_position=40",
                                          body={"vod_id": 106, "episode": 1, "position": 95,
                                                "duration": 5400})
        self.assertEqual(env["code"], 200)
        self.refused("POST", "/watch-time/update", TESTER, body={"vod_id": 106, "episode": 1,
                                                                  "position": -3})
        self.refused("POST", "/watch-time/update", TESTER,
                     body={"vod_id": 999, "episode": 1, "position": 3}, code=404)
        pos = self.data("GET", "/watch-time", TESTER, query={"vod_id": "106", "episode": "1"})
        self.assertEqual((pos["position"], pos["duration"]), (95, 5400))
        recent = self.data("GET", "/watch-time/recent", TESTER, query={"limit": "12"})
        self.assertEqual((recent[0]["vod_id"], recent[0]["vod"]["vod_name"]), (106, "深海迷踪"))
        self.assertEqual(len({r["vod_id"] for r in recent}), len(recent))
        report = self.service_state()["watch_reports"][-1]
        self.assertEqual((report["query"], report["body"]["position"]),
                         ({"last_position": "40"}, 95))

    def test_history_batch_progress_and_delete(self):
        hist = self.data("GET", "/watch-time/history", TESTER, query={"page": "1",
                                                                      "per_page": "24"})
        self.assertEqual(hist["total"], 3)
        first = hist["records"][0]
        self.assertEqual((first["vod_id"], first["episode"], first["position"]), (103, 5, 300))
        self.assertEqual(first["vod"]["vod_pic"].rsplit("/", 1)[1], "103.png")
        progress = self.data("POST", "/watch-time/batch-progress", TESTER,
                             body={"vod_ids": [102]})
        self.assertEqual(sorted(progress["102"]), ["2", "3"])
        self.assertEqual(progress["102"]["3"]["position"], 610)
        self.needs_login("POST", "/watch-time/batch-progress", body={"vod_ids": [102]})
        self.data("DELETE", "/watch-time", TESTER, query={"vod_id": "102", "episode": "3"})
        self.refused("DELETE", "/watch-time", TESTER, query={"vod_id": "102", "episode": "3"},
                     code=404)
        hist = self.data("GET", "/watch-time/history", TESTER, query={"page": "1"})
        self.assertEqual([r["vod_id"] for r in hist["records"]], [103, 101])

    def test_counts_and_viewer_heartbeat(self):
        self.data("POST", "/vods/101/hits", body={})
        self.data("POST", "/vods/101/play", body={})
        self.data("POST", "/vods/101/play", body={})
        self.assertEqual(self.service_state()["view_counts"]["101"], {"hits": 1, "play": 2})
        self.assertEqual(self.data("POST", "/vods/101/viewer", body={"sid": "a"})["count"], 1)
        self.assertEqual(self.data("POST", "/vods/101/viewer", body={"sid": "b"})["count"], 2)
        self.assertEqual(self.data("POST", "/vods/101/viewer", body={"sid": "a"})["count"], 2)
        self.control.switches(self.wid, {"other_viewers": 40})
        self.assertEqual(self.data("POST", "/vods/101/viewer", body={"sid": "a"})["count"], 42)
        self.refused("POST", "/vods/101/viewer", body={"sid": ""})
        self.refused("POST", "/vods/999/hits", body={}, code=404)


class MemberTest(EndpointCase):
    def test_favorites(self):
        self.needs_login("GET", "/favorites/check/106")
        self.assertFalse(self.data("GET", "/favorites/check/106", TESTER)["is_favorite"])
        self.data("POST", "/favorites", TESTER, body={"vod_id": 106})
        self.data("POST", "/favorites", TESTER, body={"vod_id": 106})
        self.assertTrue(self.data("GET", "/favorites/check/106", TESTER)["is_favorite"])
        listed = self.data("GET", "/favorites", TESTER, query={"page": "1", "per_page": "24"})
        self.assertEqual(([c["id"] for c in listed["list"]], listed["total"]), ([106, 103, 101], 3))
        self.data("DELETE", "/favorites/106", TESTER)
        self.assertFalse(self.data("GET", "/favorites/check/106", TESTER)["is_favorite"])
        self.refused("POST", "/favorites", TESTER, body={"vod_id": 999}, code=404)

    def test_votes_on_a_title(self):
        query = {"target_type": "vod", "target_id": "106"}
        self.assertEqual(self.data("GET", "/votes/check", TESTER, query=query)["vote_type"], "")
        before = self.data("GET", "/movie/106")["vod_info"]
        voted = self.data("POST", "/votes", TESTER, body={"target_type": "vod", "target_id": 106,
                                                          "vote_type": "like"})
        self.assertEqual(voted["like"], before["like"] + 1)
        self.assertEqual(self.data("GET", "/votes/check", TESTER, query=query)["vote_type"],
                         "like")
        changed = self.data("POST", "/votes", TESTER, body={"target_type": "vod",
                                                            "target_id": 106,
                                                            "vote_type": "dislike"})
        self.assertEqual((changed["like"], changed["dislike"]),
                         (before["like"], before["dislike"] + 1))
        self.data("DELETE", "/votes/106", TESTER, query={"target_type": "vod"})
        self.assertEqual(self.data("GET", "/votes/check", TESTER, query=query)["vote_type"], "")
        self.assertEqual(self.data("GET", "/votes/check", TESTER,
                                   query={"target_type": "vod", "target_id": "103"})["vote_type"],
                         "like")
        self.refused("POST", "/votes", TESTER, body={"target_type": "vod", "target_id": 106,
                                                     "vote_type": "love"})

    def test_ratings(self):
        self.assertEqual(self.data("GET", "/ratings/vod/106/my-rating", TESTER)["rating"], 0)
        for score in (0, 11, 7.5, "8"):
            with self.subTest(score=score):
                self.refused("POST", "/ratings", TESTER, body={"vod_id": 106, "rating": score},
                             word="评分")
        self.data("POST", "/ratings", TESTER, body={"vod_id": 106, "rating": 8,
                                                    "comment": "不错"})
        mine = self.data("GET", "/ratings/vod/106/my-rating", TESTER)
        self.assertEqual((mine["rating"], mine["comment"]), (8, "不错"))
        page = self.data("GET", "/ratings/vod/102", query={"page": "2", "page_size": "20"})
        self.assertEqual((page["total"], len(page["list"])), (25, 5))
        self.data("DELETE", "/ratings/vod/106", TESTER)
        self.refused("DELETE", "/ratings/vod/106", TESTER, code=404)
        self.needs_login("POST", "/ratings", body={"vod_id": 106, "rating": 8})


class SidePanelTest(EndpointCase):
    """What the player's side panel calls, with the switches its tests use."""

    def test_ratings_page_in_twenties_and_a_refused_page(self):
        first = self.data("GET", "/ratings/vod/102", query={"page": "1", "page_size": "20"})
        second = self.data("GET", "/ratings/vod/102", query={"page": "2", "page_size": "20"})
        self.assertEqual((first["total"], len(first["list"]), len(second["list"])), (25, 20, 5))
        self.assertFalse({r["user_id"] for r in first["list"]} & {r["user_id"] for r in
                                                                   second["list"]})
        for key in ("nickname", "username", "avatar", "rating", "comment", "created_at"):
            self.assertIn(key, first["list"][0])
        self.control.switches(self.wid, {"reply": {"status": 503, "seal": True, "times": 1,
                                                   "path": "/app/v1/ratings/vod/102"}})
        self.refused("GET", "/ratings/vod/102", query={"page": "2", "page_size": "20"}, code=503)
        self.assertEqual(len(self.data("GET", "/ratings/vod/102",
                                       query={"page": "2", "page_size": "20"})["list"]), 5)

    def test_own_rating_replaced_and_deleted(self):
        self.data("POST", "/ratings", TESTER, body={"vod_id": 102, "rating": 6, "comment": "一般"})
        self.data("POST", "/ratings", TESTER, body={"vod_id": 102, "rating": 9, "comment": ""})
        mine = self.data("GET", "/ratings/vod/102/my-rating", TESTER)
        self.assertEqual((mine["rating"], mine["comment"]), (9, ""))
        self.assertEqual(self.data("GET", "/ratings/vod/102",
                                   query={"page": "1", "page_size": "20"})["total"], 26)
        self.refused("POST", "/ratings", TESTER, body={"vod_id": 102, "rating": 8,
                                                       "comment": "长" * 201}, word="200")
        self.data("DELETE", "/ratings/vod/102", TESTER)
        self.assertEqual(self.data("GET", "/ratings/vod/102/my-rating", TESTER)["rating"], 0)
        self.needs_login("GET", "/ratings/vod/102/my-rating")
        self.needs_login("DELETE", "/ratings/vod/102")

    def test_many_playlists_to_add_to(self):
        with self.assertRaises(AssertionError):
            self.control.switches(self.wid, {"add_playlists": {"user": 1001, "count": 0}})
        self.control.switches(self.wid, {"add_playlists": {"user": 1001, "count": 9}})
        mine = self.data("GET", "/playlists/my", TESTER, query={"page": "1", "per_page": "20"})
        self.assertEqual(mine["total"], 11)
        made = [p for p in mine["list"] if p["title"].startswith("测试用户的片单")]
        self.assertEqual(len(made), 9)
        pid = made[0]["id"]
        self.assertEqual(self.data("POST", "/playlists/%d/vods" % pid, TESTER,
                                   body={"vod_id": 102})["item_count"], 1)
        self.refused("POST", "/playlists/%d/vods" % pid, TESTER, body={"vod_id": 102}, code=409)
        self.refused("POST", "/playlists/%d/vods" % pid, VIP, body={"vod_id": 102}, code=403)
        # A reset brings the fixtures back.
        self.control.call("POST", "/__control/worlds/%s/reset" % self.wid)
        self.client.exchange()
        self.assertEqual(self.data("GET", "/playlists/my", TESTER,
                                   query={"page": "1", "per_page": "20"})["total"], 2)

    def test_title_members_and_the_download_address(self):
        self.assertEqual(self.data("GET", "/movie/110")["vod_info"]["download_url"],
                         "https://downloads.example.com/vod/110.mp4")
        self.assertNotIn("download_url", self.data("GET", "/movie/102")["vod_info"])
        self.control.switches(self.wid, {"title_members": {
            "102": {"download_url": "file:///C:/Windows/calc.exe", "favorite": -7, "hot_score": "x"}}})
        vod = self.data("GET", "/movie/102")["vod_info"]
        self.assertEqual((vod["download_url"], vod["favorite"], vod["hot_score"]),
                         ("file:///C:/Windows/calc.exe", -7, "x"))
        self.assertEqual(vod["title"], "长夜将明")  # the rest as before
        self.control.switches(self.wid, {"title_members": None})
        self.assertNotIn("download_url", self.data("GET", "/movie/102")["vod_info"])

    def test_favourite_from_the_panel(self):
        self.assertFalse(self.data("GET", "/favorites/check/102", TESTER)["is_favorite"])
        self.assertTrue(self.data("POST", "/favorites", TESTER, body={"vod_id": 102})["is_favorite"])
        self.assertTrue(self.data("GET", "/favorites/check/102", TESTER)["is_favorite"])
        self.assertFalse(self.data("DELETE", "/favorites/102", TESTER)["is_favorite"])
        self.control.switches(self.wid, {"reply": {"status": 500, "seal": True, "times": 1,
                                                   "method": "POST", "path": "/app/v1/favorites"}})
        self.refused("POST", "/favorites", TESTER, body={"vod_id": 102}, code=500)
        self.assertFalse(self.data("GET", "/favorites/check/102", TESTER)["is_favorite"])


class AccountTest(EndpointCase):
    def test_sent_code_shows_in_the_state_and_registers(self):
        self.control.switches(self.wid, {"email_code": "654321"})
        self.data("POST", "/email-verify/send", body={"email": "new@example.com",
                                                      "purpose": "register"})
        sent = self.service_state()["email_codes_sent"]
        self.assertEqual(sent[-1], {"email": "new@example.com", "purpose": "register",
                                    "code": "654321"})
        got = self.data("POST", "/users/register", body={
            "username": "newbie", "email": "new@example.com", "password": "secret123",
            "code": sent[-1]["code"], "register_source": "windows"})
        self.assertEqual(got["username"], "newbie")

    def test_profile_money_coins_and_register_time(self):
        me = self.data("GET", "/users/me", TESTER)
        self.assertEqual((me["balance"], me["coin"], me["is_vip"]), (25.5, 120, False))
        self.assertTrue(me["register_time"])
        self.assertNotIn("password", me)
        self.assertTrue(self.data("GET", "/users/me", VIP)["is_vip"])

    def test_profile_edit_checks(self):
        base = {"nickname": "新名字", "email": "tester@example.com", "qq": "12345",
                "avatar": "https://img.example.com/a.png"}
        cases = [
            ("empty nickname", {"nickname": " "}, 400, "昵称"),
            ("bad e-mail", {"email": "not-mail"}, 400, "邮箱"),
            ("e-mail of another user", {"email": "vip@example.com"}, 409, "邮箱"),
            ("qq with letters", {"qq": "12a"}, 400, "QQ"),
            ("avatar not http", {"avatar": "file:///etc/passwd"}, 400, "头像"),
        ]
        for name, change, code, word in cases:
            with self.subTest(name):
                self.refused("PUT", "/users/me", TESTER, body=dict(base, **change), code=code,
                             word=word)
        got = self.data("PUT", "/users/me", TESTER, body=dict(base, email=""))
        self.assertEqual((got["nickname"], got["email"], got["qq"]),
                         ("新名字", "tester@example.com", "12345"))
        self.needs_login("PUT", "/users/me", body=base)

    def test_account_page_data(self):
        stats = self.data("GET", "/users/me/profile-stats", TESTER)
        self.assertEqual((stats["favorite_count"], stats["request_count"]), (2, 4))
        self.assertEqual(stats["watch_seconds"], 610 + 2650 + 300 + 4200)
        self.assertEqual(stats["watch_hours"], 2)
        acts = self.data("GET", "/users/me/recent-activities", TESTER, query={"limit": "10"})
        self.assertEqual([a["type"] for a in acts], ["watch", "favorite", "rating", "request"])
        self.data("POST", "/ratings", TESTER, body={"vod_id": 104, "rating": 6})
        first = self.data("GET", "/users/me/recent-activities", TESTER)[0]
        self.assertEqual((first["type"], first["vod_id"], first["extra"]), ("rating", 104, "6"))
        self.needs_login("GET", "/users/me/profile-stats")

    def test_richlist_site_and_about(self):
        rich = self.data("GET", "/richlist")
        self.assertEqual([r["rank"] for r in rich], list(range(1, len(rich) + 1)))
        self.assertEqual([r["coin"] for r in rich], sorted((r["coin"] for r in rich),
                                                           reverse=True))
        self.assertEqual(rich[0]["coin"], 1234567)
        amounts = self.data("GET", "/site/info")["site_settings"]["vip_recharge_list"]
        self.assertEqual([a["amount"] for a in amounts], [10, 30, 50, 100, 200, 500])
        self.assertIn("<p>", self.data("GET", "/about")["content"])


class CommerceTest(EndpointCase):
    def test_vip_groups_and_purchase_from_balance(self):
        groups = self.data("GET", "/user-groups")
        self.assertEqual([(g["id"], g["name"]) for g in groups], [(1, "黄金会员"), (2, "钻石会员")])
        self.assertEqual(groups[1]["price_half_year"], "")
        cases = [
            ("no such duration price", {"groupId": 1, "duration": "forever"}, "套餐"),
            ("no such group", {"groupId": 9, "duration": "month"}, "套餐"),
            ("balance short", {"groupId": 1, "duration": "month"}, "余额不足"),
        ]
        for name, body, word in cases:
            with self.subTest(name):
                self.refused("POST", "/users/purchase-vip", TESTER, body=body, word=word)
        self.control.switches(self.wid, {"set_balance": {"user": 1001, "balance": 100}})
        got = self.data("POST", "/users/purchase-vip", TESTER,
                        body={"groupId": 1, "duration": "month"})
        self.assertEqual((got["vipDays"], got["balance"]), (30, 70.0))
        me = self.data("GET", "/users/me", TESTER)
        self.assertEqual((me["is_vip"], me["balance"], me["group_name"]), (True, 70.0, "黄金会员"))
        orders = self.data("GET", "/orders/my", TESTER, query={"page": "1", "per_page": "10"})
        self.assertEqual((orders["list"][0]["type"], orders["list"][0]["status"],
                          orders["list"][0]["amount"]), ("vip", 1, 30.0))
        self.assertEqual(orders["total"], 3)
        self.control.switches(self.wid, {"set_balance": {"user": 1002, "balance": 1288}})
        forever = self.data("POST", "/users/purchase-vip", VIP,
                            body={"groupId": 2, "duration": "forever"})
        self.assertEqual(forever["vipDays"], 36500)
        self.needs_login("POST", "/users/purchase-vip", body={"groupId": 1, "duration": "month"})

    def test_recharge_order_checks(self):
        good = {"amount": 30, "payType": "alipay"}
        cases = [
            ("zero", {"amount": 0}, "充值金额"),
            ("above the limit", {"amount": 50001}, "充值金额"),
            ("fraction", {"amount": 1.5}, "充值金额"),
            ("text", {"amount": "30"}, "充值金额"),
            ("infinite", {"amount": float("inf")}, "充值金额"),
            ("not a number", {"amount": float("nan")}, "充值金额"),
            ("unknown method", {"payType": "card"}, "支付方式"),
            ("unknown plan", {"groupId": 1, "vipDuration": "forever"}, "套餐"),
        ]
        for name, change, word in cases:
            with self.subTest(name):
                self.refused("POST", "/payment/recharge", TESTER, body=dict(good, **change),
                             word=word)
        self.needs_login("POST", "/payment/recharge", body=good)

    def test_recharge_pay_short_then_paid_buys_vip(self):
        order = self.data("POST", "/payment/recharge", TESTER,
                          body={"amount": 25, "payType": "wxpay", "groupId": 2,
                                "vipDuration": "month"})
        link = urlsplit(order["payLink"])
        self.assertEqual((link.scheme, link.hostname), ("https", "pay.example.com"))
        self.assertIn(order["orderId"], link.query)
        query = {"order_id": order["orderId"]}
        self.assertEqual(self.data("POST", "/payment/query", TESTER, body=query)["status"],
                         "pending")
        self.refused("POST", "/payment/query", VIP, body=query, code=404)
        self.refused("POST", "/payment/query", TESTER, body={"order_id": "R0"}, code=404)
        self.control.switches(self.wid, {"pay_order": order["orderId"]})
        paid = self.data("POST", "/payment/query", TESTER, body=query)
        self.assertEqual((paid["status"], paid["trade_status"]), ("paid", "TRADE_SUCCESS"))
        me = self.data("GET", "/users/me", TESTER)
        # 25.50 + 25 recharged, 50 spent on the month of the second group.
        self.assertEqual((me["balance"], me["is_vip"], me["group_name"]), (0.5, True, "钻石会员"))
        status, reply = self.control.call("POST", "/__control/worlds/%s/switches" % self.wid,
                                          {"pay_order": order["orderId"]})
        self.assertEqual(status, 400)  # already paid: nothing pending under that id
        self.assertEqual(self.data("GET", "/users/me", TESTER)["balance"], 0.5)

    def test_pay_link_switch(self):
        cases = [("no link", "", ""),
                 ("plain http", "http://127.0.0.1:9/pay/{order_id}", "http://127.0.0.1:9/pay/R")]
        for name, template, start in cases:
            with self.subTest(name):
                self.control.switches(self.wid, {"pay_link": template})
                order = self.data("POST", "/payment/recharge", TESTER,
                                  body={"amount": 10, "payType": "alipay"})
                self.assertTrue(order["payLink"].startswith(start))
                self.assertEqual(bool(order["payLink"]), bool(template))


class PlaylistTest(EndpointCase):
    def test_lists_and_privacy(self):
        public = self.data("GET", "/playlists", query={"page": "1", "per_page": "24"})
        self.assertNotIn(704, [p["id"] for p in public["list"]])
        self.assertEqual(public["total"], 4)
        first = next(p for p in public["list"] if p["id"] == 701)
        self.assertEqual((first["item_count"], len(first["cover_items"]), first["user_name"]),
                         (4, 4, "会员用户"))
        mine = self.data("GET", "/playlists/my", TESTER, query={"page": "1", "per_page": "24"})
        self.assertEqual(sorted(p["id"] for p in mine["list"]), [703, 704])
        self.refused("GET", "/playlists/704/detail", VIP, code=404)
        detail = self.data("GET", "/playlists/704/detail", TESTER,
                           query={"page": "1", "per_page": "100"})
        self.assertEqual((detail["playlist"]["title"], [c["id"] for c in detail["items"]]),
                         ("私藏片单", [110]))
        self.assertEqual(self.data("GET", "/playlists/701")["id"], 701)
        self.needs_login("GET", "/playlists/my")

    def test_create_like_add_and_delete(self):
        self.refused("POST", "/playlists", TESTER, body={"title": " ", "description": "",
                                                         "is_public": 1}, word="片单名称")
        made = self.data("POST", "/playlists", TESTER,
                         body={"title": " 新片单 ", "description": "d", "is_public": 0},
                         code=201)
        pid = made["id"]
        self.assertEqual((made["title"], made["is_public"], made["item_count"]), ("新片单", 0, 0))
        self.data("POST", "/playlists/%d/vods" % pid, TESTER, body={"vod_id": 101})
        self.refused("POST", "/playlists/%d/vods" % pid, TESTER, body={"vod_id": 101}, code=409)
        self.refused("POST", "/playlists/701/vods", TESTER, body={"vod_id": 101}, code=403)
        for n in (1, 2):
            self.assertEqual(self.data("POST", "/playlists/701/like", TESTER,
                                       body={})["like_count"], 42 + n)
        self.refused("DELETE", "/playlists/701", TESTER, code=403)
        self.data("DELETE", "/playlists/%d" % pid, TESTER)
        self.refused("GET", "/playlists/%d" % pid, TESTER, code=404)
        self.needs_login("POST", "/playlists/701/like", body={})


class RequestTest(EndpointCase):
    def test_lists_filters_and_config(self):
        page1 = self.data("GET", "/requests", query={"page": "1", "per_page": "18",
                                                     "order_by": "create_time", "order": "desc"})
        page2 = self.data("GET", "/requests", query={"page": "2", "per_page": "18",
                                                     "order_by": "create_time", "order": "desc"})
        self.assertEqual((page1["total"], len(page1["list"]), len(page2["list"])), (24, 18, 6))
        times = [r["create_time"] for r in page1["list"] + page2["list"]]
        self.assertEqual(times, sorted(times, reverse=True))
        done = self.data("GET", "/requests", query={"status": "2", "order_by": "upvote_count",
                                                    "order": "desc"})
        self.assertTrue(all(r["status"] == 2 for r in done["list"]))
        votes = [r["upvote_count"] for r in done["list"]]
        self.assertEqual(votes, sorted(votes, reverse=True))
        mine = self.data("GET", "/requests/my", TESTER, query={"page": "1", "per_page": "18"})
        self.assertEqual({r["user_id"] for r in mine["list"]}, {1001})
        self.assertEqual(self.data("GET", "/requests/config")["min_coin_cost"], 3)
        self.refused("GET", "/requests", query={"order_by": "password"}, word="排序")

    def test_file_edit_boost_and_delete(self):
        good = {"title": "新片", "description": "", "year": "2020", "region": "日本",
                "director": "", "actors": "", "coin_cost": 5}
        cases = [
            ("no title", {"title": "  "}, "影片名称"),
            ("no year", {"year": ""}, "年份和地区"),
            ("too few coins", {"coin_cost": 2}, "金币不能少于 3"),
            ("negative coins", {"coin_cost": -5}, "负数"),
            ("more than owned", {"coin_cost": 121}, "金币不足"),
        ]
        for name, change, word in cases:
            with self.subTest(name):
                self.refused("POST", "/requests", TESTER, body=dict(good, **change), word=word)
        made = self.data("POST", "/requests", TESTER, body=good, code=201)
        self.assertEqual((made["status"], made["coin_cost"]), (0, 5))
        self.assertEqual(self.data("GET", "/users/me", TESTER)["coin"], 115)
        rid = {"id": str(made["id"])}
        self.refused("PUT", "/requests?id=%d" % made["id"], VIP, body=good, code=403)
        self.client.token = TESTER
        status, env, _ = self.client.call("PUT", "/requests?id=%d" % made["id"],
                                          body=dict(good, title="改名", coin_cost=100))
        self.assertEqual((env["code"], env["data"]["title"], env["data"]["coin_cost"]),
                         (200, "改名", 5))
        for coins, word in ((1, "至少"), (1000, "金币不足"), ("3", "金币数量")):
            with self.subTest(coins=coins):
                self.refused("POST", "/requests/%d/upvote" % made["id"], TESTER,
                             body={"coin": coins}, word=word)
        boosted = self.data("POST", "/requests/%d/upvote" % made["id"], VIP, body={"coin": 6})
        self.assertEqual((boosted["upvote_count"], boosted["coin"]), (6, 993))
        self.refused("DELETE", "/requests", VIP, query=rid, code=403)
        self.data("DELETE", "/requests", TESTER, query=rid)
        self.refused("DELETE", "/requests", TESTER, query=rid, code=404)
        self.control.switches(self.wid, {"min_coin_cost": 0})
        self.data("POST", "/requests", TESTER, body=dict(good, coin_cost=0), code=201)


class ControlTest(EndpointCase):
    def calls(self, since=0):
        status, reply = self.control.call("GET", "/__control/worlds/%s/calls?since=%d"
                                          % (self.wid, since))
        self.assertEqual(status, 200)
        return reply

    def test_calls_in_arrival_order(self):
        self.data("GET", "/home")
        self.data("POST", "/favorites", TESTER, body={"vod_id": 106})
        self.data("DELETE", "/watch-time", TESTER, query={"vod_id": "101", "episode": "1"})
        self.client.call("PUT", "/requests?id=801", body={"title": "x"})
        got = [(c["method"], c["path"], c["params"], c["body"], c["code"]) for c in self.calls()]
        self.assertEqual(got, [
            ("GET", "/home", {}, None, 200),
            ("POST", "/favorites", {}, {"vod_id": 106}, 200),
            ("DELETE", "/watch-time", {"vod_id": "101", "episode": "1"}, None, 200),
            ("PUT", "/requests", {"id": "801"}, {"title": "x"}, 400),  # no year nor region
        ])
        last = self.calls()[-1]["seq"]
        self.data("GET", "/about")
        self.assertEqual([c["path"] for c in self.calls(last)], ["/about"])

    def test_data_switches(self):
        self.control.switches(self.wid, {"set_vip": {"user": 1001,
                                                     "vip_expire_time": "2098-01-01 00:00:00"},
                                         "set_coins": {"user": 1001, "coin": 7}})
        me = self.data("GET", "/users/me", TESTER)
        self.assertEqual((me["is_vip"], me["coin"]), (True, 7))
        self.control.switches(self.wid, {"set_vip": {"user": 1001, "vip_expire_time": ""}})
        self.assertFalse(self.data("GET", "/users/me", TESTER)["is_vip"])
        self.control.switches(self.wid, {"pay_order": True})  # the fixture's pending order
        self.assertEqual(self.data("GET", "/users/me", TESTER)["balance"], 55.5)
        cases = [
            ("unknown user", {"set_balance": {"user": 42, "balance": 1}}),
            ("negative balance", {"set_balance": {"user": 1001, "balance": -1}}),
            ("no such order", {"pay_order": "R000"}),
            ("vip not a text", {"set_vip": {"user": 1001, "vip_expire_time": 5}}),
        ]
        for name, switches in cases:
            with self.subTest(name):
                status, _ = self.control.call("POST", "/__control/worlds/%s/switches" % self.wid,
                                              switches)
                self.assertEqual(status, 400)

    def test_faults_on_one_endpoint(self):
        self.control.switches(self.wid, {"reply": {
            "status": 400, "message": "充值通道维护中", "seal": True, "times": 1,
            "path": "/app/v1/payment/recharge"}, "delay": {"ms": 20, "path": "/app/v1/play/*"}})
        body = {"amount": 10, "payType": "alipay"}
        status, env, sid = self.client.call("POST", "/payment/recharge", body=body)
        self.assertEqual((status, env["code"], env["message"], sid),
                         (400, 400, "充值通道维护中", self.client.sid))
        self.data("POST", "/payment/recharge", TESTER, body=body)
        self.data("GET", "/play/10111", query={"q": "1080"})
        self.assertEqual([c["faults"] for c in self.calls()], [["reply"], [], ["delay"]])

    def test_state_reset_restores_fixtures(self):
        self.data("POST", "/favorites", TESTER, body={"vod_id": 106})
        self.assertEqual(self.service_state()["favorites"]["1001"], [106, 103, 101])
        self.control.call("POST", "/__control/worlds/%s/reset" % self.wid)
        self.assertEqual(self.service_state()["favorites"]["1001"], [103, 101])


if __name__ == "__main__":
    unittest.main()
