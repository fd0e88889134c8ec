// Uses every capability the package keeps in a module: an icon drawn and written as PNG, colours
// converted through the colour configuration, an OBJ file imported and the exact oriented box.
// Run as "modules_host present" with the modules installed beside the library, and as
// "modules_host absent" with them removed: each operation then fails the way it fails when its
// dependency cannot do the work, and the log names each missing module once.

#include <kesto_sdk/api/kesto_sdk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

using namespace zr::kesto_sdk;
using zr::String;
using zr::StringVector;
namespace math = zr::math;

namespace {

// Every check adds to this count without stopping the run, so each capability is still tried after
// an earlier one fails; main turns any non-zero count into exit status 1.
int failures = 0;
// onLog appends under this lock and logged counts under it, so the two never touch logLines at the
// same time.
std::mutex logLock;
std::vector<std::string> logLines;

// The context pointer and the log type are ignored. Every message is kept, in order of arrival,
// for logged and for the print at the end of main.
void onLog(void*, zr::LogType, const char* text) {
    std::lock_guard<std::mutex> lock(logLock);
    logLines.emplace_back(text);
}

// Matches by substring, not whole line, so callers pass a distinctive fragment. Tests compare the
// result with 0 or 1, so a message repeated for the same module fails them.
int logged(const std::string& part) {
    std::lock_guard<std::mutex> lock(logLock);
    return int(std::count_if(logLines.begin(), logLines.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

void check(bool ok, const char* what) {
    std::printf("  %s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

void icon(const std::filesystem::path& dir, bool present) {
    Scene scene;
    check(scene.loadDefs("load-core-nodes-only"), "the built-in node types load");
    Node lamp = scene.createNode("pointLight", "lamp");
    // Two rounds ask for the SVG module twice. In absent mode the second request must not log the
    // module again, which the loop at the end of main checks.
    for (int round = 0; round < 2; ++round) {
        Svg svg = lamp.renderSvg(48, 32, 0u, true);
        const std::string png = (dir / "lamp.png").string();
        if (present) {
            check(svg.ok() && svg.xres() == 48 && svg.yres() == 32, "the lamp's icon renders at 48 x 32");
            check(svg.write(png.c_str()) && std::filesystem::file_size(png) > 8, "the icon is written as PNG");
        } else {
            // Without the module, renderSvg still returns an Svg object. The failure shows only as
            // !ok() and this exact status text.
            check(!svg.ok() && std::string(svg.status().buf()) == "Failed to parse the SVG text.",
                  "without the SVG module the icon does not parse");
        }
    }
}

void colours(bool present) {
    const math::RgbaT<double> grey{0.5, 0.5, 0.5, 1.0};
    // Checked in both modes. The sRGB decode of 0.5 is ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.21404, and
    // alpha passes through unchanged.
    const math::RgbaT<double> linear = ColorConfig::transform(grey, "sRGB", "linear");
    check(std::abs(linear.r - 0.21404) < 1e-4 && linear.a == 1.0, "sRGB 0.5 is linear 0.214");
    const StringVector spaces = ColorConfig::colorSpaces();
    check(spaces.size() >= 3 && spaces[0] == "linear" && spaces[1] == "sRGB" && spaces[2] == "Rec709",
          "the colour-space list starts with the built-in names");
    std::vector<math::Rgba8> rgba8(4, math::Rgba8{128, 64, 255, 200});
    std::vector<math::Rgbf> rgbf(4, math::Rgbf{0.5f, 0.5f, 0.5f});
    // A 2 x 2 image over both buffers, converted in place. In present mode red 128 must fall below
    // 128 while alpha 200 stays; in absent mode nothing may change.
    const bool converted = ColorConfig::transform(Image(2, 2, rgba8.data(), rgbf.data()), "sRGB", "linear");
    if (present) {
        check(converted && rgba8[0].r < 128 && rgba8[0].a == 200, "an image converts from sRGB to linear");
    } else {
        check(spaces.size() == 3, "without the colour module only the built-in names are listed");
        check(!converted && rgba8[0].r == 128 && logged("Cannot convert from 'sRGB' to 'linear'.") == 1,
              "without the colour module an image does not convert");
        // Choosing a colour space from the file extension still works without the colour module.
        check(ColorConfig::parseColorSpace("photo.png", true) == "sRGB", "the extension still tells sRGB");
    }
}

void model(const std::filesystem::path& dir, bool present) {
    // A unit cube, rewritten on each run: eight vertices, six quads with OBJ's 1-based indices,
    // one object "crate" using material "wood" from crate.mtl.
    std::ofstream(dir / "crate.obj") << "mtllib crate.mtl\n"
                                         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                         "o crate\nusemtl wood\n"
                                         "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
    std::ofstream(dir / "crate.mtl") << "newmtl wood\nKd 0.6 0.4 0.2\n";
    Scene scene;
    scene.loadDefs("load-core-nodes-only");
    // The return value of read is ignored; lastReadSucceeded is checked below instead.
    scene.read(String((dir / "crate.obj").c_str()));
    const auto meshes = scene.nodes(String("mesh"), false);
    if (present) {
        check(scene.lastReadSucceeded() && meshes.size() == 1 && meshes[0]["polygons"].asBuffer().count > 0,
              "crate.obj imports as one mesh");
    } else {
        // In absent mode the read must fail, create no mesh and log one line naming the file.
        check(!scene.lastReadSucceeded() && meshes.size() == 0 &&
                  logged("crate.obj': the model import module could not be loaded") == 1,
              "without the model module the OBJ file fails to read");
    }
}

void box() {
    std::vector<float> corners;
    // Bits 0, 1 and 2 of i choose the signs of x, y and z. For example, i = 5 gives (1, -2, 3), so
    // the corners span ±1, ±2 and ±3.
    for (int i = 0; i < 8; ++i)
        for (float v : {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 2.0f : -2.0f, (i & 4) ? 3.0f : -3.0f}) corners.push_back(v);
    zr::BufRef view;
    view.ptr = corners.data();
    view.type = zr::DataType::Vec3f;
    view.count = 8;
    // 12 bytes is three floats, so the corners are read tightly packed.
    view.stride = 12;
    const math::ObbT<double> obb = computeObb(view, 100);
    double e[3] = {obb.extents.x, obb.extents.y, obb.extents.z};
    // The box's axes may come back in any order, so the extents are sorted before being compared
    // with the half-sizes 1, 2 and 3.
    std::sort(e, e + 3);
    check(std::abs(e[0] - 1) < 1e-5 && std::abs(e[1] - 2) < 1e-5 && std::abs(e[2] - 3) < 1e-5,
          "the box of eight corners has extents 1, 2, 3");
}

}  // namespace

int main(int argc, char** argv) {
    // With no argument, or any argument other than "absent", the program runs in present mode.
    const bool present = argc < 2 || std::strcmp(argv[1], "absent") != 0;
    zr::flushStartupMessages();
    // Subscribed before any operation, so every load failure reaches logLines. The same pointer
    // identifies the subscription when unsubscribing.
    zr::subscribeLog(&logLines, onLog);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kesto_modules_host";
    std::filesystem::create_directories(dir);
    icon(dir, present);
    colours(present);
    model(dir, present);
    // box has no present or absent branch, so the exact box must come out either way. Yet in
    // absent mode kesto_hull.so must still be named once below.
    box();
    // Each missing module is named once, however often it was asked for.
    for (const char* module : {"kesto_svg.so", "kesto_color.so", "kesto_models.so", "kesto_hull.so"}) {
        const int lines = logged(std::string(module) + " could not be loaded");
        check(lines == (present ? 0 : 1), (std::string(module) + (present ? " loads" : " is named once")).c_str());
    }
    // Unsubscribing first means no callback can append while logLines is read below without the
    // lock.
    zr::unsubscribeLog(&logLines);
    for (const std::string& line : logLines)
        if (line.find("could not be loaded") != std::string::npos) std::printf("  log: %s\n", line.c_str());
    std::puts(failures ? "modules host failed" : "modules host done");
    return failures ? 1 : 0;
}
