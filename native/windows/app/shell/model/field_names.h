// The names of the main window's edit fields: the keys of the field registry
// (canvas/framework/text_fields.h) and of the field-text seam, the one
// spelling that painters, handlers and tests use. The fields of one dialog
// share a prefix ("login_", "pw_", "req_"), and a few rules go by it.
#pragma once

#include <string_view>

namespace qv::fields {

// clang-format off
#define QV_FIELD_NAMES(X) \
    X(kSearch, "search") \
    X(kComment, "comment") \
    /* The login dialog. */ \
    X(kLoginUser, "login_user") \
    X(kLoginEmail, "login_email") \
    X(kLoginCode, "login_code") \
    X(kLoginPass, "login_pass") \
    X(kLoginConfirm, "login_confirm") \
    /* The new-playlist dialog. */ \
    X(kPlaylistTitle, "pl_title") \
    X(kPlaylistDescription, "pl_desc") \
    /* The profile dialog. */ \
    X(kProfileNickname, "prof_nick") \
    X(kProfileEmail, "prof_email") \
    X(kProfileQq, "prof_qq") \
    X(kProfileAvatar, "prof_avatar") \
    /* The change-password dialog. */ \
    X(kOldPassword, "pw_old") \
    X(kNewPassword, "pw_new") \
    X(kNewPasswordAgain, "pw_new2") \
    /* The movie-request dialog. */ \
    X(kRequestTitle, "req_title") \
    X(kRequestDescription, "req_desc") \
    X(kRequestYear, "req_year") \
    X(kRequestRegion, "req_region") \
    X(kRequestDirector, "req_director") \
    X(kRequestActors, "req_actors") \
    X(kRequestCoins, "req_coin")
// clang-format on

#define QV_FIELD_NAME_CONSTANT(constant, name) inline constexpr char constant[] = name;
QV_FIELD_NAMES(QV_FIELD_NAME_CONSTANT)
#undef QV_FIELD_NAME_CONSTANT

// Every field above.
inline constexpr std::string_view kAllFields[] = {
#define QV_FIELD_NAME_ENTRY(constant, name) constant,
    QV_FIELD_NAMES(QV_FIELD_NAME_ENTRY)
#undef QV_FIELD_NAME_ENTRY
};

// The fields whose text outlives a change of account: the search box, and
// the login dialog's own, which it empties and fills itself. Every other
// field is emptied, so a field added later starts empty for the next user
// unless it is named here.
inline constexpr std::string_view kKeptAcrossAccounts[] = {
    kSearch, kLoginUser, kLoginEmail, kLoginCode, kLoginPass, kLoginConfirm,
};

}  // namespace qv::fields
