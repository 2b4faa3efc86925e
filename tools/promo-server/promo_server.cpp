// A small local promotion server: the three promotion feeds and their pictures for a few made-up
// games of the same maker, so the cross-promotion panel and icon can be seen without the real one.
//
//   promo-server [--host 127.0.0.1] [--port 8765] [--root DIR]
//
// Without --root it serves its own games. With --root it serves the files of DIR instead, and in
// every .xml file "{{base}}" becomes the server's own address (so feeds can point at its pictures).
// It prints "promo-server: serving on http://HOST:PORT" once it listens; --port 0 picks a free port.
#include <httplib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// The strings go into the feed's XML unescaped, so they must not contain "&" or "<". The colour is
// used for the hills of the game's picture.
struct Game {
    const char* title;
    const char* package;
    unsigned char r, g, b;
};

// A game's place here plus one is both its id in the feeds and the number in its picture's
// address, so reordering changes both together.
const Game kGames[] = {
    {"Castle Painter: colour every tower!", "com.bulwark.castlepainter", 230, 90, 70},
    {"Dragon Bakery: bake with a friendly dragon", "com.bulwark.dragonbakery", 90, 170, 80},
    {"Moat Racers: boats around the castle", "com.bulwark.moatracers", 60, 120, 220},
};

// Builds one feed listing all of kGames. The kind becomes part of each picture's address, so it
// must be one that the /img/ route in main matches: "promo" with game 2 gives /img/promo_2.png.
std::string feed(const std::string& base, const char* kind) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<games>\n  <count id=\"" << std::size(kGames)
      << "\"/>\n";
    for (size_t i = 0; i < std::size(kGames); ++i) {
        x << "  <game id=\"" << i + 1 << "\">\n    <promoText>" << kGames[i].title << "</promoText>\n"
          << "    <thumbURL>" << base << "/img/" << kind << "_" << i + 1 << ".png</thumbURL>\n"
          << "    <Link>market://details?id=" << kGames[i].package << "</Link>\n  </game>\n";
    }
    x << "</games>\n";
    return x.str();
}

// Callback for stb_image_write, which may hand over the PNG in several pieces; context is the
// string that collects them, so each piece is appended.
void appendPng(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), size_t(size));
}

// A made-up game's picture: sky, hills in the game's colour, a sun and a little castle.
std::string picture(const Game& g, int w, int h) {
    // Three bytes a pixel, rows from the top without padding; the stride of w * 3 given to the PNG
    // writer relies on this.
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float fx = float(x) / float(w), fy = float(y) / float(h);
            unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
            // Layers are painted back to front, each overwriting the last: sky, hills, sun,
            // castle, door. Changing the order changes what hides what.
            p[0] = (unsigned char)(120 + 100 * fy);
            p[1] = (unsigned char)(180 + 60 * fy);
            p[2] = 250;
            // The ridge waves between 0.54 and 0.70 of the height, and since fy grows downwards,
            // everything below it is hill.
            float hill = 0.62f + 0.08f * std::sin(fx * 9.0f);
            if (fy > hill) {
                p[0] = g.r;
                p[1] = g.g;
                p[2] = g.b;
            }
            float dx = fx - 0.8f, dy = fy - 0.22f;
            // Measured in pixels rather than fractions, so the sun stays round when w and h
            // differ. The radius is the root of 0.012, about 0.11 of the width: some 110 pixels at
            // 1000 wide.
            if (dx * dx * float(w * w) + dy * dy * float(h * h) < 0.012f * float(w * w)) {
                p[0] = 255;
                p[1] = 220;
                p[2] = 60;
            }
            bool tower = (fx > 0.22f && fx < 0.3f && fy > 0.35f) || (fx > 0.42f && fx < 0.5f && fy > 0.35f);
            bool wall = fx > 0.22f && fx < 0.5f && fy > 0.5f;
            // Two teeth on top of each tower, with a gap of 0.02 of the width between them.
            bool crenel = fy > 0.31f && fy < 0.35f &&
                          ((fx > 0.22f && fx < 0.25f) || (fx > 0.27f && fx < 0.3f) ||
                           (fx > 0.42f && fx < 0.45f) || (fx > 0.47f && fx < 0.5f));
            if (tower || wall || crenel) {
                p[0] = 200;
                p[1] = 190;
                p[2] = 175;
            }
            if (fx > 0.33f && fx < 0.39f && fy > 0.66f) {
                p[0] = 110;
                p[1] = 70;
                p[2] = 40;
            }
        }
    }
    std::string out;
    stbi_write_png_to_func(appendPng, &out, w, h, 3, px.data(), w * 3);
    return out;
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search resumes after the inserted text, so a replacement that itself contains the pattern is
// not expanded again. The pattern must not be empty, as an empty one matches at every position.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The match is case-sensitive: "a.PNG" is sent as application/octet-stream.
const char* typeOf(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    if (e == ".xml") return "application/xml";
    if (e == ".png") return "image/png";
    if (e == ".jpg" || e == ".jpeg") return "image/jpeg";
    return "application/octet-stream";
}

} // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", root;
    int port = 8765;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last without its value fails this test and ends in the usage message,
        // with exit status 2.
        if (a == "--host" && i + 1 < argc) {
            host = argv[++i];
        } else if (a == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else {
            std::fprintf(stderr, "usage: promo-server [--host HOST] [--port PORT] [--root DIR]\n");
            return 2;
        }
    }
    if (!root.empty() && !std::filesystem::is_directory(root)) {
        std::fprintf(stderr, "promo-server: %s is not a folder\n", root.c_str());
        return 2;
    }
    httplib::Server server;
    // Both ways of binding end in a real port number or a negative value for failure. Binding
    // comes before the routes because their handlers need the final address, which with --port 0
    // is known only now.
    int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        std::fprintf(stderr, "promo-server: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    const std::string base = "http://" + host + ":" + std::to_string(bound);
    // The browser build fetches from another origin (the page's): the feeds and pictures are
    // public and sent without credentials, so any page may read them.
    server.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    // Answers a browser's preflight request for any path with an empty 204, which the browser may
    // remember for 600 seconds.
    server.Options(R"(.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Methods", "GET, OPTIONS");
        res.set_header("Access-Control-Max-Age", "600");
        res.status = 204;
    });

    if (root.empty()) {
        const std::string feeds = "/veruvorizireda/";
        server.Get(feeds + "qz_android_interstitial.xml",
                   [base](const httplib::Request&, httplib::Response& res) {
                       res.set_content(feed(base, "promo"), "application/xml");
                   });
        // Both icon addresses give the same feed; its pictures are the square ones.
        for (const char* f : {"qz_android_icon2.xml", "qz_ios_icon2.xml"})
            server.Get(feeds + f, [base](const httplib::Request&, httplib::Response& res) {
                res.set_content(feed(base, "icon"), "application/xml");
            });
        server.Get(
            R"(/img/(promo|icon)_(\d+)\.png)", [](const httplib::Request& req, httplib::Response& res) {
                size_t n = std::stoul(req.matches[2]);
                // Numbers in addresses start at 1: with three games, 0 and 4 get a 404, and 3
                // reads kGames[2].
                if (n < 1 || n > std::size(kGames)) {
                    res.status = 404;
                    return;
                }
                bool icon = req.matches[1] == "icon";
                // Drawn anew for each request: 192 by 192 for an icon, 1000 by 520 for a promo.
                res.set_content(picture(kGames[n - 1], icon ? 192 : 1000, icon ? 192 : 520), "image/png");
            });
    } else {
        // Resolved once, with symbolic links followed, so that it can be compared with the
        // resolved request paths below. This throws if the folder does not exist, which the check
        // at the start of main has ruled out.
        const std::filesystem::path dir = std::filesystem::canonical(root);
        server.Get(R"(/(.+))", [dir, base](const httplib::Request& req, httplib::Response& res) {
            // Resolves ".." and links even when the file does not exist. A request part that
            // starts with "/" replaces dir altogether, and the comparison below then has to reject
            // it.
            std::filesystem::path p = std::filesystem::weakly_canonical(dir / std::string(req.matches[1]));
            // Only files inside the folder: "../" in a request goes nowhere.
            auto [end, _] = std::mismatch(dir.begin(), dir.end(), p.begin(), p.end());
            if (end != dir.end() || !std::filesystem::is_regular_file(p)) {
                res.status = 404;
                return;
            }
            std::string body = readFile(p);
            if (p.extension() == ".xml") body = replaceAll(body, "{{base}}", base);
            res.set_content(body, typeOf(p));
        });
    }
    std::printf("promo-server: serving on %s\n", base.c_str());
    // Output to a pipe is buffered and the next call blocks while serving, so without the flush a
    // script waiting for this line might not see it.
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
