// The whole boundary: the 33 functions exist with C linkage under their names.
#include <gtest/gtest.h>

#include "native/core/qv_core.h"

namespace {

struct Symbol {
    const char* name;
    void (*address)();
};

#define QV_SYMBOL(f) \
    { #f, reinterpret_cast < void (*)()>(&f) }

TEST(Symbols, AllThirtyThreeAreThere) {
    const Symbol symbols[] = {
        QV_SYMBOL(qv_init),
        QV_SYMBOL(qv_bootstrap),
        QV_SYMBOL(qv_online_active),
        QV_SYMBOL(qv_online_stop),
        QV_SYMBOL(qv_request),
        QV_SYMBOL(qv_auth_field_error),
        QV_SYMBOL(qv_login),
        QV_SYMBOL(qv_register),
        QV_SYMBOL(qv_logout),
        QV_SYMBOL(qv_auth),
        QV_SYMBOL(qv_refresh_profile),
        QV_SYMBOL(qv_settings),
        QV_SYMBOL(qv_save_settings),
        QV_SYMBOL(qv_reset_settings),
        QV_SYMBOL(qv_set_domain),
        QV_SYMBOL(qv_env),
        QV_SYMBOL(qv_search_history),
        QV_SYMBOL(qv_add_search_history),
        QV_SYMBOL(qv_clear_search_history),
        QV_SYMBOL(qv_danmaku_ass),
        QV_SYMBOL(qv_danmaku_list),
        QV_SYMBOL(qv_send_danmaku),
        QV_SYMBOL(qv_user_agent),
        QV_SYMBOL(qv_cdn_load),
        QV_SYMBOL(qv_cdn_segment),
        QV_SYMBOL(qv_cdn_failure),
        QV_SYMBOL(qv_cdn_reason),
        QV_SYMBOL(qv_cdn_loaded),
        QV_SYMBOL(qv_cdn_poll),
        QV_SYMBOL(qv_free),
        QV_SYMBOL(qv_update_start),
        QV_SYMBOL(qv_update_status),
        QV_SYMBOL(qv_update_ready),
    };
    EXPECT_EQ(std::size(symbols), 33u);
    for (const auto& s : symbols) {
        SCOPED_TRACE(s.name);
        EXPECT_NE(s.address, nullptr);
    }
}

}  // namespace
