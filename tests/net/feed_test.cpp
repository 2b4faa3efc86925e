// The promotion feed reader and the pieces under it: numbers, paths, entities, pictures.
#include "image/image.h"
#include "monetisation/promo_feed.h"
#include "net/net.h"
#include "xml/xml.h"

#include <gtest/gtest.h>

using namespace bw;

// Nullopt marks a refusal, so bad text cannot pass for a real 0. At the upper end 32767 is taken,
// while 32768 is refused instead of wrapping round to -32768. Blanks around a number are allowed,
// blanks inside it are not.
TEST(Feed, NumbersAreSigned16BitDecimals) {
    const struct {
        const char* text;
        std::optional<int16_t> value;
    } cases[] = {
        {"1", 1},
        {"01", 1},
        {" 3\n", 3},
        {"+7", 7},
        {"-2", -2},
        {"32767", 32767},
        {"-32768", -32768},
        {"32768", std::nullopt},
        {"99999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {"++1", std::nullopt},
    };
    for (auto& c : cases)
        EXPECT_EQ(parseInt16(c.text), c.value) << '"' << c.text << '"';
}

// A path starts with the root's own name, and matches come back in document order, so counts[1] is
// the count with id 4 at the end.
TEST(Feed, PathsAttributesAndInnerText) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse("<games><count id='2'/><game id='1'><Link>a<b>b</b><![CDATA[c]]></Link></game>"
                          "<other><game id='9'/></other><count id='4'/></games>",
                          kFeedByteCap));
    auto counts = doc.select("games/count");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[1].attribute("id"), "4");
    EXPECT_EQ(counts[0].attribute("nope"), std::nullopt);
    auto games = doc.select("games/game");
    ASSERT_EQ(games.size(), 1u); // only direct children of the root
    // Text of nested elements and CDATA is joined in document order: a, then b from the inner
    // element, then c.
    EXPECT_EQ(games[0].childText("Link"), "abc");
    EXPECT_EQ(games[0].childText("link"), std::nullopt); // names are case-sensitive
    EXPECT_TRUE(doc.select("games/game/Link/b").size() == 1);
    EXPECT_TRUE(doc.select("nothing/here").empty());
}

// An entity the document declares itself stays as the literal &x;, so the file it names never ends
// up in the text, while the predefined &lt; is still turned into its character.
TEST(Feed, EntitiesStayUnexpandedAndOversizedTextIsNotParsed) {
    XmlDocument doc;
    ASSERT_TRUE(
        doc.parse("<!DOCTYPE g [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><games><t>&x;&lt;</t></games>",
                  kFeedByteCap));
    EXPECT_EQ(doc.select("games")[0].childText("t"), "&x;<");
    std::string why;
    // 100 spaces are one byte over a cap of 99. The message has to name the cap, which tells this
    // refusal from a syntax error.
    EXPECT_FALSE(doc.parse(std::string(100, ' '), 99, &why));
    EXPECT_NE(why.find("larger than 99"), std::string::npos);
    // This text is far below the cap, so only its unclosed inner element can make it fail.
    EXPECT_FALSE(doc.parse("<a><b></a>", kFeedByteCap, &why));
}

namespace {
// The id is text, not a number, so that a test can write forms such as 03. The link goes in
// unescaped and must hold no XML special characters.
std::string game(const char* id, const char* link) {
    return std::string("<game id=\"") + id + "\"><promoText>T" + id + "</promoText><thumbURL>u" + id +
           "</thumbURL><Link>" + link + "</Link></game>";
}
} // namespace

// The reader keeps no turn of its own: count and pick are passed by reference and carry it from
// call to call. With a count of 3 the four calls take games 1, 2 and 3 and then wrap round to 1.
// The turn of the running game is used up without a replacement, so the second call picks nothing.
TEST(Feed, PicksTheNextGameInTurnAndSkipsTheRunningOne) {
    const std::string bundle = "com.bulwark.wallbuilder";
    // Game 2's link continues with HD after the bundle name and still counts as the running game,
    // so the match does not need the whole id to be equal.
    const std::string text = "<games><count id='3'/>" + game("1", "https://a/1") +
                             game("2", "market://details?id=com.bulwark.wallbuilderHD") +
                             game("3", "https://a/3") + game("03", "https://a/3b") + "</games>";
    int count = 0;
    double pick = 0;
    FeedOutcome r = readPromoFeed(text, count, pick, bundle);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(r.picked.size(), 1u);
    EXPECT_EQ(r.picked[0].link, "https://a/1");
    r = readPromoFeed(text, count, pick, bundle);
    EXPECT_TRUE(r.matchedRunningGame);
    EXPECT_TRUE(r.picked.empty());
    r = readPromoFeed(text, count, pick, bundle);
    ASSERT_EQ(r.picked.size(), 2u); // both games numbered 3, in document order
    EXPECT_EQ(r.picked[1].link, "https://a/3b");
    r = readPromoFeed(text, count, pick, bundle);
    EXPECT_EQ(pick, 1);
}

// What was read before the broken part is kept. Count starts at 5, so a kept value can be told
// from one that was read: a count without an id leaves 5, whereas a bad game after a good count
// leaves 2. In the third case the first game 1 stays picked although the second one fails.
TEST(Feed, ABrokenPartStopsTheReadingThere) {
    const struct {
        const char* name;
        std::string text;
        const char* error;
        int countAfter;
        size_t picked;
    } cases[] = {
        {"count without id", "<games><count/></games>", "count without a number id", 5, 0},
        {"game id not a number", "<games><count id='2'/><game id='one'/></games>", "game without a number id",
         2, 0},
        {"picked game without Link",
         "<games><count id='2'/>" + game("1", "https://a") +
             "<game id='1'><promoText>x</promoText></game></games>",
         "game 1 without promoText, thumbURL or Link", 2, 1},
        {"no count keeps the old one", "<games>" + game("1", "https://a") + "</games>", "", 5, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        int count = 5;
        double pick = 0;
        FeedOutcome r = readPromoFeed(c.text, count, pick, "com.bulwark.wallbuilder");
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.complete, std::string(c.error).empty());
        EXPECT_EQ(count, c.countAfter);
        EXPECT_EQ(r.picked.size(), c.picked);
    }
}

TEST(Image, OnlySmallPngsAndJpegsAreDecoded) {
    // 1 x 1 PNG, one red pixel.
    static const uint8_t png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                  0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                  0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
                                  0x0c, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
                                  0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xdd, 0x8d, 0xb0, 0x00, 0x00, 0x00,
                                  0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    DecodedImage img;
    std::string why;
    ASSERT_TRUE(decodeImage(png, sizeof png, img, &why)) << why;
    EXPECT_EQ(img.width, 1);
    // One pixel comes out as four bytes, with the alpha filled in as opaque.
    ASSERT_EQ(img.rgba.size(), 4u);
    EXPECT_EQ(img.rgba[0], 255);
    EXPECT_EQ(img.rgba[3], 255);

    // A real JPEG (several Huffman tables, a scan) passes the table check and decodes.
    std::vector<uint8_t> rgb(64 * 48 * 3);
    // The cast keeps the product modulo 256, so the bytes run 0, 7, 14 up to 252 and then go on at
    // 3, which gives the encoder varied pixels.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 7);
    std::string jpg = encodeJpeg(rgb.data(), 64, 48, 3, 90);
    ASSERT_TRUE(decodeImage(reinterpret_cast<const uint8_t*>(jpg.data()), jpg.size(), img, &why)) << why;
    EXPECT_EQ(img.width, 64);
    EXPECT_EQ(img.height, 48);

    std::vector<uint8_t> huge(png, png + sizeof png);
    // The width is big-endian in bytes 16 to 19, so 0x10 in byte 18 adds 16 * 256 = 4096 to the 1
    // already there.
    huge[18] = 0x10; // width 4097
    std::vector<uint8_t> bigChunk(png, png + sizeof png);
    bigChunk[33] = 0x7f; // the IDAT chunk's length
    // With the 0x7f before them these make the length 0x7fffffff, or 2147483647 bytes, in a file
    // of well under a hundred.
    bigChunk[34] = bigChunk[35] = bigChunk[36] = 0xff;
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    // A JPEG start and a frame header claiming 4000 x 3000.
    std::vector<uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x0b, 0xb8, 0x0f, 0xa0,
                                 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // Looked for anywhere in the message, so it may be just a part of it.
        const char* reason;
    } refused[] = {
        {"empty", {}, "empty image"},
        {"gif", gif, "not a PNG or JPEG image"},
        {"png over the cap", huge, "image of 4097 x 1 pixels is over 2048 x 2048"},
        {"truncated png", std::vector<uint8_t>(png, png + 45), "truncated PNG chunk"},
        // Found by the fuzzer: a chunk claiming 2 GiB, which stb_image would allocate up front.
        {"png chunk longer than the file", bigChunk, "truncated PNG chunk"},
        {"jpeg over the cap", jpeg, "image of 4000 x 3000 pixels"},
        // Found by the fuzzer: a Huffman table of more than 256 codes, which stb_image would
        // write past its table for.
        {"jpeg huffman overflow",
         {0xff, 0xd8, 0xff, 0xff, 0xc4, 0x44, 0x52, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
          0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x91, 0x68, 0x36, 0x00, 0x00, 0x00, 0x16,
          0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x62, 0x18, 0xd5, 0x30, 0xaa, 0x61, 0xf8, 0x6a,
          0x00, 0x00, 0xf6, 0x0b, 0x86, 0x10, 0x1f, 0x65, 0xb8, 0xff, 0x50, 0xff},
         "JPEG"},
    };
    for (auto& c : refused) {
        SCOPED_TRACE(c.name);
        // For the empty case data() may be null, so the decoder has to look at the size before it
        // reads a byte.
        EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size(), img, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// The two differ in the scheme of the address they are built with: the one made for https must
// also refuse a plain http address.
TEST(Net, AddressesThatAreNeverFetched) {
    Net net("http://127.0.0.1:1", NetLimits{});
    Net httpsOnly("https://promo.example", NetLimits{});
    const struct {
        Net* net;
        const char* url;
    } cases[] = {
        {&net, "file:///etc/passwd"},
        {&net, "ftp://127.0.0.1/x"},
        {&net, "javascript:alert(1)"},
        {&net, "http://a b/"},
        {&net, "http://x/\n"},
        {&net, "https:///nohost"},
        {&net, ""},
        {&httpsOnly, "http://127.0.0.1/feed.xml"},
        {&net, "-http://x"},
    };
    for (auto& c : cases) {
        auto d = c.net->get(c.url, kFeedByteCap);
        // Nothing runs the network between get() and this check, so a refused address has to come
        // back as a finished download, with its error set and no transfer active.
        EXPECT_TRUE(d->done()) << c.url;
        EXPECT_EQ(d->error().rfind("refused address", 0), 0u) << c.url << ": " << d->error();
        EXPECT_EQ(c.net->active(), 0u);
    }
}
