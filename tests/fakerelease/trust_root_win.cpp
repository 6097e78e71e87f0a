// Test helper for the Wine prefix: adds the fake release server's per-run
// certificate authority to the machine's root store, or removes it again.
//   qv_trust_root add|remove CA.der
// Only the test prefix ever runs this; release builds trust the system store
// as it is.
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::wstring what = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<unsigned char> der((std::istreambuf_iterator<char>(in)), {});
    if (der.empty()) return 3;
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (store == nullptr) {
        std::fprintf(stderr, "open root store: %lu\n", GetLastError());
        return 4;
    }
    int rc = 0;
    if (what == L"add") {
        if (!CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                              static_cast<DWORD>(der.size()),
                                              CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
            std::fprintf(stderr, "add: %lu\n", GetLastError());
            rc = 5;
        }
    } else {
        PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(),
                                                           static_cast<DWORD>(der.size()));
        PCCERT_CONTEXT found = cert ? CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                                 CERT_FIND_EXISTING, cert, nullptr)
                                    : nullptr;
        if (found) CertDeleteCertificateFromStore(found);  // frees found
        if (cert) CertFreeCertificateContext(cert);
    }
    CertCloseStore(store, 0);
    // Have Wine write the change out now rather than at its next save.
    RegFlushKey(HKEY_LOCAL_MACHINE);
    return rc;
}
