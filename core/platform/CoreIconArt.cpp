// The drawings of the core icon set. Every document shares one frame (iconDocument), so only
// the elements inside the root element are written here. Solid colours, no text, no style
// sheet, no script and no external reference.

#include "core/platform/internal/CoreIconArt.h"

namespace zr::impl {

namespace {

// The mark: a stem and a chevron, on its own 33.7539 x 49.7734 canvas.
const char kMark[] = R"svg(<path fill="#007ED8" d="M2,2h8v45.7734H2z"/>
<path fill="#007ED8" d="M10,24.8867L26.5,2h7.2539L16.2,24.8867l17.5539,22.8867H26.5z"/>
)svg";

// A ring on the 288 canvas, around the help and info signs.
const char kRing[] = R"svg(<path fill="#A0A0A0" fill-rule="evenodd" d="M24,144a120,120 0 1,0 240,0a120,120 0 1,0 -240,0z
M48,144a96,96 0 1,1 192,0a96,96 0 1,1 -192,0z"/>
)svg";

// An open tray, for import and export.
const char kTray[] = R"svg(<path fill="#B4B4B4" d="M32,176h32v56h160v-56h32v88H32z"/>
)svg";

// The mark scaled onto the square canvas.
const char kSquareOpen[] = R"svg(<g transform="translate(63,24.55) scale(4.8)">
)svg";
// Closes the <g> opened by kSquareOpen, so the scale touches kMark alone: 33.7539 x 49.7734 times
// 4.8 is about 162 x 239, and the (63, 24.55) shift leaves about 63 and 24.5 on each side of 288,
// centring it.
const char kGroupClose[] = "</g>\n";

// Three 130-unit squares stepped 55 (24, 79, 134); the last ends at 264, mirroring the first's 24
// margin, and each later one paints over the one before.
const char kCloneAll[] = R"svg(<rect x="24" y="24" width="130" height="130" rx="14" fill="#B4B4B4"/>
<rect x="79" y="79" width="130" height="130" rx="14" fill="#B4B4B4" stroke="#888888" stroke-width="8"/>
<rect x="134" y="134" width="130" height="130" rx="14" fill="#888888"/>
)svg";

// Two 150-unit squares stepped 58, with a 40 margin on both sides.
const char kCloneOne[] = R"svg(<rect x="40" y="40" width="150" height="150" rx="16" fill="#B4B4B4"/>
<rect x="98" y="98" width="150" height="150" rx="16" fill="#888888"/>
)svg";

// Every point lies between 32 and 192, centring the cross on the 224 canvas.
const char kCross[] = R"svg(<path fill="#A10000" d="M56,32l56,56l56-56l24,24l-56,56l56,56l-24,24l-56-56l-56,56l-24-24l56-56L32,56z"/>
)svg";

// Only the back sheet's 20-wide top and left bands are drawn; the front sheet covers the rest.
const char kCopy[] = R"svg(<path fill="#B4B4B4" d="M40,24h152v40h-20V44H60v160h20v20H40z"/>
<rect x="88" y="72" width="160" height="192" rx="12" fill="#888888"/>
)svg";

// Both arrows are centred on x 144 and end at y 192, inside kTray's 176 to 264 band.
const char kExportArrow[] = R"svg(<path fill="#888888" d="M144,24l72,72h-48v96h-48V96H72z"/>
)svg";

const char kImportArrow[] = R"svg(<path fill="#888888" d="M120,24h48v96h48l-72,72l-72-72h48z"/>
)svg";

// The dot is centred on x 144, the centre of kRing, whose even-odd rule leaves a 24-wide band
// between radii 120 and 96.
const char kHelpSign[] = R"svg(<path fill="none" stroke="#A0A0A0" stroke-width="24" stroke-linecap="round" d="M108,116c0-22,16-38,36-38s36,14,36,34c0,26-36,28-36,56v8"/>
<path fill="#A0A0A0" d="M130,206a14,14 0 1,0 28,0a14,14 0 1,0 -28,0z"/>
)svg";

const char kInfoSign[] = R"svg(<path fill="#A0A0A0" d="M130,92a14,14 0 1,0 28,0a14,14 0 1,0 -28,0z"/>
<rect x="132" y="122" width="24" height="92" rx="6" fill="#A0A0A0"/>
)svg";

const char kHidden[] = R"svg(<path fill="none" stroke="#4D4D4D" stroke-width="16" stroke-linecap="round" d="M24,112c32,48 72,64 104,64s72-16 104-64"/>
<line x1="64" y1="152" x2="44" y2="188" stroke="#4D4D4D" stroke-width="16" stroke-linecap="round"/>
<line x1="128" y1="176" x2="128" y2="216" stroke="#4D4D4D" stroke-width="16" stroke-linecap="round"/>
<line x1="192" y1="152" x2="212" y2="188" stroke="#4D4D4D" stroke-width="16" stroke-linecap="round"/>
)svg";

// The even-odd rule cuts a radius-44 hole, and the radius-24 pupil drawn after it leaves a 20-unit
// gap.
const char kVisible[] = R"svg(<path fill="#F7DA6D" fill-rule="evenodd" d="M16,128C56,64 96,48 128,48s72,16 112,80c-40,64-80,80-112,80S56,192 16,128z
M84,128a44,44 0 1,0 88,0a44,44 0 1,0 -88,0z"/>
<ellipse cx="128" cy="128" rx="24" ry="24" fill="#F7DA6D"/>
)svg";

// The connector runs from the square's bottom middle (64, 104) down and then right to the
// arrowhead tipped at (224, 192).
const char kInherit[] = R"svg(<rect x="24" y="24" width="80" height="80" rx="10" fill="#007ED8"/>
<path fill="none" stroke="#007ED8" stroke-width="20" d="M64,104v88h104"/>
<path fill="#007ED8" d="M160,152l64,40l-64,40z"/>
)svg";

const char kMisc[] = R"svg(<ellipse cx="72" cy="144" rx="26" ry="26" fill="#B4B4B4"/>
<ellipse cx="144" cy="144" rx="26" ry="26" fill="#B4B4B4"/>
<ellipse cx="216" cy="144" rx="26" ry="26" fill="#B4B4B4"/>
)svg";

// The line starts at x 104, the ring's outer edge (64 + 40).
const char kOutputLink[] = R"svg(<path fill="#666666" fill-rule="evenodd" d="M24,112a40,40 0 1,0 80,0a40,40 0 1,0 -80,0z
M44,112a20,20 0 1,0 40,0a20,20 0 1,0 -40,0z"/>
<line x1="104" y1="112" x2="168" y2="112" stroke="#666666" stroke-width="16"/>
<path fill="#666666" d="M160,80l48,32l-48,32z"/>
)svg";

// The bar is cut out of the disc by the even-odd rule.
const char kRemove[] = R"svg(<path fill="#D50000" fill-rule="evenodd" d="M16,112a96,96 0 1,0 192,0a96,96 0 1,0 -192,0z
M56,100h112v24H56z"/>
)svg";

const char kQuestionMark[] = R"svg(<g>
<path fill="none" stroke="#B6B6B6" stroke-width="40" stroke-linecap="round" d="M84,100c0-40,28-68,60-68s60,26,60,62c0,48-60,52-60,100v14"/>
<path fill="#B6B6B6" d="M120,254a24,24 0 1,0 48,0a24,24 0 1,0 -48,0z"/>
</g>
)svg";

}  // namespace

// "close" and "x" are one drawing, and so are "help" and "node-help": the pairs share their
// canvas and body, so their documents are byte for byte the same.
const IconArt kCoreIconArt[] = {
    {"kesto", "33.7539", "49.7734", {kMark}},
    {"kesto-b", "288", "288", {kSquareOpen, kMark, kGroupClose}},
    {"clone-all", "288", "288", {kCloneAll}},
    {"clone-one", "288", "288", {kCloneOne}},
    {"close", "224", "224", {kCross}},
    {"copy", "288", "288", {kCopy}},
    {"export", "288", "288", {kTray, kExportArrow}},
    {"help", "288", "288", {kRing, kHelpSign}},
    {"hidden", "256", "255.999", {kHidden}},
    {"import", "288", "288", {kTray, kImportArrow}},
    {"info", "288", "288", {kRing, kInfoSign}},
    {"inherit", "256", "255.999", {kInherit}},
    {"misc", "288", "288", {kMisc}},
    {"node-help", "288", "288", {kRing, kHelpSign}},
    {"output-link", "224", "224", {kOutputLink}},
    {"remove", "224", "224", {kRemove}},
    {"visible", "256", "255.999", {kVisible}},
    {"x", "224", "224", {kCross}},
};
// Taken from the array's size, so it follows added or removed entries.
const size_t kCoreIconCount = sizeof(kCoreIconArt) / sizeof(kCoreIconArt[0]);

// Not in kCoreIconArt, so it is neither counted nor found by name.
const IconArt kFallbackIconArt = {"", "288", "288", {kQuestionMark}};

// Width and height feed both the px size and the viewBox, so one unit is one pixel: "224" gives
// width="224px" and viewBox="0 0 224 224".
zr::String iconDocument(const IconArt& art) {
    zr::String w(art.width), h(art.height);
    zr::String doc(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
        "<svg version=\"1.1\" baseProfile=\"full\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" x=\"0px\" y=\"0px\" width=\"");
    doc << w << "px\" height=\"" << h << "px\" viewBox=\"0 0 " << w << " " << h
        << "\" enable-background=\"new 0 0 " << w << " " << h << "\" xml:space=\"preserve\">\n";
    // Parts go out in listed order, later ones painting over earlier; null parts are skipped.
    for (const char* part : art.body)
        if (part) doc << part;
    doc << "</svg>\n";
    return doc;
}

}  // namespace zr::impl
