// The Windows image backend: GDI+ decoding with the pixel cap, and the disk
// copies under a folder with a Chinese name.
#include <gtest/gtest.h>

#include "internal/winutil/wide.h"
#include "native/windows/app/shell/base/image_cache_win.h"
#include "native/windows/app/shell/base/tests/support/gdiplus_env_win.h"
#include "tests/support/picture_files_win.h"

namespace {

// A w x h BMP file made by hand: 24-bit, bottom-up, rows padded to 4 bytes.
std::string bmp(uint32_t w, uint32_t h, bool withPixels = true) {
    uint32_t row = (w * 3 + 3) & ~3u;
    uint32_t data = withPixels ? row * h : 0;
    std::string b(54, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54 + data);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    put32(34, data);
    b.append(data, '\x40');
    return b;
}

TEST(ImageBackend, DecodesIntoArgbAndRefusesHugePictures) {
    auto backend = qv::makeWindowsImageBackend();
    auto pic = backend->decode(bmp(4, 3));
    ASSERT_NE(pic, nullptr);
    Gdiplus::Bitmap* b = qv::bitmapOf(pic.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 4u);
    EXPECT_EQ(b->GetHeight(), 3u);
    EXPECT_EQ(b->GetPixelFormat(), PixelFormat32bppARGB);

    EXPECT_EQ(backend->decode("<html>not a picture</html>"), nullptr);
    EXPECT_EQ(backend->decode("1234567"), nullptr);
    // A header that claims 100000 x 100000 pixels must not make us allocate 40 GB.
    EXPECT_EQ(backend->decode(bmp(100000, 100000, false)), nullptr);
}

using qv::testpictures::halves;

uint32_t pixel(Gdiplus::Bitmap& b, int x, int y) {
    Gdiplus::Color c;
    b.GetPixel(x, y, &c);
    return c.GetValue();
}

// Only copies are drawn, so a picture whose file is smaller than its pixels
// lets its full-size bitmap go once it has one, and decodes it again (the
// same pixels) when it is asked for; from then on it keeps it. One whose
// file is not smaller (a BMP), or that has no file (the logo), keeps it.
TEST(ImageBackend, AFullSizePictureGoesOnceItHasACopyAndComesBackWhenAsked) {
    auto backend = qv::makeWindowsImageBackend();
    const std::string png = qv::testpictures::pngOf(*halves(200, 100));
    ASSERT_FALSE(png.empty());
    struct Case {
        const char* name;
        std::unique_ptr<qv::Picture> owned;  // from the backend
        bool letGo;
        uint32_t left, right;  // its pixels
    };
    Case cases[] = {
        {"a PNG", backend->decode(png), true, 0xffff0000u, 0xff0000ffu},
        {"a BMP", backend->decode(bmp(200, 100)), false, 0xff404040u, 0xff404040u},
    };
    qv::GdiPicture logo(halves(200, 100));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.owned, nullptr);
        qv::GdiPicture& picture = *qv::gdiPictureOf(c.owned.get());
        for (qv::GdiPicture* p : {&picture, &logo}) {
            const bool letGo = p == &picture && c.letGo;
            const uint32_t left = p == &picture ? c.left : 0xffff0000u;
            const uint32_t right = p == &picture ? c.right : 0xff0000ffu;
            ASSERT_TRUE(p->holdsBitmap());
            p->keepCopy(qv::GdiPicture::CopyKey{1},
                        std::make_unique<Gdiplus::Bitmap>(20, 10, PixelFormat32bppPARGB));
            EXPECT_EQ(p->holdsBitmap(), !letGo);
            EXPECT_EQ(p->width(), 200.0f) << "its size is known without its bitmap";
            EXPECT_EQ(p->height(), 100.0f);
            ASSERT_NE(p->copy(qv::GdiPicture::CopyKey{1}), nullptr);

            Gdiplus::Bitmap* full = p->bitmap();
            ASSERT_NE(full, nullptr);
            EXPECT_EQ(full->GetWidth(), 200u);
            EXPECT_EQ(full->GetHeight(), 100u);
            EXPECT_EQ(full->GetPixelFormat(), PixelFormat32bppARGB);
            EXPECT_EQ(pixel(*full, 10, 50), left);
            EXPECT_EQ(pixel(*full, 190, 50), right);
            EXPECT_EQ(qv::bitmapOf(c.owned.get()), picture.bitmap());

            p->keepCopy(qv::GdiPicture::CopyKey{2},
                        std::make_unique<Gdiplus::Bitmap>(30, 15, PixelFormat32bppPARGB));
            EXPECT_EQ(p->holdsBitmap(), !letGo) << "a second size fits beside the first";
            EXPECT_EQ(p->copies(), 2u);
            ASSERT_NE(p->copy(qv::GdiPicture::CopyKey{1}), nullptr);

            // A third size pushes the least recently used (the second) out:
            // a resize, so it stays.
            full = p->bitmap();
            ASSERT_NE(full, nullptr);
            EXPECT_EQ(pixel(*full, 10, 50), left);
            p->keepCopy(qv::GdiPicture::CopyKey{3},
                        std::make_unique<Gdiplus::Bitmap>(40, 20, PixelFormat32bppPARGB));
            EXPECT_TRUE(p->holdsBitmap()) << "a size pushed out, it stays";
            EXPECT_EQ(p->copies(), 2u);
            EXPECT_EQ(p->copy(qv::GdiPicture::CopyKey{2}), nullptr);
            p->keepCopy(qv::GdiPicture::CopyKey{4},
                        std::make_unique<Gdiplus::Bitmap>(50, 25, PixelFormat32bppPARGB));
            EXPECT_TRUE(p->holdsBitmap()) << "and for every size after it";
        }
    }
}

TEST(ImageBackend, DiskCopiesUnderAFolderWithAChineseName) {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::string folder = qv::winutil::toUtf8(tmp) + "图片缓存\\QuorvexPC\\images";
    ASSERT_TRUE(qv::createImagesFolder(folder));
    auto backend = qv::makeWindowsImageBackend();
    std::string path = folder + "\\" + qv::imageFileName("https://a/p.bmp");
    std::string bytes = bmp(2, 2);
    backend->writeFile(path, bytes);
    EXPECT_EQ(backend->readFile(path), bytes);
    backend->writeFile(path, "");
    EXPECT_EQ(backend->readFile(path), "") << "an empty copy is not read";
    backend->removeFile(path);
    EXPECT_EQ(backend->readFile(path), "");
}

TEST(ImageBackend, ImagesFolderFollowsLocalAppData) {
    std::wstring longName(300, L'长');
    SetEnvironmentVariableW(L"LOCALAPPDATA", (L"C:\\" + longName).c_str());
    std::string f = qv::defaultImagesFolder();
    EXPECT_EQ(f, "C:\\" + qv::winutil::toUtf8(longName) + "\\QuorvexPC\\images");
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    EXPECT_EQ(qv::defaultImagesFolder(), ".\\QuorvexPC\\images");
}

}  // namespace
