// Starts the core, bootstraps against the configured entry address and prints
// each result, one per line: the quickest look at the core from a console.
#include <cstdio>

#include "native/core/qv_core.h"

namespace {

void printAndFree(const char* label, char* text) {
    std::printf("%s: %s\n", label, text ? text : "(null)");
    qv_free(text);
}

}  // namespace

int main() {
    char* err = qv_init();
    if (err != nullptr) {
        std::printf("qv_init failed: %s\n", err);
        qv_free(err);
        return 1;
    }
    printAndFree("user_agent", qv_user_agent());
    printAndFree("bootstrap", qv_bootstrap());
    printAndFree("settings", qv_settings());
    printAndFree("home", qv_request("GET", "/home", "{}", ""));
    qv_online_stop();
    return 0;
}
