// The comments section on a recording canvas, with comments shaped like the
// fake service's "/movie/<id>/comments" reply. The recording canvas measures
// an ASCII character at half the text size and any other at the whole size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/comments_section.h"
#include "native/windows/app/pages/detail_page.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv::canvastest {
namespace {

using namespace colors;

constexpr Color kSunken = 0xff231a16;  // the reply card and input fill

// Both extras are pasted in as raw JSON. A non-empty `more` must begin with a comma, as in
// `,"source":"web"`, and `replies` must be a complete array. The fixed 5 likes and 2 dislikes are
// the base from which the vote test works out its adjusted counts.
std::string commentJson(int id, const std::string& more = "", const std::string& replies = "[]") {
    return R"({"comment_id":)" + std::to_string(id) + R"(,"id":)" + std::to_string(id) +
           R"(,"content":"评论)" + std::to_string(id) + R"(","author":"作者)" + std::to_string(id) +
           R"(","author_avatar":"","like_count":5,"dislike_count":2,"replies":)" + replies + more +
           "}";
}

// A JSON array of the given elements (built by appending: GCC 12 warns
// wrongly about restrict on a literal + string chain).
std::string arrayOf(std::initializer_list<std::string> elements) {
    std::string out("[");
    for (const std::string& e : elements) {
        // A length above 1 means an element already follows the opening bracket. This relies on
        // elements not being empty strings; an empty list gives "[]".
        if (out.size() > 1) out += ',';
        out += e;
    }
    out += ']';
    return out;
}

// A chain of replies under comment `id`: `depth` levels, each the only reply of its parent.
std::string chainJson(int id, int depth) {
    std::string inner = "[]";
    // Works from the deepest reply outwards, wrapping the finished inner array at each step.
    // chainJson(5200, 3) first builds 5203, then puts it inside 5202, that inside 5201, and the
    // last line puts 5201 under 5200. With depth 0 the result is a plain comment without replies.
    for (int d = depth; d >= 1; --d) inner = arrayOf({commentJson(id + d, "", inner)});
    return commentJson(id, "", inner);
}

// A logged-out detail page with a view so tall that everything is drawn. Tests that need a smaller
// view, another width or another cursor call repaint() and paintComments() themselves instead of
// paint().
struct CommentsEnv : PageEnv {
    CommentsEnv() {
        state.route = Route{PageKind::Detail, "", 103};
        painter.viewHeight = 100000;
    }
    void paint() {
        repaint();
        // Set again because repaint() resets the view height. It has to come between the two
        // calls, or cards further down would be measured without being drawn.
        painter.viewHeight = 100000;
        pages::paintComments(painter);
    }
    // A negative total leaves the member out of the reply altogether, which is a different case
    // from a total of 0.
    void setComments(const std::string& list, int total = -1) {
        std::string reply = R"({"comments":)" + list;
        if (total >= 0) reply += R"(,"total":)" + std::to_string(total);
        state.page.data2 = parseJson(reply + "}");
    }
    // Comment cards in drawing order: their fills, each of radius 14 in card
    // or reply colour.
    std::vector<const DrawOp*> cards() const {
        std::vector<const DrawOp*> out = canvas.named("comment card", DrawOp::Kind::FillRoundRect);
        for (const DrawOp* f : out) {
            EXPECT_EQ(f->radius, 14);
            EXPECT_TRUE(f->brush.color == kCard || f->brush.color == kSunken);
        }
        return out;
    }
    // Needs an exact match of all four values and returns the first fill that has it, or null.
    // Expected rectangles must therefore be computed as the layout does, without a tolerance.
    const DrawOp* fillAt(const Rect& r) const {
        for (const DrawOp* f : canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
            if (f->rect == r) return f;
        }
        return nullptr;
    }
};

// The composer card's top: the cursor at 12 and the 46 of the header.
constexpr float kComposer = 64 + 12 + 46;
// The first comment card's content top: the header and composer take 136.
constexpr float kFirstCard = 12 + 136;

TEST(CommentsSection, HeaderCountAndTheSectionTop) {
    struct Case {
        const char* name;
        int total;  // -1: the reply has none
        int kept;
        int listed;
        const char* count;
    };
    // The larger of the kept total and the reply's total is shown, so 9 wins over 5 and 45 over 0.
    // With neither available the listed comments are counted, here 3.
    const Case cases[] = {
        {"the kept total is larger", 5, 9, 2, "9"},
        {"the reply's total", 45, 0, 20, "45"},
        {"only the listed comments", -1, 0, 3, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentsEnv env;
        std::string list = "[";
        for (int i = 0; i < c.listed; ++i) {
            if (i) list += ',';
            list += commentJson(5100 + i);
        }
        env.setComments(list + "]", c.total);
        env.state.page.pageTotal = c.kept;
        env.paint();
        const DrawOp* count = env.canvas.findText(c.count);
        ASSERT_NE(count, nullptr);
        // The title starts 34 in and is 54 wide, and the count follows 2 further on: 34 + 54 + 2 =
        // 90.
        EXPECT_EQ(count->rect.x, 228 + 90);
        EXPECT_EQ(count->rect.y, 64 + 12 + 5);
        EXPECT_TRUE(count->bold);
        ASSERT_NE(env.canvas.findText("评论"), nullptr);
        EXPECT_EQ(env.canvas.findText("评论")->rect, (Rect{228 + 34, 64 + 12, 54, 32}));
    }

    {
        SCOPED_TRACE("a wider font: the title keeps both characters, the pill moves along");
        CommentsEnv env;
        // At the normal width the title measures 2 * 21 = 42 and its box keeps the minimum of 54.
        // Here it measures 63, so the box grows to 63 and the count moves to 34 + 63 + 2 = 99 from
        // the section's left edge.
        env.canvas.wideCharWidth = 1.5f;  // "评论" at 21 px: 63 wide
        env.setComments("[" + commentJson(5100) + "]", 7);
        env.paint();
        ASSERT_NE(env.canvas.findText("评论"), nullptr);
        EXPECT_EQ(env.canvas.findText("评论")->rect, (Rect{228 + 34, 64 + 12, 63, 32}));
        ASSERT_NE(env.canvas.findText("7"), nullptr);
        EXPECT_EQ(env.canvas.findText("7")->rect.x, 228 + 36 + 63);
    }

    struct Top {
        float cursor;
        int32_t want;
    };
    // The stored top lies 8 above the cursor, is not allowed below 0 and loses its fraction: 12
    // gives 4, 5 would give -3 and becomes 0, and 300.7 gives 292.7 and is stored as 292.
    for (Top t : {Top{12, 4}, Top{5, 0}, Top{300.7f, 292}}) {
        SCOPED_TRACE(t.cursor);
        CommentsEnv env;
        env.repaint();
        env.painter.cursorY = t.cursor;
        pages::paintComments(env.painter);
        EXPECT_EQ(env.state.page.commentsTop, t.want);
    }
}

TEST(CommentsSection, PostButtonFollowsTheFieldAndThePost) {
    struct Case {
        const char* name;
        const char* text;
        bool posting;
        bool enabled;
        const char* label;
    };
    // Text counts only after trimming, so three spaces leave the button disabled while " 好看 "
    // enables it. A post under way disables it whatever the field holds, and is the one case that
    // changes the label.
    const Case cases[] = {
        {"an empty field", "", false, false, "发表评论"},
        {"only spaces", "   ", false, false, "发表评论"},
        {"some text", " 好看 ", false, true, "发表评论"},
        {"while posting", "好看", true, false, "发表中…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentsEnv env;
        env.fields[fields::kComment] = c.text;
        env.state.page.commentPosting = c.posting;
        env.paint();
        // Starts 132 before the card's right edge and is 114 wide, which leaves 18 of padding on
        // the right.
        Rect button{228 + 944 - 132, kComposer + 16, 114, 44};
        const HitRegion* post = env.regionWithId(regions::kCommentPost);
        // A disabled button is still painted but records no region, so a click on it has nothing
        // to hit.
        EXPECT_EQ(post != nullptr, c.enabled);
        if (post) {
            EXPECT_EQ(post->rect, button);
            EXPECT_EQ(post->action, Action(ActionKind::PostComment));
        }
        const DrawOp* label = env.canvas.findText(c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->rect, (Rect{button.x + 36, button.y, 74, 44}));
        EXPECT_EQ(label->brush.color, c.enabled ? kWhite : 0xffc6ace8u);
        const DrawOp* fill = env.fillAt(button);
        ASSERT_NE(fill, nullptr);
        // The gradient belongs to the enabled button; the disabled one has a flat fill.
        EXPECT_EQ(fill->brush.kind, c.enabled ? PageBrush::Kind::Linear : PageBrush::Kind::Solid);
    }
}

// Records where the composer places its field.
class PlacedFields : public FieldBackend {
  public:
    FieldHandle mainWindow() override { return this; }
    FieldHandle create(const std::string&, bool, bool, int32_t) override { return &control; }
    void attach(TextField&) override {}
    void destroy(FieldHandle) override {}
    bool isVisible(FieldHandle) override { return true; }
    bool hasFocus(FieldHandle) override { return false; }
    char32_t passwordChar(FieldHandle) override { return 0; }
    void setPasswordChar(FieldHandle, char32_t) override {}
    bool isReadOnly(FieldHandle) override { return false; }
    void setReadOnly(FieldHandle, bool) override {}
    void setCueBanner(FieldHandle, const std::string&) override {}
    bool move(FieldHandle, const PixelRect& r, bool) override {
        placed = r;
        return true;
    }
    void hide(FieldHandle) override {}
    void focus(FieldHandle, bool) override {}
    void focusMainWindow() override {}
    bool mainWindowActive() override { return true; }
    std::string text(FieldHandle) override { return {}; }
    void setText(FieldHandle, const std::string&) override {}
    void* makeBrush(uint32_t) override { return this; }
    void deleteBrush(void*) override {}
    bool keyDown(int32_t) override { return false; }
    void invalidateMainWindow() override {}

    int control = 0;
    PixelRect placed;
};

TEST(CommentsSection, TheCommentFieldIsPlacedOnlyWithoutADialog) {
    struct Case {
        const char* name;
        bool loggedIn;
        ModalKind modal;
        const char* placeholder;  // null: not placed
    };
    const Case cases[] = {
        {"logged in", true, ModalKind::None, "聊聊你对这部影片的看法…"},
        {"logged out", false, ModalKind::None, "登录后发表评论"},
        {"a dialog is open", true, ModalKind::Login, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentsEnv env;
        PlacedFields backend;
        setFieldBackend(&backend);
        if (c.loggedIn) env.login();
        env.state.modal = c.modal;
        env.repaint();
        // Starts a new field frame before painting, so that the used flag checked below tells
        // whether this paint placed the field.
        beginFieldFrame();
        pages::paintComments(env.painter);
        TextField* field = findField(fields::kComment);
        if (c.placeholder) {
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(field->used);
            EXPECT_EQ(field->placeholder, c.placeholder);
            // The input box (70 in, width - 214) inset by 4, the control 10 further in.
            EXPECT_EQ(backend.placed.left, 228 + 70 + 4 + 10);
        } else {
            // Either outcome will do: the field may still be known from an earlier case, and then
            // it must merely not have been used in this frame.
            EXPECT_TRUE(field == nullptr || !field->used);
        }
    }
}

TEST(CommentsSection, RepliesIndentUpToTwoLevels) {
    CommentsEnv env;
    // Cards come out depth first: 5200, its replies 5201, 5202 and 5203, and then 5300 back at the
    // left edge. The third reply level shares the indent of the second.
    env.setComments(arrayOf({chainJson(5200, 3), commentJson(5300)}));
    env.paint();
    auto cards = env.cards();
    ASSERT_EQ(cards.size(), 5u);
    const float xs[] = {228, 228 + 36, 228 + 72, 228 + 72, 228};
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]->rect.x, xs[i]);
        // The width shrinks by as much as the card is indented, so all right edges stay at 228 +
        // 944 = 1172.
        EXPECT_EQ(cards[i]->rect.width, 944 - (xs[i] - 228));
        EXPECT_EQ(cards[i]->brush.color, i == 0 || i == 4 ? kCard : kSunken);
    }
    // Each card follows the one above it 10 lower, replies right under their parent.
    for (std::size_t i = 1; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->rect.y, cards[i - 1]->rect.y + cards[i - 1]->rect.height + 10);
    }
    EXPECT_EQ(cards[0]->rect.y, 64 + kFirstCard);
    // A reply: 14 + 32 + body + 10 + 28 + 14, its text at 14 px after a 32 avatar.
    const DrawOp* body = env.canvas.findText("评论5201");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->size, 14);
    EXPECT_TRUE(body->wrap);
    // From the left: one indent of 36, the reply's padding of 14, the avatar of 32 and a gap of
    // 12, which puts the text at 322.
    EXPECT_EQ(body->rect.x, 228 + 36 + 14 + 32 + 12);
    EXPECT_EQ(env.canvas.ofKind(DrawOp::Kind::Icon).size(), 1u + 3u * 2u)
        << "the logged-out composer's person, and each reply's arc and arrow";
}

// A reply chain far deeper than any page shows: drawn without recursion,
// every card measured, the stack never involved.
struct DeepChain {
    std::vector<JsonValue> levels;  // leaf first, root last

    // Grows from the leaf upwards, so no step has to walk down the chain. The leaf has id 1 and
    // the root has id `depth`. A level's replies array is filled before it is attached, and the
    // level is finished before it is stored.
    explicit DeepChain(int depth) {
        JsonValue node = makeJsonObject();
        setJsonMember(node, "comment_id", makeJsonNumber(1));
        levels.push_back(node);
        for (int d = 1; d < depth; ++d) {
            JsonValue parent = makeJsonObject();
            setJsonMember(parent, "comment_id", makeJsonNumber(1 + d));
            JsonValue replies = makeJsonArray();
            appendJsonElement(replies, node);
            setJsonMember(parent, "replies", replies);
            levels.push_back(parent);
            node = parent;
        }
    }
    // Let go of the root first, so each level is freed on its own (a free
    // from the root down would itself recurse through every level).
    ~DeepChain() {
        // The root is last in the vector, so the reverse walk clears it first. That drops its hold
        // on its child, which is still held by the entry before it, so just one level is freed at
        // each step.
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) *it = JsonValue();
    }
    const JsonValue& root() const { return levels.back(); }
};

TEST(CommentsSection, AReplyChainOfAnyDepthIsDrawnWithoutRecursion) {
    constexpr int kDepth = 100000;
    // Declared before the environment and the JSON holders, so it is destroyed after them, when
    // nothing else refers to its root.
    DeepChain chain(kDepth);
    CommentsEnv env;
    JsonValue list = makeJsonArray();
    appendJsonElement(list, chain.root());
    JsonValue reply = makeJsonObject();
    setJsonMember(reply, "comments", list);
    env.state.page.data2 = reply;
    // Lets go of the local holders, so that from here on the page state and the chain are what
    // keeps the root alive.
    list = JsonValue();
    reply = JsonValue();

    env.repaint();
    env.painter.viewHeight = 2000;  // cards below the view are measured only
    pages::paintComments(env.painter);
    // No content: a top card is 18 + 32 + 10 + 28 + 18 high, a reply 14 + 32 + 10 + 28 + 14.
    float want = kFirstCard + (106 + 10) + static_cast<float>(kDepth - 1) * (98 + 10);
    EXPECT_FLOAT_EQ(env.painter.cursorY, want);
    // About (2000 - 148) / 108, or 17, cards fit in the view. The loose bounds allow for partly
    // visible cards and still fail if the whole chain is drawn.
    EXPECT_GT(env.cards().size(), 10u);
    EXPECT_LT(env.cards().size(), 30u) << "only the cards in view are drawn";
    for (const DrawOp* card : env.cards()) {
        EXPECT_LE(card->rect.x, 228 + 72) << "the indent stops at two levels";
    }
    // Gives up the page's hold before the chain is taken apart, so the level-by-level release
    // meets no other owner of the root.
    env.state.page.data2 = JsonValue();
}

TEST(CommentsSection, TheTwelveDeepChainOfTheFixture) {
    CommentsEnv env;
    env.setComments(arrayOf({chainJson(5200, 12)}), 1);
    env.paint();
    auto cards = env.cards();
    // The comment itself and its twelve replies. The total of 1 in the reply counts top-level
    // comments and must not limit how many cards are drawn.
    ASSERT_EQ(cards.size(), 13u);
    EXPECT_EQ(cards.back()->rect.x, 228 + 72);
    EXPECT_NE(env.canvas.findText("评论5212"), nullptr);
}

TEST(CommentsSection, ClientTags) {
    struct Case {
        const char* source;
        const char* tag;  // null: none
        char16_t glyph;
    };
    // Sources are trimmed and compared without regard to case, as " Windows " and "ANDROID" show.
    // "1" means the same as "web", and "appletv" must get its own tag, not that of "app". An
    // unknown or empty source gets no tag.
    const Case cases[] = {
        {" Windows ", "Windows 客户端", u'\uE7F8'},
        {"1", "网页", u'\uE774'},
        {"web", "网页", u'\uE774'},
        {"MacOS", "Mac 客户端", u'\uE7F8'},
        {"desktop", "电脑客户端", u'\uE7F8'},
        {"ANDROID", "安卓 App", u'\uE8EA'},
        {"iphone", "iOS App", u'\uE8EA'},
        {"ipad", "iPad App", u'\uE8EA'},
        {"app", "App", u'\uE8EA'},
        {"appletv", "电视端", u'\uE7F4'},
        {"linux", nullptr, 0},
        {"", nullptr, 0},
    };
    const std::string allTags[] = {"Windows 客户端", "网页",     "Mac 客户端",
                                   "电脑客户端",     "安卓 App", "iOS App",
                                   "iPad App",       "App",      "电视端"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CommentsEnv env;
        std::string literal;
        // Writes the source as a quoted and escaped JSON string, so it can follow the member name
        // directly.
        writeJsonString(literal, c.source);
        env.setComments(arrayOf({commentJson(7, std::string(R"(,"source":)").append(literal))}));
        env.paint();
        if (c.tag) {
            const DrawOp* tag = env.canvas.findText(c.tag);
            ASSERT_NE(tag, nullptr);
            // The canvas records a text's colour either in color or in its brush; 0 in color means
            // that the brush holds it.
            EXPECT_EQ(tag->color == 0 ? tag->brush.color : tag->color, 0xffffb6c1u);
            bool glyph = false;
            for (const DrawOp* g : env.canvas.ofKind(DrawOp::Kind::Glyph))
                glyph |= g->glyph == c.glyph;
            EXPECT_TRUE(glyph);
        } else {
            // Looks for every known tag, so an unknown source that fell back to any of them would
            // be caught.
            for (const std::string& t : allTags) EXPECT_EQ(env.canvas.findText(t), nullptr) << t;
        }
    }
}

TEST(CommentsSection, NameRowWidths) {
    // A narrow window: text column = 300 - (18 + 40 + 12) - 18 = 212.
    const std::string longName(40, 'n');                       // 15 px bold: 300 + 4 wanted
    const std::string country = "大不列颠及北爱尔兰联合王国";  // 13 characters: 156 + 20
    struct Case {
        const char* name;
        float width;
        std::string more;
        float countryBox;  // the country text's box (country width - 16); 0: no country
        float nameBox;
    };
    // The tag takes 34 plus 24 for its two characters, and a gap of 10, leaving the name 212 - 68
    // = 144. A country gets 0.48 * 212 = 101.76 at most, leaving 212 - 101.76 - 10 = 100.24. In
    // the wide row the text column is 856, so the limit of 140 applies to the country instead of
    // its wanted 176, and the name gets its full 304.
    const Case cases[] = {
        {"a tag leaves less to the name", 300, R"(,"source":"web")", 0, 212 - (34 + 24 + 10)},
        {"no tag: the name takes what is left", 300, "", 0, 212},
        {"the country takes at most 48 % of what is left", 300, R"(,"country":")" + country + "\"",
         0.48f * 212 - 16, 212 - 0.48f * 212 - 10},
        {"and never more than 140", 944, R"(,"country":")" + country + "\"", 140 - 16, 304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentsEnv env;
        env.setComments(R"([{"comment_id":9,"author":")" + longName + R"(","content":"x")" +
                        c.more + "}]");
        env.repaint();
        env.painter.viewHeight = 100000;
        // Set after repaint() and before painting, like the view height, so that the narrow layout
        // applies to this paint.
        env.painter.width = c.width;
        pages::paintComments(env.painter);
        const DrawOp* name = env.canvas.findText(longName);
        ASSERT_NE(name, nullptr);
        EXPECT_FLOAT_EQ(name->rect.width, c.nameBox);
        EXPECT_EQ(name->brush.color, kLight);
        if (c.countryBox > 0) {
            const DrawOp* text = env.canvas.findText(country);
            ASSERT_NE(text, nullptr);
            EXPECT_FLOAT_EQ(text->rect.width, c.countryBox);
        }
    }
}

TEST(CommentsSection, VipAuthorDateAndAvatar) {
    CommentsEnv env;
    env.setComments(R"([{"comment_id":3,"author":"会员戊","is_vip":true,"content":"好",)"
                    R"("create_time":"2020-03-05 12:00:00"}])");
    env.paint();
    // A VIP's name has its own colour in place of the kLight that other authors get.
    EXPECT_EQ(env.canvas.findText("会员戊")->brush.color, 0xff89d8ffu);
    EXPECT_NE(env.canvas.findText("VIP"), nullptr);
    // The expected text comes from the same formatter the page uses, so this checks where the date
    // is placed and not how it is written.
    const DrawOp* date = env.canvas.findText(formatDateTime("2020-03-05 12:00:00"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->align, 2);
    EXPECT_FLOAT_EQ(date->rect.x + date->rect.width, 228 + 944 - 18) << "the text column's end";
    // No avatar address: the initial on the gradient, and the VIP ring.
    Rect avatar{228 + 18, 64 + kFirstCard + 18, 40, 40};
    // The initial is the name's first whole character, which takes three bytes in UTF-8; cutting
    // after one byte would give invalid text.
    const DrawOp* initial = env.canvas.findText("会");
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->rect, avatar);
    EXPECT_EQ(env.fillAt(avatar)->brush.kind, PageBrush::Kind::Linear);
    std::vector<const DrawOp*> rings = env.canvas.named("vip ring");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->color, kGold);
    // Half the avatar's size of 40, so the ring is a circle around it.
    EXPECT_EQ(rings[0]->radius, 20);
}

TEST(CommentsSection, VotePillsCountsAndRegions) {
    CommentsEnv env;
    // An ordinary id, an id of 0 and one so large that twice its value no longer fits a signed
    // 32-bit integer.
    env.setComments(arrayOf({commentJson(5001), commentJson(0), commentJson(2000000000)}));
    env.state.page.commentVotes[5001] = "dislike";
    env.state.page.commentLikeDelta[5001] = -1;
    env.state.page.commentDislikeDelta[5001] = 1;
    env.paint();

    // Each comment owns two neighbouring region ids: twice its id for the dislike and one more for
    // the like, so 10002 and 10003 here.
    const HitRegion* like = env.regionWithId(regions::kCommentVotes[2 * 5001 + 1]);
    const HitRegion* dislike = env.regionWithId(regions::kCommentVotes[2 * 5001]);
    ASSERT_NE(like, nullptr);
    ASSERT_NE(dislike, nullptr);
    EXPECT_EQ(like->action, Action(ActionKind::VoteComment, 5001, 0, "like"));
    EXPECT_EQ(dislike->action, Action(ActionKind::VoteComment, 5001, 0, "dislike"));
    // Liked, then disliked: 5 - 1 likes and 2 + 1 dislikes, the dislike marked.
    EXPECT_EQ(like->rect.width, 42 + 6);
    EXPECT_EQ(dislike->rect.x, like->rect.x + like->rect.width + 8);
    EXPECT_EQ(env.fillAt(like->rect)->brush.color, 0x0effffffu);
    EXPECT_EQ(env.fillAt(dislike->rect)->brush.color, 0x248140ffu);
    bool four = false, three = false;
    for (const DrawOp* t : env.canvas.texts()) {
        // The position is checked as well as the text, because the header's count of three
        // comments is also drawn as "3". A pill's number starts 30 in from its left edge.
        four |= t->text == "4" && t->rect.x == like->rect.x + 30;
        three |= t->text == "3" && t->rect.x == dislike->rect.x + 30;
    }
    EXPECT_TRUE(four);
    EXPECT_TRUE(three);

    auto votes = env.regionsOf(ActionKind::VoteComment);
    // Two pills each for the first and the last comment. The middle one, with id 0, could not be
    // named in a vote request and so adds none.
    EXPECT_EQ(votes.size(), 4u) << "a comment without an id records no vote region";
    for (const HitRegion* v : votes) {
        EXPECT_GE(v->id, regions::kCommentVotes.first);
        EXPECT_LT(v->id, regions::kCommentVotes.end()) << "a large id stays in its range";
    }
    // The first two regions belong to 5001, so the third is the large comment's. Its action keeps
    // the full id although its region id had to be brought into the range.
    EXPECT_EQ(votes[2]->action.arg1, 2000000000);
    // Bringing a large id into the range must keep it odd for a like, or the like and dislike
    // pills could no longer be told apart by their ids.
    EXPECT_EQ(pages::commentVoteRegionId(2000000000, true) % 2, 1);
}

TEST(CommentsSection, EmptyLoadingAndPager) {
    CommentsEnv empty;
    empty.paint();
    const DrawOp* note = empty.canvas.findText("还没有评论，来聊聊你的观后感吧");
    ASSERT_NE(note, nullptr);
    // An empty list takes a block 116 high, with the note 70 below its top.
    EXPECT_EQ(note->rect, (Rect{228, 64 + kFirstCard + 70, 944, 22}));
    EXPECT_EQ(empty.painter.cursorY, kFirstCard + 116);

    CommentsEnv loading;
    loading.state.page.commentsLoading = true;
    loading.paint();
    EXPECT_NE(loading.canvas.findText("加载中…"), nullptr);
    // While loading, the list is empty because nothing has arrived yet, so the invitation to
    // comment would be wrong and gives way to the loading text.
    EXPECT_EQ(loading.canvas.findText("还没有评论，来聊聊你的观后感吧"), nullptr);

    CommentsEnv paged;
    std::string list = "[";
    for (int i = 0; i < 20; ++i) {
        if (i) list += ',';
        list += commentJson(5100 + i);
    }
    // 45 comments at 20 a page make three pages, the last with 5. Page 3 is therefore the end: it
    // can go back but not forward.
    paged.setComments(list + "]", 45);
    paged.state.page.pageNumber = 3;
    paged.paint();
    EXPECT_NE(paged.regionWithId(regions::kPagerPrevious), nullptr);
    EXPECT_EQ(paged.regionWithId(regions::kPagerNext), nullptr) << "page 3 of 45 at 20 a page";
    EXPECT_NE(paged.canvas.findText("3 / 3"), nullptr);
}

TEST(CommentsSection, OutOfViewPartsAreMeasuredButNotDrawn) {
    CommentsEnv env;
    env.fields[fields::kComment] = "好看";
    env.setComments(arrayOf({commentJson(1), commentJson(2)}));
    env.repaint();
    // Painted without paint(), whose huge view height would bring the section back into view. The
    // cursor is moved after repaint(), so the layout starts from 2000.
    env.painter.cursorY = 2000;  // the whole section lies below the view
    pages::paintComments(env.painter);
    EXPECT_TRUE(env.canvas.ops.empty());
    EXPECT_TRUE(env.painter.regions.empty());
    // A body of one 15 px line, which the recording canvas makes 1.25 x 15 high.
    EXPECT_FLOAT_EQ(env.painter.cursorY, 2000 + 136 + 2 * (18 + 32 + 18.75f + 10 + 28 + 18 + 10));
}

TEST(CommentsSection, RegionsAreClippedToTheView) {
    CommentsEnv env;
    env.fields[fields::kComment] = "好看";
    env.setComments(arrayOf({commentJson(5001)}));
    // The visible area begins at 150, which cuts through the post button: it spans 138 to 182 on
    // the canvas.
    env.canvas.clip = Rect{200, 150, 1000, 600};
    env.paint();
    const HitRegion* post = env.regionWithId(regions::kCommentPost);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->rect.y, 150);
    // The region keeps the visible part, 182 - 150 = 32 high, so a click above the clip edge does
    // not reach the button.
    EXPECT_EQ(post->rect.height, kComposer + 16 + 44 - 150);
}

}  // namespace
}  // namespace qv::canvastest
