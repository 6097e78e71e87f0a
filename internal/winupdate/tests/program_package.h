// A one-entry release package (a crafted x64 program, stored), made in
// memory for tests that need a package that unpacks.
#pragma once

#include <gcrypt.h>

#include <cstdint>
#include <string>

namespace qv::winupdate::testing {

// Builds a ZIP with one stored entry byte by byte: a local header with its data, a central
// directory entry, then the end record. The data is 288 bytes: a 64-byte DOS header that points to
// offset 64, 24 bytes of PE and COFF header, and 200 filler bytes. That is enough header for
// checkExecutable to accept it.
inline std::string programPackage() {
    std::string pe(64, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[60] = 64;
    // The explicit lengths keep the zero bytes of the literals. The machine bytes 64 86 read as
    // 0x8664, and the flags 0x0022 leave the DLL bit 0x2000 clear.
    std::string coff = std::string("PE\0\0", 4) + std::string("\x64\x86\x01\x00", 4) +
                       std::string(12, '\0') + std::string("\xf0\x00\x22\x00", 4);
    const std::string data = pe + coff + std::string(200, 'p');
    const std::string name = "QuorvexNative.exe";
    auto u16 = [](uint32_t v) { return std::string{char(v & 255), char(v >> 8 & 255)}; };
    auto u32 = [&](uint32_t v) { return u16(v & 0xffff) + u16(v >> 16); };
    gcry_md_hd_t md;  // CRC-32 through zlib would do as well; gcrypt has it too
    gcry_md_open(&md, GCRY_MD_CRC32, 0);
    gcry_md_write(md, data.data(), data.size());
    const unsigned char* c = gcry_md_read(md, GCRY_MD_CRC32);
    const uint32_t crc = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
    gcry_md_close(md);
    const uint32_t n = static_cast<uint32_t>(data.size());
    std::string local = u32(0x04034b50) + u16(20) + u16(0) + u16(0) + u32(0) + u32(crc) + u32(n) +
                        u32(n) + u16(uint32_t(name.size())) + u16(0) + name + data;
    // The maker's high byte 3 means Unix, which gives the mode 0100644 in the external attributes
    // its meaning: a regular file.
    std::string central = u32(0x02014b50) + u16(0x031e) + u16(20) + u16(0) + u16(0) + u32(0) +
                          u32(crc) + u32(n) + u32(n) + u16(uint32_t(name.size())) + u16(0) +
                          u16(0) + u16(0) + u16(0) + u32(0100644u << 16) + u32(0) + name;
    std::string end = u32(0x06054b50) + u16(0) + u16(0) + u16(1) + u16(1) +
                      u32(uint32_t(central.size())) + u32(uint32_t(local.size())) + u16(0);
    return local + central + end;
}

}  // namespace qv::winupdate::testing
