// Image assets: names, content naming, the byte-array readers, and the three commands through
// tovrin-invoke.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "note_library/byte_array.h"
#include "note_library/image_assets.h"
#include "note_library/image_size.h"
#include "support/invoke.h"

namespace tovrin::test {
namespace {
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;
using note_library::check_asset_file_name;

// The first bytes of a picture of each type declaring `width` by `height` pixels.
std::string be16(std::uint32_t v) { return {char(v >> 8), char(v)}; }
// The high half goes first, and char() keeps the low eight bits of what it is given: 0x12345678
// becomes 12 34 56 78.
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le16(std::uint32_t v) { return {char(v), char(v >> 8)}; }
// Built from a count and a character, so a zero top byte is kept: 15999 is 0x3E7F and becomes 7F
// 3E 00.
std::string le24(std::uint32_t v) { return le16(v & 0xFFFF) + std::string(1, char(v >> 16)); }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// Width starts at byte 16, after the 8-byte signature, the 4-byte length and the chunk name, and
// height at byte 20. The length 13 covers both sizes and the five bytes after them. Those hold
// zeros, so their literal needs an explicit length.
std::string png_head(std::uint32_t w, std::uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n") + be32(13) + "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5);
}
// A segment's length counts its own two bytes, so 16 goes with 14 bytes of filler. The frame
// header stores height before width, the reverse of this function's parameters.
std::string jpeg_head(std::uint32_t w, std::uint32_t h) {
  // An APP0 segment, a fill byte, then the frame header.
  return std::string("\xFF\xD8\xFF\xE0", 4) + be16(16) + std::string(14, 'J') + "\xFF\xFF\xC2" + be16(17) + "\x08" +
         be16(h) + be16(w) + std::string(12, '\0');
}
// The height is signed, and a negative one marks rows stored top down. The cast keeps its bit
// pattern, so -9000 is written in two's complement. Width starts at byte 18, after the 14-byte
// file header and the 4-byte header size.
std::string bmp_head(std::uint32_t w, std::int32_t h) {
  return "BM" + std::string(12, '\0') + le32(40) + le32(w) + le32(static_cast<std::uint32_t>(h)) + std::string(8, '\0');
}
// The fields start at byte 20. The declared lengths 100 and 50 are larger than what follows in the
// tests, so the size has to be read from the head alone, without the rest of the chunk being
// there.
std::string webp_head(const char* chunk, const std::string& fields) {
  return "RIFF" + le32(100) + "WEBP" + chunk + le32(50) + fields + std::string(16, '\0');
}

TEST(DeclaredPixelSize, ReadsEachTypesHeaderWithoutDecoding) {
  using note_library::PixelSize;
  // Extended and lossless WebP store each side less one: 15999 stands for 16000, and two 14-bit
  // fields of 16383 stand for 16384 by 16384. The PNG cut to 20 bytes ends after the width, just
  // before the height. One JPEG reaches its scan data before any frame header, the other has 00
  // where a marker's FF is due. An SVG gives no size even though its markup states one.
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<PixelSize> size;
  } cases[] = {
      {"png", png_head(20000, 20000), PixelSize{20000, 20000}},
      {"jpeg", jpeg_head(30000, 1000), PixelSize{30000, 1000}},
      {"gif", "GIF89a" + le16(640) + le16(480) + "\0\0", PixelSize{640, 480}},
      {"bmp stored top down", bmp_head(12000, -9000), PixelSize{12000, 9000}},
      {"webp extended", webp_head("VP8X", std::string(4, '\0') + le24(15999) + le24(9999)), PixelSize{16000, 10000}},
      {"webp lossless", webp_head("VP8L", std::string(1, '\x2f') + le32((16383u << 14) | 16383u)),
       PixelSize{16384, 16384}},
      // A frame tag and the start code before the size.
      {"webp lossy", webp_head("VP8 ", std::string("\0\0\0\x9d\x01\x2a", 6) + le16(300) + le16(200)),
       PixelSize{300, 200}},
      {"png cut short", png_head(20000, 20000).substr(0, 20), std::nullopt},
      {"jpeg without a frame", std::string("\xFF\xD8\xFF\xDA\0\x08", 6) + std::string(8, '\0'), std::nullopt},
      {"jpeg with a broken segment", std::string("\xFF\xD8\x00\xC0", 4) + std::string(12, '\0'), std::nullopt},
      {"svg", "<svg width='99999' height='99999'/>", std::nullopt},
      {"text", "not a picture at all", std::nullopt},
  };
  for (const auto& c : cases) {
    // A view of the row's own bytes, not a copy, so the row must outlive it.
    std::span bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(note_library::declared_pixel_size(bytes), c.size) << c.what;
  }
}

TEST(AssetFileName, Rule) {
  const std::string s16 = "0123456789abcdef";
  // The stem must be 16 to 128 hex digits in either case, followed by one dot and a known picture
  // extension, also in either case. The rows sit on both sides of each bound: 16 and 15 digits,
  // 128 and 129. A single "g" is enough to fail, and so is a second dot or a folder part.
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {s16 + ".png", true},
      {"0123456789ABCDEF.PNG", true},
      {std::string(128, 'a') + ".webp", true},
      {s16 + ".JPEG", true},
      {s16 + ".svg", true},
      // Only picture types: a page, a launcher or a script is never stored as an image.
      {s16 + ".html", false},
      {s16 + ".desktop", false},
      {s16 + ".sh", false},
      {s16 + ".abcdefg8", false},
      {s16.substr(1) + ".png", false},
      {std::string(129, 'a') + ".png", false},
      {"0123456789abcdeg.png", false},
      {s16 + ".png.png", false},
      {s16, false},
      {s16 + ".", false},
      {s16 + ".abcdefghi", false},
      {s16 + ".p-g", false},
      {s16 + ".p_g", false},
      {"../" + s16 + ".png", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_asset_file_name(c.name).has_value(), c.ok) << c.name;
}

TEST(AssetFileName, ContentNameIsTheDigestPrefix) {
  // SHA-256("abc") = ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  // The name takes the first 32 of the digest's 64 hex digits, which is well inside the 16 to 128
  // the name rule asks for.
  EXPECT_EQ(note_library::content_asset_name(abc, "png"), "ba7816bf8f01cfea414140de5dae2223.png");
}

// The same arguments go through two readers, one working on the raw text and one on parsed JSON.
// They must agree on the bytes and on the wording of each refusal, so that the message does not
// depend on which one ran.
TEST(ByteArrayReaders, TextAndParsedValueAgree) {
  // The first row nests a second "bytes" holding 1000 inside another value. The text reader has to
  // pass over it, since taking it for the real one would refuse the arguments.
  struct Case {
    std::string args;
    std::string key;  // failing key, empty when read
    std::string reason;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {R"({"fileName":"x","bytes":[0,1,255],"other":{"bytes":[1000]}})", "", "", {0, 1, 255}},
      {R"({"bytes":[]})", "", "", {}},
      {R"({"bytes":[256]})", "bytes", "invalid value: integer `256`, expected u8", {}},
      {R"({"bytes":[-1]})", "bytes", "invalid value: integer `-1`, expected u8", {}},
      {R"({"bytes":[1.5]})", "bytes", "invalid type: floating point `1.5`, expected u8", {}},
      {R"({"bytes":["a"]})", "bytes", "invalid type: string \"a\", expected u8", {}},
      {R"({"bytes":[[1]]})", "bytes", "invalid type: sequence, expected u8", {}},
      {R"({"bytes":{"a":1}})", "bytes", "invalid type: map, expected a sequence", {}},
      {R"({"bytes":null})", "bytes", "invalid type: null, expected a sequence", {}},
  };
  for (const auto& c : cases) {
    // The limit of 100 is above the length of each row's array, so it plays no part in these
    // cases.
    auto from_text = note_library::read_image_save_text(c.args, 100);
    auto parsed = ojson::parse(c.args);
    auto from_value = note_library::read_byte_array(parsed["bytes"], 100);
    if (c.key.empty()) {
      ASSERT_TRUE(from_text) << c.args << " " << from_text.error().reason;
      ASSERT_TRUE(from_text->bytes);
      EXPECT_EQ(from_text->bytes->bytes, c.bytes);
      ASSERT_TRUE(from_value);
      EXPECT_EQ(from_value->bytes, c.bytes);
    } else {
      ASSERT_FALSE(from_text) << c.args;
      EXPECT_EQ(from_text.error().key, c.key);
      EXPECT_EQ(from_text.error().reason, c.reason);
      ASSERT_FALSE(from_value) << c.args;
      // The reader of parsed values is handed the array alone and cannot name the key, so its
      // error is just the reason.
      EXPECT_EQ(from_value.error(), c.reason);
    }
  }
  auto named = note_library::read_image_save_text(R"({"fileName":"a.png","bytes":[1]})", 10);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->file_name, "a.png");
}

TEST(ByteArrayReaders, KeepOnlyWhatTheLimitNeedsButCountEverything) {
  const std::string args = R"({"bytes":[1,2,3,4,5,6]})";
  // With a limit of 4 and six values, four bytes are kept and the count is 6. The caller can still
  // tell from the count that the input was too long, without the memory for all of it having been
  // used.
  auto from_text = note_library::read_image_save_text(args, 4);
  ASSERT_TRUE(from_text);
  EXPECT_EQ(from_text->bytes->bytes.size(), 4u);
  EXPECT_EQ(from_text->bytes->count, 6u);
  auto from_value = note_library::read_byte_array(ojson::parse(args)["bytes"], 4);
  ASSERT_TRUE(from_value);
  EXPECT_EQ(from_value->bytes.size(), 4u);
  EXPECT_EQ(from_value->count, 6u);
}

class ImageAssets : public ::testing::Test {
 protected:
  // Folds both outcomes into one value, {"ok": answer} or {"error": message}, so that a test can
  // compare a whole result at once. The exit code alone decides which it is.
  ojson run(const std::string& command, const ojson& args) const {
    auto r = home.invoke(command, args.dump());
    if (r.exit_code == 0) return ojson({{"ok", r.json()}});
    return ojson({{"error", trimmed(r.err)}});
  }
  fs::path assets() const { return home.notes() / ".assets"; }
  ScratchHome home;
};

// A PNG's signature and what follows it, as bytes and as their values.
std::vector<std::uint8_t> png_bytes(std::initializer_list<std::uint8_t> after) {
  // These eight bytes are what lets a save accept the content as a picture. They also count in the
  // sizes: three bytes after them make a file of 11.
  std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  bytes.insert(bytes.end(), after);
  return bytes;
}

TEST_F(ImageAssets, SaveCreatesTheFoldersAndNeverRewritesAnAsset) {
  // The mixed case must survive unchanged in the reference, the path and the file on disk.
  const std::string name = "0123456789ABCDEF.Png";
  const auto picture = png_bytes({1, 2, 3});
  auto first = run("save_image_asset", {{"fileName", name}, {"bytes", picture}});
  const std::string path = (assets() / name).string();
  EXPECT_EQ(first, ojson({{"ok", {{"ref", "asset://" + name}, {"path", path}, {"fileSize", 11}}}}));
  EXPECT_EQ(read_file(assets() / name), std::string(picture.begin(), picture.end()));

  // A second save under a taken name succeeds and reports the size it was given, 8 + 4 = 12, but
  // the file keeps the first 11 bytes. Existing references to the asset therefore go on showing
  // the same picture.
  auto again = run("save_image_asset", {{"fileName", name}, {"bytes", png_bytes({9, 9, 9, 9})}});
  EXPECT_EQ(again, ojson({{"ok", {{"ref", "asset://" + name}, {"path", path}, {"fileSize", 12}}}}));
  EXPECT_EQ(read_file(assets() / name), std::string(picture.begin(), picture.end()));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(assets())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{name}) << "no temporary file is left in .assets";
}

// A dangling link under the asset's name holds no image: the save must not answer success,
// and must not write through the link either.
TEST_F(ImageAssets, ADanglingLinkUnderTheNameIsNoSavedImage) {
  const std::string name = "0123456789abcdef.png";
  fs::create_directories(assets());
  fs::create_symlink(home.path() / "nowhere.png", assets() / name);
  auto r = run("save_image_asset", {{"fileName", name}, {"bytes", png_bytes({1, 2, 3})}});
  ASSERT_TRUE(r.contains("error")) << r;
  EXPECT_EQ(r["error"], "Failed to write image asset: File exists (os error 17)");
  // exists() follows links, so this asks about the link's target: writing through the link would
  // have created it.
  EXPECT_FALSE(fs::exists(home.path() / "nowhere.png"));
  // The link itself is still in the folder, so only names ending in ".tmp" are looked for.
  for (const auto& e : fs::directory_iterator(assets())) {
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
  }
}

TEST_F(ImageAssets, SaveRefusals) {
  // The second row breaks two rules at once and fixes their order: the name is checked before the
  // content, so an empty file under a bad name is reported for its name.
  struct Case {
    ojson args;
    std::string error;
  } cases[] = {
      {{{"fileName", "0123456789abcdef.png"}, {"bytes", ojson::array()}}, "Image file is empty"},
      {{{"fileName", "bad.png"}, {"bytes", ojson::array()}}, "Invalid asset file name"},
      {{{"fileName", "0123456789abcdef.png"}, {"bytes", {1, 256}}},
       "invalid args `bytes` for command `save_image_asset`: invalid value: integer `256`, expected u8"},
      // Named as a picture, the bytes must show one: not text, and markup only when named as markup.
      {{{"fileName", "0123456789abcdef.png"}, {"bytes", {'t', 'e', 'x', 't'}}},
       "Image file is not a supported image type"},
      {{{"fileName", "0123456789abcdef.png"}, {"bytes", {'<', 's', 'v', 'g', '/', '>'}}},
       "Image file is not a supported image type"},
      {{{"fileName", "0123456789abcdef.svg"}, {"bytes", png_bytes({1})}}, "Image file is not a supported image type"},
  };
  for (const auto& c : cases) EXPECT_EQ(run("save_image_asset", c.args), ojson({{"error", c.error}})) << c.args;
  // A refused save must stop before the folder is made, so after all the rows it still does not
  // exist.
  EXPECT_FALSE(fs::exists(assets()));
}

TEST_F(ImageAssets, SizeLimitIsInclusive) {
  // write_image_asset runs in this process and not through invoke, so the test's own environment
  // has to lead to the scratch home. These changes last beyond this test, for whatever runs later
  // in the same process.
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  auto bytes = png_bytes({});
  // The signature is followed by filler up to one byte over the limit.
  bytes.resize(note_library::kMaxImageBytes + 1, 7);
  auto too_large = note_library::write_image_asset("0123456789abcdef.png", bytes, bytes.size());
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), "Image file is too large");
  // The same buffer is passed with a count one lower. That is accepted, and the stored file has
  // exactly that many bytes.
  auto stored = note_library::write_image_asset("0123456789abcdef.png", bytes, note_library::kMaxImageBytes);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(fs::file_size(assets() / "0123456789abcdef.png"), note_library::kMaxImageBytes);
}

TEST_F(ImageAssets, DroppedFilesAreNamedByContent) {
  // The signature is enough to be taken as a JPEG. No pixel size can be read from these bytes, and
  // that alone does not refuse them.
  const std::string picture = "\xFF\xD8\xFF a JPEG's signature and little else";
  write_file(home.path() / "drop/Photo.JPEG", picture);
  write_file(home.path() / "drop/copy.jpg", picture);
  write_file(home.path() / "drop/logo.Svg", "<svg/>");
  const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(picture.data());
  // Both "JPEG" and "jpg" end up as "jpg" in the stored name. Otherwise the same content would be
  // stored twice, once under each spelling.
  const std::string jpg = note_library::content_asset_name({data, picture.size()}, "jpg");
  home.env["TOVRIN_INVOKE_CHOSEN"] = (home.path() / "drop").string();

  auto first = run("save_image_asset_from_path", {{"path", (home.path() / "drop/Photo.JPEG").string()}});
  EXPECT_EQ(first["ok"]["ref"], "asset://" + jpg);
  EXPECT_EQ(first["ok"]["fileSize"], picture.size());
  auto second = run("save_image_asset_from_path", {{"path", (home.path() / "drop/copy.jpg").string()}});
  // The answer is equal as a whole, with the same reference, path and size, because the name comes
  // from the content and not from the dropped file's name.
  EXPECT_EQ(second, first);
  auto svg = run("save_image_asset_from_path", {{"path", (home.path() / "drop/logo.Svg").string()}});
  EXPECT_TRUE(svg["ok"]["ref"].get<std::string>().ends_with(".svg")) << svg;
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(assets())) files += e.is_regular_file();
  // Three drops leave two files: the JPEG, shared by both of its names, and the SVG.
  EXPECT_EQ(files, 2u);
  EXPECT_EQ(read_file(assets() / jpg), picture);
}

TEST_F(ImageAssets, DroppedItemRefusals) {
  // The name ".png" counts as having no extension, just like "noext".
  write_file(home.path() / "drop/.png", "x");
  write_file(home.path() / "drop/noext", "x");
  write_file(home.path() / "drop/a.tiff", "x");
  write_file(home.path() / "drop/empty.png", "");
  // In these three files the content contradicts the name: text as a picture, a picture as markup,
  // and markup as a picture. An extension alone is not enough.
  write_file(home.path() / "drop/text.png", "a text file under a picture's name");
  write_file(home.path() / "drop/page.svg", "\x89PNG\r\n\x1a\n then a picture named as markup");
  write_file(home.path() / "drop/drawn.png", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  fs::create_directories(home.path() / "drop/folder.png");
  home.env["TOVRIN_INVOKE_CHOSEN"] = (home.path() / "drop").string();
  // The NUL row is 5 + 1 + 4 = 10 characters long and needs that length spelled out. "missing.png"
  // lies inside the chosen folder, so it gets past the check of what was chosen and fails only
  // when the file is looked up.
  struct Case {
    std::string name;
    const char* error;
  } cases[] = {
      {".png", "Dropped file is not a supported image type"},
      {"noext", "Dropped file is not a supported image type"},
      {"a.tiff", "Dropped file is not a supported image type"},
      {"empty.png", "Image file is empty"},
      {"text.png", "Dropped file is not a supported image type"},
      {"page.svg", "Dropped file is not a supported image type"},
      {"drawn.png", "Dropped file is not a supported image type"},
      {"folder.png", "Dropped item is not a file"},
      {"missing.png", "Failed to read dropped image metadata: No such file or directory (os error 2)"},
      // Not cut short at the NUL, which would read "noext".
      {std::string("noext\0.png", 10), "Failed to read dropped image metadata: Invalid argument (os error 22)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run("save_image_asset_from_path", {{"path", (home.path() / "drop" / c.name).string()}}),
              ojson({{"error", c.error}}))
        << c.name;
  }
}

// The page names the path; only a file the user picked, or one reached inside a folder they
// dropped, is copied where the page may read it.
TEST_F(ImageAssets, DroppedImagesComeOnlyFromWhatTheUserChose) {
  write_file(home.path() / "private/secret.txt", "secret text");
  write_file(home.path() / "private/secret.png", "\x89PNG\r\n\x1a\nsecret picture");
  write_file(home.path() / "drop/in.png", "\x89PNG\r\n\x1a\ndropped picture");
  write_file(home.path() / "picked.png", "\x89PNG\r\n\x1a\npicked picture");
  // Lies next to the chosen items but is not one of them: picking a file does not open up the
  // folder around it.
  write_file(home.path() / "beside.png", "\x89PNG\r\n\x1a\nbeside picture");
  // Both links sit inside the dropped folder and lead out of it. Being reached through the folder
  // is not enough, the real file has to be in it as well.
  fs::create_directory_symlink(home.path() / "private", home.path() / "drop/out");
  fs::create_symlink(home.path() / "private/secret.txt", home.path() / "drop/secret.png");
  // A colon separates the chosen items, here one folder and one single file.
  home.env["TOVRIN_INVOKE_CHOSEN"] = (home.path() / "drop").string() + ":" + (home.path() / "picked.png").string();
  // The folder "x" is never created, so "drop/./x/../in.png" works only if its dots are resolved
  // in the text of the path, as the file system would fail on the missing folder. The same
  // resolving takes "drop/../beside.png" out of the folder, and it is refused. A relative path is
  // refused even when it names a dropped file.
  struct Case {
    std::string path;
    const char* stored;  // nullptr: refused as a path the user did not choose
  } cases[] = {
      {(home.path() / "drop/in.png").string(), "\x89PNG\r\n\x1a\ndropped picture"},
      {(home.path() / "picked.png").string(), "\x89PNG\r\n\x1a\npicked picture"},
      {(home.path() / "drop/./x/../in.png").string(), "\x89PNG\r\n\x1a\ndropped picture"},
      {(home.path() / "beside.png").string(), nullptr},
      {(home.path() / "drop/../beside.png").string(), nullptr},
      {(home.path() / "drop/../private/secret.png").string(), nullptr},
      {(home.path() / "drop/out/secret.png").string(), nullptr},
      {(home.path() / "drop/secret.png").string(), nullptr},
      {"drop/in.png", nullptr},
      {"/etc/hostname.png", nullptr},
  };
  for (const auto& c : cases) {
    auto r = run("save_image_asset_from_path", {{"path", c.path}});
    if (!c.stored) {
      // The message repeats the path as it was given, not its resolved form.
      EXPECT_EQ(r, ojson({{"error", "forbidden path: " + c.path}})) << c.path;
      continue;
    }
    ASSERT_TRUE(r.contains("ok")) << c.path << ": " << r;
    EXPECT_EQ(read_file(r["ok"]["path"].get<std::string>()), c.stored) << c.path;
  }
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(assets())) files += e.is_regular_file();
  // Three rows are accepted, but two of them name the same picture and share one asset.
  EXPECT_EQ(files, 2u) << "nothing the user did not choose reaches the assets";
}

// A picture of more than 100 megapixels is refused by its header, pasted or dropped, before
// anything is written or decoded; one of exactly 100 megapixels is stored.
TEST_F(ImageAssets, PicturesOfTooManyPixelsAreRefusedByTheirHeader) {
  const std::string refused =
      "This picture is too large: 20000 × 20000 pixels. Pictures of up to 100 megapixels can be added.";
  // The limit is on the product of the sides, not on either one: 100000000 by 1 is accepted and
  // 100000001 by 1 is not. The first two rows point into the string above, which must outlive
  // them.
  struct Case {
    std::string head;
    const char* error;
  } cases[] = {
      {png_head(20000, 20000), refused.c_str()},
      {jpeg_head(20000, 20000), refused.c_str()},
      {png_head(10000, 10000), nullptr},
      {png_head(100000000, 1), nullptr},
      {png_head(100000001, 1),
       "This picture is too large: 100000001 × 1 pixels. Pictures of up to 100 megapixels can be added."},
  };
  home.env["TOVRIN_INVOKE_CHOSEN"] = (home.path() / "drop").string();
  int n = 0;
  for (const auto& c : cases) {
    std::vector<int> bytes(c.head.begin(), c.head.end());
    // Where char is signed, 0x89 arrives as -119. The mask turns it back into 137, since the
    // command accepts only values from 0 to 255.
    for (auto& b : bytes) b &= 0xFF;
    // Fifteen zeros and the row's number make 16 hex digits, the shortest stem the name rule
    // allows.
    const std::string name = std::string(15, '0') + std::to_string(++n) + ".png";
    write_file(home.path() / "drop" / name, c.head);
    // Both commands run before the first result is checked. The pasted picture is stored under the
    // given name and the dropped one under its content's name, so the two do not collide.
    for (const auto& r : {run("save_image_asset", {{"fileName", name}, {"bytes", bytes}}),
                          run("save_image_asset_from_path", {{"path", (home.path() / "drop" / name).string()}})}) {
      if (c.error) EXPECT_EQ(r, ojson({{"error", c.error}})) << name;
      else EXPECT_TRUE(r.contains("ok")) << name << ": " << r;
    }
  }
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(assets())) files += e.is_regular_file();
  EXPECT_EQ(files, 4u) << "the two pictures within the limit, each pasted and dropped";
}

// Nothing is saved here, and a well-formed reference still resolves to a path, so an answer does
// not mean that the image exists. The prefix must match in case. Without it the reference is at
// fault, and with it the name is judged by the same rule as in a save.
TEST_F(ImageAssets, ResolveChecksTheReferenceOnly) {
  const std::string name = "0123456789abcdef.png";
  struct Case {
    std::string ref;
    ojson answer;
  } cases[] = {
      {"asset://" + name, {{"ok", (assets() / name).string()}}},
      {"asset://", {{"error", "Invalid asset file name"}}},
      {"asset://../x.png", {{"error", "Invalid asset file name"}}},
      {"ASSET://" + name, {{"error", "Invalid asset reference"}}},
      {name, {{"error", "Invalid asset reference"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(run("resolve_image_asset", {{"assetRef", c.ref}}), c.answer) << c.ref;
}

}  // namespace
}  // namespace tovrin::test
