// AppState::closeModal: closing the open dialog, with the refusals that keep
// an installing or forced update and a busy login form on screen. Defined
// with the main window until the login dialog's own operations exist; the
// login form's return to its login mode is done here in the same way as a
// mode switch to login does it.
#include <string>

#include "native/windows/app/canvas/text_fields.h"
#include "native/windows/app/shell/app_state.h"

namespace qv {

void AppState::closeModal() {
    if (updateInstalling) return;
    if (modal == ModalKind::Update && updateRequired()) return;
    if (modal == ModalKind::Login) {
        if (submitting || sendingCode) return;
        // Back to the login form: replies of the old form's requests are ignored.
        loginMode = LoginMode::Login;
        passwordVisible = false;
        usernameCheck = UsernameCheckState::None;
        ++loginGeneration;
        ++usernameCheckGeneration;
        for (const char* name :
             {"login_pass", "login_confirm", "login_code", "login_user", "login_email"}) {
            canvas::setFieldText(name, "");
        }
        fieldErrors.clear();
    }
    modal = ModalKind::None;
    userMenuOpen = false;
    suggestionsOpen = false;
    formError.clear();
    authError.clear();
    repaint();
}

}  // namespace qv
